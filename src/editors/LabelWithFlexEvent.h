#pragma once

#include <JuceHeader.h>

#include <functional>

// A label whose owner hears its mouse presses and releases (the track name passes
// its presses on to the track panel, which selects the track).
class LabelWithFlexEvent : public juce::Label
{
public:
    using juce::Label::Label;
    ~LabelWithFlexEvent() override = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onMouseDown)
            onMouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (onMouseUp)
            onMouseUp (e);

        // Keeps the label's own rule for editing on a single click.
        juce::Label::mouseUp (e);
    }

    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onMouseUp;
};
