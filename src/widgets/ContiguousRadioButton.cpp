/*
 * Applies the radio rule on top of the grid button: a press lights the pressed cell and clears all
 * the others, or flips the pressed cell when toggling off is allowed. mouseDown is replaced rather
 * than extended, so the base's toggle step in mouseDownImpl never runs for a mouse press, while
 * mouseUp still comes from the base. The two subclasses only draw cells: one fills a cell with the
 * look's button colour and writes a caption, the other fills a background and draws one path icon
 * per cell.
 */
#include "widgets/ContiguousRadioButton.h"

ContiguousRadioButton::ContiguousRadioButton (int numCols, int numRows, int, int, float radius, bool canToggleOff)
    : ConitguousButton (true, numCols, numRows, radius),
      allowToggleOff (canToggleOff)
{
    // The base already starts every state at 0; this then lights the first cell, if there is one.
    for (auto& s : states)
        s = 0;

    if (! states.empty())
        states[0] = 1;

    repaint();
}

void ContiguousRadioButton::selectCell (int col, int row)
{
    if (! isValidCell (col, row))
        return;

    const auto chosen = (size_t) getCellIndex (col, row);

    for (size_t i = 0; i < states.size(); ++i)
    {
        // With toggling off allowed, pressing the lit cell turns it off and leaves no cell lit;
        // otherwise the pressed cell stays lit.
        if (i == chosen)
            states[i] = allowToggleOff ? 1 - states[i] : 1;
        else
            states[i] = 0;
    }

    repaint();
}

void ContiguousRadioButton::mouseDown (const juce::MouseEvent& e)
{
    const auto [col, row] = getBtnIndexFromPoint (e.getPosition());
    currentCol = col;
    currentRow = row;

    // A press on an invalid or disabled cell changes nothing, fires no callback and leaves the
    // widget unpressed.
    if (! isValidCell (col, row) || ! enabled[(size_t) getCellIndex (col, row)])
    {
        pressed = false;
        return;
    }

    pressed = true;
    selectCell (col, row);

    if (onCellPressed)
        onCellPressed (col, row);

    // The reported state is read after selectCell, so it is 1 for a newly lit cell and 0 when a
    // lit cell was toggled off.
    if (onStateChanged)
        onStateChanged (states[(size_t) getCellIndex (col, row)], col, row);

    if (onCellClicked)
        onCellClicked (col, row);

    repaint();
}

//==============================================================================
ContiguousTextRadioButton::ContiguousTextRadioButton (int numCols, int numRows,
                                                      const std::vector<juce::String>& cellLabels,
                                                      int initialA, int initialB, float radius, bool canToggleOff)
    : ContiguousRadioButton (numCols, numRows, initialA, initialB, radius, canToggleOff),
      labels (cellLabels)
{
}

void ContiguousTextRadioButton::drawSubButton (int state, bool isEnabled, bool, bool,
                                               int col, int row, juce::Graphics& g,
                                               const juce::Path& cellShape,
                                               const juce::Rectangle<float>& cellBounds)
{
    // Disabled cells draw nothing at all, not even a background.
    if (! isEnabled)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    auto& lf = getLookAndFeel();
    const int cellHeight = (int) cellBounds.getHeight();
    // The unseen button is sized to the cell before the font is requested, so the look picks a
    // font for a button of this height.
    lookupButton.setSize ((int) cellBounds.getWidth(), cellHeight);
    g.setFont (lf.getTextButtonFont (lookupButton, cellHeight));

    g.setColour (lf.findColour (state == 0 ? juce::TextButton::buttonColourId
                                           : juce::TextButton::buttonOnColourId));
    g.fillPath (cellShape);

    const auto index = (size_t) (row * cols + col);
    g.setColour (juce::Colours::white);

    // Cells beyond the caption list get only the fill.
    if (index < labels.size())
        g.drawText (labels[index], cellBounds, juce::Justification::centred, true);
}

//==============================================================================
ContiguousSVGRadioButton::ContiguousSVGRadioButton (int numCols, int numRows, const std::vector<SVGSet>& sets,
                                                    int initialA, int initialB, float radius, bool canToggleOff,
                                                    const DrawProp& colours)
    : ContiguousRadioButton (numCols, numRows, initialA, initialB, radius, canToggleOff),
      svgSets (sets),
      drawProp (colours)
{
    for (const auto& set : svgSets)
    {
        juce::Path outline;

        // A set without path data gives an empty outline, so that cell still has an icon at the
        // same index but draws only its background.
        if (set.pathData != nullptr && set.pathDataSize > 0)
            outline.loadPathFromData (set.pathData, (size_t) set.pathDataSize);

        auto icon = std::make_unique<juce::DrawablePath>();
        icon->setPath (outline);
        icon->setFill (drawProp.iconOff);
        icons.push_back (std::move (icon));
    }
}

void ContiguousSVGRadioButton::drawSubButton (int state, bool, bool, bool,
                                              int col, int row, juce::Graphics& g,
                                              const juce::Path& cellShape,
                                              const juce::Rectangle<float>& cellBounds)
{
    const auto index = (size_t) getCellIndex (col, row);

    if (index >= svgSets.size() || index >= icons.size())
        return;

    const auto& set = svgSets[index];
    const bool lit = state == 1;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);
    // Moving the origin to the cell plus the set's offset, truncated to whole pixels, places the
    // icon in the cell. The clip was reduced beforehand in the old coordinates, so fillAll fills
    // only this cell's shape.
    g.setOrigin ({ (int) (cellBounds.getX() + set.offsetX), (int) (cellBounds.getY() + set.offsetY) });

    g.setColour (lit ? drawProp.backgroundOn : drawProp.backgroundOff);
    g.fillAll();

    auto& icon = *icons[index];
    icon.setFill (lit ? drawProp.iconOn : drawProp.iconOff);
    // The icon is scaled around the new origin by the set's scale.
    icon.draw (g, 1.0f, juce::AffineTransform::scale (set.scale));
}
