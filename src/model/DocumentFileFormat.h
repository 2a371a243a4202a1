#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

// The pieces of the ".sng" format that the document reader and the open/save
// dialog's file test share.
namespace documentfile
{
    // The tag of a document root, and the older tag that is still read.
    inline const juce::String rootTag { "Pulsewright" };
    inline const juce::String legacyRootTag { "Tempello" };

    // The format version whose patterns and song are read.
    constexpr int currentVersion = 1;

    // Why a text was not read.
    enum class ReadProblem
    {
        none,
        unreadable,     // not well-formed UTF-8 XML, or nested deeper than any file we write
        tooLarge        // asks for more than the budget below
    };

    // What one text may hold, checked before anything is built from it. Files
    // come from other people and from hosts' projects: a few kilobytes must not
    // be able to ask for gigabytes, nor freeze the program while it tries. The
    // limits lie far above any document a user makes (the heavy benchmark
    // document, itself far beyond a real song, has 256 tracks, 65,536 steps, 1.7
    // million nodes and 34.5 MiB of text) and far below what a machine has; a
    // file beyond them is refused within a second.
    namespace budget
    {
        // The program writes at most eight levels; the framework's parser
        // recurses once per level and overflows the stack at some ten thousands.
        constexpr int maxNestingDepth = 64;

        constexpr size_t maxTextBytes = (size_t) 128 << 20;
        // Elements, attributes and runs of text: what the parsed tree is made of,
        // and what parsing takes its time over.
        constexpr juce::int64 maxNodes = (juce::int64) 1 << 22;
        // One attribute value or run of text, and the memo as a whole.
        constexpr size_t maxValueBytes = (size_t) 1 << 20;

        constexpr int maxPatterns = 4096;
        constexpr int maxTracks = 16384;
        // Over all tracks of all patterns, each counted at the length it is read
        // with: twice the heavy document, eight tracks of the longest length.
        constexpr juce::int64 maxTotalSteps = (juce::int64) 1 << 17;
        // What the file lists; a track fills in the kinds it does not list.
        constexpr int maxModulators = maxTracks * 11;
        constexpr int maxSongEntries = 16384;
    }

    // Reads from the stream's position up to the next zero byte or the end, but
    // never more than maxBytes + 1 bytes (so that a larger text shows).
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream, size_t maxBytes = budget::maxTextBytes);

    // Whether the bytes are UTF-8 as the standard defines it: no broken or cut
    // sequences, no overlong forms (the framework decodes an overlong zero as the
    // end of the text while copying on to the real one), no surrogates.
    bool isWellFormedUtf8 (const void* data, size_t numBytes);

    // Parses document bytes (UTF-8, an optional byte-order mark) into an element
    // tree; null when they are not well-formed UTF-8 XML or exceed the budget,
    // with the reason in `problem` when given. The markup and the budget are
    // checked before the framework's parser sees the text. Documents carrying a
    // DOCTYPE are refused: this program never writes one, and the parser would
    // otherwise expand the entities it declares without any bound.
    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes,
                                                     ReadProblem* problem = nullptr);

    // The same, letting the bytes go once they are checked and before the tree is
    // built: a large document's text is then never held twice beside its tree.
    std::unique_ptr<juce::XmlElement> parseDocument (juce::MemoryBlock&& bytes, ReadProblem* problem = nullptr);

    // A document parsed a pattern at a time, for the document reader: the root
    // holds everything but the elements inside "Patterns", which are parsed, one
    // by one, as the reader takes them; each pattern's tree can go before the
    // next is made. The checks are parseDocument's, and the budget of steps is
    // counted as the patterns are taken.
    struct DocumentParts
    {
        struct Span
        {
            size_t begin = 0, end = 0;          // bytes of the text
        };

        // Null root, with the reason in `problem`, when the text is refused.
        static DocumentParts parse (juce::MemoryBlock&& bytes, ReadProblem* problem = nullptr);

        // The next pattern element, taken out of the patterns element when the text
        // was parsed whole; null after the last one, or with `failed` set when one
        // could not be parsed or the patterns so far exceed the budget.
        std::unique_ptr<juce::XmlElement> takeNextPattern (juce::XmlElement& patternsElement, ReadProblem& why);

        std::unique_ptr<juce::XmlElement> root;
        bool failed = false;

    private:
        // The bytes read, the text starting `textOffset` bytes in. Read front to
        // back, they give their pages back as the patterns are taken.
        juce::MemoryBlock bytes;
        size_t textOffset = 0;
        std::vector<Span> patternSpans;
        size_t nextSpan = 0;
        juce::int64 stepsTaken = 0;
    };

    // Reads and parses a whole file as parseDocument does, reading no more of a
    // larger file than it takes to see that it is over the budget.
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, ReadProblem* problem = nullptr);

    // Whether the file holds a document, judged as parseFile judges the text
    // (well-formed UTF-8 XML within the budget) and then by the root element's
    // name, without building the element tree: the open/save dialog asks this of
    // every ".sng" file of a folder at every listing.
    bool glanceFile (const juce::File& file);

    // Whether the element's tag, without any namespace prefix, names a document.
    // The comparison is exact, letter case included.
    bool hasDocumentRootName (const juce::XmlElement& element);
}
