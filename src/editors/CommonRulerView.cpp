/*
 * Draws the step ruler from the document's scroll, zoom and selected pattern, and turns a click
 * into a restart request at a snapped play position. Painting and clicks both take their
 * resolutions from GridGeometry::resolutionSet, so the ticks drawn are the steps a click can snap
 * to. GridGeometry's gridX and positionFromRulerX keep those ticks in line with the grids below.
 * The wheel goes to the first piano roll found through the component tree, and a shared 100 ms
 * timer repaints only the strip the play cursor swept.
 */
#include "editors/CommonRulerView.h"
#include "widgets/SharedTimerTicks.h"

#include "editors/GridGeometry.h"
#include "editors/PianoRoll.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "widgets/Palette.h"

#include <cmath>

namespace
{
    // The piano roll of the first track panel of the pattern view: the editor root
    // (found by its component name) shows the pattern view in its track viewport, and
    // the pattern view stacks its panels from the top in track order.
    PianoRoll* findFirstPianoRoll (juce::Component& from)
    {
        // Starts at the parent and climbs until it reaches the component named
        // "TempelloMainComponent"; the result is null when no ancestor has that name.
        auto* root = from.getParentComponent();

        while (root != nullptr && root->getName() != "TempelloMainComponent")
            root = root->getParentComponent();

        if (root == nullptr)
            return nullptr;

        // The first viewport that holds a viewed component decides the result: if none of its
        // panels holds a piano roll, null is returned and later viewports are not searched.
        for (auto* child : root->getChildren())
        {
            auto* viewport = dynamic_cast<juce::Viewport*> (child);

            if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
                continue;

            PianoRoll* first = nullptr;
            int firstY = 0;

            for (auto* panel : viewport->getViewedComponent()->getChildren())
            {
                for (auto* inner : panel->getChildren())
                {
                    // The panel with the smaller y wins. Because the test is strict, the roll
                    // found first stays when two panels have the same y.
                    if (auto* roll = dynamic_cast<PianoRoll*> (inner); roll != nullptr && (first == nullptr || panel->getY() < firstY))
                    {
                        first = roll;
                        firstY = panel->getY();
                    }
                }
            }

            return first;
        }

        return nullptr;
    }
}

CommonRulerView::CommonRulerView (TempelloDocument& doc)
    : document (doc)
{
    // Opaque holds because paint fills the whole bounds before drawing anything.
    setOpaque (true);
    SharedTimerTicks::attach (*this, 100);
}

CommonRulerView::~CommonRulerView()
{
    SharedTimerTicks::detach (*this);
}

void CommonRulerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    const float s = document.scrollX;
    const float k = document.pixelsPerSixteenth;
    const int h = getHeight();

    const auto* pattern = document.selectedPattern.get();
    int numBeats = 0;

    if (pattern != nullptr && ! pattern->tracks.empty())
    {
        const auto& last = *pattern->tracks.back();
        // Beats are counted from the last track: 64 steps at subdiv 4 give 16 beats. A subdiv of 0
        // gives no beats, so every span below is empty and only the background is drawn.
        numBeats = last.subdiv > 0 ? last.getNumSteps() / last.subdiv : 0;
    }

    const auto resolutions = GridGeometry::resolutionSet (pattern);
    const auto clip = g.getClipBounds();

    struct Span { float width; int first; int last; };

    auto spanOf = [&] (int r)
    {
        // At resolution r a step is 4k / r pixels wide and the last index is r * numBeats - 1.
        // With k = 10, r = 4 and 16 beats, steps are 10 px wide and run 0..63.
        const float width = (float) (4.0 * (double) k / r);
        const auto steps = GridGeometry::visibleSteps (clip, s, width, r * numBeats - 1);
        return Span { width, steps.first, steps.last };
    };

    // resolutionSet never returns an empty list and sorts it ascending, so front() is the
    // resolution with the fewest steps per beat.
    const int a = resolutions.front();
    const auto shading = spanOf (a);
    const auto lighter = juce::Colour (gCommonBG).brighter (0.05f);

    for (int i = shading.first; i <= shading.last; ++i)
    {
        // Shading changes every beat: with a = 4, steps 0..3 are plain, 4..7 lighter, 8..11 plain
        // again.
        g.setColour (i % (2 * a) < a ? juce::Colour (gCommonBG) : lighter);
        g.fillRect (juce::Rectangle<float> (GridGeometry::gridX ((float) i / (float) a, k, s), 0.0f,
                                            shading.width, (float) h));
    }

    g.setColour (juce::Colours::white);

    for (auto r : resolutions)
    {
        const auto span = spanOf (r);

        for (int i = span.first; i <= span.last; ++i)
        {
            const float x = GridGeometry::gridX ((float) i / (float) r, k, s);
            // i / r falls on whole beats for every r, so each resolution draws its own beat ticks
            // and labels at the same x. Beat numbers start at 1.
            const bool beat = (i % r == 0);
            const float length = beat ? 6.0f : 3.0f;

            g.drawLine (x, (float) h - length, x, (float) h, 1.0f);

            if (beat)
                g.drawFittedText (juce::String (i / r + 1), juce::Rectangle<int> ((int) (x - 5.0f), 2, 10, 10),
                                  juce::Justification::centred, 1);
        }
    }
}

void CommonRulerView::mouseDown (const juce::MouseEvent& e)
{
    const auto resolutions = GridGeometry::resolutionSet (document.selectedPattern.get());
    const float position = GridGeometry::positionFromRulerX (e.x, document.scrollX, document.pixelsPerSixteenth);
    const double target = GridGeometry::snapToResolutions (position, resolutions);

    if (document.patternMode)
    {
        // In pattern mode the snapped beat position becomes the start as it is.
        document.startPpq = target;
        document.restartRequested.exchange (true);
        return;
    }

    // In song mode a click changes nothing when no pattern is selected or the song has no entry
    // for it; otherwise the entry's start is added.
    if (document.selectedPattern == nullptr)
        return;

    if (auto* entry = document.getTargetPatternEntryInSong (document.selectedPattern->uuid))
    {
        document.startPpq = target + entry->start;
        document.restartRequested.exchange (true);
    }
}

void CommonRulerView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The event keeps the ruler's coordinates.
    if (auto* roll = findFirstPianoRoll (*this))
        roll->applyScrollAndZoom (e, wheel, false);
}

void CommonRulerView::timerCallback()
{
    // Repaints the swept strip on every tick.
    GridGeometry::repaintSweptStrip (*this, document.timeIndicatorParameter);
}
