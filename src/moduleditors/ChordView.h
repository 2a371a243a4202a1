#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The content of the floating "Chord" window. It gives itself its size; the
// window follows it.
class ChordInputView : public juce::Component
{
public:
    explicit ChordInputView (TempelloDocument& document);
    ~ChordInputView() override;

    void paint (juce::Graphics& g) override;

    TempelloDocument& document;
    int leftWidth = 300;
    int rightWidth = 220;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordInputView)
};
