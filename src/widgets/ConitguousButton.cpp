/*
 * Lays out a grid of cells over the component's bounds, turns mouse positions into cell
 * coordinates, and keeps each cell's state and enabled flag in two flat vectors indexed col + row
 * * cols. The mouse handlers record the current cell and the hovered and pressed flags, which
 * paint passes to the subclass's drawSubButton. They also report presses, state changes, clicks,
 * releases and hover moves through the public callbacks. mouseDownImpl is the press path shared by
 * real mouse presses and clickCell, so both fire the callbacks in the same order. paint builds
 * each cell's outline with makeCellShape, so only the grid's outer corners are rounded.
 */
#include "widgets/ConitguousButton.h"

#include <cmath>

namespace
{
    // Control-point factor of a cubic curve that approximates a quarter circle.
    constexpr float quarterCircleKappa = 0.5522848f;

    // Maps a coordinate to a cell index without ever converting an infinite,
    // NaN or huge float to int. A widget without extent has only its first cell.
    int cellFromCoordinate (float coordinate, float extent, int count)
    {
        // A zero or negative count, or an extent that is zero, negative or NaN, maps every
        // coordinate to cell 0 before any division happens.
        if (count <= 0 || ! (extent > 0.0f))
            return 0;

        // Example: with count 3 and extent 90, coordinate 45 gives 1.5 and so cell 1, while
        // coordinate 90 gives 3.0, which the check below clamps to cell 2.
        const float scaled = (float) count * (coordinate / extent);

        // Negative coordinates and NaN fail this test and go to cell 0, so the int conversion
        // below only sees values in (0, count).
        if (! (scaled > 0.0f))
            return 0;

        if (scaled >= (float) count)
            return count - 1;

        return juce::jlimit (0, count - 1, (int) scaled);
    }
}

// Both vectors start with one entry per cell, every state 0 and every cell enabled; a negative
// product gives empty vectors, and isValidCell then rejects every cell.
ConitguousButton::ConitguousButton (bool isToggleMode, int numCols, int numRows, float radius)
    : toggleMode (isToggleMode),
      cols (numCols),
      rows (numRows),
      cornerRadius (radius),
      states ((size_t) juce::jmax (0, numCols * numRows), 0),
      enabled ((size_t) juce::jmax (0, numCols * numRows), true)
{
}

ConitguousButton::~ConitguousButton() = default;

bool ConitguousButton::isValidCell (int col, int row) const noexcept
{
    return col >= 0 && row >= 0 && col < cols && row < rows
        && (size_t) getCellIndex (col, row) < states.size();
}

juce::String ConitguousButton::getTooltipString (int col, int row)
{
    if (tooltipProvider)
        return tooltipProvider (col, row);

    return {};
}

std::pair<int, int> ConitguousButton::getBtnIndexFromPoint (const juce::Point<int>& point)
{
    return { cellFromCoordinate ((float) point.x, (float) getWidth(), cols),
             cellFromCoordinate ((float) point.y, (float) getHeight(), rows) };
}

void ConitguousButton::setState (int col, int row, int value, bool notify)
{
    if (! isValidCell (col, row))
        return;

    auto& stored = states[(size_t) getCellIndex (col, row)];
    // When notify is set, the callback fires on every valid call even if the value is unchanged;
    // only a real change repaints.
    const bool changed = stored != value;
    stored = value;

    if (notify && onStateChanged)
        onStateChanged (value, col, row);

    if (changed)
        repaint();
}

void ConitguousButton::mouseDownImpl (int col, int row)
{
    if (! isValidCell (col, row))
        return;

    const auto index = (size_t) getCellIndex (col, row);

    if (! enabled[index])
        return;

    // Only toggle mode changes the state here, flipping 0 to 1 and 1 to 0; otherwise the stored
    // state stays as it is and only the callbacks report the press.
    if (toggleMode)
        states[index] = 1 - states[index];

    repaint();

    // Callbacks run in the order pressed, state changed, clicked, and onStateChanged receives the
    // state after any toggle.
    if (onCellPressed)
        onCellPressed (col, row);

    if (onStateChanged)
        onStateChanged (states[index], col, row);

    if (onCellClicked)
        onCellClicked (col, row);
}

void ConitguousButton::clickCell (int col, int row)
{
    currentCol = col;
    currentRow = row;
    hovered = true;
    repaint();

    // mouseDownImpl leaves pressed untouched; the release below clears it and fires onCellReleased
    // only for a valid, enabled cell, just as mouseUp would.
    mouseDownImpl (col, row);

    if (isValidCell (col, row) && enabled[(size_t) getCellIndex (col, row)])
    {
        pressed = false;
        repaint();

        if (onCellReleased)
            onCellReleased (col, row);
    }

    // The hover is dropped at the end, so after a click from code the cell is drawn as neither
    // hovered nor pressed until the mouse moves over it again.
    hovered = false;
    repaint();
}

void ConitguousButton::mouseEnter (const juce::MouseEvent& e)
{
    const auto [col, row] = getBtnIndexFromPoint (e.getPosition());
    currentCol = col;
    currentRow = row;
    hovered = true;
    repaint();

    if (onHoverChanged)
        onHoverChanged (true, col, row);
}

void ConitguousButton::mouseMove (const juce::MouseEvent& e)
{
    const auto [col, row] = getBtnIndexFromPoint (e.getPosition());

    // Owners hear about hover only when the cell under the mouse changes, while the tooltip is
    // refreshed on every move.
    if ((col != currentCol || row != currentRow) && onHoverChanged)
        onHoverChanged (true, col, row);

    currentCol = col;
    currentRow = row;
    setTooltip (getTooltipString (col, row));
    hovered = true;
    repaint();
}

void ConitguousButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();

    // Leaving reports -1, -1, a pair no valid cell has.
    if (onHoverChanged)
        onHoverChanged (false, -1, -1);
}

void ConitguousButton::mouseDown (const juce::MouseEvent& e)
{
    const auto [col, row] = getBtnIndexFromPoint (e.getPosition());
    currentCol = col;
    currentRow = row;

    // A press on a disabled cell leaves the widget unpressed, so its look does
    // not follow the mouse around until some enabled cell is released.
    pressed = isValidCell (col, row) && enabled[(size_t) getCellIndex (col, row)];

    mouseDownImpl (col, row);
}

void ConitguousButton::mouseUp (const juce::MouseEvent& e)
{
    // The release belongs to the cell where the press began, wherever the mouse is now.
    const auto [col, row] = getBtnIndexFromPoint (e.mouseDownPosition.roundToInt());

    if (! isValidCell (col, row) || ! enabled[(size_t) getCellIndex (col, row)])
        return;

    pressed = false;
    repaint();

    if (onCellReleased)
        onCellReleased (col, row);
}

juce::Path ConitguousButton::makeCellShape (int col, int row, float cellW, float cellH) const
{
    const float r = cornerRadius;
    // k is the control-point offset that makes each cubic corner a close approximation of a
    // quarter circle of radius r.
    const float k = quarterCircleKappa * r;

    const bool roundTopLeft     = col == 0 && row == 0;
    const bool roundTopRight    = col == cols - 1 && row == 0;
    const bool roundBottomLeft  = col == 0 && row == rows - 1;
    const bool roundBottomRight = col == cols - 1 && row == rows - 1;

    juce::Path p;
    // The outline runs clockwise, starting where the top-left corner ends. A square corner goes
    // out to the cell's corner point and back in; a rounded corner is a single cubic. Example: in
    // a 2 by 1 grid, cell 0 rounds its top-left and bottom-left corners, and cell 1 its top-right
    // and bottom-right.
    p.startNewSubPath (r, 0.0f);
    p.lineTo (cellW - r, 0.0f);

    if (roundTopRight)
        p.cubicTo (cellW - r + k, 0.0f, cellW, r - k, cellW, r);
    else
    {
        p.lineTo (cellW, 0.0f);
        p.lineTo (cellW, r);
    }

    p.lineTo (cellW, cellH - r);

    if (roundBottomRight)
        p.cubicTo (cellW, cellH - r + k, cellW - r + k, cellH, cellW - r, cellH);
    else
    {
        p.lineTo (cellW, cellH);
        p.lineTo (cellW - r, cellH);
    }

    p.lineTo (r, cellH);

    if (roundBottomLeft)
        p.cubicTo (r - k, cellH, 0.0f, cellH - r + k, 0.0f, cellH - r);
    else
    {
        p.lineTo (0.0f, cellH);
        p.lineTo (0.0f, cellH - r);
    }

    p.lineTo (0.0f, r);

    if (roundTopLeft)
        p.cubicTo (0.0f, r - k, r - k, 0.0f, r, 0.0f);
    else
    {
        p.lineTo (0.0f, 0.0f);
        p.lineTo (r, 0.0f);
    }

    p.closeSubPath();
    // The shape is built at the origin and then moved to the cell's place in the grid, matching
    // the bounds that paint passes alongside it.
    p.applyTransform (juce::AffineTransform::translation ((float) col * cellW, (float) row * cellH));
    return p;
}

void ConitguousButton::paint (juce::Graphics& g)
{
    if (cols <= 0 || rows <= 0)
        return;

    // Cells share the size evenly in floats, so neighbouring shapes meet without gaps; for
    // example, width 100 over 3 columns gives cells about 33.33 wide.
    const float cellW = (float) getWidth() / (float) cols;
    const float cellH = (float) getHeight() / (float) rows;

    for (int row = 0; row < rows; ++row)
    {
        for (int col = 0; col < cols; ++col)
        {
            const auto index = (size_t) getCellIndex (col, row);
            // Only the cell last recorded by the mouse handlers is drawn hovered or pressed.
            const bool isCurrent = col == currentCol && row == currentRow;

            drawSubButton (states[index], enabled[index],
                           hovered && isCurrent, pressed && isCurrent,
                           col, row, g, makeCellShape (col, row, cellW, cellH),
                           { (float) col * cellW, (float) row * cellH, cellW, cellH });
        }
    }
}

//==============================================================================
UpDownButtons::UpDownButtons (float arrowInset)
    : ConitguousButton (false, 1, 2, 5.0f),
      inset (arrowInset)
{
    // A click on row 0 steps up and a click on any other row steps down; toggle mode is off, so
    // clicks never change the states.
    onCellClicked = [this] (int, int row)
    {
        if (row == 0)
        {
            if (onUp)
                onUp();
        }
        else if (onDown)
        {
            onDown();
        }
    };
}

void UpDownButtons::drawSubButton (int, bool, bool, bool isPressed, int, int row,
                                   juce::Graphics& g, const juce::Path& cellShape,
                                   const juce::Rectangle<float>& cellBounds)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    // The arrow is an equilateral triangle of side size, centred in the cell. Example: a 20 by 15
    // cell with inset 5 gives size 10, half 5, and rise about 8.66, which is the triangle's
    // height.
    const float size = juce::jmin (cellBounds.getWidth(), cellBounds.getHeight()) - inset;
    const float half = size / 2.0f;
    const float x0 = cellBounds.getCentreX() - half;
    const float y0 = cellBounds.getCentreY() - half;
    const float rise = half * std::sqrt (3.0f);

    g.setColour (isPressed ? juce::Colour (pressedArrowColour) : juce::Colours::lightgrey);

    juce::Path arrow;

    // The up arrow stands on the square's bottom edge with its tip rise above it; the down arrow
    // hangs from the top edge with its tip rise below.
    if (row == 0)
        arrow.addTriangle (x0 + half, y0 + size - rise, x0 + size, y0 + size, x0, y0 + size);
    else
        arrow.addTriangle (x0, y0, x0 + size, y0, x0 + half, y0 + rise);

    g.fillPath (arrow);
}
