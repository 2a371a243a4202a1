#pragma once

#include <JuceHeader.h>

// Graphics::drawFittedText with the laid-out glyphs kept in a hash table. The
// framework keeps them too, in an ordered map whose every lookup compares fonts and
// strings a few times over; a pattern view draws several hundred short texts (button
// labels, key names, captions) each time it is painted. The glyphs are laid out and
// drawn by the same framework calls, so the pixels are the same.
namespace FittedText
{
    // As Graphics::drawFittedText, in the context's current font and colour.
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, int maximumNumberOfLines,
               float minimumHorizontalScale = 0.0f);
}
