#pragma once

// The geometry of one row of the cycle editor: where each step lies, where a value
// sits, and what the drags do to the end step and to a value. Every number is
// recomputed from the row's size and the cycle's length, which an undo or a damaged
// file may change at any time; a cycle without values has no steps at all.
struct CycleRowGeometry
{
    CycleRowGeometry (int width, int height, int numberOfSteps) noexcept;

    static constexpr int headerHeight = 12;     // the strip that holds the end marker

    bool hasSteps() const noexcept      { return numSteps > 0 && stepWidth > 0.0f; }

    /** trunc (x / stepWidth): may lie outside the cycle; -1 when there are no steps. */
    int stepAt (float x) const noexcept;

    /** The value drawn at a height, clamped to [-1, +1]; 0 without a drawing area. */
    double valueAt (float y) const noexcept;

    float yOf (double value) const noexcept  { return (float) zeroY - (float) (value * drawHeight * 0.5); }
    float xOf (int step) const noexcept      { return (float) step * stepWidth; }

    int numSteps;
    float stepWidth;        // 0 when there are no steps
    int headerStrip;        // min (height, 12)
    int drawHeight;         // the drawing area below the header strip
    int zeroY;              // the line of value 0
};

namespace CycleGeometry
{
    /** The end step after dragging the marker dx pixels from where it was at the press:
        whole steps toward zero, never onto or before the start, never past the end. */
    int draggedEnd (int endAtPress, float dx, float stepWidth, int start, int numSteps) noexcept;

    /** A Shift drag moves a value five times finer than drawing: up by half the drawing
        area's height adds 0.2. Clamped to [-1, +1]. */
    double relativelyDraggedValue (double startValue, float dy, int drawHeight) noexcept;

    /** The hover read-out of a value, in whole percent truncated toward zero: 0.999
        reads 99, never 100 that the step does not hold. */
    int readOutPercent (double value) noexcept;
}
