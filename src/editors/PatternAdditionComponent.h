#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The "+" tile at the end of the pattern strip: a click appends a new pattern
// with one default track and selects it.
class PatternAdditionComponent : public juce::Component
{
public:
    explicit PatternAdditionComponent (TempelloDocument& document);
    ~PatternAdditionComponent() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    TempelloDocument& document;
    bool isHovered = false;

private:
    bool pressedWithLeftButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternAdditionComponent)
};
