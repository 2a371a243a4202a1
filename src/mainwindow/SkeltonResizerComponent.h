#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The handle at the right edge of a track header that switches the document's
// header column between wide and narrow: by dragging it 11 pixels or more towards
// the other width, or by a double click. A view setting: the document becomes
// modified but nothing goes on the undo history.
class SkeltonResizerComponent : public juce::Component
{
public:
    explicit SkeltonResizerComponent (TempelloDocument& document);
    ~SkeltonResizerComponent() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // How far the mouse has to travel from where the drag started to switch.
    static constexpr int switchDistance = 11;

    bool isHovered() const noexcept     { return hovered; }

private:
    void setNarrow (bool narrow);

    TempelloDocument& document;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkeltonResizerComponent)
};
