#include "widgets/BackgroundFill.h"

bool BackgroundFill::mapsPixelsOneToOne (juce::Graphics& g)
{
    // Components here are never rotated, so a scale of exactly 1 is a translation
    // by whole pixels.
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
}

void BackgroundFill::fillAllExcept (juce::Graphics& g, juce::Colour colour, const juce::RectangleList<int>& coveredLater)
{
    if (coveredLater.isEmpty() || ! mapsPixelsOneToOne (g))
    {
        g.fillAll (colour);
        return;
    }

    juce::RectangleList<int> visible (g.getClipBounds());
    visible.subtract (coveredLater);

    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (colour);

    for (const auto& r : visible)
        g.fillRect (r);
}
