/*
 * Holds the shared pixel arithmetic: the strip the play cursor swept, the steps a clip has to
 * paint, and the mapping from a ruler x back to a snapped beat position. sweptStrip feeds
 * repaintSweptStrip. tickSweptStripView and wakeSweptStripView wrap that repaint with
 * SharedTimerTicks, so a view's timer sleeps while the cursor stands still and wakes once it moves
 * again.
 */
#include "editors/GridGeometry.h"

#include "model/Pattern.h"
#include "model/Track.h"
#include "widgets/SharedTimerTicks.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace GridGeometry
{
    SweptStrip sweptStrip (const TempelloDocument::TimeIndicatorParameter& cursor, int width, int height)
    {
        SweptStrip strip;

        // A backward move can jump anywhere, so the whole view is repainted instead of a strip.
        if (cursor.wentBackwards)
        {
            strip.whole = true;
            return strip;
        }

        // The left edge and the width are both truncated: minX 10.7 and maxX 14.2 give x 10 and
        // width 3. A width below one pixel leaves the area empty, which is the case sweepsNothing
        // tests.
        const int minX = (int) cursor.minX;
        const int left = std::max (0, minX);
        const int right = std::min (width, minX + (int) (cursor.maxX - cursor.minX));

        if (right > left && height > 0)
            strip.area = { left, 0, right - left, height };

        return strip;
    }

    void repaintSweptStrip (juce::Component& view, const TempelloDocument::TimeIndicatorParameter& cursor)
    {
        const auto strip = sweptStrip (cursor, view.getWidth(), view.getHeight());

        if (strip.whole)
            view.repaint();
        else if (! strip.area.isEmpty())
            view.repaint (strip.area);
    }

    bool sweepsNothing (const TempelloDocument::TimeIndicatorParameter& cursor) noexcept
    {
        // The same truncation as sweptStrip's; a summary that is not a number
        // counts as a sweep.
        return ! cursor.wentBackwards && cursor.maxX - cursor.minX < 1.0;
    }

    void tickSweptStripView (juce::Component& view, juce::Timer& timer, const TempelloDocument::TimeIndicatorParameter& cursor)
    {
        // The repaint comes before the sleep, so the last swept strip is still drawn on the tick
        // that puts the timer to sleep.
        repaintSweptStrip (view, cursor);

        if (sweepsNothing (cursor))
            SharedTimerTicks::sleep (timer);
    }

    void wakeSweptStripView (juce::Component& view, juce::Timer& timer, const TempelloDocument::TimeIndicatorParameter& cursor)
    {
        // An awake timer repaints on its next tick anyway, and a still cursor has nothing to show,
        // so both cases return without work.
        if (SharedTimerTicks::isAwake (timer) || sweepsNothing (cursor))
            return;

        SharedTimerTicks::wake (timer);
        repaintSweptStrip (view, cursor);
    }

    StepSpan visibleSteps (juce::Rectangle<int> clip, float scrollX, float stepWidth, int lastIndex) noexcept
    {
        // Computed in single precision; a value below 0 (or not a number) becomes 0.
        auto limit = [lastIndex] (float value)
        {
            if (! (value > 0.0f))
                return 0;

            return value >= (float) lastIndex ? lastIndex : (int) value;
        };

        if (lastIndex < 0)
            return {};

        // For example, clip x 100..300, scrollX 0 and stepWidth 25 give floor(50 / 25) = 2 and
        // ceil(300 / 25) = 12, each then clamped to lastIndex.
        return { limit (std::floor (((float) clip.getX() - 50.0f + scrollX) / stepWidth)),
                 limit (std::ceil (((float) clip.getRight() + scrollX) / stepWidth)) };
    }

    std::vector<int> resolutionSet (const Pattern* pattern)
    {
        // The set drops duplicate subdivisions and keeps them ascending; null tracks are skipped.
        std::set<int> resolutions;

        if (pattern != nullptr)
            for (auto& track : pattern->tracks)
                if (track != nullptr && track->selected)
                    resolutions.insert (track->subdiv);

        if (resolutions.empty())
            return { 4 };

        return { resolutions.begin(), resolutions.end() };
    }

    float positionFromRulerX (int x, float scrollX, float pixelsPerSixteenth) noexcept
    {
        const float scrolled = (float) x + scrollX;
        const float beatWidth = 4.0f * pixelsPerSixteenth;
        // Undoes gridX's -0.5 + 20: with pixelsPerSixteenth 10 and no scroll, x 60 gives (60 + 0.5
        // - 20) / 40 = 1.0125 beats.
        return (float) (((double) scrolled + 0.5 - 20.0) / (double) beatWidth);
    }

    double snapToResolutions (float position, const std::vector<int>& resolutions)
    {
        float best = 10000000.0f;
        int bestResolution = 0;
        float bestStep = 0.0f;

        for (auto r : resolutions)
        {
            // The error for each resolution is the distance to its nearest whole step. Position
            // 0.3 with {3, 4} gives 0.1 for 3 and 0.2 for 4, so the result is 1 / 3.
            const float t = (float) r * position;
            const float n = std::round (t);
            const float error = std::abs (t - n);

            if (error < best)
            {
                bestResolution = r;
                bestStep = n;
            }

            best = std::min (best, error);
        }

        // An empty list leaves bestResolution at 0, and the result is beat 0.
        return bestResolution != 0 ? (double) bestStep / (double) bestResolution : 0.0;
    }
}
