#pragma once

#include <JuceHeader.h>

// The content of the track-colour dialog. The editor root keeps one and shows it
// in a dialog when a track's colour is to be chosen.
class ColorPicker : public juce::Component
{
public:
    ColorPicker();
    ~ColorPicker() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorPicker)
};
