#pragma once

// Shared state of the document benchmarks: the one heavy document they all
// measure, built on first use, and the file it is saved to.

#include <JuceHeader.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

class TempelloDocument;

namespace documentbench
{
    // Set by main before any benchmark runs.
    void setScratchFolder (const juce::File& folder);

    TempelloDocument& heavyDocument();
    void releaseHeavyDocument();

    // Where the heavy document's file goes, and the file itself: written by the
    // save benchmark, or here on first request when that did not run.
    juce::File heavyFilePath();
    juce::File heavyFile();

    // A document of 10,000 tracks of one bar of four steps, written on first
    // request.
    juce::File smallTracksFile();

    // What a run of timed blocks measured.
    struct BlockRun
    {
        double median = 0.0, p999 = 0.0, worst = 0.0;       // seconds
        std::uint64_t allocations = 0, bytes = 0, blocks = 0;
        bool realtimePriority = false;
    };

    // Plays the document from the start as the standalone's clock thread does:
    // warmUpBeats of untimed blocks (pending list, output buffers and caches
    // reach their working size), then one timed block per benchmark iteration.
    // Every track plays on one of the two fake outputs. Sets the benchmark's
    // counters and adds the note on how the blocks ran to the table.
    BlockRun runTimedBlocks (benchmark::State& state, TempelloDocument& document, bool patternMode,
                             int blockSize, double warmUpBeats);

    // The p-th fraction of the values (0.5 the median).
    double percentile (std::vector<double> values, double p);
}
