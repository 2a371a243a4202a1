/*
 * Three small button widgets: a menu button that paints a filled triangle instead of text, a pair
 * that puts a 14-pixel menu button to the right of a text button, and a text button that fires on
 * press and also reports the press and the release to its owner.
 */
#include "widgets/SmallButtons.h"

juce::Path DownTriButton::getTrianglePath() const
{
    const float cx = (float) getWidth() / 2.0f;
    const float cy = (float) getHeight() / 2.0f;
    // Example: 30 by 20 pixels gives s = 4 and corners (11.54, 8), (18.46, 8) and (15, 14), a
    // triangle about 7 wide and 6 tall around the button's centre.
    const float s = 0.2f * (float) juce::jmin (getWidth(), getHeight());

    // Equilateral, inscribed in a circle of radius s, pointing down.
    juce::Path triangle;
    triangle.addTriangle (cx - 0.866025f * s, cy - 0.5f * s,
                          cx + 0.866025f * s, cy - 0.5f * s,
                          cx, cy + s);
    return triangle;
}

void DownTriButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                 bool shouldDrawButtonAsDown)
{
    const bool on = getToggleState();

    getLookAndFeel().drawButtonBackground (g, *this,
                                           findColour (on ? juce::TextButton::buttonOnColourId
                                                          : juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    juce::Graphics::ScopedSaveState saved (g);
    g.setColour (findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.fillPath (getTrianglePath());
}

//==============================================================================
TextButtonWithMenu::TextButtonWithMenu (const juce::String& buttonText, const juce::String& tooltip)
{
    button.setButtonText (buttonText);
    button.setTooltip (tooltip);
    menuButton.setName ("DuplicateButton");

    addAndMakeVisible (button);
    addAndMakeVisible (menuButton);
}

TextButtonWithMenu::~TextButtonWithMenu() = default;

void TextButtonWithMenu::resized()
{
    // The menu button always takes the rightmost 14 pixels at full height, and the text button
    // gets the rest.
    button.setBounds (0, 0, getWidth() - 14, getHeight());
    menuButton.setBounds (getWidth() - 14, 0, 14, getHeight());
}

//==============================================================================
TextButtonWithMouseState::TextButtonWithMouseState (const juce::String& buttonText, const juce::String& tooltip)
    : juce::TextButton (buttonText, tooltip)
{
    // The click callback then fires on press, inside the base mouseDown, so it runs before
    // onPress.
    setTriggeredOnMouseDown (true);
}

TextButtonWithMouseState::~TextButtonWithMouseState() = default;

void TextButtonWithMouseState::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);

    if (onPress)
        onPress();
}

void TextButtonWithMouseState::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);

    if (onRelease)
        onRelease();
}
