#pragma once

// Shared state of the document benchmarks: the one heavy document they all
// measure, built on first use, and the file it is saved to.

#include <JuceHeader.h>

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
}
