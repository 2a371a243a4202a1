/*
 * Maps pixels to steps and values in a cycle editor row, and turns end-marker and Shift drags into
 * a new end or value. Each result comes only from the arguments, so a size of zero or less, or an
 * empty cycle, gives fixed fallbacks.
 */
#include "moduleditors/CycleGeometry.h"

#include <algorithm>
#include <cmath>

// The initialisers depend on declaration order. With width 400, height 112 and 8 steps: stepWidth
// 50, headerStrip 12, drawHeight 100, zeroY 62.
CycleRowGeometry::CycleRowGeometry (int width, int height, int numberOfSteps) noexcept
    : numSteps (std::max (0, numberOfSteps)),
      stepWidth (numSteps > 0 ? (float) std::max (0, width) / (float) numSteps : 0.0f),
      headerStrip (std::clamp (height, 0, headerHeight)),
      drawHeight (std::max (0, height - headerStrip)),
      zeroY (headerStrip + drawHeight / 2)
{
}

int CycleRowGeometry::stepAt (float x) const noexcept
{
    if (! hasSteps())
        return -1;

    const auto step = std::trunc (x / stepWidth);

    // Far outside the row the quotient would not fit an int; any such step is outside.
    if (step < -1.0f || step > (float) numSteps)
        return step < 0.0f ? -1 : numSteps;

    return (int) step;
}

double CycleRowGeometry::valueAt (float y) const noexcept
{
    if (drawHeight <= 0)
        return 0.0;

    // The top of the drawing area maps to +1. With zeroY 62 and drawHeight 100, y 37 gives (37 -
    // 62) / -50 = 0.5.
    const auto value = ((double) y - (double) zeroY) / ((double) drawHeight * -0.5);
    return std::clamp (value, -1.0, 1.0);
}

int CycleGeometry::draggedEnd (int endAtPress, float dx, float stepWidth, int start, int numSteps) noexcept
{
    if (numSteps <= 0 || stepWidth <= 0.0f)
        return endAtPress;

    const auto pixels = std::round (dx);
    const auto steps = std::trunc (pixels / stepWidth);
    const auto end = (double) endAtPress + std::clamp ((double) steps, -(double) numSteps - 1.0, (double) numSteps + 1.0);

    // An end dragged onto or before the start stops one step after it, and never beyond the cycle.
    if (end <= (double) start)
        return std::min (start + 1, numSteps);

    return (int) std::min (end, (double) numSteps);
}

double CycleGeometry::relativelyDraggedValue (double startValue, float dy, int drawHeight) noexcept
{
    if (drawHeight <= 0)
        return std::clamp (startValue, -1.0, 1.0);

    const auto pixels = std::round ((double) dy);
    // Moving dy -50 with drawHeight 100 adds 0.2 × 50 / 50 = 0.2 to the start value.
    return std::clamp (startValue + 0.2 * -pixels / (drawHeight * 0.5), -1.0, 1.0);
}

int CycleGeometry::readOutPercent (double value) noexcept
{
    return (int) std::trunc (std::clamp (value, -1.0, 1.0) * 100.0);
}
