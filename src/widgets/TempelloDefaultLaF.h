#pragma once

#include <JuceHeader.h>

// The look of the whole program. The document installs one instance as the
// framework default for its lifetime; editor looks derive from it and change
// single drawing operations.
class TempelloDefaultLaF : public juce::LookAndFeel_V4
{
public:
    TempelloDefaultLaF();
    ~TempelloDefaultLaF() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;

    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                             bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;

    // The framework's label, its text laid out through FittedText, and its outline
    // left out when the outline colour is fully transparent.
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    // The framework's combo box, without stroking its outline when the outline
    // colour is fully transparent (as this look sets it): that costs a path per box
    // and changes no pixel.
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    // The main window asks for a typeface by name that only some systems carry.
    // Where the requested family is not installed the platform's own sans-serif
    // face is used instead, so text never silently disappears.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempelloDefaultLaF)
};

// Draws text-button captions from the left edge instead of centred.
class ButtonWithLeftJustification : public TempelloDefaultLaF
{
public:
    ButtonWithLeftJustification() = default;
    ~ButtonWithLeftJustification() override = default;

    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
