// The document's block entries allocate and release nothing once they have
// warmed up: only the thread that runs the blocks is counted, and only while a
// test asks (see CountingAllocator.h).

#include "CountingAllocator.h"

#include "engine/EngineTestSupport.h"
#include "standalone/PusherThreadEx.h"

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::fakeOutput;

// Builds one busy document for each test: three patterns of twelve filled tracks, each pattern
// also a song entry, so song mode has three entries to play.
class RealtimeAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here also keeps the test body from running, and the body would otherwise use a
        // null doc.
        PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

        doc = std::make_unique<TempelloDocument> (false);
        doc->bpm.exchange (120.0);
        doc->bypassAllMod.exchange (true);

        for (int p = 0; p < 3; ++p)
        {
            // Pattern 0 is the one the document already has; patterns 1 and 2 are made as
            // "Pattern2" and "Pattern3" and added under trackLock.
            auto pattern = p == 0 ? doc->patterns.front()
                                  : std::make_shared<Pattern> (*doc, juce::String ("Pattern") + juce::String (p + 1));
            if (p > 0)
            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);
                doc->patterns.push_back (pattern);
            }

            // Tops each pattern up to twelve tracks; a pattern that already has twelve or more
            // gets none.
            while (pattern->tracks.size() < 12)
                pattern->addTrack ({});

            int index = 0;
            for (auto& track : pattern->tracks)
            {
                // index restarts at 0 in each pattern: tracks cycle over four fake outputs and,
                // with index below 12, take channels 1 to 12.
                track->outputDevice = fakeOutput (index % 4);
                track->midiOutChannel = 1 + index % 16;
                fill (*track, index++);
            }
        }

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        // One song entry per pattern, added under the lock, then reconstruct runs once with all
        // three in place.
        for (auto& pattern : doc->patterns)
            doc->song->entries.push_back ({ pattern, juce::Uuid().toString(), false, 0.0 });
        doc->song->reconstruct();
    }

    // A busy track: a chord on every step, long notes, sub-notes and chance.
    static void fill (Track& track, int index)
    {
        for (int step = 0; step < track.getNumSteps(); ++step)
        {
            for (int n = 0; n < 3; ++n)
            {
                // Velocities 0.4, 0.5 and 0.6; lengths 240 + 120 × ((step + n) % 5), so 240 to
                // 720; the third argument cycles 1 to 3; a step with step % 4 == 3 gets 0.5
                // instead of 1.0. Pitch 36 + index + 4n runs up to 55 for index 11.
                auto note = makeCoreNote (0.4f + 0.1f * (float) n, 240 + 120 * ((step + n) % 5),
                                          1 + (step + index) % 3, (step % 4 == 3) ? 0.5f : 1.0f);
                track.setNoteWOApplyModulation (step, 36 + index + 4 * n, note);
            }
        }

        // Notes go in without modulation, and it is applied once for the whole track afterwards.
        track.applyAllModulation (true);
    }

    std::unique_ptr<TempelloDocument> doc;
};

TEST_F (RealtimeAllocation, SteadyStandalonePlaybackOfManyTracksAllocatesAndReleasesNothing)
{
    for (bool patternMode : { true, false })
    {
        SCOPED_TRACE (patternMode ? "pattern mode" : "song mode");
        {
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->patternMode = patternMode;
        }

        BlockDriver driver (*doc, 512);
        driver.keepMessages = false;
        long notesOn = 0;
        driver.onMessage = [&notesOn] (const testsupport::DrivenMessage& m) { notesOn += isNoteOn (m.message) ? 1 : 0; };
        driver.play();

        // One pass over the loop lets the output buffers grow to a busy block.
        driver.runUntilBeat (30.0);
        // Reset so only notes from the counted blocks are tallied.
        notesOn = 0;

        long allocations = 0, releases = 0;
        {
            alloctest::CountingScope counting;
            for (int i = 0; i < 4000; ++i)
                driver.runBlock();

            allocations = counting.allocations();
            releases = counting.releases();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (releases, 0);
        // 4000 blocks of 512 samples are 85 beats of 36 busy tracks.
        EXPECT_GT (notesOn, 10000) << "the counted blocks must have played";

        driver.stop();
        driver.runBlock();
    }
}

TEST_F (RealtimeAllocation, PluginStyleBlocksIntoAPreparedBufferAllocateAndReleaseNothing)
{
    // The buffer is reserved well above a busy block, so addEvent never has to grow it while
    // counted.
    doc->prepareToPlay (44100.0, 256);
    juce::MidiBuffer output;
    output.ensureSize (64 * 1024);
    long emitted = 0;

    auto emit = [&output, &emitted] (const ReservedEvent& e, int offset)
    {
        output.addEvent (makeNoteMessage (e), offset);
        ++emitted;
    };

    const juce::MidiBuffer input;

    // One plug-in style block: clear the output, then schedule and render under trackLock into the
    // same emit callback.
    auto block = [&]
    {
        output.clear();
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        const auto& uuid = doc->selectedPattern->uuid;
        doc->schedule (true, true, true, false, 120.0, true, false, input, uuid, emit);
        renderToMidiBuffer (doc->reservedEvents, 44100.0, 256, true, true, true, 120.0, false, uuid, emit);
        // At 120 bpm two beats pass per second, so 256 samples at 44100 Hz advance ppq by 256 /
        // 44100 × 2 ≈ 0.0116 beats; 500 warm-up blocks cover about 5.8 beats and 4000 counted ones
        // about 46.
        doc->ppqPosition += 256.0 / 44100.0 * 2.0;
    };

    for (int i = 0; i < 500; ++i)
        block();

    emitted = 0;
    long allocations = 0, releases = 0;
    {
        alloctest::CountingScope counting;
        for (int i = 0; i < 4000; ++i)
            block();

        allocations = counting.allocations();
        releases = counting.releases();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);
    EXPECT_GT (emitted, 10000) << "the counted blocks must have played";
}

TEST_F (RealtimeAllocation, StandaloneClockPassesAllocateNothing)
{
    // The clock thread's own work around the block: received MIDI handed over,
    // the rendered MIDI sent (here to a seam that drops it), late blocks.
    struct DroppingSeam : public MidiOutputSeam
    {
        // The seam installs itself for its lifetime, removes itself on destruction, and only
        // tallies what would have been sent.
        DroppingSeam()  { MidiOutputSeam::setReplacement (this); }
        ~DroppingSeam() override { MidiOutputSeam::setReplacement (nullptr); }
        void sendMessageNow (juce::MidiOutput&, const juce::MidiMessage&) override { ++sent; }
        void sendBlockOfMessages (juce::MidiOutput&, const juce::MidiBuffer& b, double, double) override { sent += b.getNumEvents(); }
        int sent = 0;
    } seam;

    std::atomic<juce::uint32> counter { 1000 };
    // The clock reads its time from counter, which moves only when the test adds to it.
    PusherThreadEx clock ("PusherThread", doc.get(), doc.get(), [&counter] { return counter.load(); });
    doc->prepareToPlay (PusherThreadEx::clockRate, PusherThreadEx::blockLength);
    doc->bpm.exchange (120.0);
    doc->transportState.exchange (1);

    auto passes = [&] (int count, juce::uint32 step)
    {
        for (int i = 0; i < count; ++i)
        {
            // The incoming note is handed over outside the counting scope; only runPass is
            // counted.
            clock.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 50 + i % 8, (juce::uint8) 70));
            counter += step;
            long allocations = 0, releases = 0;
            {
                alloctest::CountingScope counting;
                clock.runPass();
                allocations = counting.allocations();
                releases = counting.releases();
            }

            EXPECT_EQ (allocations, 0) << "pass " << i;
            EXPECT_EQ (releases, 0) << "pass " << i;

            // After the first pass that allocated or released, the rest are skipped, so the output
            // carries one failure rather than many.
            if (allocations != 0 || releases != 0)
                return;
        }
    };

    // A loop's worth of blocks lets the buffers grow to a busy block first.
    for (int i = 0; i < 200; ++i)
    {
        // 200 passes of 100 counter units each, 20,000 in all, before any pass is counted.
        counter += 100;
        clock.runPass();
    }

    passes (100, 100);
    // Each late pass advances the counter by 700, seven times a normal pass.
    passes (5, 700);    // late passes, several blocks each
    EXPECT_GT (seam.sent, 0);
}

TEST (RealtimeAllocationCounter, SeesEveryWayOfTakingOrGivingBackMemory)
{
    PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

    struct Row
    {
        const char* what;
        std::function<void()> act;
        long allocations, releases;
    };

    // block and number carry over from row to row, so the rows must run in this order: realloc
    // grows the malloc block, and each free releases what the row before took.
    void* block = nullptr;
    int* number = nullptr;

    // A realloc counts as one allocation and no release; in "free of nothing" only the calloc
    // block counts as a release, and the free of nullptr counts nothing.
    const Row rows[] = {
        { "malloc", [&] { block = std::malloc (32); }, 1, 0 },
        { "realloc", [&] { block = std::realloc (block, 4096); }, 1, 0 },
        { "free", [&] { std::free (block); }, 0, 1 },
        { "calloc", [&] { block = std::calloc (4, 8); }, 1, 0 },
        { "free of nothing", [&] { std::free (block); block = nullptr; std::free (nullptr); }, 0, 1 },
        { "aligned_alloc", [&] { block = aligned_alloc (64, 128); }, 1, 0 },
        { "free of an aligned block", [&] { std::free (block); }, 0, 1 },
        { "operator new", [&] { number = new int (3); }, 1, 0 },
        { "operator delete", [&] { delete number; }, 0, 1 },
    };

    for (const auto& row : rows)
    {
        long allocations = 0, releases = 0;
        {
            alloctest::CountingScope counting;
            row.act();
            allocations = counting.allocations();
            releases = counting.releases();
        }

        EXPECT_EQ (allocations, row.allocations) << row.what;
        EXPECT_EQ (releases, row.releases) << row.what;
    }

    // The framework's MIDI buffer grows through realloc.
    juce::MidiBuffer buffer;
    long allocations = 0;
    {
        alloctest::CountingScope counting;
        buffer.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        allocations = counting.allocations();
    }
    // At least one, because the first event makes the buffer take memory; the buffer is released
    // after the scope has ended, uncounted.
    EXPECT_GE (allocations, 1);
}
