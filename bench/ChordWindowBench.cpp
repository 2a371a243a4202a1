// What the first opening of the chord window costs: the window with its panel,
// the chord builder it opens with, and the guitar voicing chooser the user then
// switches to, whose first construction reads the embedded guitar chord
// database; each laid out and painted once. The database's reading is also
// measured on its own.

#include "FigureTable.h"

#include "mainwindow/ChordInputWindow.h"
#include "moduleditors/DefaultChordView.h"
#include "moduleditors/GuitarChordDatabase.h"
#include "moduleditors/GuitarChordView.h"
#include "model/TempelloDocument.h"
#include "resources/GuitarChordData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
    using ChordBenchClock = std::chrono::steady_clock;

    // For an even count this takes the upper middle value: {1, 2, 3, 4} gives index 2, which holds
    // 3. An empty list gives 0.
    double medianOfChordTimes (std::vector<double> times)
    {
        if (times.empty())
            return 0.0;

        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Paints into an offscreen RGB image of at least 1×1 pixels. Reading a pixel back keeps the
    // painting from being optimised away.
    void paintChordComponent (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, std::max (1, c.getWidth()), std::max (1, c.getHeight()), false);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }

    // The document and root are shared by every iteration. Clearing the static database at the
    // start of each iteration makes every iteration a first opening.
    void FirstOpeningOfTheChordWindow (benchmark::State& state)
    {
        TempelloDocument doc (true);
        juce::Component editorRoot;
        editorRoot.setSize (1280, 800);

        std::vector<double> times;

        for (auto _ : state)
        {
            // As the program starts: the database not read yet.
            GuitarChordView::chordlist.clear();
            GuitarChordView::suffixlist.clear();
            GuitarChordView::databaseLoaded = false;

            // The timing covers building, laying out and painting the three views. Removing and
            // destroying them falls outside it.
            const auto start = ChordBenchClock::now();

            ChordInputWindow window (doc, editorRoot.getLookAndFeel());
            editorRoot.addChildComponent (window);
            window.showCentredIn (editorRoot);
            paintChordComponent (window);

            DefaultChordView builder (doc);
            builder.resized();
            paintChordComponent (builder);

            GuitarChordView guitar (doc);
            guitar.resized();
            paintChordComponent (guitar);

            const auto elapsed = std::chrono::duration<double> (ChordBenchClock::now() - start).count();
            state.SetIterationTime (elapsed);
            times.push_back (elapsed);

            // The window is taken out of the root before it is destroyed at the end of the
            // iteration.
            editorRoot.removeChildComponent (&window);
        }

        // The median opening time is recorded against a budget of 50 ms.
        FigureTable::get().set (figurekeys::chordWindowFirstOpen, FigureTable::timeAgainstBudget (
            "First opening of the chord window, guitar chord database read (median)",
            medianOfChordTimes (times), 0.050, 1.0));
    }

    void ReadTheGuitarChordDatabase (benchmark::State& state)
    {
        std::vector<double> times;

        for (auto _ : state)
        {
            // Fresh containers for each iteration, so each read starts empty. Only the load call
            // is timed.
            GuitarChordTable chordlist;
            std::vector<juce::String> suffixlist;

            const auto start = ChordBenchClock::now();
            GuitarChordDatabase::load (GuitarChordData::temp1, (size_t) GuitarChordData::temp1Size, chordlist, suffixlist);
            const auto elapsed = std::chrono::duration<double> (ChordBenchClock::now() - start).count();

            state.SetIterationTime (elapsed);
            times.push_back (elapsed);
            // Using the size keeps the read from being optimised away.
            benchmark::DoNotOptimize (chordlist.size());
        }

        FigureTable::get().set (figurekeys::chordDatabaseRead, FigureTable::timeAgainstBudget (
            "Read the guitar chord database (246 KB of JSON, median)", medianOfChordTimes (times), 0.050, 0.0));
    }
}

BENCHMARK (FirstOpeningOfTheChordWindow)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (ReadTheGuitarChordDatabase)->UseManualTime()->Unit (benchmark::kMillisecond);
