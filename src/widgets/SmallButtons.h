#pragma once

#include <JuceHeader.h>

#include <functional>

// A text button that paints only a small downward triangle; it opens menus.
class DownTriButton : public juce::TextButton
{
public:
    DownTriButton() = default;
    ~DownTriButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    // The triangle the button fills for its current size.
    juce::Path getTrianglePath() const;
};

// A text button with a narrow menu button glued to its right side. The owner
// sets each button's click callback.
class TextButtonWithMenu : public juce::Component
{
public:
    TextButtonWithMenu (const juce::String& text, const juce::String& tooltip);
    ~TextButtonWithMenu() override;

    void resized() override;

    juce::TextButton button;
    DownTriButton menuButton;
};

// A text button that acts as soon as it goes down and also reports the press
// and the release (audition buttons: sound while held).
class TextButtonWithMouseState : public juce::TextButton
{
public:
    TextButtonWithMouseState (const juce::String& text, const juce::String& tooltip);
    ~TextButtonWithMouseState() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onPress;
    std::function<void()> onRelease;
};
