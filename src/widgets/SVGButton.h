#pragma once

#include <JuceHeader.h>

#include "widgets/MouseEnterExitCallback.h"

#include <functional>

// The icon button of the bars and track panels: one vector outline, drawn in
// the icon colour at rest and in kelmOnColor while pressed.
class SVGButton : public juce::DrawableButton,
                  public MouseEnterExitCallback
{
public:
    // pathData is in the framework's serialised path format (Path::writePathToStream).
    // A background or border colour of exactly 0x00000000 means "none".
    SVGButton (const juce::String& name, const void* pathData, int pathDataSize,
               juce::Colour backgroundColour, juce::Colour borderColour, juce::Colour iconColour);
    ~SVGButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    using juce::DrawableButton::clicked;

    std::function<void (juce::Graphics&, bool highlighted, bool down)> onPaintOverlay;
    std::function<void (const juce::ModifierKeys&)> onClickedWithModifiers;

private:
    // Icons already read, shared by every button while any exists: each track panel
    // and modulator window shows the same few icons, and reading one is far dearer
    // than copying it.
    class IconOutlines;
    juce::SharedResourcePointer<IconOutlines> iconOutlines;

    juce::Colour background;
    juce::Colour border;
    juce::Colour icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVGButton)
};
