#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <vector>

class Track;
class TempelloDocument;

// The mapping between a piano roll's pixels and its track's rows and steps, shared
// by painting, the mouse and the wheel. Rows count from the bottom (row 0 is the
// lowest shown note); on screen the view shows content from y = scrollY. Single
// means a 32-bit float: the precision of each formula is part of the contract.
struct PianoRollGeometry
{
    PianoRollGeometry (const Track& track, const TempelloDocument& document,
                       int width, int height, float scrollY);

    // Row under a view y; valid when 0 <= row < numRows.
    int rowAt (float y) const noexcept;
    bool isValidRow (int row) const noexcept   { return row >= 0 && row < numRows; }

    // The note number a valid row shows.
    int noteOfRow (int row) const noexcept;

    // Step under a view x (not limited to the grid).
    int stepAt (float x) const noexcept;
    bool isValidStep (int step) const noexcept { return step >= 0 && step < numSteps; }

    // Left edge of step position q on screen: kw + (q x W - scrollX) - 0.5, the
    // bracket in single, the additions in double precision.
    double stepLeft (float q) const noexcept;

    // Top of row r on screen: (R - 1 - r) x rowH - scrollY.
    float rowTop (int row) const noexcept;

    float maxScrollX() const noexcept;
    float maxScrollY() const noexcept;
    float maxScrollY (float withRowHeight) const noexcept;

    int width = 0;
    int height = 0;
    float keyWidth = 0.0f;          // kw = min (width, 20)
    float rowHeight = 20.0f;        // rowH = single (verticalZoom x 20)
    int numRows = 0;                // R
    float stepWidth = 20.0f;        // W = single (double (pps) x 4 / subdiv)
    int numSteps = 0;
    float scrollX = 0.0f;
    float scrollY = 0.0f;
    float pixelsPerSixteenth = 20.0f;
    double verticalZoom = 1.0;
    int subdiv = 4;
    bool folded = false;
    int rangeStart = 0;
    std::vector<int> usedNotes;     // ascending; the rows of the folded view
};

// A value held within [low, high]; low wins when the range is empty (a view
// smaller than what it shows), where std::clamp would be undefined.
template <typename T>
constexpr T clampWithin (T value, T low, T high) noexcept
{
    return std::max (low, std::min (value, high));
}
