// The document budget's estimate against what opening a document really takes:
// documents of different shapes are saved, then opened the way the user opens a
// file, while every block of the heap is counted (this program replaces the
// allocation functions: see realtime/CountingAllocator.h). The estimate is what
// the reader judges a file by before it builds anything from it; a document it
// lets through must fit in what it said.

#include <gtest/gtest.h>

#include "model/DocumentFileTestSupport.h"
#include "realtime/CountingAllocator.h"

#include "model/DocumentBudget.h"
#include "model/DocumentFileFormat.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

namespace
{
    // Text that escaping neither shortens nor lengthens: each byte of the file is
    // a byte of the string it becomes, the most memory a byte of text can ask for.
    juce::String plainText (int numBytes, int seed)
    {
        std::string text ((size_t) numBytes, ' ');
        juce::Random random (seed);

        for (int i = 0; i < numBytes; ++i)
            if (i % 61 != 60)
                text[(size_t) i] = (char) ('a' + random.nextInt (26));

        return juce::String (text);
    }

    Pattern& addPattern (TempelloDocument& doc, const juce::String& name, int numBeats, int numTracks,
                         int nameBytes = 0)
    {
        auto pattern = std::make_shared<Pattern> (doc, name);
        pattern->numBeats = numBeats;

        // Made directly: a track added the user's way weighs the whole document
        // first, which makes adding thousands of them slow.
        for (int t = 0; t < numTracks; ++t)
        {
            const auto trackName = nameBytes > 0 ? plainText (nameBytes, (int) doc.patterns.size() * 1000 + t)
                                                 : "Track" + juce::String (t + 1);
            pattern->tracks.push_back (std::make_shared<Track> (doc, pattern.get(), numBeats, 4, 1, trackName, t));
        }

        doc.patterns.push_back (pattern);
        return *pattern;
    }

    CoreNoteEvent noteOf (int substeps)
    {
        CoreNoteEvent note;
        note.velocity = 0.75f;
        note.durationTick = 200;
        note.substepDiv = substeps;
        note.probability = 0.5f;
        return note;
    }

    void fillWithLongMemo (TempelloDocument& doc)
    {
        doc.memo = plainText (1000000, 1);
        addPattern (doc, "Memo", 4, 1);
    }

    void fillWithLongNames (TempelloDocument& doc)
    {
        for (int p = 0; p < 32; ++p)
            addPattern (doc, plainText (16384, 100 + p), 4, 1, 16384);
    }

    void fillWithShortTracks (TempelloDocument& doc)
    {
        for (int p = 0; p < 32; ++p)
            for (auto& track : addPattern (doc, "Short" + juce::String (p), 1, 32).tracks)
                track->setNote (1, 60, noteOf (1), false);
    }

    void fillWithLongTracks (TempelloDocument& doc)
    {
        const auto beats = Track::maxSteps / 4;

        for (int p = 0; p < 2; ++p)
        {
            for (auto& track : addPattern (doc, "Long" + juce::String (p), beats, 4).tracks)
            {
                for (int beat = 0; beat < beats; ++beat)
                    track->setNoteWOApplyModulation (4 * beat, 36 + beat % 48, noteOf (beat % 8 == 0 ? 3 : 1), false);

                track->applyAllModulation (true);
            }
        }
    }

    void fillWithDenseNotes (TempelloDocument& doc)
    {
        for (int p = 0; p < 4; ++p)
        {
            for (auto& track : addPattern (doc, "Dense" + juce::String (p), 64, 8).tracks)
            {
                for (int step = 0; step < track->getNumSteps(); ++step)
                    for (int n = 0; n <= step % 3; ++n)
                        track->setNoteWOApplyModulation (step, 48 + 7 * n, noteOf ((step + n) % 8 == 0 ? 7 : 1), false);

                track->applyAllModulation (true);
            }
        }
    }

    void fillWithSongEntries (TempelloDocument& doc)
    {
        for (int p = 0; p < 4; ++p)
            addPattern (doc, "Part" + juce::String (p), 4, 1);

        for (int e = 0; e < 20000; ++e)
            doc.song->entries.push_back ({ doc.patterns[(size_t) (e % 4)], juce::Uuid().toString(), false, 0.0 });

        doc.song->reconstruct();
    }

    // The most the heap grew above where it stood while the file was opened into
    // a fresh document.
    long long peakOfOpening (const juce::File& file, bool withTheFrameworksParser)
    {
        TempelloDocument opened (true);
        std::optional<documentfile::ScopedFrameworkPatternReading> frameworkReading;

        if (withTheFrameworksParser)
            frameworkReading.emplace();

        const auto before = alloctest::heapInUse();
        alloctest::resetHeapPeak();
        const auto loaded = opened.loadFromFile (file.getFullPathName());
        const auto peak = alloctest::heapPeak() - before;

        EXPECT_TRUE (loaded);
        return peak;
    }

    struct OpenShape
    {
        const char* name;
        void (*fill) (TempelloDocument&);
    };

    class DocumentOpenHeap : public ::testing::TestWithParam<OpenShape>
    {
    };
}

//==============================================================================
// The estimate the reader judges a file by is an upper bound of the heap that
// opening it takes, counted from the start of the open to its highest point
// (the text as read, what is parsed of it, and the document built), and is not
// more than four times that. A file the program wrote has its patterns read
// straight from the text; one it did not write (edited by hand, or by another
// program) has them parsed by the framework's parser, which takes more. The
// estimate covers both: it is held to the larger.
TEST_P (DocumentOpenHeap, EstimateCoversWhatOpeningTakesWithoutOverstatingIt)
{
    PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

    const auto& shape = GetParam();
    const docfiletest::ScratchFolder scratch;
    const auto file = scratch.file ("shape.sng");

    {
        TempelloDocument doc (true);
        doc.song->entries.clear();
        doc.song->reconstruct();
        doc.patterns.clear();
        shape.fill (doc);
        ASSERT_TRUE (doc.saveToFile (file.getFullPathName(), false));
    }

    DocumentSize size;

    {
        juce::MemoryBlock text;
        ASSERT_TRUE (file.loadFileAsData (text));
        const auto measure = documentfile::measureText (text.getData(), text.getSize());
        ASSERT_EQ (measure.problem, documentfile::ReadProblem::none);
        size = measure.size;
    }

    const auto estimate = documentbudget::memoryNeeded (size);
    const auto ownForm = peakOfOpening (file, false);
    const auto parsed = peakOfOpening (file, true);
    const auto peak = std::max (ownForm, parsed);

    std::cout << "[ figures  ] " << shape.name << ": text " << size.textBytes << " bytes; peak " << ownForm
              << " bytes read as written, " << parsed << " parsed; estimate " << estimate << " bytes, "
              << juce::String ((double) estimate / (double) peak, 2) << " times the larger peak" << std::endl;

    EXPECT_GE (estimate, peak) << "opening took more than the estimate";
    EXPECT_LE (estimate, 4 * peak) << "the estimate is more than four times what opening took";
}

INSTANTIATE_TEST_SUITE_P (Shapes, DocumentOpenHeap, ::testing::Values (
    OpenShape { "LongMemo", fillWithLongMemo },                 // a memo of a million bytes
    OpenShape { "LongNames", fillWithLongNames },               // 32 patterns and tracks named in 16 KB each
    OpenShape { "ManyShortTracks", fillWithShortTracks },       // 1,024 tracks of one beat
    OpenShape { "LongTracks", fillWithLongTracks },             // 8 tracks of 16,384 steps, a note a beat
    OpenShape { "DenseNotes", fillWithDenseNotes },             // 1 to 3 notes on every step
    OpenShape { "ManySongEntries", fillWithSongEntries }),      // 20,000 entries
    [] (const auto& info) { return std::string (info.param.name); });
