// The widgets that take their colours from the program's default look, drawn
// under it as a reviewer would see them; each picture is also checked for the
// colours the look gives. Widgets that paint themselves whatever the look (menu
// items, the knob) are drawn and checked by their own tests.

#include "WidgetTestUtils.h"

#include "widgets/KelmComponents.h"
#include "widgets/Palette.h"

using namespace widgettest;

// Each gallery test paints under the program's default look, which WithDefaultLook installs.
class WidgetGallery : public WithDefaultLook {};

TEST_F (WidgetGallery, NumberEditorsUseTheComponentBackground)
{
    const auto componentBG = juce::Colour (gComponentDefaultBG);

    TextEditorWithMinMaxInt channel (1, 16, 10, "Ch ", "");
    channel.setSize (80, 22);
    auto image = render (channel, "int_editor", juce::Colour (gCommonBG));
    // Pixel (3, 3) lies inside the frame, where the component background is expected.
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 3), componentBG));
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::white, 90), 5);

    TextEditorWithMinMaxIntWithUpDownButton steps (1, 64, 16, "", " steps");
    steps.setSize (100, 24);
    image = render (steps, "int_editor_with_arrows", juce::Colour (gCommonBG));
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 3), componentBG));
    // The right 20 pixels hold the up and down arrows, drawn in light grey.
    EXPECT_GT (countPixels (image, { 80, 0, 20, 24 }, juce::Colours::lightgrey, 4), 10);

    TextEditorForNoteNoWithUpDownButton note (36);
    note.setSize (70, 24);
    render (note, "note_editor", juce::Colour (gCommonBG));
    // Note number 36 is shown as "C1".
    EXPECT_EQ (note.editor->getText(), "C1");

    TextEditorWithMinMaxDouble shift (-255.0, 255.0, 1, " beats");
    // A negative fraction is set to show how the double editor draws it.
    shift.setValue (-0.5, false);
    shift.setSize (90, 22);
    image = render (shift, "beat_shift_editor", juce::Colour (gCommonBG));
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 3), componentBG));

    EditableLabelWithMinMaxDouble tempo (20.0, 400.0, 2, " bpm");
    tempo.setValue (120.0);
    tempo.setSize (90, 22);
    image = render (tempo, "tempo_label", juce::Colour (gCommonBG));
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::white, 90), 5);
}

TEST_F (WidgetGallery, ButtonsAndGrids)
{
    ContiguousTextRadioButton view (3, 1, { "Pattern", "Song", "Mix" }, 0, 0, 5.0f, false);
    view.setSize (180, 24);
    auto image = render (view, "text_radio_default_look", juce::Colour (gCommonBG));
    // Pixel x 10 falls in the first of three 60-pixel segments, which is selected and drawn
    // highlighted.
    EXPECT_TRUE (colourNear (image.getPixelAt (10, 3), juce::Colour (gCommonBGHighlighted)));
    // Pixel x 70 falls in the second, unselected segment, which stays in the common background
    // colour.
    EXPECT_TRUE (colourNear (image.getPixelAt (70, 3), juce::Colour (gCommonBG)));

    TextButtonWithMenu put ("Put Sequence", {});
    put.setSize (120, 24);
    put.button.setToggleState (true, juce::dontSendNotification);
    image = render (put, "text_button_with_menu_on", juce::Colour (gCommonBG));
    // When toggled on, the button fills with the grey the test pins.
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 3), juce::Colour (0xFF808080)));

    TextButtonWithMouseState listen ("Listen", {});
    listen.setSize (70, 24);
    image = render (listen, "listen_button", juce::Colour (gCommonBG));
    // At rest, the listen button's fill matches the common background.
    EXPECT_TRUE (colourNear (image.getPixelAt (3, 3), juce::Colour (gCommonBG)));
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::white, 90), 5);
}

TEST_F (WidgetGallery, ComboBoxAndGroup)
{
    IntegerValueComboBox division (1, 8, "", " / beat");
    for (int v = 1; v <= 8; ++v)
        division.addIfNotThereFromValue (v, v == 4);
    division.setSize (100, 22);
    auto image = render (division, "combo_box", juce::Colour (gCommonBG));
    EXPECT_TRUE (colourNear (image.getPixelAt (50, 2), juce::Colour (gComponentDefaultBG)));
    // The shown text joins the value and the " / beat" suffix.
    EXPECT_EQ (division.getText(), "4 / beat");

    GroupComponentWithRows group;
    group.setText ("Pattern A");
    juce::Label first ({}, "first"), second ({}, "second");
    group.addAndMakeVisible (first);
    group.addAndMakeVisible (second);
    group.setSize (160, 90);
    image = render (group, "group_with_rows", juce::Colour (gCommonBG));
    // The rows keep the 10-pixel side insets and start at y 21, as in the layout test. Two rows
    // share the height here, so each is 28 high.
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (10, 21, 140, 28));
    // The title on the top edge in white, and the dark scheme's grey outline.
    EXPECT_GT (countPixels (image, { 0, 0, 160, 16 }, juce::Colours::white, 90), 5);
    EXPECT_GT (countPixels (image, { 0, 20, 4, 60 }, juce::Colour (0xFF8E989B), 40), 10);
}
