#include "editors/PatternSelector.h"

#include "widgets/Palette.h"

PatternSelectorComponent::PatternSelectorComponent (TempelloDocument& doc)
    : document (doc)
{
    setOpaque (true);
}

PatternSelectorComponent::~PatternSelectorComponent() = default;

void PatternSelectorComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colour (gCommonBG));

    g.setColour (juce::Colour (gCommonBorder));
    g.drawLine (0.0f, h, w, h, 1.0f);

    const auto y = h - (float) bottomLineThickness / 2.0f;
    g.setColour (juce::Colour (gPatternSelBorder));
    g.drawLine (0.0f, y, w, y, (float) bottomLineThickness);
}
