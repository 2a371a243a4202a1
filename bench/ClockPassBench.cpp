// The standalone's clock thread: one pass that renders one block of the heavy
// document (4800 samples, 100 ms at 48 kHz) with the clock's own work around it,
// received MIDI handed over and the rendered MIDI sent, against that block's length.

#include "DocumentBench.h"
#include "FigureTable.h"
#include "HeavyDocument.h"

#include "engine/MidiOutputSeam.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "standalone/PusherThreadEx.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Takes the sends in place of the devices (the fake outputs must never reach one).
    class DroppingSeam : public MidiOutputSeam
    {
    public:
        // Installs itself as the replacement for MIDI sends for as long as it exists. The
        // destructor removes it, so later sends never reach a destroyed seam.
        DroppingSeam()  { MidiOutputSeam::setReplacement (this); }
        ~DroppingSeam() override { MidiOutputSeam::setReplacement (nullptr); }

        void sendMessageNow (juce::MidiOutput&, const juce::MidiMessage&) override { ++sent; }

        void sendBlockOfMessages (juce::MidiOutput&, const juce::MidiBuffer& buffer, double, double) override
        {
            // A block counts as many messages as it holds events.
            sent += (std::uint64_t) buffer.getNumEvents();
        }

        std::uint64_t sent = 0;
    };

    using documentbench::percentile;

    // Sets the mode, starts the transport from beat 0 and warms up. Each timed iteration then
    // queues four incoming notes and times one runPass, which hands them over and sends the
    // rendered MIDI.
    void clockPass (benchmark::State& state, bool patternMode, int medianKey, int p999Key)
    {
        auto& doc = documentbench::heavyDocument();
        heavydoc::connectFakeOutputs (doc);

        {
            const std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc.patternMode = patternMode;
            doc.selectedPattern = doc.patterns.front();
        }

        DroppingSeam seam;
        // The clock reads its time from this counter rather than a real clock. The counter moves
        // on by 100 after each pass, so every pass sees time advance by the same step.
        std::atomic<juce::uint32> counter { 1000 };
        PusherThreadEx clock ("PusherThread", &doc, &doc, [&counter] { return counter.load(); });

        doc.prepareToPlay (PusherThreadEx::clockRate, PusherThreadEx::blockLength);
        doc.on.store (true);
        doc.recording.store (false);
        doc.flushHandshake.store (0);
        doc.startPpq.store (0.0);
        doc.restartRequested.store (true);
        doc.transportState.store (1);

        // Once through a pattern, so the pending list and the buffers reach their working size.
        const auto beatsPerBlock = doc.bpm.load() * 0.1 / 60.0;
        const auto warmUpPasses = (int) std::ceil ((double) heavydoc::beatsPerPattern / beatsPerBlock);

        for (int i = 0; i < warmUpPasses; ++i)
        {
            clock.runPass();
            counter += 100;
        }

        std::vector<double> times;
        // Reserving space up front keeps vector growth out of the loop.
        times.reserve ((size_t) state.max_iterations);

        for (auto _ : state)
        {
            // A few messages arrive during each block, as from a keyboard.
            for (int i = 0; i < 4; ++i)
                clock.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 90));

            const auto start = Clock::now();
            clock.runPass();
            const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();

            state.SetIterationTime (seconds);
            times.push_back (seconds);
            counter += 100;
        }

        // Stops the transport once measuring is done.
        doc.transportState.store (0);

        const auto median = percentile (times, 0.5);
        const auto p999 = percentile (times, 0.999);
        state.counters["median_us"] = median * 1.0e6;
        state.counters["p99.9_us"] = p999 * 1.0e6;
        state.counters["msgs/pass"] = times.empty() ? 0.0 : (double) seam.sent / (double) times.size();

        // With a 48 kHz clock and 4800-sample blocks, the budget is 4800 / 48000 = 0.1 s.
        const auto budget = (double) PusherThreadEx::blockLength / PusherThreadEx::clockRate;
        const juce::String what = juce::String ("Clock pass, one 4800-sample block @ 48 kHz, ")
                                  + (patternMode ? "pattern" : "song") + " mode, ";
        FigureTable::get().set (medianKey, FigureTable::timeAgainstBudget (what + "median", median, budget, 0.01));
        FigureTable::get().set (p999Key, FigureTable::timeAgainstBudget (what + "p99.9", p999, budget, 0.1));
    }

    void ClockPassPattern (benchmark::State& state)
    {
        clockPass (state, true, figurekeys::clockPassPatternMedian, figurekeys::clockPassPatternP999);
    }

    void ClockPassSong (benchmark::State& state)
    {
        clockPass (state, false, figurekeys::clockPassSongMedian, figurekeys::clockPassSongP999);
    }
}

// A fixed 2000 iterations of manually timed passes. Only runPass itself counts toward the reported
// time.
BENCHMARK (ClockPassPattern)->Iterations (2000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (ClockPassSong)->Iterations (2000)->UseManualTime()->Unit (benchmark::kMicrosecond);
