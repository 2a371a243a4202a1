#pragma once

#include <JuceHeader.h>

#include "model/DocumentBudget.h"
#include "model/PlainPatternReader.h"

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
        tooLarge        // would take more than the document budget allows (model/DocumentBudget.h)
    };

    // Bytes of a text, from begin up to end.
    struct TextSpan
    {
        size_t begin = 0, end = 0;
    };

    // What a text declares, found before anything is parsed or built from it.
    struct TextMeasure
    {
        ReadProblem problem = ReadProblem::unreadable;
        DocumentSize size;                  // as far as the text was read
        documentbudget::Verdict verdict;    // why it is too large, when it is
        size_t textOffset = 0;              // where the text starts (past a byte-order mark)
        size_t textBytes = 0;               // and its length, up to any zero byte
        juce::String rootTag;               // the tag of the first element, as written
        // The elements inside the first "Patterns" of the root (in any letter
        // case), from the start of the text.
        std::vector<TextSpan> patternSpans;
    };

    // The first step of every read, and of every save: checks the markup (well
    // formed, one root, nesting within the budget; no DOCTYPE) and counts what
    // the document reader would build from the text, then judges the count
    // against the document budget; a text asking for too much is refused before
    // anything is allocated for it.
    TextMeasure measureText (const void* data, size_t numBytes);

    // measureText for the first bytes of a longer text (an optional byte-order
    // mark included): the markup is checked as far as the bytes go, which may
    // end anywhere, even inside a character; the problem is `unreadable` only
    // for a fault within them. Nothing is counted. A zero byte among them ends
    // the text there, which is then measured whole.
    TextMeasure measureHead (const void* data, size_t numBytes);

    // Reads from the stream's position up to the next zero byte or the end, but
    // never more than maxBytes + 1 bytes (so that a larger text shows).
    // The default is the document budget's text limit.
    juce::MemoryBlock readUpToZeroByte (juce::InputStream& stream, size_t maxBytes = 0);

    // Whether the bytes are UTF-8 as the standard defines it: no broken or cut
    // sequences, no overlong forms (the framework decodes an overlong zero as the
    // end of the text while copying on to the real one), no surrogates.
    bool isWellFormedUtf8 (const void* data, size_t numBytes);

    // Parses document bytes (UTF-8, an optional byte-order mark) into an element
    // tree; null when they are not well-formed UTF-8 XML or exceed the budget,
    // with the reason in `problem` and why it is too large in `verdict` when
    // given. measureText runs before the framework's parser sees the text.
    std::unique_ptr<juce::XmlElement> parseDocument (const void* data, size_t numBytes,
                                                     ReadProblem* problem = nullptr,
                                                     documentbudget::Verdict* verdict = nullptr);

    // The same, letting the bytes go once they are checked and before the tree is
    // built: a large document's text is then never held twice beside its tree.
    std::unique_ptr<juce::XmlElement> parseDocument (juce::MemoryBlock&& bytes, ReadProblem* problem = nullptr,
                                                     documentbudget::Verdict* verdict = nullptr);

    // A document parsed a pattern at a time, for the document reader: the root
    // holds everything but the elements inside "Patterns", which are parsed, one
    // by one, as the reader takes them; each pattern's tree can go before the
    // next is made. The checks are parseDocument's.
    struct DocumentParts
    {
        using Span = TextSpan;

        // Null root, with the reason in `problem` (and `verdict`), when the text is refused.
        static DocumentParts parse (juce::MemoryBlock&& bytes, ReadProblem* problem = nullptr,
                                    documentbudget::Verdict* verdict = nullptr);

        // The next pattern element, taken out of the patterns element when the text
        // was parsed whole; null after the last one, or with `failed` set when one
        // could not be parsed. A pattern's text in the program's own form is read
        // without the framework's parser, its notes straight into their values.
        PatternWithNotes takeNextPattern (juce::XmlElement& patternsElement, ReadProblem& why);

        // Off while a ScopedFrameworkPatternReading exists on this thread.
        bool readsPlainPatterns = true;

        std::unique_ptr<juce::XmlElement> root;
        bool failed = false;

    private:
        // The bytes read, the text starting `textOffset` bytes in. Read front to
        // back, they give their pages back as the patterns are taken.
        juce::MemoryBlock bytes;
        size_t textOffset = 0;
        std::vector<Span> patternSpans;
        size_t nextSpan = 0;
    };

    // For the tests and the fuzzing harnesses, which check that both readers read
    // the same: while one of these exists, the document reader on this thread
    // reads every pattern with the framework's parser, as it did before it read
    // the program's own form itself.
    class ScopedFrameworkPatternReading
    {
    public:
        ScopedFrameworkPatternReading() noexcept;
        ~ScopedFrameworkPatternReading() noexcept;

        static bool isActive() noexcept;

        ScopedFrameworkPatternReading (const ScopedFrameworkPatternReading&) = delete;
        ScopedFrameworkPatternReading& operator= (const ScopedFrameworkPatternReading&) = delete;
    };

    // A document file opened for reading, when it is a regular file: the stream
    // ends one byte past the text limit, so that a larger text shows as such.
    std::unique_ptr<juce::InputStream> openFile (const juce::File& file);

    // Reads and parses a whole file as parseDocument does, reading no more of a
    // larger file than it takes to see that it is over the budget.
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, ReadProblem* problem = nullptr);

    // Whether the file is a regular file holding a document, by its markup
    // (checked as the reader checks it) and the name of its root element,
    // without building the element tree: the open/save dialog asks this of every
    // ".sng" file of a folder at every listing. Only the file's first
    // glanceBytes are read, so that a listing costs the same whatever the
    // documents' sizes: a longer text has its markup checked as far as they go,
    // and opening it says what else is wrong with it. A document too large to
    // open is listed, so that opening it can say why it does not.
    constexpr size_t glanceBytes = 4 * 1024;
    bool glanceFile (const juce::File& file);

    // Whether the element's tag, without any namespace prefix, names a document.
    // The comparison is exact, letter case included.
    bool hasDocumentRootName (const juce::XmlElement& element);
}
