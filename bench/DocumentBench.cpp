// Benchmarks of the whole document: block processing as the standalone's clock
// thread drives it, allocations on that path, rendering of an edited track, and
// saving and loading.

#include "DocumentBench.h"

#include "AllocationCounter.h"
#include "FigureTable.h"
#include "HeavyDocument.h"

#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace documentbench
{
    namespace
    {
        // Every file path here is a child of this folder, so setScratchFolder must run before
        // heavyFilePath, heavyFile or smallTracksFile.
        juce::File scratch;
        // The heavy document that every benchmark in the process shares. It is null until
        // heavyDocument first builds it, and null again after releaseHeavyDocument.
        std::unique_ptr<TempelloDocument> document;
    }

    void setScratchFolder (const juce::File& folder) { scratch = folder; }

    // The document is built and filled on the first call only. Later calls return the same object,
    // so the loads, renders and play position left by one benchmark carry into the next.
    TempelloDocument& heavyDocument()
    {
        if (document == nullptr)
        {
            document = std::make_unique<TempelloDocument> (false);
            heavydoc::fill (*document);
        }

        return *document;
    }

    // Destroys the shared document; the next heavyDocument call builds and fills a fresh one.
    void releaseHeavyDocument()
    {
        document.reset();
    }

    juce::File heavyFilePath()
    {
        return scratch.getChildFile ("heavy.sng");
    }

    // Saves the shared document to the heavy path only when no file is there yet, which builds the
    // document if needed. An empty File means that save failed.
    juce::File heavyFile()
    {
        // The scratch folder is private to this run: a file there is ours.
        const auto file = heavyFilePath();

        if (! file.existsAsFile() && ! heavyDocument().saveToFile (file.getFullPathName(), true))
            return {};

        return file;
    }

    // The small document is a local object destroyed once it is saved, so the shared document is
    // never touched. An existing file is reused as is, and an empty File means the save failed.
    juce::File smallTracksFile()
    {
        const auto file = scratch.getChildFile ("small-tracks.sng");

        if (! file.existsAsFile())
        {
            TempelloDocument small (false);
            heavydoc::fill (small, 625, 16, 1, 625);

            if (! small.saveToFile (file.getFullPathName(), true))
                return {};
        }

        return file;
    }
}

namespace
{
    using Clock = std::chrono::steady_clock;
    // Both beatsPerBlock and the block budgets in blockCost divide by this rate.
    constexpr double sampleRate = 48000.0;

    using documentbench::percentile;

    // The block runs at real-time priority when the system allows it, as an
    // audio thread does; otherwise the tail of the timings measures the other
    // programs on the machine more than the block. Returns whether it did.
    class ScopedRealtimePriority
    {
    public:
        // Keeps the thread's current policy and parameters, then asks for SCHED_FIFO at priority
        // 80, or at the system maximum if that is lower. pthread_setschedparam returns 0 only on
        // success, and active records that result; a thread without the privilege keeps its normal
        // policy.
        ScopedRealtimePriority() noexcept
        {
            pthread_getschedparam (pthread_self(), &previousPolicy, &previous);

            sched_param param {};
            param.sched_priority = std::min (80, sched_get_priority_max (SCHED_FIFO));
            active = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        }

        // Restores the saved policy only when the switch succeeded, so a refused request leaves
        // nothing to undo.
        ~ScopedRealtimePriority()
        {
            if (active)
                pthread_setschedparam (pthread_self(), previousPolicy, &previous);
        }

        // runTimedBlocks reads this to decide whether to rest between blocks and which note to add
        // to the table.
        bool active = false;

    private:
        int previousPolicy = SCHED_OTHER;
        sched_param previous {};
    };

    // The count of minor page faults for the whole process so far. It is cumulative, so callers
    // subtract a reading taken before their loop.
    long minorFaults() noexcept
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    // Sums over every runTimedBlocks call in the process, so the published row covers all block
    // benchmarks run so far, not only the latest one.
    struct AllocationTotals
    {
        std::uint64_t allocations = 0;
        std::uint64_t bytes = 0;
        std::uint64_t blocks = 0;
        int runs = 0;
    };

    AllocationTotals allocationTotals;

    // Rewrites the single realtimeAllocations row from the running totals after each run. The
    // verdict is met only if no allocation was seen in any run.
    void publishAllocations()
    {
        Figure f;
        f.name = "Heap allocations in steady playback (" + juce::String ((juce::int64) allocationTotals.blocks)
                 + " blocks, " + juce::String (allocationTotals.runs) + (allocationTotals.runs == 1 ? " run)" : " runs)");
        f.budget = "0";
        f.measured = juce::String ((juce::int64) allocationTotals.allocations);

        if (allocationTotals.allocations > 0)
            f.measured << " (" << FigureTable::formatBytes ((double) allocationTotals.bytes) << ")";

        f.ratio = "-";
        f.target = "0";
        f.verdict = allocationTotals.allocations == 0 ? Figure::Verdict::met : Figure::Verdict::missed;

        // When the build does not count allocations, zero totals carry no meaning, so the measured
        // text and the verdict are replaced.
        if (! alloccount::isCounting)
        {
            f.measured = "not counted in this build";
            f.verdict = Figure::Verdict::none;
        }
        FigureTable::get().set (figurekeys::realtimeAllocations, f);
    }
}

// Nearest-rank percentile, taken on a sorted copy so the caller's order is kept. With four values
// and p = 0.5 the rank is 2 and index 1 is returned, the lower of the middle two. p = 0 gives
// index 0, and a rank past the end is clamped to the largest value.
double documentbench::percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto rank = (size_t) std::ceil (p * (double) values.size());
    return values[std::min (values.size() - 1, rank > 0 ? rank - 1 : 0)];
}

documentbench::BlockRun documentbench::runTimedBlocks (benchmark::State& state, TempelloDocument& doc,
                                                       bool patternMode, int blockSize, double warmUpBeats)
{
    heavydoc::connectFakeOutputs (doc);

    {
        const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        doc.patternMode = patternMode;
        // front() requires the document to hold at least one pattern.
        doc.selectedPattern = doc.patterns.front();
    }

    // ppqPosition and ppqCompensation are zeroed so each run plays from the first beat, whatever
    // position an earlier benchmark left.
    doc.prepareToPlay (sampleRate, blockSize);
    doc.on.store (true);
    doc.recording.store (false);
    doc.flushHandshake.store (0);
    doc.ppqPosition = 0.0;
    doc.ppqCompensation = 0.0;
    doc.transportState.store (1);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer input;
    std::vector<MidiBufferWrapper> outputs;
    // Capacity for 16 wrappers is taken before any counting begins, so growth up to that size does
    // not allocate inside a counted block.
    outputs.reserve (16);

    // The beats one block covers. At 120 bpm a 512-sample block is 512 / 48000 × 120 / 60 ≈ 0.0213
    // beats, so a 16-beat warm-up rounds up to 750 untimed blocks.
    const auto beatsPerBlock = (double) blockSize / sampleRate * doc.bpm.load() / 60.0;
    const auto warmUpBlocks = (int) std::ceil (warmUpBeats / beatsPerBlock);

    for (int i = 0; i < warmUpBlocks; ++i)
    {
        doc.processBlock (audio, input, outputs);
        // The position advances by exactly one block's beats, outside the call being measured.
        doc.addToPosition (beatsPerBlock);
    }

    std::vector<double> times;
    // Reserved up front so the vector does not reallocate mid-run; with the fixed Iterations
    // counts, max_iterations is the run's length.
    times.reserve ((size_t) state.max_iterations);

    // Priority is raised only after warm-up and held until the function returns. The allocation
    // snapshot comes after it, so warm-up allocations never enter the count.
    const ScopedRealtimePriority priority;
    std::uint64_t messages = 0;
    size_t mostPending = 0;
    const auto before = alloccount::get();

    // A real block thread sleeps between blocks. Running flat out for seconds
    // would hit the kernel's limit on real-time run time, whose forced pauses
    // would land inside timed blocks; a short rest now and then avoids that.
    auto lastRest = Clock::now();

    for (auto _ : state)
    {
        // The rest happens only at real-time priority and falls between timed calls, so it never
        // shows in any timing.
        if (priority.active && Clock::now() - lastRest > std::chrono::milliseconds (8))
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            lastRest = Clock::now();
        }

        Clock::time_point start, end;

        {
            // Counting is on only inside this scope, so the clock reads, the times vector and the
            // position update are left out of the count.
            const alloccount::ScopedCounting counting;
            start = Clock::now();
            doc.processBlock (audio, input, outputs);
            end = Clock::now();
        }

        const auto seconds = std::chrono::duration<double> (end - start).count();
        // With UseManualTime, Google Benchmark reports this value for the iteration instead of the
        // loop's wall time.
        state.SetIterationTime (seconds);
        times.push_back (seconds);

        // Events in all output buffers after this block, summed over the run to give the
        // msgs/block average.
        for (const auto& wrapper : outputs)
            messages += (std::uint64_t) wrapper.buffer.getNumEvents();

        // The largest size the reservedEvents list reached after any timed block.
        mostPending = std::max (mostPending, doc.reservedEvents.size());
        doc.addToPosition (beatsPerBlock);
    }

    // Undoes the 1 stored before warm-up, once timing has ended.
    doc.transportState.store (0);

    const auto after = alloccount::get();

    BlockRun run;
    // The percentiles and the worst block all come from the per-block seconds; with no iterations
    // all three are 0.
    run.median = percentile (times, 0.5);
    run.p999 = percentile (times, 0.999);
    run.worst = times.empty() ? 0.0 : *std::max_element (times.begin(), times.end());
    // The difference of the two snapshots, so only the counted scopes between them add to these.
    run.allocations = after.allocations - before.allocations;
    run.bytes = after.bytes - before.bytes;
    run.blocks = (std::uint64_t) times.size();
    run.realtimePriority = priority.active;

    // Seconds are scaled to microseconds for the counters.
    state.counters["median_us"] = run.median * 1.0e6;
    state.counters["p99.9_us"] = run.p999 * 1.0e6;
    state.counters["max_us"] = run.worst * 1.0e6;
    state.counters["msgs/block"] = times.empty() ? 0.0 : (double) messages / (double) times.size();
    state.counters["max_pending"] = (double) mostPending;
    state.counters["allocs"] = (double) run.allocations;
    state.counters["rt_priority"] = priority.active ? 1.0 : 0.0;

    FigureTable::get().addNote (priority.active
                                    ? "Block timings: blocks back to back at real-time priority (SCHED_FIFO), as an audio thread runs, with a 2 ms rest every 8 ms."
                                    : "Block timings: blocks back to back at normal priority (real-time priority was refused): the p99.9 includes preemption by other programs.");

    // These add to the process-wide totals and republish them, so the allocation row grows with
    // each block benchmark.
    allocationTotals.allocations += run.allocations;
    allocationTotals.bytes += run.bytes;
    allocationTotals.blocks += run.blocks;
    allocationTotals.runs += 1;
    publishAllocations();

    return run;
}

namespace
{
    //==========================================================================
    // Steady playback of the heavy document: it plays from the start for a whole
    // pattern length to warm up, then every block is timed on its own.
    // Allocations are counted on this thread around each timed block call.
    void blockCost (benchmark::State& state, bool patternMode, int blockSize, int medianKey, int p999Key,
                    double p999TargetShare)
    {
        // Warm-up lasts one whole pattern length in beats, so every cached structure has been used
        // once before timing starts.
        auto& doc = documentbench::heavyDocument();
        const auto run = documentbench::runTimedBlocks (state, doc, patternMode, blockSize, heavydoc::beatsPerPattern);
        // The block's length in real time is the budget: 512 samples give about 10.67 ms and 64
        // samples about 1.33 ms, so the 0.1 target for 64 samples allows about 133 µs.
        const auto blockSeconds = (double) blockSize / sampleRate;

        const juce::String what = juce::String ("Block ") + juce::String (blockSize) + " @ 48 kHz, "
                                  + (patternMode ? "pattern" : "song") + " mode, ";

        // The median target is set against the 512-sample block.
        const auto medianTarget = blockSize == 512 ? 0.01 : 0.0;
        // A share of 0 leaves the row without a target or verdict, since timeAgainstBudget sets
        // them only for a positive share. Only the 512-sample median (1 %) and the 64-sample p99.9
        // (10 %) are judged.
        FigureTable::get().set (medianKey, FigureTable::timeAgainstBudget (what + "median", run.median, blockSeconds, medianTarget));
        FigureTable::get().set (p999Key, FigureTable::timeAgainstBudget (what + "p99.9", run.p999, blockSeconds, p999TargetShare));
    }

    void BlockPattern512 (benchmark::State& state)
    {
        blockCost (state, true, 512, figurekeys::blockPattern512Median, figurekeys::blockPattern512P999, 0.0);
    }

    void BlockSong512 (benchmark::State& state)
    {
        blockCost (state, false, 512, figurekeys::blockSong512Median, figurekeys::blockSong512P999, 0.0);
    }

    void BlockPattern64 (benchmark::State& state)
    {
        blockCost (state, true, 64, figurekeys::blockPattern64Median, figurekeys::blockPattern64P999, 0.1);
    }

    void BlockSong64 (benchmark::State& state)
    {
        blockCost (state, false, 64, figurekeys::blockSong64Median, figurekeys::blockSong64P999, 0.1);
    }

    //==========================================================================
    // The render every note edit of the densest track triggers.
    void renderDensest (benchmark::State& state, bool rebuild, int key)
    {
        // The densest track of the shared document; notes counts every entry of its step note
        // sets, for the counter and for the row's name.
        auto& doc = documentbench::heavyDocument();
        auto* track = heavydoc::findDensestTrack (doc);

        int notes = 0;
        for (const auto& set : track->stepNoteSets)
            notes += (int) set.size();

        // One full rebuild runs before timing, so the refresh variant (rebuild false) starts from
        // built results rather than from the state earlier benchmarks left.
        track->applyAllModulation (true);

        const auto start = Clock::now();

        for (auto _ : state)
        {
            track->applyAllModulation (rebuild);
            // Keeps the render's output observed, so the call cannot be optimised away.
            benchmark::DoNotOptimize (track->finalNoteEvents.size());
        }

        // The whole loop is timed on one clock and divided by the iteration count, which Google
        // Benchmark chooses; zero iterations give 0.
        const auto total = std::chrono::duration<double> (Clock::now() - start).count();
        const auto perRender = state.iterations() > 0 ? total / (double) state.iterations() : 0.0;

        state.counters["notes"] = notes;
        state.counters["events"] = (double) track->finalNoteEvents.size();

        // Google Benchmark calls this more than once while it settles the
        // iteration count; the last, longest call is the one that stays.
        const juce::String name = juce::String (rebuild ? "applyAllModulation(true)" : "applyAllModulation(false)")
                                  + ", densest track (" + juce::String (notes) + " notes)";
        // The budget is 1 ms. A full rebuild must stay within it (share 1.0), while the refresh
        // row has no target.
        FigureTable::get().set (key, FigureTable::timeAgainstBudget (name, perRender, 1.0e-3, rebuild ? 1.0 : 0.0));
    }

    void RenderDensestTrack (benchmark::State& state)
    {
        renderDensest (state, true, figurekeys::renderDensest);
    }

    void RefreshDensestTrack (benchmark::State& state)
    {
        renderDensest (state, false, figurekeys::refreshDensest);
    }

    //==========================================================================
    void SaveHeavyDocument (benchmark::State& state)
    {
        // Every iteration saves the shared document to the same heavy path, and that file is what
        // heavyFile later hands to the load benchmark.
        auto& doc = documentbench::heavyDocument();
        const auto file = documentbench::heavyFilePath();
        std::vector<double> times;

        const auto faultsBefore = minorFaults();

        for (auto _ : state)
        {
            const auto start = Clock::now();
            const bool saved = doc.saveToFile (file.getFullPathName(), false);
            const auto end = Clock::now();

            if (! saved)
            {
                // A failed save stops the benchmark at once and publishes no figures.
                state.SkipWithError ("the document could not be saved");
                return;
            }

            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());
        }

        const auto median = documentbench::percentile (times, 0.5);
        // kAvgIterations divides the process-wide fault count by the iteration count, giving
        // faults per save.
        state.counters["page_faults"] = benchmark::Counter ((double) (minorFaults() - faultsBefore),
                                                            benchmark::Counter::kAvgIterations);
        // The size after the last save, in MiB of 1,048,576 bytes.
        state.counters["file_MiB"] = (double) file.getSize() / (1024.0 * 1024.0);

        // Judged against an 80 ms budget with a 100 % target.
        FigureTable::get().set (figurekeys::saveTime,
                                FigureTable::timeAgainstBudget ("Save heavy document (median)", median, 0.08, 1.0));

        // The size row has neither a target nor a verdict set.
        Figure size;
        size.name = "Heavy document file size";
        size.measured = FigureTable::formatBytes ((double) file.getSize());
        size.budget = "-";
        size.ratio = "-";
        FigureTable::get().set (figurekeys::fileSize, size);
    }

    void LoadHeavyDocument (benchmark::State& state)
    {
        // Each iteration loads the same file back into the shared document it was saved from.
        auto& doc = documentbench::heavyDocument();
        const auto file = documentbench::heavyFile();
        std::vector<double> times;

        const auto faultsBefore = minorFaults();

        for (auto _ : state)
        {
            const auto start = Clock::now();
            const bool loaded = doc.loadFromFile (file.getFullPathName());
            const auto end = Clock::now();

            if (! loaded)
            {
                // A failed load stops the benchmark at once and publishes no row.
                state.SkipWithError ("the document could not be loaded");
                return;
            }

            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());
        }

        // The track count is heavydoc's constant, not a count taken from the loaded document.
        // Faults are averaged per load as in the save benchmark, and the row below is judged
        // against a 300 ms budget.
        state.counters["tracks"] = heavydoc::numTracks;
        state.counters["page_faults"] = benchmark::Counter ((double) (minorFaults() - faultsBefore),
                                                            benchmark::Counter::kAvgIterations);
        // Loading into a document that already holds the same content, as opening
        // it again does: the patterns it replaces are taken apart on the way.
        FigureTable::get().set (figurekeys::loadWarm,
                                FigureTable::timeAgainstBudget ("Load heavy document again into the open one (median)",
                                                                documentbench::percentile (times, 0.5), 0.3, 1.0));
    }
}

// Iteration counts are fixed so that every run measures the same stretch of music:
// 20,000 blocks of 512 samples are 213 s of playback (over three pattern loops at
// 120 bpm), 100,000 blocks of 64 samples 133 s.
BENCHMARK (BlockPattern512)->Iterations (20000)->UseManualTime()->Unit (benchmark::kMicrosecond);
// The same fixed count as the pattern-mode run, so both modes cover the same stretch of music.
BENCHMARK (BlockSong512)->Iterations (20000)->UseManualTime()->Unit (benchmark::kMicrosecond);
// Blocks of 64 samples need five times the iterations to cover a comparable stretch.
BENCHMARK (BlockPattern64)->Iterations (100000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BlockSong64)->Iterations (100000)->UseManualTime()->Unit (benchmark::kMicrosecond);
// With no fixed count, Google Benchmark picks the iterations and reports its own timing, while the
// table row uses renderDensest's clock.
BENCHMARK (RenderDensestTrack)->Unit (benchmark::kMicrosecond);
BENCHMARK (RefreshDensestTrack)->Unit (benchmark::kMicrosecond);
// Five saves and five loads, each iteration timed by hand.
BENCHMARK (SaveHeavyDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (LoadHeavyDocument)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
