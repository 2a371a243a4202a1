#pragma once

#include <JuceHeader.h>

class Pattern;
class Track;
class TempelloDocument;
class GenericModulator;
struct CoreNoteEvent;

// How much a document holds, counted in the things its memory is made of. The
// reader counts them in a file's text before it builds anything; the document
// counts them in itself before an edit that makes it larger. Both then ask the
// same question of the same numbers: would the document fit in memory once
// read back (documentbudget::judge)?
struct DocumentSize
{
    // The document once it is loaded.
    juce::int64 patterns = 0;
    juce::int64 tracks = 0;
    juce::int64 modulators = 0;     // of every track's chain, the eleven kinds included
    juce::int64 steps = 0;          // over every track
    juce::int64 notes = 0;
    juce::int64 subNotes = 0;       // what the notes are played as (1 to 7 each)
    juce::int64 songEntries = 0;

    // Its file, and what the reader holds of it while it reads.
    juce::int64 textBytes = 0;
    juce::int64 nodes = 0;              // elements, attributes and runs of text
    juce::int64 parsedAtOnceNodes = 0;  // of the parts the reader holds parsed together
    juce::int64 parsedAtOnceBytes = 0;  // (the document without its patterns, and its largest pattern)

    DocumentSize& operator+= (const DocumentSize& other) noexcept;
    DocumentSize& operator-= (const DocumentSize& other) noexcept;
    DocumentSize operator+ (const DocumentSize& other) const noexcept  { auto s = *this; return s += other; }
    DocumentSize operator- (const DocumentSize& other) const noexcept  { auto s = *this; return s -= other; }
    DocumentSize operator* (juce::int64 times) const noexcept;
    bool operator== (const DocumentSize& other) const noexcept;
    bool operator!= (const DocumentSize& other) const noexcept        { return ! operator== (other); }
};

// The bound on what a document may take, and the estimate it is measured with.
//
// A document is refused (from a file, from a host's saved state, as an edit,
// or as a save) only when the memory it would take to read back exceeds a
// bound far above any real song, or when its text exceeds what the reader gets
// through in a few seconds. Everything else is left to the user.
namespace documentbudget
{
    //==========================================================================
    // What each thing costs, in bytes of heap, from the structures as they are:
    // measured by tests/model/DocumentBudgetTests.cpp (which fails when a figure
    // drifts outside the margin written there) and rounded up for the allocator's
    // own overhead and for fragmentation. The whole estimate is held against the
    // heap that opening documents of several shapes takes by
    // tests/model/heap/DocumentOpenHeapTests.cpp.
    namespace cost
    {
        // The pattern object with its name, uuid and scheduling state (~360 measured).
        constexpr juce::int64 pattern = 512;
        // A track without its modulators or steps: the object (~2.2 KB), its
        // strings, listener and audition state (~3.2 KB measured).
        constexpr juce::int64 track = 4096;
        // One modulator of a chain, averaged over the eleven kinds (430 to 970
        // measured, 490 on average; a longer cycle's values are in its text).
        constexpr juce::int64 modulator = 640;
        // A step's note set (16 measured: 128 bits; its notes' cells are listed per track).
        constexpr juce::int64 step = 16;
        // A stored note: its cell, its place in the step's list and note set
        // (208 to 240 measured).
        constexpr juce::int64 note = 256;
        // One rendered sub-note in the track's played notes (80 measured).
        constexpr juce::int64 subNote = 96;
        // A song entry with its uuid and place in the song's index (~210 measured).
        constexpr juce::int64 songEntry = 256;

        // The reader holds the whole text while it reads, and the strings made
        // from it stay: each byte of text counts twice.
        constexpr juce::int64 textByte = 2;
        // A parsed element or attribute with its name and value (~82 measured on
        // a saved document).
        constexpr juce::int64 parsedNode = 96;
        // Each byte of the parts parsed at once, besides its share as text: the
        // copy they are parsed from (with up to half as much again of room to
        // grow) and the string made of it, and, for a run of text such as the
        // memo, the parser's buffer, which grows by half each time and is copied
        // as it grows. A document that is mostly its memo took up to 6 bytes per
        // byte of it to open (5.5 to 6.0 measured, the text's own 2 included).
        constexpr juce::int64 parsedByte = 4;
    }

    // The two parts of the estimate. The document as it stands once loaded:
    juce::int64 loadedBytes (const DocumentSize& size) noexcept;
    // What the reader holds besides while it reads: the text, and the trees of
    // the parts it has parsed (the document without its patterns stays parsed
    // while each pattern is parsed, built and let go in turn).
    juce::int64 readingBytes (const DocumentSize& size) noexcept;
    // Both: the memory the document needs to open.
    juce::int64 memoryNeeded (const DocumentSize& size) noexcept;

    //==========================================================================
    // The bounds.
    // 1 GiB, or a quarter of the machine's memory when that is less.
    constexpr juce::int64 nominalMemoryLimit = (juce::int64) 1 << 30;
    // The text the reader gets through in a few seconds (2.7 s measured for
    // this much of a saved document's text).
    constexpr juce::int64 nominalTextLimit = (juce::int64) 128 << 20;
    // Elements, attributes and runs of text: what the parser spends its time on
    // (0.6 s to count this many of the smallest, before parsing them). A saved
    // document has one every 17 bytes or more, so its text reaches its limit
    // first.
    constexpr juce::int64 nominalNodeLimit = (juce::int64) 8 << 20;
    // The program writes eight levels; the framework's parser recurses once per
    // level and overflows its stack some ten thousand levels down.
    constexpr int maxNestingDepth = 64;

    juce::int64 memoryLimit() noexcept;
    juce::int64 textLimit() noexcept;
    juce::int64 nodeLimit() noexcept;

    // For tests: other limits for the lifetime of the object (0 keeps one).
    class ScopedLimits
    {
    public:
        ScopedLimits (juce::int64 memory, juce::int64 text = 0, juce::int64 nodes = 0);
        ~ScopedLimits();

        ScopedLimits (const ScopedLimits&) = delete;
        ScopedLimits& operator= (const ScopedLimits&) = delete;

    private:
        juce::int64 previousMemory, previousText, previousNodes;
    };

    //==========================================================================
    // Whether a document of this size may be made or opened, and if not, what is
    // too large and by how much.
    struct Verdict
    {
        enum class Excess { none, memory, text, nodes };

        Excess excess = Excess::none;
        juce::int64 needed = 0;         // of what is in excess
        juce::int64 limit = 0;
        bool atLeast = false;           // needed is a lower bound (a text not read to its end)

        bool fits() const noexcept      { return excess == Excess::none; }

        // "The sequence needs about 3.2 GB of memory to open; the limit on this
        // machine is 1 GB." With wouldNeed, as said of an edit or a save: "The
        // sequence would need ...".
        juce::String describe (bool wouldNeed = false) const;
    };

    Verdict judge (const DocumentSize& size);

    // "3.2 GB", "640 MB", "12 KB": sizes as people read them (1 GB = 2^30 bytes).
    juce::String formatBytes (juce::int64 bytes, int decimals = 1);

    //==========================================================================
    // The document's side: what it would count in the file it saves. The counts
    // of things are exact; the text is an upper estimate (every number at its
    // widest spelling), so that a document the check lets through is never
    // refused when read back.
    DocumentSize sizeOf (const TempelloDocument& document);
    DocumentSize sizeOf (const Pattern& pattern);
    DocumentSize sizeOf (const Track& track);
    DocumentSize sizeOfTrackWithoutNotes (const Track& track);
    DocumentSize sizeOfNote (const CoreNoteEvent& note);
    DocumentSize sizeOfModulator (const GenericModulator& modulator);
    // A new track as a pattern adds it: the default chain, no notes.
    DocumentSize sizeOfNewTrack (int numSteps);
    // A new pattern of this name, without its tracks.
    DocumentSize sizeOfNewPattern (const juce::String& name);
    // A song entry for the pattern with this uuid.
    DocumentSize sizeOfSongEntry (const juce::String& patternUuid, const juce::String& instanceUuid);

    // How an edit changes the size (removed things count negative).
    // Every track of the pattern at a new length; the steps added repeat the
    // notes before them.
    DocumentSize growthOfLength (const Pattern& pattern, int numBeats);
    // One track at another number of steps per beat.
    DocumentSize growthOfDivision (const Track& track, int newSubdiv);
}
