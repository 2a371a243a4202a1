// The memory estimate of a document, the bounds it is held to, and the
// document's own count of what its file would hold. The file's count is the
// reader's (DocumentFile.cpp); both feed the same judge.

#include "model/DocumentBudget.h"

#include "engine/Modulator.h"
#include "engine/modulators/GenericModulators.h"
#include "model/AlertSeam.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "model/XmlTextWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <typeindex>
#include <vector>

//==============================================================================
DocumentSize& DocumentSize::operator+= (const DocumentSize& other) noexcept
{
    // Field by field, with no checks; totals of notes, tracks and patterns are built up this way.
    patterns += other.patterns;
    tracks += other.tracks;
    modulators += other.modulators;
    steps += other.steps;
    notes += other.notes;
    subNotes += other.subNotes;
    songEntries += other.songEntries;
    textBytes += other.textBytes;
    nodes += other.nodes;
    parsedAtOnceNodes += other.parsedAtOnceNodes;
    parsedAtOnceBytes += other.parsedAtOnceBytes;
    return *this;
}

// growthOfLength uses this to take away the notes of cut steps, so a DocumentSize used as a growth
// may hold negative fields.
DocumentSize& DocumentSize::operator-= (const DocumentSize& other) noexcept
{
    patterns -= other.patterns;
    tracks -= other.tracks;
    modulators -= other.modulators;
    steps -= other.steps;
    notes -= other.notes;
    subNotes -= other.subNotes;
    songEntries -= other.songEntries;
    textBytes -= other.textBytes;
    nodes -= other.nodes;
    parsedAtOnceNodes -= other.parsedAtOnceNodes;
    parsedAtOnceBytes -= other.parsedAtOnceBytes;
    return *this;
}

// Scales every count by times; notesOf uses it to turn one note's size into the size of all notes
// of that division.
DocumentSize DocumentSize::operator* (juce::int64 times) const noexcept
{
    auto s = *this;

    for (auto* field : { &s.patterns, &s.tracks, &s.modulators, &s.steps, &s.notes, &s.subNotes, &s.songEntries,
                         &s.textBytes, &s.nodes, &s.parsedAtOnceNodes, &s.parsedAtOnceBytes })
        *field *= times;

    return s;
}

// Compares all eleven fields.
bool DocumentSize::operator== (const DocumentSize& o) const noexcept
{
    return patterns == o.patterns && tracks == o.tracks && modulators == o.modulators && steps == o.steps
           && notes == o.notes && subNotes == o.subNotes && songEntries == o.songEntries
           && textBytes == o.textBytes && nodes == o.nodes && parsedAtOnceNodes == o.parsedAtOnceNodes
           && parsedAtOnceBytes == o.parsedAtOnceBytes;
}

namespace documentbudget
{
    //==========================================================================
    juce::int64 loadedBytes (const DocumentSize& s) noexcept
    {
        // Memory the loaded objects take: each count times its cost per item. Text and node counts
        // play no part here.
        return s.patterns * cost::pattern + s.tracks * cost::track + s.modulators * cost::modulator
               + s.steps * cost::step + s.notes * cost::note + s.subNotes * cost::subNote
               + s.songEntries * cost::songEntry;
    }

    // Memory the reading itself takes: the whole text, plus the nodes and bytes the parser holds
    // at once. For a document, that is its skeleton and its largest pattern (see sizeOf for the
    // document).
    juce::int64 readingBytes (const DocumentSize& s) noexcept
    {
        return s.textBytes * cost::textByte + s.parsedAtOnceNodes * cost::parsedNode
               + s.parsedAtOnceBytes * cost::parsedByte;
    }

    juce::int64 memoryNeeded (const DocumentSize& s) noexcept
    {
        return loadedBytes (s) + readingBytes (s);
    }

    //==========================================================================
    namespace
    {
        // 0: the machine's own limit.
        std::atomic<juce::int64> memoryLimitOverride { 0 }, textLimitOverride { 0 }, nodeLimitOverride { 0 };

        // Worked out once, on the first call: a quarter of the machine's memory, never above
        // nominalMemoryLimit. When the system reports no memory size, the nominal limit is used
        // instead.
        juce::int64 machineMemoryLimit() noexcept
        {
            static const juce::int64 limit = []
            {
                const auto megabytes = (juce::int64) juce::SystemStats::getMemorySizeInMegabytes();

                if (megabytes <= 0)
                    return nominalMemoryLimit;

                // Megabytes shifted by 20 give bytes in 64 bits; 8192 MB, for example, gives
                // 8589934592 bytes, and a quarter of that is 2147483648.
                return std::min (nominalMemoryLimit, (megabytes << 20) / 4);
            }();

            return limit;
        }
    }

    // A positive override set by ScopedLimits takes precedence; 0 falls back to the machine's
    // limit. The two limits below work the same way.
    juce::int64 memoryLimit() noexcept
    {
        const auto set = memoryLimitOverride.load();
        return set > 0 ? set : machineMemoryLimit();
    }

    juce::int64 textLimit() noexcept
    {
        const auto set = textLimitOverride.load();
        return set > 0 ? set : nominalTextLimit;
    }

    juce::int64 nodeLimit() noexcept
    {
        const auto set = nodeLimitOverride.load();
        return set > 0 ? set : nominalNodeLimit;
    }

    // All three overrides are saved before any is set. Only positive arguments replace theirs, so
    // 0 keeps the limit as it was, including an override set by an enclosing scope. The destructor
    // restores the saved values, so nested scopes unwind in reverse order.
    ScopedLimits::ScopedLimits (juce::int64 memory, juce::int64 text, juce::int64 nodes)
        : previousMemory (memoryLimitOverride.load()),
          previousText (textLimitOverride.load()),
          previousNodes (nodeLimitOverride.load())
    {
        if (memory > 0) memoryLimitOverride = memory;
        if (text > 0)   textLimitOverride = text;
        if (nodes > 0)  nodeLimitOverride = nodes;
    }

    ScopedLimits::~ScopedLimits()
    {
        memoryLimitOverride = previousMemory;
        textLimitOverride = previousText;
        nodeLimitOverride = previousNodes;
    }

    //==========================================================================
    Verdict judge (const DocumentSize& size)
    {
        // Memory is checked first, then text length, then node count, and only the first bound
        // exceeded is reported. When none is exceeded the verdict stays default-constructed, the
        // same value judgeGrowth returns for an edit it lets through.
        Verdict verdict;

        if (const auto needed = memoryNeeded (size); needed > memoryLimit())
        {
            verdict.excess = Verdict::Excess::memory;
            verdict.needed = needed;
            verdict.limit = memoryLimit();
        }
        else if (size.textBytes > textLimit())
        {
            verdict.excess = Verdict::Excess::text;
            verdict.needed = size.textBytes;
            verdict.limit = textLimit();
        }
        else if (size.nodes > nodeLimit())
        {
            verdict.excess = Verdict::Excess::nodes;
            verdict.needed = size.nodes;
            verdict.limit = nodeLimit();
        }

        return verdict;
    }

    // Uses the largest binary unit the value reaches, GB then MB then KB; below 1024 the exact
    // byte count is printed. For example, 1610612736 with one decimal gives "1.5 GB".
    juce::String formatBytes (juce::int64 bytes, int decimals)
    {
        struct Unit { juce::int64 size; const char* name; };
        static const Unit units[] = { { (juce::int64) 1 << 30, "GB" }, { 1 << 20, "MB" }, { 1 << 10, "KB" } };

        for (const auto& unit : units)
        {
            if (bytes >= unit.size)
            {
                // Trailing zeros are trimmed only when the text has a dot, so the zeros of a whole
                // number such as "10" stay.
                auto text = juce::String ((double) bytes / (double) unit.size, decimals);

                // "1 GB", not "1.0 GB".
                if (text.containsChar ('.'))
                    text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

                return text + " " + unit.name;
            }
        }

        return juce::String (bytes) + " bytes";
    }

    namespace
    {
        // The two sizes spelled apart: a need just over the limit must not read
        // as the limit itself.
        std::pair<juce::String, juce::String> spellApart (juce::int64 needed, juce::int64 limit)
        {
            // Tries 1, 2 and then 3 decimals until the two texts differ, then respells the limit
            // at the default precision. Example: a need of 1073741825 bytes against a limit of
            // 1073741824 reads "1 GB" at every precision, so both are given as exact byte counts.
            for (int decimals = 1; decimals < 4; ++decimals)
            {
                auto n = formatBytes (needed, decimals), l = formatBytes (limit, decimals);

                if (n != l)
                    return { n, formatBytes (limit) };
            }

            return { juce::String (needed) + " bytes", juce::String (limit) + " bytes" };
        }

        // One decimal, then trailing zeros and the dot are trimmed: 2500000 gives "2.5 million".
        // 10000000 gives "10.0", and trimming stops at the dot, so the result is "10 million".
        juce::String millions (juce::int64 count)
        {
            return juce::String ((double) count / 1.0e6, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " million";
        }
    }

    juce::String Verdict::describe (bool wouldNeed) const
    {
        // "More than" the limit itself when only that much was read.
        const auto [n, l] = atLeast ? std::make_pair (formatBytes (needed - 1), formatBytes (limit))
                                    : spellApart (needed, limit);

        // wouldNeed chooses the wording for a proposed edit (mayGrow passes true) over the wording
        // for a document already read. In the node case the counts are spelled in millions instead
        // of through n and l. Excess::none gives an empty string.
        switch (excess)
        {
            case Excess::memory:
                return juce::String ("The sequence ") + (wouldNeed ? "would need" : "needs") + (atLeast ? " at least " : " about ")
                       + n + " of memory to open; the limit on this machine is " + l + ".";

            case Excess::text:
                return juce::String ("The sequence's file ") + (wouldNeed ? "would be" : "is")
                       + (atLeast ? " more than " : " about ") + n
                       + " long; the limit is " + l + ".";

            case Excess::nodes:
                return juce::String ("The sequence's file ") + (wouldNeed ? "would hold" : "holds") + (atLeast ? " more than " : " about ")
                       + millions (needed) + " elements and values; the limit is " + millions (limit) + ".";

            case Excess::none:
            default:
                return {};
        }
    }

    //==========================================================================
    // The document's count. The text is reckoned the way XmlTextWriter lays it
    // out: a line end and indentation before every element, its attributes
    // wrapped onto a new line once a line of them passes 60 bytes. Reckoned with
    // every value at its widest, that is never less than what the writer makes
    // of any value: wider values only ever wrap sooner.
    namespace
    {
        constexpr juce::int64 widestInteger = 11;       // "-2147483648"
        // A double as the framework spells it, at its longest: "-1.234567890123457e-300"
        // (15 decimals in scientific form) or "-0.00001234567890123457" (20 decimals
        // just above 1e-5); the form in between is shorter.
        constexpr juce::int64 widestNumber = 23;
        constexpr juce::int64 widestStep = 5;           // "16383"
        constexpr juce::int64 widestNoteNumber = 3;
        constexpr juce::int64 flag = 1;
        constexpr juce::int64 lineEnd = 2;
        constexpr juce::int64 declarationBytes = 42;    // the XML declaration and the blank line after it

        // Depths of the elements as the document nests them.
        enum Depth { rootDepth, topDepth, patternDepth, trackDepth, trackPartDepth, noteDepth, subNoteDepth };

        // The true argument asks for the length of the value escaped as an attribute; the memo
        // below passes false, for element text.
        juce::int64 escaped (const juce::String& value)
        {
            return XmlTextWriter::escapedLength (value, true);
        }

        // Adds up the bytes of one element as XmlTextWriter lays it out. Construction counts the
        // line end, the indentation, "<" and the tag; the root has no line end or indentation
        // before it. Each attribute() call adds one attribute, wrapping first if needed.
        // withChildren or withText then adds the closing part. The element itself is not changed
        // by either.
        class ElementBound
        {
        public:
            ElementBound (int depth, const char* tagName, bool isRoot = false)
                : ElementBound (depth, (juce::int64) std::strlen (tagName), isRoot)
            {
            }

            // attributeIndentation puts a wrapped attribute's leading space right after "<tag", so
            // its name lines up under the first attribute's name.
            ElementBound (int depth, juce::int64 tagBytes, bool isRoot = false)
                : indentation ((juce::int64) depth * XmlTextWriter::indentationPerLevel),
                  tagLength (tagBytes),
                  attributeIndentation (indentation + tagLength + 1),
                  bytes ((isRoot ? 0 : lineEnd + indentation) + 1 + tagLength)
            {
            }

            ElementBound& attribute (const char* name, juce::int64 valueBytes)
            {
                return attribute ((juce::int64) std::strlen (name), valueBytes);
            }

            ElementBound& attribute (juce::int64 nameLength, juce::int64 valueBytes)
            {
                // The wrap is judged before the attribute is added, on the length added since the
                // last wrap. The attribute that crosses the wrap length therefore stays on its
                // line, and the next one starts a new line.
                if (lineLength > XmlTextWriter::attributeWrapLength)
                {
                    bytes += lineEnd + attributeIndentation;
                    lineLength = 0;
                }

                // A space, the name, '="', the value and the closing quote. For example, "uuid"
                // with a 32-byte value adds 1 + 4 + 2 + 32 + 1 = 40 bytes.
                const auto length = 1 + nameLength + 2 + valueBytes + 1;
                bytes += length;
                lineLength += length;
                ++attributes;
                return *this;
            }

            // "/>" when empty; ">", the children, a line end, the indentation and
            // the closing tag otherwise.
            juce::int64 withChildren (juce::int64 childBytes, bool hasChildren) const
            {
                // Example for an empty "Notes" element: the bytes so far plus 2 for "/>". With
                // children, add ">", the children, a line end, the indentation and "</Notes>" (2 +
                // 5 + 1 bytes).
                return hasChildren ? bytes + 1 + childBytes + lineEnd + indentation + 2 + tagLength + 1
                                   : bytes + 2;
            }

            // ">", the text and the closing tag, on the same line.
            juce::int64 withText (juce::int64 textBytes) const
            {
                return bytes + 1 + textBytes + 2 + tagLength + 1;
            }

            // One node for the element and one for each attribute; text nodes, as in the memo, are
            // counted by the caller.
            juce::int64 nodes() const noexcept     { return 1 + attributes; }

        private:
            juce::int64 indentation, tagLength, attributeIndentation, bytes;
            juce::int64 lineLength = 0;
            juce::int64 attributes = 0;
        };

        // A piece counted alone is parsed whole, so its bytes and nodes are also its
        // parsed-at-once figures. The pattern and the document overwrite these with their own.
        DocumentSize ofText (juce::int64 bytes, juce::int64 nodes)
        {
            DocumentSize s;
            s.textBytes = bytes;
            s.nodes = nodes;
            s.parsedAtOnceNodes = nodes;
            s.parsedAtOnceBytes = bytes;
            return s;
        }

        //----------------------------------------------------------------------
        // A modulator's element with its values at their widest, made from one
        // of its kind: its attributes (-1 for the uuid, which is each one's own)
        // and its children.
        struct ModulatorShape
        {
            juce::int64 tagLength = 0;
            std::vector<std::pair<juce::int64, juce::int64>> attributes;    // name's length, widest value
            std::vector<ModulatorShape> children;
        };

        // How wide a value of the kind's default can get: a whole number, any
        // number, or a text that stays as it is (the kind's name).
        juce::int64 widestLike (const juce::String& value)
        {
            // Digits and minus alone count as an integer at its widest; with a dot, plus or
            // exponent they count as any double at its widest; anything else keeps its own escaped
            // length. "0" gives 11, "0.5" gives 23, and an empty value gives its escaped length.
            if (value.isNotEmpty() && value.containsOnly ("0123456789-"))
                return widestInteger;

            if (value.isNotEmpty() && value.containsOnly ("0123456789+-.eE"))
                return widestNumber;

            return escaped (value);
        }

        ModulatorShape shapeOf (const juce::XmlElement& element)
        {
            ModulatorShape shape;
            shape.tagLength = (juce::int64) element.getTagName().getNumBytesAsUTF8();

            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                const auto name = element.getAttributeName (i);
                const auto value = element.getAttributeValue (i);
                // Attributes keep the order the element lists them in; this matters because the
                // wrap point depends on that order. A uuid is marked -1 at every level.
                shape.attributes.emplace_back ((juce::int64) name.getNumBytesAsUTF8(), name == "uuid" ? -1 : widestLike (value));
            }

            for (auto* child : element.getChildIterator())
                if (! child->isTextElement())
                    shape.children.push_back (shapeOf (*child));

            return shape;
        }

        // Children go one level deeper. uuidBytes replaces every -1, at any level, so each
        // modulator is charged for its own uuid.
        DocumentSize boundOfShape (const ModulatorShape& shape, int depth, juce::int64 uuidBytes)
        {
            ElementBound element (depth, shape.tagLength);

            for (const auto& [nameLength, widest] : shape.attributes)
                element.attribute (nameLength, widest < 0 ? uuidBytes : widest);

            DocumentSize children;

            for (const auto& child : shape.children)
                children += boundOfShape (child, depth + 1, uuidBytes);

            return ofText (element.withChildren (children.textBytes, ! shape.children.empty()),
                           element.nodes() + children.nodes);
        }

        // Shapes by kind (and, for the cycle modifier, by the lengths of its
        // cycles: one element per value). Built from a modulator of the kind, once:
        // the kinds write the same attributes whatever their settings. Looked up by
        // type, without making a string: a document may have thousands.
        const ModulatorShape& shapeFor (const GenericModulator& modulator)
        {
            using Key = std::tuple<std::type_index, size_t, size_t, size_t>;
            // The lock guards the shared map against callers on more than one thread. A std::map
            // keeps references to its elements valid across later inserts, and nothing here
            // erases, so the returned reference is still good after the lock is released.
            static std::mutex lock;
            static std::map<Key, ModulatorShape> shapes;

            Key key { std::type_index (typeid (modulator)), 0, 0, 0 };

            // Only the cycle modifier adds its three cycle lengths to the key. Every other kind
            // uses zeros, so one shape serves all modulators of that kind.
            if (const auto* cycle = dynamic_cast<const ArbitralDrawModulator*> (&modulator))
                key = { std::type_index (typeid (modulator)), cycle->timingCycle.size(), cycle->velocityCycle.size(),
                        cycle->durationCycle.size() };

            const std::lock_guard<std::mutex> guard (lock);
            auto found = shapes.find (key);

            if (found == shapes.end())
            {
                // The exported element is deleted once its shape is taken. A null export gives an
                // empty shape: tag length 0, with no attributes or children.
                const std::unique_ptr<juce::XmlElement> element (modulator.exportToXml());
                found = shapes.emplace (key, element != nullptr ? shapeOf (*element) : ModulatorShape {}).first;
            }

            return found->second;
        }

        //----------------------------------------------------------------------
        ElementBound trackStartTag (const Track& track)
        {
            // Numbers are charged at their widest; uuid, name, MIDI output and locked scale name
            // at their real escaped lengths. With no locked scale, the attribute is still counted,
            // with an empty value. The chained order is the order wrapping is reckoned in.
            ElementBound element (trackDepth, "Track");
            element.attribute ("uuid", escaped (track.uuid))
                .attribute ("size", widestStep)
                .attribute ("subdiv", widestInteger)
                .attribute ("name", escaped (track.name))
                .attribute ("mute", widestInteger)
                .attribute ("solo", widestInteger)
                .attribute ("rec", widestInteger)
                .attribute ("selected", flag)
                .attribute ("midiOutID", escaped (track.midiOutID))
                .attribute ("midiOutChannel", widestInteger)
                .attribute ("trackHeight", widestInteger)
                .attribute ("viewType", 9)                  // "pianoroll"
                .attribute ("verticalZoom", widestNumber)
                .attribute ("showDetailView", flag)
                .attribute ("numbering", widestInteger)
                .attribute ("trackColour", 8)               // ARGB in hexadecimal
                .attribute ("lockedScaleKey", widestInteger)
                .attribute ("lockedScale", track.lockedScale != nullptr ? escaped (track.lockedScale->name) : 0)
                .attribute ("foldMidiNote", flag)
                .attribute ("bypassVelMod", flag)
                .attribute ("bypassTimMod", flag)
                .attribute ("bypassGenMod", flag)
                .attribute ("rangeStart", widestInteger)
                .attribute ("rangeEnd", widestInteger);
            return element;
        }

        // The part of a track besides its notes' elements: the track, its chain
        // and its steps, and the text around the notes.
        DocumentSize trackWithoutNoteElements (const Track& track, bool hasNotes)
        {
            // Both the Notes and the Modulators wrappers are always counted, empty ones as
            // "<tag/>". The Track element is always closed with children. Steps are a plain count,
            // with no text of their own.
            DocumentSize modulators;

            for (const auto& modulator : track.modulators)
                modulators += sizeOfModulator (*modulator);

            const auto start = trackStartTag (track);
            const ElementBound notesElement (trackPartDepth, "Notes");
            const ElementBound modulatorsElement (trackPartDepth, "Modulators");

            // The notes' own text is added by the caller; only the wrapper is here.
            const auto notesBytes = notesElement.withChildren (0, hasNotes);
            // Each modulator's bytes come from sizeOfModulator, which lays them out at the depth
            // inside the Modulators element.
            const auto modulatorsBytes = modulatorsElement.withChildren (modulators.textBytes, ! track.modulators.empty());
            const auto children = notesBytes + modulatorsBytes;

            auto size = ofText (start.withChildren (children, true),
                                start.nodes() + notesElement.nodes() + modulatorsElement.nodes() + modulators.nodes);
            size.tracks = 1;
            size.modulators = modulators.modulators;
            size.steps = track.getNumSteps();
            return size;
        }

        DocumentSize notesOf (const Track& track)
        {
            // A note's size depends only on its division: counted by division, then
            // added up once per division (a save counts every note of the document).
            std::array<juce::int64, CoreNoteEvent::maxSubNotes + 1> countOfDivision {};

            // An existing note whose division lies outside 0 to maxSubNotes is counted at the
            // nearest bound, just as sizeOfNote clamps it.
            track.grid.forEachCell ([&countOfDivision] (size_t, int, const NoteEvent& cell)
            {
                if (cell.exists)
                    ++countOfDivision[(size_t) juce::jlimit (0, CoreNoteEvent::maxSubNotes, (int) cell.core.substepDiv)];
            });

            DocumentSize notes;

            // For example, ten notes of division 1 and two of division 3 take two lookups:
            // sizeOfNote at division 1 times 10, plus at division 3 times 2.
            for (int division = 0; division <= CoreNoteEvent::maxSubNotes; ++division)
            {
                if (const auto count = countOfDivision[(size_t) division]; count > 0)
                {
                    CoreNoteEvent note;
                    note.substepDiv = division;
                    notes += sizeOfNote (note) * count;
                }
            }

            return notes;
        }

        // The notes a track holds at its steps (only those its note sets list,
        // the ones a longer track repeats).
        DocumentSize listedNotesOfStep (const Track& track, size_t step)
        {
            // A step listed in the note set whose grid cell is missing or not existing adds
            // nothing.
            DocumentSize notes;

            for (auto n : track.stepNoteSets[step])
                if (const auto* cell = track.grid.find (step, n); cell != nullptr && cell->exists)
                    notes += sizeOfNote (cell->core);

            return notes;
        }

        // Counts every existing cell at the step, listed or not; used for the steps a shorter
        // length cuts off.
        DocumentSize allNotesOfStep (const Track& track, size_t step)
        {
            DocumentSize notes;

            track.grid.forEachCell (step, [&notes] (int, const NoteEvent& cell)
            {
                if (cell.exists)
                    notes += sizeOfNote (cell.core);
            });

            return notes;
        }

        ElementBound patternStartTag (const Pattern& pattern)
        {
            ElementBound element (patternDepth, "Pattern");
            element.attribute ("numBeats", widestInteger)
                .attribute ("uuid", escaped (pattern.uuid))
                .attribute ("name", escaped (pattern.name))
                .attribute ("lastSelectedTrack", escaped (pattern.lastSelectedTrack));
            return element;
        }
    }

    DocumentSize sizeOfNote (const CoreNoteEvent& note)
    {
        // One bound for each number of SubNote children from 0 to maxSubNotes, all worked out on
        // the first call and reused after that.
        static const auto bounds = []
        {
            std::array<DocumentSize, CoreNoteEvent::maxSubNotes + 1> made;

            ElementBound subNote (subNoteDepth, "SubNote");
            subNote.attribute ("DeltaVelRelAdditive", widestNumber);
            const auto subNoteBytes = subNote.withChildren (0, false);

            for (int written = 0; written <= CoreNoteEvent::maxSubNotes; ++written)
            {
                ElementBound element (noteDepth, "Note");
                element.attribute ("Index", widestStep)
                    .attribute ("NoteNo", widestNoteNumber)
                    .attribute ("DurationTick", widestInteger)
                    .attribute ("Velocity", widestNumber)
                    .attribute ("SubstepDiv", flag)
                    .attribute ("ssDivMethod", flag)
                    .attribute ("selected", flag)
                    .attribute ("muted", flag)
                    .attribute ("Probability", widestNumber);

                // With no SubNote children the note closes as "/>"; with n children it holds n
                // copies of the SubNote bytes.
                made[(size_t) written] = ofText (element.withChildren (written * subNoteBytes, written > 0),
                                                 element.nodes() + written * subNote.nodes());
            }

            return made;
        }();

        // The text bound follows the clamped division, while the subNote count is never below 1.
        // Division 0 gives a note with no SubNote children that still counts one subnote; division
        // 3 gives three of each.
        const auto written = juce::jlimit (0, CoreNoteEvent::maxSubNotes, (int) note.substepDiv);
        auto size = bounds[(size_t) written];
        size.notes = 1;
        size.subNotes = juce::jlimit (1, CoreNoteEvent::maxSubNotes, (int) note.substepDiv);
        return size;
    }

    DocumentSize sizeOfModulator (const GenericModulator& modulator)
    {
        // Laid out at noteDepth, one level inside the track's Modulators element.
        auto size = boundOfShape (shapeFor (modulator), noteDepth, escaped (modulator.uuid));
        size.modulators = 1;
        return size;
    }

    DocumentSize sizeOfTrackWithoutNotes (const Track& track)
    {
        return trackWithoutNoteElements (track, false);
    }

    // The notes are counted first, so the Notes wrapper knows whether it is empty.
    DocumentSize sizeOf (const Track& track)
    {
        const auto notes = notesOf (track);
        return trackWithoutNoteElements (track, notes.notes > 0) + notes;
    }

    DocumentSize sizeOfNewTrack (int numSteps)
    {
        // A new track's strings: its uuid and a name like "Track12".
        static const auto made = []
        {
            struct NoDocument : public TrackDocument
            {
                void touch() override {}
                void pushUndoAction (Action*) override {}
                bool isBypassAllModulation() const override             { return true; }
                bool isPluginMode() const override                      { return true; }
                juce::MidiOutput* openMidiOutput (const juce::String&) override { return nullptr; }
                juce::String getPatternUuid (const Pattern*) const override     { return {}; }
                int getNextTrackNumbering (const Pattern*) const override       { return 0; }
                Track* findTrack (const juce::String&, const juce::String&) override { return nullptr; }
            };

            NoDocument document;
            // The throwaway track and its document live only inside this lambda; only the size it
            // gave is kept.
            Track track (document, nullptr, 0, 4, 1, "Track9999", 0);
            return sizeOfTrackWithoutNotes (track);
        }();

        auto size = made;
        // Only the step count varies between calls; the text bound does not depend on it, since
        // the track's "size" attribute is already charged at its widest.
        size.steps = numSteps;
        return size;
    }

    DocumentSize sizeOfNewPattern (const juce::String& name)
    {
        // A new pattern's uuid and a last selected track's: 32 characters each.
        ElementBound element (patternDepth, "Pattern");
        // A new pattern has no tracks, so it closes as "/>" below.
        element.attribute ("numBeats", widestInteger)
            .attribute ("uuid", 32)
            .attribute ("name", escaped (name))
            .attribute ("lastSelectedTrack", 32);

        auto size = ofText (element.withChildren (0, false), element.nodes());
        size.patterns = 1;
        return size;
    }

    // The tracks' figures are added up first; the pattern's start and end tags are then wrapped
    // around them.
    DocumentSize sizeOf (const Pattern& pattern)
    {
        DocumentSize tracks;

        for (const auto& track : pattern.tracks)
            tracks += sizeOf (*track);

        const auto start = patternStartTag (pattern);
        auto size = tracks;
        size.patterns = 1;
        size.textBytes = start.withChildren (tracks.textBytes, ! pattern.tracks.empty());
        size.nodes += start.nodes();
        // A pattern is parsed on its own.
        size.parsedAtOnceNodes = size.nodes;
        // These overwrite the track sums from ofText with the whole pattern's totals.
        size.parsedAtOnceBytes = size.textBytes;
        return size;
    }

    DocumentSize sizeOfSongEntry (const juce::String& patternUuid, const juce::String& instanceUuid)
    {
        ElementBound element (trackDepth, "PatternInstance");
        element.attribute ("patternUuid", escaped (patternUuid))
            .attribute ("instanceUuid", escaped (instanceUuid))
            .attribute ("selected", flag);

        auto size = ofText (element.withChildren (0, false), element.nodes());
        size.songEntries = 1;
        return size;
    }

    DocumentSize sizeOf (const TempelloDocument& document)
    {
        // The root with its attributes and memo, the song: what the reader keeps
        // parsed while it takes the patterns one by one.
        ElementBound root (rootDepth, "Pulsewright", true);
        // The root has no line end before it; the declaration bytes are added separately below.
        root.attribute ("on", flag)
            .attribute ("bpm", widestNumber)
            .attribute ("bypassAllMod", flag)
            .attribute ("xmlver", flag)
            .attribute ("mainWindowWidth", widestInteger)
            .attribute ("mainWindowHeight", widestInteger)
            .attribute ("shiftPpq", widestNumber)
            .attribute ("viewMode", 7)                  // "pattern"
            .attribute ("shrinkModCtrl", flag);

        // <Memo>text</Memo>, its text one node when it holds more than blanks.
        const ElementBound memo (topDepth, "Memo");
        const auto memoBytes = memo.withText (XmlTextWriter::escapedLength (document.memo, false));
        // The memo's text counts as one more node only when it holds more than blanks; the Memo
        // element is counted either way.
        const auto memoNodes = memo.nodes() + (document.memo.trim().isNotEmpty() ? 1 : 0);

        DocumentSize entries;

        // An entry without a pattern is charged with an empty pattern uuid.
        for (const auto& entry : document.song->entries)
            entries += sizeOfSongEntry (entry.pattern != nullptr ? entry.pattern->uuid : juce::String(), entry.instanceUuid);

        ElementBound song (patternDepth, "Song");
        song.attribute ("loop", flag);
        const ElementBound songs (topDepth, "Songs");
        // Songs is always counted as holding one Song; the Song itself is empty only when the song
        // has no entries.
        const auto songsBytes = songs.withChildren (song.withChildren (entries.textBytes, ! document.song->entries.empty()), true);

        DocumentSize patterns;
        juce::int64 largestNodes = 0, largestBytes = 0;

        // Only the largest pattern's parsed-at-once figures are kept, since the reader takes
        // patterns one at a time.
        for (const auto& pattern : document.patterns)
        {
            const auto size = sizeOf (*pattern);
            patterns += size;
            largestNodes = std::max (largestNodes, size.parsedAtOnceNodes);
            largestBytes = std::max (largestBytes, size.parsedAtOnceBytes);
        }

        const ElementBound patternsElement (topDepth, "Patterns");
        const auto patternsBytes = patternsElement.withChildren (patterns.textBytes, ! document.patterns.empty());

        const auto children = memoBytes + patternsBytes + songsBytes;
        // The XML declaration, the root with everything in it, and a final line end.
        const auto totalBytes = declarationBytes + root.withChildren (children, true) + lineEnd;
        const auto skeletonNodes = root.nodes() + memoNodes + patternsElement.nodes() + songs.nodes()
                                   + song.nodes() + entries.nodes;

        DocumentSize size = patterns;
        size.songEntries = entries.songEntries;
        size.textBytes = totalBytes;
        size.nodes = skeletonNodes + patterns.nodes;
        // Example: a text of 10000 bytes, 9000 of them in patterns, the largest of which takes
        // 4000, is parsed at most 1000 + 4000 = 5000 bytes at once.
        size.parsedAtOnceNodes = skeletonNodes + largestNodes;
        size.parsedAtOnceBytes = (totalBytes - patterns.textBytes) + largestBytes;
        return size;
    }

    //==========================================================================
    DocumentSize growthOfLength (const Pattern& pattern, int numBeats)
    {
        // Works track by track: the steps change by the difference in counts. Shrinking takes away
        // every note in the cut steps. Growing adds copies of the listed notes. A track with no
        // steps gains steps but no notes.
        DocumentSize growth;

        for (const auto& trackPointer : pattern.tracks)
        {
            const auto& track = *trackPointer;
            const auto oldSize = (size_t) track.getNumSteps();
            const auto newSize = (size_t) Track::stepsFor (numBeats, track.subdiv);

            growth.steps += (juce::int64) newSize - (juce::int64) oldSize;

            if (newSize < oldSize)
            {
                for (auto s = newSize; s < oldSize; ++s)
                    growth -= allNotesOfStep (track, s);
            }
            else if (oldSize > 0)
            {
                // Each new step repeats the step a whole old length before it.
                std::vector<DocumentSize> perStep (oldSize);

                // Example: 16 old steps grown to 40. Steps 16 to 31 repeat steps 0 to 15, and
                // steps 32 to 39 repeat steps 0 to 7.
                for (size_t s = 0; s < oldSize; ++s)
                    perStep[s] = listedNotesOfStep (track, s);

                for (auto s = oldSize; s < newSize; ++s)
                    growth += perStep[s % oldSize];
            }
        }

        return growth;
    }

    DocumentSize growthOfDivision (const Track& track, int newSubdiv)
    {
        // The notes move to their nearest new steps; where two land on one cell
        // one of them goes, so the notes never grow.
        DocumentSize growth;
        // The beat count comes from integer division of the old steps by the old division. A track
        // whose division is 0 gets 0 new steps, so its growth is minus its old steps.
        const auto oldSteps = track.getNumSteps();
        const auto newSteps = track.subdiv > 0 ? Track::stepsFor (oldSteps / track.subdiv, newSubdiv) : 0;
        growth.steps = newSteps - oldSteps;
        return growth;
    }
}

//==============================================================================
documentbudget::Verdict TempelloDocument::judgeGrowth (const DocumentSize& growth) const
{
    // The whole document is counted afresh on every call.
    const auto current = documentbudget::sizeOf (*this);
    auto proposed = current + growth;

    // What an edit adds lands in one pattern: counted as if it landed in the
    // largest one, and what it takes away never makes the largest one smaller.
    proposed.parsedAtOnceNodes = current.parsedAtOnceNodes + std::max ((juce::int64) 0, growth.parsedAtOnceNodes);
    // A negative growth is treated as 0 here, so removals never lower the parsed-at-once figures.
    proposed.parsedAtOnceBytes = current.parsedAtOnceBytes + std::max ((juce::int64) 0, growth.parsedAtOnceBytes);

    auto verdict = documentbudget::judge (proposed);

    // An edit that adds nothing is never refused, even to a document already
    // beyond the bound (one read where the machine had more memory).
    if (! verdict.fits() && documentbudget::memoryNeeded (growth) <= 0 && growth.textBytes <= 0 && growth.nodes <= 0)
        return {};

    // Otherwise the verdict stands; it is default-constructed when the proposed size fits.
    return verdict;
}

// On refusal, a warning is shown without blocking and false is returned at once; the caller must
// then leave the document as it was. what is shown first, followed by the verdict's description.
bool TempelloDocument::mayGrow (const DocumentSize& growth, const juce::String& what)
{
    const auto verdict = judgeGrowth (growth);

    if (verdict.fits())
        return true;

    AlertRequest request;
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.title = "Too large";
    request.message = what + "\n\n" + verdict.describe (true) + " Nothing was changed.";
    request.buttons = { "OK" };
    // No callback: the answer changes nothing, since the edit has already been refused.
    AlertPresenter::get().show (request, {});
    return false;
}
