#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The strip of pattern tiles under the upper bar.
class PatternSelectorComponent : public juce::Component
{
public:
    explicit PatternSelectorComponent (TempelloDocument& document);
    ~PatternSelectorComponent() override;

    void paint (juce::Graphics& g) override;

    TempelloDocument& document;
    int bottomLineThickness = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSelectorComponent)
};
