#pragma once

#include <JuceHeader.h>

#include "model/TempelloDocument.h"

#include <vector>

class Pattern;

// The horizontal geometry that the step ruler, the piano rolls and the level lanes
// share: one left edge (the right edge of the track-header column), the grid
// starting after the piano rolls' 20 px key strip, one beat = 4 x pixelsPerSixteenth
// pixels, scrolled by the document's scrollX. The precision of each step is part of
// the contract: the views must put the same pixel at the same place.
namespace GridGeometry
{
    constexpr int keyStripWidth = 20;
    constexpr int wideHeaderWidth = 384;
    constexpr int narrowHeaderWidth = 134;

    inline int headerWidth (const TempelloDocument& document) noexcept
    {
        return document.shrinkModCtrl ? narrowHeaderWidth : wideHeaderWidth;
    }

    // x of beat position p: the product and the difference in single precision,
    // the two additions in double.
    inline float gridX (double p, float pixelsPerSixteenth, float scrollX) noexcept
    {
        const float scaled = 4.0f * pixelsPerSixteenth * (float) p - scrollX;
        return (float) ((double) scaled - 0.5 + 20.0);
    }

    // The strip the play cursor swept during the last 100 ms, in the coordinates of
    // a view that shares the grid geometry.
    struct SweptStrip
    {
        bool whole = false;
        juce::Rectangle<int> area;      // empty: nothing to repaint
    };

    SweptStrip sweptStrip (const TempelloDocument::TimeIndicatorParameter& cursor, int width, int height);

    // Repaints what sweptStrip says, on the component's own bounds.
    void repaintSweptStrip (juce::Component& view, const TempelloDocument::TimeIndicatorParameter& cursor);

    // True when sweptStrip is empty for a view of any size: the cursor has not
    // moved (by a whole pixel) during the last 100 ms and did not go back. The
    // views that repaint what it sweeps let their timers sleep then, and the
    // cursor wakes them when this stops being true.
    bool sweepsNothing (const TempelloDocument::TimeIndicatorParameter& cursor) noexcept;

    // The tick of a view whose timer (on SharedTimerTicks) does nothing but
    // repaint what the cursor swept (the step ruler, the level lanes): the
    // repaint, then the timer sleeps if the cursor stands still.
    void tickSweptStripView (juce::Component& view, juce::Timer& timer, const TempelloDocument::TimeIndicatorParameter& cursor);

    // From the cursor's tick: a sleeping view of that kind whose strip is swept
    // again wakes and repaints it at once.
    void wakeSweptStripView (juce::Component& view, juce::Timer& timer, const TempelloDocument::TimeIndicatorParameter& cursor);

    // The steps a repaint of the clip area has to visit, for steps stepWidth wide
    // scrolled by scrollX: from the one under clip x - 50 (the slack covers steps
    // that begin left of the area) to the one under its right edge, each limited to
    // 0 .. lastIndex. first > last when there is no step (lastIndex < 0).
    struct StepSpan
    {
        int first = 0;
        int last = -1;
    };

    StepSpan visibleSteps (juce::Rectangle<int> clip, float scrollX, float stepWidth, int lastIndex) noexcept;

    // The distinct steps-per-beat of the selected tracks, ascending; {4} when no
    // track is selected (or there is no pattern).
    std::vector<int> resolutionSet (const Pattern* pattern);

    // Beat position under a ruler x (inverse of gridX).
    float positionFromRulerX (int x, float scrollX, float pixelsPerSixteenth) noexcept;

    // The nearest step of any of the resolutions, in beats; a tie keeps the smaller
    // resolution.
    double snapToResolutions (float position, const std::vector<int>& resolutions);
}
