/*
 * Draws the three cells of a track header's mute, solo and record switch and gives each its
 * tooltip. Columns 0, 1 and 2 map by index into the colour, letter and tooltip tables. A lit cell
 * takes its column's colour and an unlit one the button colour. Any other column gets no tooltip,
 * no letter and only the plain colour.
 */
#include "editors/MuteSoloRecButtons.h"

namespace
{
    constexpr juce::uint32 columnColours[] = { MuteSoloRecButtons::muteColour,
                                               MuteSoloRecButtons::soloColour,
                                               MuteSoloRecButtons::recordColour };
    const char* const columnLetters[] = { "M", "S", "R" };
    const char* const columnTooltips[] = { "Mute", "Solo", "Rec" };
}

MuteSoloRecButtons::MuteSoloRecButtons (bool isToggleMode, int numCols, int numRows, float radius)
    : ConitguousButton (isToggleMode, numCols, numRows, radius)
{
}

MuteSoloRecButtons::~MuteSoloRecButtons() = default;

juce::String MuteSoloRecButtons::getTooltipString (int col, int)
{
    if (juce::isPositiveAndBelow (col, 3))
        return columnTooltips[col];

    return {};
}

void MuteSoloRecButtons::drawSubButton (int state, bool, bool isHovered, bool,
                                        int col, int, juce::Graphics& g,
                                        const juce::Path& cellShape,
                                        const juce::Rectangle<float>& cellBounds)
{
    // The saved state undoes the clip to the cell shape when drawing ends, so later cells are not
    // clipped to this one.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (cellShape);

    const bool knownColumn = juce::isPositiveAndBelow (col, 3);
    // Only state 1 counts as lit. Hovering brightens lit and unlit cells alike.
    auto colour = state == 1 && knownColumn ? juce::Colour (columnColours[col])
                                            : findColour (juce::TextButton::buttonColourId);

    if (isHovered)
        colour = colour.brighter (0.1f);

    g.fillAll (colour);

    if (knownColumn)
    {
        g.setColour (juce::Colours::white);
        g.drawText (columnLetters[col], cellBounds, juce::Justification::centred, false);
    }
}
