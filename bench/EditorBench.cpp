// What the pattern editors cost while the music plays: painting a whole busy piano
// roll (against one frame at 60 frames per second), and one 10 ms tick of the play
// cursor's repaint timers of 16 open piano rolls, the repaint of the strip the
// cursor swept included (against the 10 ms of the tick).

#include "BusyModulators.h"
#include "FigureTable.h"

#include "editors/GridGeometry.h"
#include "editors/PianoRoll.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int numSteps = 64;
    constexpr int notesPerStep = 8;

    // A track of 64 steps holding 8 notes in every step, every modulator working.
    std::shared_ptr<Track> makeBusyTrack (TempelloDocument& doc, Pattern& pattern)
    {
        auto track = pattern.tracks.front();
        track->setLength (numSteps / track->subdiv);
        track->clearAll (0, -1);
        busymodulators::makeEveryModulatorActive (*track);

        juce::Random random (77);

        for (int step = 0; step < numSteps; ++step)
        {
            for (int written = 0; written < notesPerStep;)
            {
                const int note = 48 + random.nextInt (32);

                if (track->grid[(size_t) step][(size_t) note].exists)
                    continue;

                CoreNoteEvent event;
                event.velocity = 0.3f + 0.6f * random.nextFloat();
                event.durationTick = 120 + random.nextInt (600);
                event.substepDiv = random.nextInt (6) == 0 ? 3 : 1;
                event.selected = random.nextInt (10) == 0;
                track->setNoteWOApplyModulation (step, note, event);
                ++written;
            }
        }

        track->applyAllModulation (true);
        juce::ignoreUnused (doc);
        return track;
    }

    // The editor root as the piano rolls find it: by name, with its common
    // horizontal scroll bar.
    struct Root : public juce::Component
    {
        Root()
        {
            setName ("TempelloMainComponent");
            addAndMakeVisible (scrollBar);
            scrollBar.setRangeLimits (0.0, 100000.0);
        }

        juce::ScrollBar scrollBar { false };
    };

    class BenchPianoRoll : public PianoRoll
    {
    public:
        using PianoRoll::PianoRoll;
        juce::int64 currentTimeMillis() const override  { return now; }
        juce::int64 now = 1000000;
    };

    struct Editors
    {
        Editors()
        {
            doc = std::make_unique<TempelloDocument> (true);
            doc->selectedPattern->numBeats = numSteps / 4;
            track = makeBusyTrack (*doc, *doc->selectedPattern);
        }

        ~Editors()
        {
            rolls.clear();
            PianoRoll::pencilCursor.reset();
            PianoRoll::eraserCursor.reset();
        }

        BenchPianoRoll& addRoll (int width, int height)
        {
            rolls.push_back (std::make_unique<BenchPianoRoll> (*doc, doc->selectedPattern, track));
            auto& roll = *rolls.back();
            roll.stopTimer();
            roll.setSize (width, height);
            return roll;
        }

        std::unique_ptr<TempelloDocument> doc;
        std::shared_ptr<Track> track;
        std::vector<std::unique_ptr<BenchPianoRoll>> rolls;
    };

    double secondsPerIteration (Clock::time_point start, benchmark::State& state)
    {
        const auto total = std::chrono::duration<double> (Clock::now() - start).count();
        return state.iterations() > 0 ? total / (double) state.iterations() : 0.0;
    }

    // Every step in view (20 px steps, 10 px rows over the 32 used notes), the
    // modulation reference curve and the step markers on.
    void paintBusyRoll (benchmark::State& state, bool pianoRollView, int key)
    {
        Editors editors;
        editors.track->viewType = ! pianoRollView;
        editors.track->verticalZoom = 0.5;
        editors.track->modulationHintActive = true;
        editors.track->modulationHintKind = 1;
        editors.track->indexHintActive = true;
        editors.track->indexHintEnd = 4;

        auto& roll = editors.addRoll (20 + numSteps * 20 + 20, 400);
        roll.scrollY = (127 - 82) * 10.0f;

        juce::Image image (juce::Image::RGB, roll.getWidth(), roll.getHeight(), true);
        const auto start = Clock::now();

        for (auto _ : state)
        {
            juce::Graphics g (image);
            roll.paint (g);
        }

        const auto perPaint = secondsPerIteration (start, state);
        state.counters["notes"] = numSteps * notesPerStep;

        FigureTable::get().set (key, FigureTable::timeAgainstBudget (
            juce::String ("Paint a piano roll, 64 steps x 8 notes, all modulators (")
                + (pianoRollView ? "piano-roll" : "step") + " view)",
            perPaint, 1.0 / 60.0, 0.25));
    }

    void PaintPianoRollStepView (benchmark::State& state)
    {
        paintBusyRoll (state, false, figurekeys::editorPaintStepView);
    }

    void PaintPianoRollPianoRollView (benchmark::State& state)
    {
        paintBusyRoll (state, true, figurekeys::editorPaintPianoRollView);
    }

    // One tick of 16 piano rolls while the transport plays at 120 bpm: each roll's
    // timer, then the paint of the strip the cursor swept, as the next frame does.
    void CursorTimersOf16Rolls (benchmark::State& state)
    {
        Editors editors;
        Root root;
        root.setSize (1280, 2000);

        for (int i = 0; i < 16; ++i)
        {
            auto& roll = editors.addRoll (894, 98);
            roll.setTopLeftPosition (385, 5 + 108 * i);
            root.addAndMakeVisible (roll);
            roll.timerCallback();
        }

        auto& doc = *editors.doc;
        doc.transportState = 1;
        doc.autoScroll = false;

        juce::Image image (juce::Image::RGB, 894, 98, true);
        juce::int64 now = 1000000;
        double beats = 0.0;
        int tick = 0;

        const auto start = Clock::now();

        for (auto _ : state)
        {
            now += 10;
            beats += 2.0 * 0.010;
            doc.displayPpq = beats;

            // The play cursor moves every 41 ms.
            if (++tick % 4 == 0)
            {
                bool valid = false;
                const auto position = doc.getPpq (valid);
                doc.timeIndicatorParameter.record (now, GridGeometry::gridX (position, doc.pixelsPerSixteenth, doc.scrollX));
            }

            for (auto& roll : editors.rolls)
            {
                roll->now = now;
                roll->timerCallback();

                const auto strip = GridGeometry::sweptStrip (doc.timeIndicatorParameter, roll->getWidth(), roll->getHeight());
                juce::Graphics g (image);

                if (! strip.whole)
                    g.reduceClipRegion (strip.area);

                if (strip.whole || ! strip.area.isEmpty())
                    roll->paint (g);
            }
        }

        const auto perTick = secondsPerIteration (start, state);
        FigureTable::get().set (figurekeys::editorCursorTimers, FigureTable::timeAgainstBudget (
            "10 ms cursor tick of 16 piano rolls, swept strips painted", perTick, 0.010, 0.1));
    }
}

BENCHMARK (PaintPianoRollStepView)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintPianoRollPianoRollView)->Unit (benchmark::kMillisecond);
BENCHMARK (CursorTimersOf16Rolls)->Unit (benchmark::kMicrosecond);
