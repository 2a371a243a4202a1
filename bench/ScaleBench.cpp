// Block cost against the size of the document: documents of 16 to 16,384
// tracks of which 16 play (one pattern of 16 selected among the others), and
// one of 256 tracks all playing at once. A block has to cost what the tracks
// that play cost, whatever else the document holds.

#include "DocumentBench.h"

#include "FigureTable.h"
#include "HeavyDocument.h"

#include "model/TempelloDocument.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int tracksPerPattern = 16;
    constexpr int beatsPerScaledPattern = 4;

    std::map<int, double> scaledMedians;

    void publishMedianGrowth()
    {
        const auto smallest = scaledMedians.find (16);
        const auto largest = scaledMedians.find (16384);

        if (smallest == scaledMedians.end() || largest == scaledMedians.end() || ! (smallest->second > 0.0))
            return;

        FigureTable::get().set (figurekeys::blockScaleMedianGrowth,
                                FigureTable::growthAgainstTarget ("Block 64, pattern mode, median growth from 16 to 16,384 "
                                                                  "tracks (16 playing)",
                                                                  largest->second / smallest->second, 2.0));
    }

    // numTracks tracks of one bar in patterns of 16; the first pattern plays.
    void BlockScale (benchmark::State& state)
    {
        const auto numTracks = (int) state.range (0);
        const int blockSize = 64;

        auto doc = std::make_unique<TempelloDocument> (false);
        const auto numPatterns = std::max (1, numTracks / tracksPerPattern);
        heavydoc::fill (*doc, numPatterns, tracksPerPattern, beatsPerScaledPattern, numPatterns);

        const auto run = documentbench::runTimedBlocks (state, *doc, true, blockSize, 2.0 * beatsPerScaledPattern);
        const auto blockSeconds = (double) blockSize / sampleRate;
        const juce::String what = "Block 64, pattern mode, " + juce::String (numTracks) + " tracks (16 playing), ";

        const auto index = numTracks <= 16 ? 0 : numTracks <= 256 ? 1 : numTracks <= 4096 ? 2 : 3;
        FigureTable::get().set (figurekeys::blockScaleMedian + 2 * index,
                                FigureTable::timeAgainstBudget (what + "median", run.median, blockSeconds, 0.0));
        FigureTable::get().set (figurekeys::blockScaleMedian + 2 * index + 1,
                                FigureTable::timeAgainstBudget (what + "p99.9", run.p999, blockSeconds, 0.1));

        scaledMedians[numTracks] = run.median;
        publishMedianGrowth();

        state.counters["tracks"] = numTracks;
        doc.reset();
    }

    // One pattern of 256 tracks of the heavy document's kind, every one playing.
    void BlockAllPlaying256 (benchmark::State& state)
    {
        const int blockSize = 512;

        auto doc = std::make_unique<TempelloDocument> (false);
        heavydoc::fill (*doc, 1, 256, heavydoc::beatsPerPattern, 1);

        const auto run = documentbench::runTimedBlocks (state, *doc, true, blockSize, 8.0);
        const auto blockSeconds = (double) blockSize / sampleRate;

        FigureTable::get().set (figurekeys::blockAllPlayingMedian,
                                FigureTable::timeAgainstBudget ("Block 512, pattern mode, 256 tracks all playing, median",
                                                                run.median, blockSeconds, 0.01));
        FigureTable::get().set (figurekeys::blockAllPlayingP999,
                                FigureTable::timeAgainstBudget ("Block 512, pattern mode, 256 tracks all playing, p99.9",
                                                                run.p999, blockSeconds, 0.0));
        doc.reset();
    }
}

// 50,000 blocks of 64 samples are 67 s of playback; 20,000 of 512 samples 213 s.
BENCHMARK (BlockScale)->Arg (16)->Arg (256)->Arg (4096)->Arg (16384)
    ->Iterations (50000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BlockAllPlaying256)->Iterations (20000)->UseManualTime()->Unit (benchmark::kMicrosecond);
