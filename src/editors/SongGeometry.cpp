/*
 * Converts between beats and pixels of the song lane, where beat 0 sits at leftMargin minus the
 * scroll offset, and derives the scroll range, ruler spacing, click and drop targets and wheel
 * zoom from that. The functions share no state; the view passes its zoom, scroll offset and entry
 * lengths on each call.
 */
#include "editors/SongGeometry.h"

#include <cmath>

namespace songgeometry
{
    int originX (double scrollStart) noexcept
    {
        // Truncation goes toward zero: a scroll of 15.7 gives -5, one of 3.2 gives 6.
        return (int) std::trunc ((double) leftMargin - scrollStart);
    }

    double totalWidth (double songLengthBeats, double pixelsPerBeat) noexcept
    {
        return songLengthBeats * pixelsPerBeat + (double) trailingSpace;
    }

    double visibleWidth (int viewWidth) noexcept
    {
        return (double) juce::jmax (0, viewWidth - leftMargin);
    }

    double clampScrollStart (double start, double total, double visible) noexcept
    {
        // When everything fits (total <= visible), the upper bound is 0 and the start is forced to
        // 0.
        return juce::jlimit (0.0, juce::jmax (0.0, total - visible), start);
    }

    int tickExponent (double pixelsPerBeat) noexcept
    {
        // At 10 px per beat log2(0.4) rounds to -1 and is raised to 0, a tick each beat; at 1 px
        // it is 2, a tick every 4 beats.
        return juce::jmax (0, (int) std::round (std::log2 (4.0 / pixelsPerBeat)));
    }

    int numberExponent (double pixelsPerBeat) noexcept
    {
        // Never below 3, so numbers come at most every 8 beats; at 1 px per beat log2(30) rounds
        // to 5, every 32 beats.
        return juce::jmax (3, (int) std::round (std::log2 (30.0 / pixelsPerBeat)));
    }

    BeatSpan beatSpan (int clipLeft, int clipRight, int origin, double pixelsPerBeat) noexcept
    {
        const auto px = (float) pixelsPerBeat;
        BeatSpan span;
        // 20 px of slack on each side catches numbers and ticks straddling the clip edges: clip
        // 0..100, origin 10 and 10 px give first 0 (raised from -3) and last 11.
        span.first = juce::jmax (0, (int) std::trunc ((float) (clipLeft - origin - 20) / px));
        span.last = juce::jmax (0, (int) std::ceil ((float) (clipRight - origin + 20) / px));
        return span;
    }

    InsertPoint insertPointFor (int x, const std::vector<double>& entryLengths, double pixelsPerBeat,
                                double scrollStart) noexcept
    {
        const auto fx = (float) x;
        auto edge = (float) ((double) leftMargin - scrollStart);
        // index only advances once a whole block lies at or left of x. With lengths 4 and 4, 10 px
        // and no scroll, the edges are 10, 50 and 90: x 25 gives {0, 10}, x 35 gives {1, 50}, x
        // 200 gives {2, 90}.
        int index = 0;
        int k = 0;

        for (auto length : entryLengths)
        {
            ++k;

            // True only on the first pass, when x lies left of the lane; the result is then {0,
            // lane start}.
            if (edge > fx)
                break;

            const auto w = (float) (length * pixelsPerBeat);

            if (fx >= edge && edge + w / 2.0f > fx)
                break;

            edge = edge + w;
            index = k;

            if (edge >= fx)
                break;
        }

        return { index, edge };
    }

    int entryAt (double beat, const std::vector<double>& entryStarts, const std::vector<double>& entryLengths) noexcept
    {
        // Half-open intervals: a beat on a boundary belongs to the later entry, and zero-length
        // entries never match.
        for (size_t i = 0; i < entryStarts.size() && i < entryLengths.size(); ++i)
            if (entryStarts[i] <= beat && beat < entryStarts[i] + entryLengths[i])
                return (int) i;

        return -1;
    }

    double limitWheelStep (double value) noexcept
    {
        const auto magnitude = juce::jmin (0.04, std::abs (value));
        return value < 0.0 ? -magnitude : (value > 0.0 ? magnitude : 0.0);
    }

    double zoomAfterStep (double pixelsPerBeat, double step) noexcept
    {
        // A step of 0.04 gives factor 1.2, so 10 px becomes 12, and -0.04 gives 0.8; the product
        // is rounded to float precision before clamping.
        const auto factor = (float) (step * 5.0 + 1.0);
        auto zoom = (double) (float) (pixelsPerBeat * (double) factor);

        if (zoom < minZoom)
            zoom = minZoom;

        return juce::jmin (maxZoom, zoom);
    }
}
