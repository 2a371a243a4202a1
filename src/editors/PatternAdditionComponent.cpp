/*
 * Draws the add-pattern tile and turns a plain left click on it into
 * patternstrip::appendNewPattern. Hovering brightens the face and the frame. A press records which
 * button was used, and the release appends only when that was the left button and the mouse did
 * not drag.
 */
#include "editors/PatternAdditionComponent.h"

#include "editors/PatternStripEdits.h"
#include "widgets/Palette.h"

PatternAdditionComponent::PatternAdditionComponent (TempelloDocument& doc) : document (doc)
{
}

PatternAdditionComponent::~PatternAdditionComponent() = default;

void PatternAdditionComponent::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void PatternAdditionComponent::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void PatternAdditionComponent::mouseDown (const juce::MouseEvent& e)
{
    // The released button is not always told on the release; the press knows it.
    pressedWithLeftButton = e.mods.isLeftButtonDown();
}

void PatternAdditionComponent::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ends on the tile, or a right or middle click, adds nothing.
    if (e.mouseWasDraggedSinceMouseDown() || ! pressedWithLeftButton)
        return;

    patternstrip::appendNewPattern (document);
}

void PatternAdditionComponent::paint (juce::Graphics& g)
{
    // The face and frame sit 1 px inside the bounds: on a 40 x 30 tile they cover 38 x 28 at (1,
    // 1). jmax keeps sizes at zero or above on tiny tiles.
    const auto bw = juce::jmax (0, getWidth() - 2);
    const auto bh = juce::jmax (0, getHeight() - 2);
    const auto face = isHovered ? juce::Colour (gCommonBG).brighter (0.1f) : juce::Colour (gCommonBG);
    const auto frame = isHovered ? juce::Colour (gCommonBorder).brighter (0.1f) : juce::Colour (gCommonBorder);

    g.fillAll (juce::Colour (gCommonBG));
    g.setColour (face);
    g.fillRect (1, 1, bw, bh);

    g.setColour (frame);
    g.drawRect (1, 1, bw, bh, 1);

    // The two bars of the "+" come from the shared strip geometry, so they match the rest of the
    // strip.
    const auto [across, upright] = patternstrip::crossBars (getWidth(), getHeight());
    g.fillRect (across);
    g.fillRect (upright);
}

// Every part is placed during paint from the current size, so there is nothing to lay out here.
void PatternAdditionComponent::resized()
{
}
