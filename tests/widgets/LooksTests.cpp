/*
 * Checks the palette constants and the TempelloDefaultLaF look by painting buttons, drawable
 * buttons and a label into images and sampling their pixels. paintButtonBackground calls
 * drawButtonBackground directly with the colour a TextButton picks for its toggle state, so the
 * look's own colour handling is seen apart from the rest of the button paint. Most tests compare
 * the centre pixel with colourNear or count pixels of a colour, and the focus test needs a real
 * display to obtain keyboard focus. ButtonWithLeftJustification is compared with the default look
 * to show where captions start.
 */
#include "WidgetTestUtils.h"

#include "widgets/KelmComponents.h"
#include "widgets/Palette.h"
#include "widgets/TempelloDefaultLaF.h"

using namespace widgettest;

namespace
{
    // Paints only the background of a text button through the given look, the
    // way TextButton::paintButton asks for it.
    juce::Image paintButtonBackground (juce::LookAndFeel& look, juce::TextButton& button,
                                       bool highlighted, bool down, const juce::String& name)
    {
        // The image is the size of the button, and findColour takes the button's own colour first,
        // so colours set on the button reach the look.
        return paintWith (button.getWidth(), button.getHeight(), name, [&] (juce::Graphics& g)
        {
            const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                           : juce::TextButton::buttonColourId);
            look.drawButtonBackground (g, button, colour, highlighted, down);
        });
    }

    // Samples the middle pixel, away from the edges.
    juce::Colour centreOf (const juce::Image& image)
    {
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }
}

TEST (Palette, HoldsTheProgramColours)
{
    // Pins each palette constant to its exact ARGB value, so a change to any of them shows up
    // here.
    EXPECT_EQ (kelmOnColor, 0xFF00AFFFu);
    EXPECT_EQ (gCommonBG, 0xFF1F1F1Fu);
    EXPECT_EQ (gCommonBGHighlighted, 0xFF525252u);
    EXPECT_EQ (gCommonBorder, 0xFF3D3D3Du);
    EXPECT_EQ (gLeftPanelBG, 0xFF212121u);
    EXPECT_EQ (gLeftPanelBGHighlighted, 0xFF525252u);
    EXPECT_EQ (gPatternSelBorder, 0xFF6556D0u);
    EXPECT_EQ (gComponentDefaultBG, 0xFF333333u);
}

TEST (TempelloDefaultLaF, SetsTheFrameworkColoursOfTheProgram)
{
    TempelloDefaultLaF look;

    // Several ids have zero alpha, among them the TextButton off colour and the outline ids, so
    // those parts show nothing unless a component sets its own colour.
    const struct { int id; juce::uint32 argb; } expected[] = {
        { juce::TextButton::buttonColourId,                 0x00333333 },
        { juce::TextButton::buttonOnColourId,               gCommonBGHighlighted },
        { juce::ComboBox::buttonColourId,                   gComponentDefaultBG },
        { juce::ComboBox::backgroundColourId,               gComponentDefaultBG },
        { juce::ComboBox::outlineColourId,                  0x00000000 },
        { juce::PopupMenu::backgroundColourId,              gComponentDefaultBG },
        { juce::TextEditor::backgroundColourId,             gComponentDefaultBG },
        { juce::TextEditor::outlineColourId,                0x00000000 },
        { juce::ListBox::backgroundColourId,                gComponentDefaultBG },
        { juce::Slider::textBoxOutlineColourId,             0x00000000 },
        { juce::Slider::trackColourId,                      gCommonBGHighlighted },
        { juce::Slider::backgroundColourId,                 gCommonBGHighlighted },
        { juce::Slider::thumbColourId,                      0xFFFFFFFF },
        { juce::TreeView::backgroundColourId,               gComponentDefaultBG },
        { juce::TreeView::selectedItemBackgroundColourId,   gCommonBGHighlighted },
        { juce::ColourSelector::backgroundColourId,         gCommonBG },
        { juce::AlertWindow::backgroundColourId,            gCommonBG },
    };

    for (const auto& e : expected)
        EXPECT_EQ (look.findColour (e.id).getARGB(), e.argb) << "colour id 0x" << juce::String::toHexString (e.id);
}

TEST (TempelloDefaultLaF, ChangesOnlyTheSchemeEntriesForWindowBackgrounds)
{
    TempelloDefaultLaF look;
    auto& scheme = look.getCurrentColourScheme();

    // Only the scheme's window and widget backgrounds take gCommonBG; ResizableWindow's colour id
    // keeps the value plain LookAndFeel_V4 gives it, so editing the scheme does not derive the ids
    // again.
    EXPECT_EQ (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground).getARGB(), gCommonBG);
    EXPECT_EQ (scheme.getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground).getARGB(), gCommonBG);

    // The colour id the base look derived from its dark scheme keeps its value.
    juce::LookAndFeel_V4 plain;
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId),
               plain.findColour (juce::ResizableWindow::backgroundColourId));
    EXPECT_NE (look.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), gCommonBG);
}

TEST (TempelloDefaultLaF, ToggledOnTextButtonIsGreyWhateverItsStateOrColours)
{
    TempelloDefaultLaF look;
    juce::TextButton button ("On");
    button.setSize (40, 20);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    button.setToggleState (true, juce::dontSendNotification);

    const struct { bool highlighted, down; } cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };

    for (const auto& c : cases)
    {
        const auto image = paintButtonBackground (look, button, c.highlighted, c.down,
                                                  juce::String ("button_toggled_") + (c.highlighted ? "h" : "") + (c.down ? "d" : ""));
        // Red and blue set on the button are both ignored once it is toggled on: all four
        // highlight and press combinations paint 0xFF808080.
        EXPECT_TRUE (colourNear (centreOf (image), juce::Colour (0xFF808080)))
            << "highlighted " << c.highlighted << " down " << c.down;
    }
}

TEST (TempelloDefaultLaF, OffButtonIsTransparentAtRestWithWhiteOverlayWhenHoveredOrPressed)
{
    TempelloDefaultLaF look;
    juce::TextButton button ("Off");
    button.setLookAndFeel (&look);
    button.setSize (40, 20);

    const auto atRest  = centreOf (paintButtonBackground (look, button, false, false, "button_off_rest"));
    const auto hovered = centreOf (paintButtonBackground (look, button, true, false, "button_off_hovered"));
    const auto pressed = centreOf (paintButtonBackground (look, button, false, true, "button_off_pressed"));

    // At rest the zero-alpha off colour leaves the centre clear; hover lays white at alpha 0.05
    // over it and press lays white at 0.2.
    EXPECT_EQ (atRest.getAlpha(), 0);
    EXPECT_TRUE (colourNear (hovered, juce::Colours::white.withAlpha (0.05f)));
    EXPECT_TRUE (colourNear (pressed, juce::Colours::white.withAlpha (0.2f)));

    button.setLookAndFeel (nullptr);
}

TEST (TempelloDefaultLaF, ButtonColourLosesSaturationUnfocusedAndHalfItsAlphaWhenDisabled)
{
    TempelloDefaultLaF look;
    juce::Component parent;
    juce::TextButton button ("Plain");
    parent.addAndMakeVisible (button);
    button.setSize (40, 20);
    const auto own = juce::Colour (0xFF3070A0);
    button.setColour (juce::TextButton::buttonColourId, own);

    const auto enabled = centreOf (paintButtonBackground (look, button, false, false, "button_enabled"));
    // Enabled and without focus, the button colour is painted at 0.9 times its saturation.
    EXPECT_TRUE (colourNear (enabled, own.withMultipliedSaturation (0.9f)));

    // A disabled parent disables the button as well.
    parent.setEnabled (false);
    const auto disabled = centreOf (paintButtonBackground (look, button, false, false, "button_disabled"));
    // Disabled halves the alpha, 255 * 0.5 being about 128, while the colour keeps its 0.9
    // saturation.
    EXPECT_NEAR (disabled.getAlpha(), 128, 2);
    EXPECT_TRUE (colourNear (disabled.withAlpha ((juce::uint8) 255), own.withMultipliedSaturation (0.9f)));
}

TEST (TempelloDefaultLaF, ButtonWithFocusedChildIsDrawnMoreSaturated)
{
    // Only the display gives keyboard focus: the button sits in a real window, which
    // waits for the display to hand it the input focus.
    GUI_TEST_REQUIRES_DISPLAY();

    TempelloDefaultLaF look;
    juce::TextButton button ("Focus");
    juce::Component child;
    child.setWantsKeyboardFocus (true);
    button.addAndMakeVisible (child);
    child.setBounds (0, 0, 5, 5);
    button.setSize (40, 20);
    const auto own = juce::Colour (0xFF3070A0);
    button.setColour (juce::TextButton::buttonColourId, own);

    guitest::TestWindow window (button);
    ASSERT_TRUE (window.focus (child)) << "the display gave the window no keyboard focus";

    // Painted at once: the focus can only move while the message loop runs.
    const auto focused = centreOf (paintButtonBackground (look, button, false, false, "button_focused"));
    // With a focused child the same colour is painted at 1.3 times its saturation instead of 0.9.
    EXPECT_TRUE (colourNear (focused, own.withMultipliedSaturation (1.3f)));
}

TEST (TempelloDefaultLaF, TinyButtonsDrawNothing)
{
    TempelloDefaultLaF look;

    for (int size : { 0, 1 })
    {
        juce::TextButton button ("x");
        button.setSize (size, size);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);

        const auto image = paintWith (4, 4, "button_tiny_" + juce::String (size), [&] (juce::Graphics& g)
        {
            look.drawButtonBackground (g, button, juce::Colours::red, false, false);
        });

        // Buttons of size 0 and 1 get no painted pixel, even though a fully opaque red is passed
        // in.
        EXPECT_EQ (countOpaquePixels (image, image.getBounds(), 1), 0) << "size " << size;
    }
}

TEST (TempelloDefaultLaF, OutlineComesFromTheButtonItselfNotItsParent)
{
    TempelloDefaultLaF look;
    juce::Component parent;
    juce::TextButton button ("Outline");
    parent.addAndMakeVisible (button);
    button.setSize (40, 20);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    parent.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);

    auto image = paintButtonBackground (look, button, false, false, "button_outline_parent");
    // The outline colour is read from ComboBox::outlineColourId, here set only on the parent, and
    // no red pixel appears.
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::red, 60), 0);

    button.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    image = paintButtonBackground (look, button, false, false, "button_outline_own");
    // More than 30 of the 40 top-row pixels turn red once the button has the colour, while the
    // centre keeps the black fill.
    EXPECT_GT (countPixels (image, { 0, 0, 40, 1 }, juce::Colours::red, 80), 30);
    EXPECT_TRUE (colourNear (centreOf (image), juce::Colours::black));

    // Connected edges keep the outline.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    image = paintButtonBackground (look, button, false, false, "button_outline_connected");
    EXPECT_GT (countPixels (image, { 0, 0, 40, 1 }, juce::Colours::red, 80), 30);
}

TEST (TempelloDefaultLaF, DrawableButtonFillsWithItsOnOrOffBackground)
{
    TempelloDefaultLaF look;
    juce::DrawableButton button ("d", juce::DrawableButton::ImageFitted);
    button.setLookAndFeel (&look);
    button.setSize (30, 30);
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0xFF204060));
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0xFF602040));

    // render goes through the button's own paint with the look set on it; the off and on fills
    // come from the two DrawableButton background ids.
    EXPECT_TRUE (colourNear (centreOf (render (button, "drawable_off")), juce::Colour (0xFF204060)));

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (colourNear (centreOf (render (button, "drawable_on")), juce::Colour (0xFF602040)));

    const auto pressed = paintWith (30, 30, "drawable_on_pressed", [&] (juce::Graphics& g)
    {
        look.drawDrawableButton (g, button, false, true);
    });
    // A pressed button fills with the on background passed through contrasting (0.2).
    EXPECT_TRUE (colourNear (centreOf (pressed), juce::Colour (0xFF602040).contrasting (0.2f)));

    button.setLookAndFeel (nullptr);
}

TEST (TempelloDefaultLaF, DrawableButtonLabelOnlyForImageAboveTextAndAtMostSixteenHigh)
{
    TempelloDefaultLaF look;

    // Builds a fresh button for each case, with white text over black so the label's pixels can be
    // found by colour.
    const auto textPixels = [&] (juce::DrawableButton::ButtonStyle style, int width, int height, const juce::String& name)
    {
        juce::DrawableButton button ("WWWWWW", style);
        button.setSize (width, height);
        button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
        button.setColour (juce::DrawableButton::textColourId, juce::Colours::white);

        const auto image = paintWith (width, height, name, [&] (juce::Graphics& g)
        {
            look.drawDrawableButton (g, button, false, false);
        });

        return image;
    };

    {
        const auto image = textPixels (juce::DrawableButton::ImageAboveTextLabel, 120, 100, "drawable_label_tall");
        const auto text = boundsOfColour (image, juce::Colours::white, 100);
        ASSERT_FALSE (text.isEmpty());
        // The label box is 16 high, from y = 100 - 16 - 1.
        EXPECT_GE (text.getY(), 83);
        EXPECT_LE (text.getBottom(), 99);
    }

    {
        const auto image = textPixels (juce::DrawableButton::ImageFitted, 120, 100, "drawable_label_fitted");
        // ImageFitted draws no label at all, even on a button 100 high.
        EXPECT_TRUE (boundsOfColour (image, juce::Colours::white, 100).isEmpty());
    }

    {
        const auto image = textPixels (juce::DrawableButton::ImageAboveTextLabel, 120, 2, "drawable_label_flat");
        // A button 2 pixels high shows no label pixels.
        EXPECT_TRUE (boundsOfColour (image, juce::Colours::white, 200).isEmpty());
    }
}

TEST (ButtonWithLeftJustification, CaptionStartsAtTheLeftEdge)
{
    ButtonWithLeftJustification left;
    TempelloDefaultLaF centred;

    juce::TextButton button ("Ab");
    button.setSize (120, 24);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto paintText = [&] (juce::LookAndFeel& look, const juce::String& name)
    {
        return paintWith (120, 24, name, [&] (juce::Graphics& g)
        {
            look.drawButtonText (g, button, false, false);
        });
    };

    // Both looks paint the same 120-wide button: the left look's caption starts within 12 pixels
    // of the edge, the centred one past x 40.
    const auto leftText = boundsOfColour (paintText (left, "left_justified"), juce::Colours::white, 120);
    const auto centredText = boundsOfColour (paintText (centred, "centre_justified"), juce::Colours::white, 120);

    ASSERT_FALSE (leftText.isEmpty());
    ASSERT_FALSE (centredText.isEmpty());
    EXPECT_LE (leftText.getX(), 12);
    EXPECT_GT (centredText.getX(), 40);
}

TEST (ButtonWithLeftJustification, LongCaptionWrapsAndNarrowButtonShowsNothing)
{
    ButtonWithLeftJustification look;

    juce::TextButton wide ("Alpha Beta Gamma Delta");
    wide.setSize (70, 40);
    wide.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto wrapped = paintWith (70, 40, "left_justified_wrapped", [&] (juce::Graphics& g)
    {
        look.drawButtonText (g, wide, false, false);
    });
    const auto text = boundsOfColour (wrapped, juce::Colours::white, 120);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GT (text.getHeight(), 16); // two lines of a 16-pixel font

    // 6 x 20: corner size 3, so each indent is 2 + 3 / 2 = 3 and no width is left.
    juce::TextButton narrow ("Caption");
    narrow.setSize (6, 20);
    narrow.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    const auto nothing = paintWith (6, 20, "left_justified_narrow", [&] (juce::Graphics& g)
    {
        look.drawButtonText (g, narrow, false, false);
    });
    // With no width left between the indents, no pixel is drawn.
    EXPECT_EQ (countOpaquePixels (nothing, nothing.getBounds(), 1), 0);
}

TEST (TempelloDefaultLaF, MissingSansSerifTypefaceFallsBackToAnInstalledOne)
{
    TempelloDefaultLaF look;
    // Set as the default, so getTypefaceForFont and the label's paint both go through this look.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    look.setDefaultSansSerifTypefaceName ("Arial Unicode MS");

    // The requested typeface name may not be installed, yet a typeface with a non-empty name must
    // come back.
    auto typeface = look.getTypefaceForFont (juce::Font (14.0f));
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().isNotEmpty());

    juce::Label label ({}, "Pattern 1");
    label.setSize (120, 24);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    const auto image = render (label, "font_fallback_label", juce::Colours::black);
    // More than 10 white pixels show that the fallback typeface actually draws the caption.
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::white, 80), 10);

    // Restores the default look and clears cached typefaces, so later tests do not inherit this
    // font setup.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}
