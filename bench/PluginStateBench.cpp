// What a host waits for when a session opens: the state block of an instance
// holding the heavy document, restored into a fresh instance of the plug-in.

#include "DocumentBench.h"
#include "FigureTable.h"
#include "HeavyDocument.h"

#include "engine/PluginProcessor.h"
#include "model/Pattern.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    void RestorePluginStateIntoAFreshInstance (benchmark::State& state)
    {
        // The block a host keeps in its session for an instance of the heavy document.
        juce::MemoryBlock block;

        {
            TempelloPluginAudioProcessor source (juce::PluginHostType::UnknownHost);
            heavydoc::fill (source.document);
            source.getStateInformation (block);
        }

        std::vector<double> times;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto fresh = std::make_unique<TempelloPluginAudioProcessor> (juce::PluginHostType::UnknownHost);
            state.ResumeTiming();

            const auto start = std::chrono::steady_clock::now();
            fresh->setStateInformation (block.getData(), (int) block.getSize());
            const auto end = std::chrono::steady_clock::now();

            int tracks = 0;
            for (const auto& pattern : fresh->document.patterns)
                tracks += (int) pattern->tracks.size();

            if (tracks != heavydoc::numTracks)
            {
                state.SkipWithError ("the state block was not restored");
                return;
            }

            times.push_back (std::chrono::duration<double> (end - start).count());
            state.SetIterationTime (times.back());

            state.PauseTiming();
            fresh.reset();
            state.ResumeTiming();
        }

        state.counters["block_MiB"] = (double) block.getSize() / (1024.0 * 1024.0);

        FigureTable::get().set (figurekeys::pluginStateRestore,
                                FigureTable::timeAgainstBudget ("Restore the heavy document's plug-in state into a fresh instance (median)",
                                                                documentbench::percentile (times, 0.5), 0.3, 1.0));
    }
}

BENCHMARK (RestorePluginStateIntoAFreshInstance)->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);
