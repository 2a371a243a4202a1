// What opening a pattern costs on screen: building the pattern view of a pattern of
// 16 tracks (every panel with its header, piano roll, lanes and modulator buttons),
// laying it out and painting it once, against one frame at 60 frames per second.
// Modulator editors are made when their window first opens; what that costs is
// measured on its own.

#include "FigureTable.h"

#include "editors/PianoRoll.h"
#include "editors/TrackPanel.h"
#include "mainwindow/PatternViewComponent.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int numTracks = 16;

    // 16 tracks of 8 beats with a chord on every other step; every fourth track shows
    // its lanes.
    std::unique_ptr<TempelloDocument> makeDocument()
    {
        auto doc = std::make_unique<TempelloDocument> (true);
        auto& pattern = *doc->selectedPattern;

        while ((int) pattern.tracks.size() < numTracks)
            pattern.addTrack ({});

        juce::Random random (18);
        int index = 0;

        for (auto& track : pattern.tracks)
        {
            for (int step = 0; step < track->getNumSteps(); step += 2)
            {
                for (int n = 0; n < 3; ++n)
                {
                    CoreNoteEvent event;
                    event.velocity = 0.3f + 0.6f * random.nextFloat();
                    event.durationTick = 240;
                    track->setNoteWOApplyModulation (step, 48 + random.nextInt (24), event);
                }
            }

            track->applyAllModulation (true);
            track->showDetailView = (index++ % 4) == 0;
        }

        return doc;
    }

    struct Root : public juce::Component
    {
        Root()
        {
            setName ("TempelloMainComponent");
            setSize (1280, 4000);
        }
    };

    // A release on the label of a modulator button, as the button hands it on.
    juce::MouseEvent clickOn (juce::Component& button)
    {
        const juce::Point<float> at ((float) button.getWidth() - 10.0f, 0.5f * (float) button.getHeight());
        const auto now = juce::Time::getCurrentTime();

        return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &button, &button, now, at, now, 1, false };
    }

    void BuildLayOutAndPaintPatternViewOf16Tracks (benchmark::State& state)
    {
        auto doc = makeDocument();
        Root root;
        const auto start = Clock::now();

        for (auto _ : state)
        {
            PatternViewComponent view (*doc);
            root.addAndMakeVisible (view);
            view.setBounds (0, 0, 1280, 0);
            view.synchronizeGUItoTrack();

            juce::Image image (juce::Image::RGB, view.getWidth(), view.getHeight(), false);
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
            benchmark::DoNotOptimize (image.getPixelAt (1, 1));

            root.removeChildComponent (&view);
        }

        const auto total = std::chrono::duration<double> (Clock::now() - start).count();
        const auto perView = state.iterations() > 0 ? total / (double) state.iterations() : 0.0;

        PianoRoll::pencilCursor.reset();
        PianoRoll::eraserCursor.reset();

        FigureTable::get().set (figurekeys::editorPatternView16, FigureTable::timeAgainstBudget (
            "Build, lay out and paint a pattern view of 16 tracks", perView, 1.0 / 60.0, 0.5));
    }
}

BENCHMARK (BuildLayOutAndPaintPatternViewOf16Tracks)->Unit (benchmark::kMillisecond);

namespace
{
    // The first opening of each modulator editor of one track, one after another.
    void OpenEveryModulatorEditorOfATrackForTheFirstTime (benchmark::State& state)
    {
        auto doc = makeDocument();
        Root root;

        for (auto _ : state)
        {
            state.PauseTiming();
            auto view = std::make_unique<PatternViewComponent> (*doc);
            root.addAndMakeVisible (*view);
            view->setBounds (0, 0, 1280, 0);
            view->synchronizeGUItoTrack();
            auto& panel = *view->getTrackPanels().front();
            state.ResumeTiming();

            for (auto* button : panel.modulatorButtons)
                button->onOpenEditor (clickOn (*button));

            benchmark::DoNotOptimize (panel.editorWindows.getLast()->getContentComponent());

            state.PauseTiming();
            view.reset();
            state.ResumeTiming();
        }

        PianoRoll::pencilCursor.reset();
        PianoRoll::eraserCursor.reset();
    }
}

BENCHMARK (OpenEveryModulatorEditorOfATrackForTheFirstTime)->Unit (benchmark::kMillisecond);
