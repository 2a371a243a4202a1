/*
 * Tests two header widgets. The mute/solo/rec strip has each of its cells painted on its own and
 * checked by exact colour and by tooltip. The label forwards mouse press and release to optional
 * callbacks and still keeps a plain label's editing rules.
 */
#include "EditorTestSupport.h"

#include "editors/LabelWithFlexEvent.h"
#include "editors/MuteSoloRecButtons.h"

using namespace editortest;

namespace
{
    // One cell drawn alone into a 20 x 20 image; the colour at its centre.
    juce::Colour drawnCell (MuteSoloRecButtons& buttons, int state, bool hovered, int col)
    {
        // The last argument clears the image to transparent, so whatever is read back was painted
        // by drawSubButton alone.
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        juce::Path cell;
        cell.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
        // The cell path and the bounds both cover the whole 20 x 20 image, so any interior pixel
        // shows the cell's fill.
        buttons.drawSubButton (state, true, hovered, false, col, 0, g, cell, { 0.0f, 0.0f, 20.0f, 20.0f });
        return image.getPixelAt (2, 2);
    }
}

TEST (MuteSoloRecButtons, LitCellsTakeTheirColumnColourUnlitTheButtonColourHoverBrightens)
{
    MuteSoloRecButtons buttons (true, 3, 1, 5.0f);
    // Setting the button colour lets the unlit, unhovered case expect that same constant.
    buttons.setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));

    // State 1 is a lit cell and 0 an unlit one. colourNear is called with tolerance 0, so every
    // expected colour must match exactly, and any change to the palette or to the hover
    // brightening changes these rows.
    const struct { int state; bool hovered; int col; juce::Colour expected; } cases[] = {
        { 1, false, 0, juce::Colour (0xFF93191E) },
        { 1, false, 1, juce::Colour (0xFFEDBB3E) },
        { 1, false, 2, juce::Colour (0xFFFC424A) },
        { 1, true, 1, juce::Colour (238, 193, 79) },
        { 0, false, 1, juce::Colour (gComponentDefaultBG) },
        { 0, true, 0, juce::Colour (69, 69, 69) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (colourNear (drawnCell (buttons, c.state, c.hovered, c.col), c.expected, 0))
            << c.state << c.hovered << c.col;
}

TEST (MuteSoloRecButtons, TooltipsNameTheThreeColumnsAndNothingElse)
{
    MuteSoloRecButtons buttons (true, 3, 1, 5.0f);

    EXPECT_EQ (buttons.getTooltipString (0, 0), "Mute");
    EXPECT_EQ (buttons.getTooltipString (1, 0), "Solo");
    EXPECT_EQ (buttons.getTooltipString (2, 0), "Rec");
    // Only columns 0 to 2 have text; column 3 gives an empty string.
    EXPECT_EQ (buttons.getTooltipString (3, 0), "");
}

TEST (LabelWithFlexEvent, ReportsPressAndReleaseAndStillEditsOnASingleClickWhenAsked)
{
    // The test opens a real window, so it is skipped where no display is available.
    GUI_TEST_REQUIRES_DISPLAY();
    LabelWithFlexEvent label ("name", "text");
    label.setSize (100, 20);
    guitest::TestWindow window (label);

    // Without observers a press is ignored like a plain label's.
    guitest::click (label, 5, 5);
    // With neither callback set, a click counts nothing and does not start editing.
    EXPECT_FALSE (label.isBeingEdited());

    int downs = 0, ups = 0;
    label.onMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    label.onMouseUp = [&] (const juce::MouseEvent&) { ++ups; };
    guitest::click (label, 5, 5);
    EXPECT_EQ (downs, 1);
    EXPECT_EQ (ups, 1);
    EXPECT_FALSE (label.isBeingEdited());

    // This turns on editing with a single click but not with a double click, and changes are kept
    // when focus is lost.
    label.setEditable (true, false, false);
    guitest::click (label, 5, 5);
    EXPECT_TRUE (label.isBeingEdited());
    // The release callback still runs on the click that starts editing, so ups reaches 2.
    EXPECT_EQ (ups, 2);
}
