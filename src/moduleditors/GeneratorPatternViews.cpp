/*
 * Draws and edits the generator's patterns in place. ArpegioPatternView shows a grid of arpeggio
 * cells with a note label column on the left and a length strip on top holding a triangle marker
 * that can be dragged; clicks and drags light or clear cells, the wheel over the labels moves the
 * base note, and a context menu clears the grid. DurationPatternView draws the durations as bars
 * whose widths follow the values. RadiationComp draws a weight per bar that is dragged vertically
 * and cleared by double-click. Each view changes the data it references directly and repaints.
 */
#include "moduleditors/GeneratorPatternViews.h"

#include "engine/Generator.h"
#include "model/Tempello.h"
#include "resources/EditorIcons.h"
#include "widgets/Palette.h"

#include <cmath>

namespace
{
    std::unique_ptr<juce::MouseCursor> makeGeneratorGridCursor (const unsigned char* png, int size, int hotX, int hotY)
    {
        // The hotspot is the cursor's active point within the image, so the pencil's tip at (0,
        // 23) is where the click lands.
        return std::make_unique<juce::MouseCursor> (juce::ImageFileFormat::loadFrom (png, (size_t) size), hotX, hotY);
    }

    // Each of red, green and blue scaled and truncated; alpha kept.
    juce::Colour scaleGeneratorColour (juce::Colour colour, double factor)
    {
        // A red of 200 with a factor of 0.5 becomes 100.
        const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (int) ((double) c * factor); };
        return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                             colour.getAlpha());
    }
}

//==============================================================================
ArpegioPatternView::ArpegioPatternView (DefaultTimingGenerator& gen)
    : generator (gen),
      arpeggioPattern (gen.arpeggio)
{
    setOpaque (true);

    editCursor = makeGeneratorGridCursor (EditorIcons::pencilCursorPNG, EditorIcons::pencilCursorPNGSize, 0, 23);
    eraseCursor = makeGeneratorGridCursor (EditorIcons::eraserCursorPNG, EditorIcons::eraserCursorPNGSize, 12, 23);
}

ArpegioPatternView::~ArpegioPatternView() = default;

int ArpegioPatternView::numColumns() const
{
    return (int) arpeggioPattern.cells.size();
}

int ArpegioPatternView::numRows() const
{
    // The row count comes from the first column; painting still checks each column's own size
    // before reading a cell.
    return arpeggioPattern.cells.empty() ? 0 : (int) arpeggioPattern.cells.front().size();
}

float ArpegioPatternView::columnWidth() const
{
    const auto gx = (float) juce::jmin (getWidth(), labelColumnWidth);
    // The width left after the label column is shared equally: 500 wide with a 40 wide label
    // column and 16 columns gives 28.75 per column.
    return numColumns() > 0 ? ((float) getWidth() - gx) / (float) numColumns() : 0.0f;
}

float ArpegioPatternView::rowHeight() const
{
    const auto gy = (float) juce::jmin (getHeight(), lengthStripHeight);
    return numRows() > 0 ? ((float) getHeight() - gy) / (float) numRows() : 0.0f;
}

float ArpegioPatternView::markerRight() const
{
    // The marker's right edge sits at the end of the last column inside the length; a length of 4
    // puts it four columns to the right of the label column.
    return (float) labelColumnWidth + (float) arpeggioPattern.length * columnWidth();
}

ArpegioPatternView::Cell ArpegioPatternView::cellAt (juce::Point<float> position) const
{
    const auto cw = columnWidth();
    const auto rh = rowHeight();

    if (cw <= 0.0f || rh <= 0.0f)
        return {};

    // Rounded down, not toward zero: a point just left of the grid or just above
    // it lies outside the grid and must not reach the first column or the top row.
    Cell cell;
    // Rows count upward from the bottom, so the band just under the strip is the top row, numRows
    // - 1.
    cell.row = (numRows() - 1) - (int) std::floor ((position.y - (float) lengthStripHeight) / rh);
    cell.column = (int) std::floor ((position.x - (float) labelColumnWidth) / cw);
    return cell;
}

juce::Colour ArpegioPatternView::cellColour (bool lit, bool beyondLength)
{
    const auto colour = juce::Colour (lit ? litColour : unlitColour);
    // Columns past the figure's length are drawn at half brightness, lit or not.
    return beyondLength ? scaleGeneratorColour (colour, 0.5) : colour;
}

//==============================================================================
void ArpegioPatternView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto gx = juce::jmin (w, (float) labelColumnWidth);
    const auto gy = juce::jmin (h, (float) lengthStripHeight);
    const auto cw = columnWidth();
    const auto rh = rowHeight();

    // The length marker: a white triangle whose right edge is the figure's end.
    const auto L = markerRight();
    juce::Path marker;
    // A right triangle as wide as the strip is high, with its right-angle corner at the top right;
    // mouseDown uses the same horizontal span to start the drag.
    marker.addTriangle (L, 0.0f, L, (float) lengthStripHeight, L - (float) lengthStripHeight, 0.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (marker);

    g.setFont (10.0f);
    // With no note list callback the list is empty and no labels are drawn.
    const auto rowNotes = generator.getNoteList != nullptr ? generator.getNoteList() : std::vector<int>();

    const auto rows = numRows();
    const auto columns = numColumns();
    auto bandY = gy;

    // Painting runs from the top row down, so bandY grows as row falls, matching the inverted row
    // order in cellAt.
    for (int row = rows - 1; row >= 0; --row, bandY += rh)
    {
        if (! rowNotes.empty())
        {
            const auto label = juce::Rectangle<float> (0.0f, bandY, gx, rh).reduced (0.5f);
            g.setColour (juce::Colour (labelColour));
            g.fillRect (label);

            // A row beyond the list gets note -1.
            const auto note = (size_t) row < rowNotes.size() ? rowNotes[(size_t) row] : -1;
            g.setColour (juce::Colour (labelTextColour));
            g.drawFittedText (getNoteString (note, nullptr), label.toNearestIntEdges(),
                              juce::Justification::centred, 1);
        }

        auto cellX = gx;

        for (int column = 0; column < columns; ++column, cellX += cw)
        {
            const auto& cells = arpeggioPattern.cells[(size_t) column];
            const bool lit = (size_t) row < cells.size() && cells[(size_t) row] > 0;

            g.setColour (cellColour (lit, column >= arpeggioPattern.length));
            g.fillRect (juce::Rectangle<float> (cellX, bandY, cw, rh).reduced (0.5f));
        }
    }
}

//==============================================================================
void ArpegioPatternView::mouseMove (const juce::MouseEvent& e)
{
    // The pencil or eraser cursor shows only over the grid, and never during a length drag.
    if (! draggingLength && e.position.y > (float) lengthStripHeight && e.position.x > (float) labelColumnWidth)
        setMouseCursor (editMode ? *editCursor : *eraseCursor);
    else
        setMouseCursor (juce::MouseCursor::ParentCursor);
}

juce::PopupMenu ArpegioPatternView::createContextMenu()
{
    // The SafePointer lets the menu action check whether the view still exists, since the menu is
    // shown asynchronously.
    juce::Component::SafePointer<ArpegioPatternView> view (this);
    juce::PopupMenu menu;

    menu.addItem ("Clear", [view]
    {
        if (view == nullptr)
            return;

        // Clearing zeroes every cell but leaves the length as it was.
        for (auto& column : view->arpeggioPattern.cells)
            std::fill (column.begin(), column.end(), 0);

        view->repaint();
    });

    return menu;
}

void ArpegioPatternView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        auto menu = createContextMenu();
        menu.setLookAndFeel (&getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition());
        return;
    }

    // A press in the length strip never edits cells; it starts a length drag only when it lands
    // within the marker's span.
    if (e.position.y <= (float) lengthStripHeight)
    {
        const auto L = markerRight();

        if (e.position.x >= L - (float) lengthStripHeight && e.position.x <= L)
        {
            lengthDragStart = arpeggioPattern.length;
            draggingLength = true;
        }

        return;
    }

    applyAtMousePosition (e, false);
}

void ArpegioPatternView::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingLength)
    {
        const auto cw = columnWidth();
        if (cw <= 0.0f)
            return;

        const auto distance = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
        // The pixel distance is converted to whole columns, truncating toward zero: with 30 wide
        // columns a drag of 75 adds 2 and a drag of -45 subtracts 1.
        const auto length = (int) ((float) distance / cw) + lengthDragStart;

        // The length stays between 1 and the pattern's column count.
        arpeggioPattern.length = juce::jlimit (1, ArpegioPattern::numColumns, length);
        repaint();
        return;
    }

    applyAtMousePosition (e, true);
}

void ArpegioPatternView::mouseUp (const juce::MouseEvent&)
{
    // Forgetting the last cell lets the next click act on the same cell again.
    lastRow = -1;
    lastColumn = -1;
    draggingLength = false;
}

void ArpegioPatternView::applyAtMousePosition (const juce::MouseEvent& e, bool isDrag)
{
    const auto cell = cellAt (e.position);

    if (cell.row < 0 || cell.row >= numRows() || cell.column < 0 || cell.column >= numColumns())
        return;

    // While dragging, the pointer stays over one cell for many events; skipping repeats keeps a
    // cell from flipping on and off.
    if (cell.row == lastRow && cell.column == lastColumn)
        return;

    lastRow = cell.row;
    lastColumn = cell.column;

    auto& value = arpeggioPattern.cells[(size_t) cell.column][(size_t) cell.row];

    // A click flips the cell between 0 and 127; a drag only lights cells. In erase mode any lit
    // cell is cleared.
    if (editMode)
        value = (isDrag || value <= 0) ? 127 : 0;
    else if (value > 0)
        value = 0;

    repaint();
}

void ArpegioPatternView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.position.x >= (float) labelColumnWidth || generator.getBaseNote == nullptr)
        return;

    // Moves the base note one at a time until the root it gives is another valid
    // one: with a scale-snapped root that is the next scale note.
    const auto startRoot = generator.getBaseNote();
    const auto remembered = generator.baseNote;
    const bool up = wheel.deltaY > 0.0f;

    for (;;)
    {
        // The bound is checked before the step, so baseNote never leaves 0 to 127; when no other
        // valid root is reached, baseNote is restored and nothing repaints.
        if (up ? generator.baseNote > 126 : generator.baseNote <= 0)
        {
            generator.baseNote = remembered;
            return;
        }

        generator.baseNote += up ? 1 : -1;

        const auto root = generator.getBaseNote();
        // A root outside 0 to 127 or equal to the starting root keeps the loop stepping.
        if (root >= 0 && root <= 127 && root != startRoot)
            break;
    }

    repaint();
}

//==============================================================================
DurationPatternView::DurationPatternView (DurationPattern& pattern)
    : durationPattern (pattern)
{
    setOpaque (true);
}

void DurationPatternView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    const auto& values = durationPattern.durations;
    if (values.empty())
        return;

    const auto width = (float) getWidth();
    // Each unit of duration spans an equal share of the width: 400 wide with 4 values gives 100,
    // so 1.5 draws a 150 wide bar.
    const auto unit = width / (float) values.size();
    auto x = 0.0f;

    for (auto v : values)
    {
        // A zero duration takes no space.
        if (v == 0.0)
            continue;

        // The bar is cut at the right edge, so large values can't draw past it.
        const auto barWidth = juce::jmin ((float) std::abs (v) * unit, juce::jmax (0.0f, width - x));

        // Positive durations are drawn lit and negative ones unlit, both with the width of their
        // absolute value.
        g.setColour (juce::Colour (v > 0.0 ? ArpegioPatternView::litColour : ArpegioPatternView::unlitColour));
        g.fillRect (juce::Rectangle<float> (x, 0.0f, barWidth, (float) getHeight()).reduced (0.5f));

        x += barWidth;
    }
}

//==============================================================================
RadiationComp::RadiationComp (std::vector<double>& w)
    : weights (w)
{
    setOpaque (true);
}

int RadiationComp::barAt (float x) const
{
    const auto n = (int) weights.size();
    if (n <= 0)
        return -1;

    // The slot width uses integer division, so 100 pixels and 3 bars give 33, and x = 99 gives 3,
    // clamped to the last bar, 2.
    const auto slotWidth = (float) (getWidth() / n);
    // A view narrower than the bar count gives a zero slot width, and every x then maps to bar 0.
    if (slotWidth <= 0.0f)
        return 0;

    return juce::jlimit (0, n - 1, (int) (x / slotWidth));
}

juce::Colour RadiationComp::barColour (int index)
{
    const auto green = juce::Colour (ArpegioPatternView::litColour);
    const auto factor = 1.0 + 0.1 * index;
    // Each channel moves toward white as the index grows: a channel of 0 at index 10 has factor 2
    // and becomes 127.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - (double) c) / factor); };

    return juce::Colour (channel (green.getRed()), channel (green.getGreen()), channel (green.getBlue()),
                         green.getAlpha());
}

void RadiationComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (gCommonBG));

    const auto n = (int) weights.size();
    if (n <= 0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto barWidth = w / (float) n;

    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) i * barWidth;
        const auto weight = (float) weights[(size_t) i];

        g.setColour (juce::Colour (slotColour));
        g.fillRect (x, 0.0f, barWidth, h);

        g.setColour (barColour (i));
        // The bar rises from the bottom by weight times height, at least 1 pixel so a zero weight
        // still shows.
        g.fillRect (x + 0.5f, h - weight * h, juce::jmax (0.0f, barWidth - 1.0f), juce::jmax (1.0f, weight * h));

        g.setColour (juce::Colours::white);
        // The bar's index is written in the lower 30% of its slot.
        g.drawText (juce::String (i),
                    juce::Rectangle<int> ((int) x, (int) (0.7f * h), (int) barWidth, (int) (0.3f * h)),
                    juce::Justification::centred, true);
    }
}

void RadiationComp::mouseDown (const juce::MouseEvent& e)
{
    dragIndex = barAt (e.position.x);
    // The starting weight is kept so the drag sets the weight from its total travel, not from each
    // step.
    dragStartValue = dragIndex >= 0 ? weights[(size_t) dragIndex] : 0.0;
}

void RadiationComp::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0 || dragIndex >= (int) weights.size() || getHeight() <= 0)
        return;

    const auto dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Dragging up raises the weight and the full height is 1.0: at 200 high, 50 pixels up adds
    // 0.25; the result stays within 0 to 1.
    weights[(size_t) dragIndex] = juce::jlimit (0.0, 1.0, dragStartValue - (double) dy / (double) getHeight());
    repaint();
}

void RadiationComp::mouseUp (const juce::MouseEvent&)
{
    dragIndex = -1;
}

void RadiationComp::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto index = barAt (e.position.x);
    if (index < 0)
        return;

    // A double-click sets the bar under it to 0.
    weights[(size_t) index] = 0.0;
    repaint();
}
