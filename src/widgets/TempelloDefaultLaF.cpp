/*
 * Defines the app's default look. It starts from the framework's dark scheme, replaces the widget
 * colours with palette colours, and overrides how buttons, drawable buttons, labels and combo
 * boxes are painted and how typefaces are found. The colours set in the constructor reach the
 * drawing methods through findColour; for example, the transparent outline makes button and
 * combo-box outlines vanish by default. A separate button look draws left-aligned text.
 */
#include "widgets/TempelloDefaultLaF.h"
#include "widgets/FittedText.h"
#include "widgets/Palette.h"

#include <cmath>

TempelloDefaultLaF::TempelloDefaultLaF()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    const auto componentBG = juce::Colour (gComponentDefaultBG);
    const auto highlighted = juce::Colour (gCommonBGHighlighted);
    const auto commonBG    = juce::Colour (gCommonBG);

    // Off buttons get the component background at zero alpha, so at rest they show no fill of
    // their own.
    setColour (juce::TextButton::buttonColourId, componentBG.withAlpha ((juce::uint8) 0));
    setColour (juce::TextButton::buttonOnColourId, highlighted);
    setColour (juce::ComboBox::buttonColourId, componentBG);
    setColour (juce::ComboBox::backgroundColourId, componentBG);
    // This transparent outline matters in two places: drawButtonBackground strokes with this id,
    // and drawComboBox takes its own branch when it is transparent.
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, componentBG);
    setColour (juce::TextEditor::backgroundColourId, componentBG);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ListBox::backgroundColourId, componentBG);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::trackColourId, highlighted);
    setColour (juce::Slider::backgroundColourId, highlighted);
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    setColour (juce::TreeView::backgroundColourId, componentBG);
    setColour (juce::TreeView::selectedItemBackgroundColourId, highlighted);
    setColour (juce::ColourSelector::backgroundColourId, commonBG);

    // Only the scheme object changes here: the colour ids the base look derived
    // from the dark scheme while it was being built keep their values.
    auto& scheme = getCurrentColourScheme();
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground, commonBG);
    scheme.setUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground, commonBG);

    setColour (juce::AlertWindow::backgroundColourId, commonBG);
}

TempelloDefaultLaF::~TempelloDefaultLaF() = default;

void TempelloDefaultLaF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 1.0f;
    // Pulled in by half a pixel so the one-pixel stroke stays fully inside the button.
    auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Keyboard focus raises saturation and its absence lowers it; disabled buttons are drawn at
    // half alpha.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    // A toggled-on button is always plain grey, whatever its colour, focus, hover or enabled
    // state.
    if (button.getToggleState())
        baseColour = juce::Colours::grey;

    g.setColour (baseColour);

    const auto flatOnLeft   = button.isConnectedOnLeft();
    const auto flatOnRight  = button.isConnectedOnRight();
    const auto flatOnTop    = button.isConnectedOnTop();
    const auto flatOnBottom = button.isConnectedOnBottom();

    // A corner stays rounded only when neither side meeting there is connected; a button connected
    // on its left gets square top-left and bottom-left corners.
    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(),
                                  bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (flatOnLeft  || flatOnTop),
                                  ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft  || flatOnBottom),
                                  ! (flatOnRight || flatOnBottom));

        g.fillPath (path);

        // Unless the button or a parent sets its own colour, this is the transparent outline from
        // the constructor, so the stroke shows nothing.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);

        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
    }
}

void TempelloDefaultLaF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                                             bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown)
{
    const bool toggleState = button.getToggleState();

    // Toggle state picks the on or off background; hover and press then push it away from its own
    // brightness, with press pushing further.
    auto background = button.findColour (toggleState ? juce::DrawableButton::backgroundOnColourId
                                                     : juce::DrawableButton::backgroundColourId);

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        background = background.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.fillAll (background);

    // Only the image-above-label style gets a caption drawn in a strip along the bottom.
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // A quarter of the height, halves going to the even neighbour.
    auto labelHeight = (int) std::nearbyint ((double) button.getHeight() / 4.0);

    // Example: a height of 30 gives 7.5, rounded to 8; 18 gives 4; 2 gives 0 and no caption; 100
    // gives 25, which is cut to 16 below.
    if (labelHeight < 1)
        return;

    labelHeight = juce::jmin (16, labelHeight);

    g.setFont ((float) labelHeight);
    g.setColour (button.findColour (toggleState ? juce::DrawableButton::textColourOnId
                                                : juce::DrawableButton::textColourId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));

    // The caption sits one pixel above the bottom edge, inset two pixels on each side, on a single
    // line.
    g.drawFittedText (button.getButtonText(),
                      2, button.getHeight() - labelHeight - 1,
                      button.getWidth() - 4, labelHeight,
                      juce::Justification::centred, 1);
}

void TempelloDefaultLaF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the label is being edited, the base look draws it.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const juce::Font font (getLabelFont (label));

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    // The line limit is the number of font heights that fit the text area, at least one: a
    // 40-pixel area with a 15-pixel font allows 2 lines.
    FittedText::draw (g, label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());

    const auto outline = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    g.setColour (outline);

    // The frame is drawn only when the outline colour, after the disabled fade, is not fully
    // transparent.
    if (! outline.isTransparent())
        g.drawRect (label.getLocalBounds());
}

void TempelloDefaultLaF::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // A visible outline means the framework draws the whole box; only the outline-free case is
    // drawn here.
    if (! box.findColour (juce::ComboBox::outlineColourId).isTransparent())
    {
        juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    // The same background and arrow as the framework's.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    // Boxes inside a choice property component get square corners, and all others a 3-pixel
    // radius.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), cornerSize);

    // The arrow zone is 20 pixels wide and ends 10 pixels from the right: for a 100 by 24 box, the
    // chevron runs through (73, 10), (80, 15) and (87, 10).
    const juce::Rectangle<int> arrowZone (width - 30, 0, 20, height);
    juce::Path arrow;
    arrow.startNewSubPath ((float) arrowZone.getX() + 3.0f, (float) arrowZone.getCentreY() - 2.0f);
    arrow.lineTo ((float) arrowZone.getCentreX(), (float) arrowZone.getCentreY() + 3.0f);
    arrow.lineTo ((float) arrowZone.getRight() - 3.0f, (float) arrowZone.getCentreY() - 2.0f);

    // withAlpha replaces the arrow colour's alpha rather than scaling it: 0.9 when enabled, 0.2
    // when disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((box.isEnabled() ? 0.9f : 0.2f)));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Typeface::Ptr TempelloDefaultLaF::getTypefaceForFont (const juce::Font& font)
{
    auto typeface = juce::LookAndFeel_V4::getTypefaceForFont (font);

    // A face that could not be opened comes back without a name and draws nothing.
    if (typeface != nullptr && typeface->getName().isNotEmpty())
        return typeface;

    // The copy keeps the requested size and style and swaps only the face name, to the system's
    // default sans-serif.
    juce::Font fallback (font);
    fallback.setTypefaceName (juce::Font::getDefaultSansSerifFontName());
    return juce::Font::getDefaultTypefaceForFont (fallback);
}

void ButtonWithLeftJustification::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                  bool /*shouldDrawButtonAsHighlighted*/,
                                                  bool /*shouldDrawButtonAsDown*/)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int verticalIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize     = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight     = juce::roundToInt (font.getHeight() * 0.6f);
    // Example: a 100 by 24 button with a 15-pixel font gives fontHeight 9 and cornerSize 12. Left
    // and right indents are 8 each, or 5 on a connected side, and the vertical indent is 4,
    // leaving a text box 84 by 16.
    const int leftIndent     = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent    = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth      = button.getWidth() - leftIndent - rightIndent;

    // A button too narrow for both indents draws no text.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(),
                          leftIndent, verticalIndent, textWidth, button.getHeight() - verticalIndent * 2,
                          juce::Justification::centredLeft, 2);
}
