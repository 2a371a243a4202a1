// Counts the heap allocations the real-time path makes. The C allocation
// functions of this program are replaced by counting ones (the C++ allocation
// operators and the framework's containers all end up in them); only the
// thread that runs the blocks is counted, and only while a test asks.

#include "engine/EngineTestSupport.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define PULSEWRIGHT_COUNTS_ALLOCATIONS 0
#else
 #define PULSEWRIGHT_COUNTS_ALLOCATIONS 1
#endif

namespace
{
    thread_local bool countThisThread = false;
    std::atomic<long> allocationCount { 0 };

    inline void noteAllocation() noexcept
    {
        if (countThisThread)
            allocationCount.fetch_add (1, std::memory_order_relaxed);
    }

    // Counts the allocations of the calling thread for its lifetime.
    struct AllocationCounter
    {
        AllocationCounter()  { allocationCount = 0; countThisThread = true; }
        ~AllocationCounter() { countThisThread = false; }
        long count() const   { return allocationCount.load(); }
    };
}

#if PULSEWRIGHT_COUNTS_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

using namespace enginetest;
using testsupport::BlockDriver;
using testsupport::fakeOutput;

class RealtimeAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
       #if ! PULSEWRIGHT_COUNTS_ALLOCATIONS
        GTEST_SKIP() << "the sanitizer owns the allocation functions in this build";
       #endif

        doc = std::make_unique<TempelloDocument> (false);
        doc->bpm.exchange (120.0);
        doc->bypassAllMod.exchange (true);

        for (int p = 0; p < 3; ++p)
        {
            auto pattern = p == 0 ? doc->patterns.front()
                                  : std::make_shared<Pattern> (*doc, juce::String ("Pattern") + juce::String (p + 1));
            if (p > 0)
            {
                std::lock_guard<RecursivePriorityMutex> lock (trackLock);
                doc->patterns.push_back (pattern);
            }

            while (pattern->tracks.size() < 12)
                pattern->addTrack ({});

            int index = 0;
            for (auto& track : pattern->tracks)
            {
                track->outputDevice = fakeOutput (index % 4);
                track->midiOutChannel = 1 + index % 16;
                fill (*track, index++);
            }
        }

        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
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
                auto note = makeCoreNote (0.4f + 0.1f * (float) n, 240 + 120 * ((step + n) % 5),
                                          1 + (step + index) % 3, (step % 4 == 3) ? 0.5f : 1.0f);
                track.setNoteWOApplyModulation (step, 36 + index + 4 * n, note);
            }
        }

        track.applyAllModulation (true);
    }

    std::unique_ptr<TempelloDocument> doc;
};

TEST_F (RealtimeAllocation, SteadyStandalonePlaybackOfManyTracksAllocatesNothing)
{
    for (bool patternMode : { true, false })
    {
        {
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->patternMode = patternMode;
        }

        BlockDriver driver (*doc, 512);
        driver.keepMessages = false;
        int messages = 0;
        driver.play();

        // One pass over the loop lets the output buffers grow to a busy block.
        driver.runUntilBeat (30.0);

        {
            AllocationCounter counter;
            for (int i = 0; i < 4000; ++i)
                driver.runBlock();

            EXPECT_EQ (counter.count(), 0) << (patternMode ? "pattern mode" : "song mode");
        }

        for (const auto& wrapper : driver.outputs)
            messages += wrapper.buffer.getNumEvents();

        EXPECT_GT (doc->reservedEvents.size() + (size_t) messages, 0u);
        driver.stop();
        driver.runBlock();
    }
}

TEST_F (RealtimeAllocation, PluginStyleBlocksIntoAPreparedBufferAllocateNothing)
{
    doc->prepareToPlay (44100.0, 256);
    juce::MidiBuffer output;
    output.ensureSize (64 * 1024);

    auto emit = [&output] (const ReservedEvent& e, int offset) { output.addEvent (makeNoteMessage (e), offset); };
    const juce::MidiBuffer input;

    auto block = [&]
    {
        output.clear();
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        const auto& uuid = doc->selectedPattern->uuid;
        doc->schedule (true, true, true, false, 120.0, true, false, input, uuid, emit);
        renderToMidiBuffer (doc->reservedEvents, 44100.0, 256, true, true, true, 120.0, false, uuid, emit);
        doc->ppqPosition += 256.0 / 44100.0 * 2.0;
    };

    for (int i = 0; i < 500; ++i)
        block();

    AllocationCounter counter;
    for (int i = 0; i < 4000; ++i)
        block();

    EXPECT_EQ (counter.count(), 0);
}

TEST (RealtimeAllocationCounter, SeesAnAllocationOnTheCountedThread)
{
   #if ! PULSEWRIGHT_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizer owns the allocation functions in this build";
   #endif

    AllocationCounter counter;
    auto* block = static_cast<char*> (std::malloc (32));
    std::vector<int> grown (100, 1);
    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    std::free (block);

    EXPECT_GE (counter.count(), 3);
}
