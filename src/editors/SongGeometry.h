#pragma once

#include <JuceHeader.h>

#include <vector>

// The arithmetic of the song timeline: where beats and blocks lie for a zoom
// (pixels per beat) and a scroll offset, the ruler's tick spacing, where a
// dragged block or tile would land, and how the wheel zooms. Pure functions,
// so that the placement rules are tested without a component.
namespace songgeometry
{
    constexpr int rulerHeight = 20;
    constexpr int leftMargin = 10;          // the lane starts this far right of the view's edge
    constexpr int trailingSpace = 200;      // scrollable room after the last block
    constexpr double minZoom = 1.0;
    constexpr double maxZoom = 100.0;
    constexpr double defaultZoom = 10.0;

    // The x of beat 0: trunc(10 - scroll start).
    int originX (double scrollStart) noexcept;

    // The scrollable width: the song's blocks and 200 px after them.
    double totalWidth (double songLengthBeats, double pixelsPerBeat) noexcept;

    // The width the scroll bar shows of it: the view's width less the margin.
    double visibleWidth (int viewWidth) noexcept;

    // The scroll start kept inside the scrollable range.
    double clampScrollStart (double start, double total, double visible) noexcept;

    // Ticks at every 2^tickExponent beats, numbers at every 2^numberExponent.
    int tickExponent (double pixelsPerBeat) noexcept;
    int numberExponent (double pixelsPerBeat) noexcept;

    // The beat indices a repaint of the span [clipLeft, clipRight) has to visit.
    struct BeatSpan
    {
        int first = 0;
        int last = 0;
    };

    BeatSpan beatSpan (int clipLeft, int clipRight, int originX, double pixelsPerBeat) noexcept;

    // The boundary between blocks nearest to x: index counts the blocks whose
    // middle lies at or left of x, edgeX is that boundary's x.
    struct InsertPoint
    {
        int index = 0;
        float edgeX = 0.0f;
    };

    InsertPoint insertPointFor (int x, const std::vector<double>& entryLengths, double pixelsPerBeat,
                                double scrollStart) noexcept;

    // The index of the first entry with start <= beat < start + length, or -1.
    int entryAt (double beat, const std::vector<double>& entryStarts, const std::vector<double>& entryLengths) noexcept;

    // The wheel's step limited to +-0.04.
    double limitWheelStep (double value) noexcept;

    // The zoom after one wheel step of z: px x (5z + 1), within [1, 100].
    double zoomAfterStep (double pixelsPerBeat, double step) noexcept;
}
