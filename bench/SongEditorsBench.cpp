// What the pattern strip and the song view cost on screen, each against one frame
// at 60 frames per second: the strip painted whole with a tile for each of the
// heavy document's 16 patterns, and the song view painted whole with 256 entries,
// every one of them in view (the song timeline's zoom at its smallest).

#include "FigureTable.h"
#include "HeavyDocument.h"

#include "editors/PatternSelector.h"
#include "editors/SongStructureView.h"
#include "editors/SongView.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
    using SongBenchClock = std::chrono::steady_clock;

    double songBenchSecondsPer (SongBenchClock::time_point start, const benchmark::State& state)
    {
        const auto total = std::chrono::duration<double> (SongBenchClock::now() - start).count();
        return state.iterations() > 0 ? total / (double) state.iterations() : 0.0;
    }

    void PaintPatternStripOfTheHeavyDocument (benchmark::State& state)
    {
        TempelloDocument doc (true);
        heavydoc::fill (doc);

        // Every tile and the "+" tile in view.
        PatternSelectorComponent strip (doc);
        strip.setBounds (0, 0, (heavydoc::numPatterns + 1) * 80, 50);
        doc.notifyListeners (DocInfoUpdateListener::AllCategories);

        juce::Image image (juce::Image::RGB, strip.getWidth(), strip.getHeight(), false);
        const auto start = SongBenchClock::now();

        for (auto _ : state)
        {
            juce::Graphics g (image);
            strip.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (1, 1));
        }

        state.counters["tiles"] = (double) strip.thumbnails.size();

        FigureTable::get().set (figurekeys::editorPatternStrip16, FigureTable::timeAgainstBudget (
            "Paint the pattern strip, the heavy document's 16 patterns", songBenchSecondsPer (start, state),
            1.0 / 60.0, 0.25));
    }

    void PaintSongViewOf256Entries (benchmark::State& state)
    {
        constexpr int numEntries = 256;

        TempelloDocument doc (true);
        heavydoc::fill (doc, 16, 1, 4, numEntries);
        doc.patternMode = false;
        doc.songPixelsPerBeat = 1.0;

        SongView view (doc);
        view.setBounds (0, 0, 1280, 100);
        view.structureView->playCursor.stopTimer();
        doc.displayPpq.store (500.0);
        view.structureView->playCursor.timerCallback();

        juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), false);
        const auto start = SongBenchClock::now();

        for (auto _ : state)
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (1, 1));
        }

        state.counters["entries"] = (double) doc.song->entries.size();

        FigureTable::get().set (figurekeys::editorSongView256, FigureTable::timeAgainstBudget (
            "Paint the song view, 256 entries all in view", songBenchSecondsPer (start, state), 1.0 / 60.0, 0.25));
    }
}

BENCHMARK (PaintPatternStripOfTheHeavyDocument)->Unit (benchmark::kMicrosecond);
BENCHMARK (PaintSongViewOf256Entries)->Unit (benchmark::kMicrosecond);
