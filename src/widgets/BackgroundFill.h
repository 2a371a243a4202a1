#pragma once

#include <JuceHeader.h>

// Filling a background only where what is painted over it later leaves it visible.
// A view that covers much of itself with opaque rectangles right after filling its
// background (a track panel's header column) would otherwise write those pixels
// twice. Nothing drawn changes: a pixel is left out only when an opaque rectangle
// painted later covers all of it, which replaces whatever was there.
namespace BackgroundFill
{
    // True while the context puts the component's pixels on whole device pixels one
    // to one (a plain translation). Only then are the pixels a rectangle covers
    // completely known here; any other transform fills the whole background.
    bool mapsPixelsOneToOne (juce::Graphics& g);

    // Fills the clip region with the colour, except the given rectangles when the
    // context maps pixels one to one. The caller paints every pixel of those
    // rectangles with opaque colours at full coverage before anything reads them.
    void fillAllExcept (juce::Graphics& g, juce::Colour colour, const juce::RectangleList<int>& coveredLater);
}
