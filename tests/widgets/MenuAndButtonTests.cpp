/*
 * Checks the custom popup-menu items, the small buttons and the edge resize handle by calling
 * their methods directly and by rendering them to images through the widgettest helpers. Each test
 * builds a widget, gives it a size, then feeds it synthetic mouse events or reads its ideal size
 * and bounds, and compares pixel positions and colours in the rendered image with values worked
 * out from those sizes. The resize tests share CountingConstrainer, which counts resizeStart and
 * resizeEnd calls so the pairing of press, drag and release can be checked.
 */
#include "WidgetTestUtils.h"

#include "widgets/MenuItems.h"
#include "widgets/ResizableEdgeComponentFlex.h"
#include "widgets/SmallButtons.h"

using namespace widgettest;

TEST (MenuItemWithShortCutKey, MenuItemCarriesTextActionAndCustomComponent)
{
    int runs = 0;
    // getMenuItemWithShoftCutKey is used under its name as it stands; the test expects a
    // PopupMenu::Item whose action runs the given lambda and whose customComponent is a
    // MenuItemWithShortCutKey.
    auto item = getMenuItemWithShoftCutKey ("Duplicate", "Cmd+D", [&] { ++runs; });

    EXPECT_EQ (item.text, "Duplicate");
    EXPECT_EQ (item.itemID, -1);
    EXPECT_TRUE (item.isEnabled);
    EXPECT_FALSE (item.isTicked);

    auto* custom = dynamic_cast<MenuItemWithShortCutKey*> (item.customComponent.get());
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ (custom->text, "Duplicate");
    EXPECT_EQ (custom->shortcutText, "Cmd+D");
    EXPECT_FLOAT_EQ (custom->font.getHeight(), 15.0f);
    // A custom menu component must report itself as triggered automatically so that a click on it
    // fires the item like an ordinary menu entry.
    EXPECT_TRUE (custom->isTriggeredAutomatically());

    ASSERT_TRUE (item.action != nullptr);
    // Calling the action directly must reach the lambda exactly once.
    item.action();
    EXPECT_EQ (runs, 1);

    // The menu keeps the component alive through its own copy of the item.
    juce::PopupMenu menu;
    menu.addItem (item);
    EXPECT_EQ (menu.getNumItems(), 1);
}

TEST (MenuItemWithShortCutKey, IdealSizeAddsBothTextWidthsAndMargins)
{
    // With empty text and shortcut both string widths are 0, so the width is only the 20 pixels of
    // margin; the height of 21 does not depend on the text.
    MenuItemWithShortCutKey empty ({}, {});
    int w = 0, h = 0;
    empty.getIdealSize (w, h);
    EXPECT_EQ (w, 20);
    EXPECT_EQ (h, 21);

    MenuItemWithShortCutKey item ("Select All", "Cmd+A");
    item.getIdealSize (w, h);
    // Each string width is rounded up on its own before the sum, so two fractional widths can add
    // one pixel more than rounding the sum once.
    const auto expected = (int) std::ceil (item.font.getStringWidthFloat ("Select All"))
                        + (int) std::ceil (item.font.getStringWidthFloat ("Cmd+A")) + 20;
    EXPECT_EQ (w, expected);
    // Guards against both widths measuring zero, which would also satisfy the sum above.
    EXPECT_GT (w, 40);
    EXPECT_EQ (h, 21);
}

TEST (MenuItemWithShortCutKey, HighlightedItemShowsWhiteTextOnBlackWithTheShortcutAtTheRight)
{
    MenuItemWithShortCutKey item ("Cut", "Cmd+X");
    item.setSize (200, 21);

    auto image = render (item, "menu_item_plain");
    // Not highlighted, the pixel between the texts is fully transparent, so the plain item paints
    // no background.
    EXPECT_EQ (image.getPixelAt (100, 1).getAlpha(), 0);

    item.setHighlighted (true);
    image = render (item, "menu_item_highlighted");
    // Highlighting fills the background black; the pixel sits in the gap between the two texts on
    // the top row.
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 1), juce::Colours::black));

    // The box of near-white pixels covers both texts: a left edge 5 to 8 pixels in marks the
    // label's margin, and a right edge from 190 to 195 in the 200-wide item puts the shortcut
    // flush right with about a 5 pixel margin.
    const auto text = boundsOfColour (image, juce::Colours::white, 80);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 5);
    EXPECT_LE (text.getX(), 8);
    EXPECT_LE (text.getRight(), 195);
    EXPECT_GE (text.getRight(), 190);
    // No white from x 60 to 139 shows that the shortcut is right-aligned and does not follow
    // straight after the label.
    EXPECT_EQ (countPixels (image, { 60, 0, 80, 21 }, juce::Colours::white, 80), 0);

    // Too narrow for any text: the texts go into an empty area.
    item.setSize (8, 21);
    // The ideal width already holds 20 pixels of margin, so an 8 pixel item leaves no room and
    // neither string may be drawn.
    image = render (item, "menu_item_narrow");
    EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::white, 80), 0);
}

TEST (SubmenuHeaderItem, DrawsItsTextAndAChevronAtTheRight)
{
    SubmenuHeaderItem item ("Division");
    item.setSize (150, 20);

    int w = 0, h = 0;
    item.getIdealSize (w, h);
    // Without a shortcut the ideal width is the label's rounded-up width plus the same 20 pixels
    // of margin, with the same height of 21.
    EXPECT_EQ (w, (int) std::ceil (item.font.getStringWidthFloat ("Division")) + 20);
    EXPECT_EQ (h, 21);

    item.setHighlighted (true);
    const auto image = render (item, "submenu_header");
    EXPECT_TRUE (colourNear (image.getPixelAt (100, 1), juce::Colours::black));

    // h = 12, c = 6: the chevron spans x 137 .. 144.2 and y 4 .. 16.
    const auto chevron = boundsOfColour (image.getClippedImage ({ 120, 0, 30, 20 }), juce::Colours::white, 100);
    ASSERT_FALSE (chevron.isEmpty());
    // The clipped image starts at x 120, so 120 is added back to compare in item coordinates, each
    // edge within one pixel.
    EXPECT_NEAR (chevron.getX() + 120, 137, 1);
    EXPECT_NEAR (chevron.getRight() + 120, 144, 1);
    EXPECT_NEAR (chevron.getY(), 4, 1);
    EXPECT_NEAR (chevron.getBottom(), 16, 1);
    // The inside of the arrow stays open.
    EXPECT_TRUE (colourNear (image.getPixelAt (138, 10), juce::Colours::black));
    // The label text is drawn white too, somewhere in the left 100 pixels.
    EXPECT_FALSE (boundsOfColour (image.getClippedImage ({ 0, 0, 100, 20 }), juce::Colours::white, 100).isEmpty());
}

//==============================================================================
TEST (TextButtonWithMenu, MenuButtonTakesTheRightmostFourteenPixels)
{
    TextButtonWithMenu widget ("Put Sequence", "Writes the sequence");
    widget.setSize (120, 24);

    EXPECT_EQ (widget.button.getButtonText(), "Put Sequence");
    EXPECT_EQ (widget.button.getTooltip(), "Writes the sequence");
    EXPECT_EQ (widget.menuButton.getName(), "DuplicateButton");
    // A 120-wide widget gives the main button x 0 to 105 and the 14-pixel menu button x 106 to
    // 119, each at full height.
    EXPECT_EQ (widget.button.getBounds(), juce::Rectangle<int> (0, 0, 106, 24));
    EXPECT_EQ (widget.menuButton.getBounds(), juce::Rectangle<int> (106, 0, 14, 24));
    EXPECT_TRUE (widget.button.isVisible());
    EXPECT_TRUE (widget.menuButton.isVisible());
    // The main button must be the first child, below the menu button in z-order.
    EXPECT_EQ (widget.getIndexOfChildComponent (&widget.button), 0);

    int clicks = 0;
    widget.menuButton.onClick = [&] { ++clicks; };
    // JUCE's triggerClick posts the click as a message, so the queue is pumped before the count is
    // read.
    widget.menuButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (clicks, 1);

    TempelloDefaultLaF look;
    widget.setLookAndFeel (&look);
    render (widget, "text_button_with_menu", juce::Colour (0xFF1F1F1F));
    // look is declared after widget and so is destroyed first; the look-and-feel is cleared here
    // because JUCE asserts when a LookAndFeel is deleted while a component still uses it.
    widget.setLookAndFeel (nullptr);
}

TEST (DownTriButton, DrawsADownwardTriangleInTheTextColour)
{
    TempelloDefaultLaF look;
    DownTriButton button;
    button.setLookAndFeel (&look);
    button.setSize (14, 20);
    // The triangle takes its colour from textColourOffId, set to yellow so its pixels stand out
    // against the black background.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::yellow);

    // Circumradius 2.8 about (7, 10).
    const auto triangle = button.getTrianglePath().getBounds();
    // For a point-down triangle of circumradius 2.8 about (7, 10), the flat top sits at 10 - 2.8 /
    // 2 = 8.6, the lower vertex at 10 + 2.8 = 12.8, and the width is 2 × sin 60° × 2.8 ≈ 4.85.
    EXPECT_NEAR (triangle.getCentreX(), 7.0f, 0.001f);
    EXPECT_NEAR (triangle.getY(), 10.0f - 1.4f, 0.001f);
    EXPECT_NEAR (triangle.getBottom(), 12.8f, 0.001f);
    EXPECT_NEAR (triangle.getWidth(), 2.0f * 0.866025f * 2.8f, 0.001f);

    const auto image = render (button, "down_tri_button", juce::Colours::black);
    // Yellow inside the 5x5 box around the centre and none in the top 7 rows place the drawn
    // triangle where the path says.
    EXPECT_GT (countPixels (image, { 5, 8, 5, 5 }, juce::Colours::yellow, 120), 0);
    EXPECT_EQ (countPixels (image, { 0, 0, 14, 7 }, juce::Colours::yellow, 120), 0);

    // Disabled: the text colour at half alpha.
    button.setEnabled (false);
    const auto dimmed = render (button, "down_tri_button_disabled", juce::Colours::black);
    // Half-alpha yellow over black leaves red near 128, under the bound of 160, while full yellow
    // would give 255.
    EXPECT_LT (dimmed.getPixelAt (7, 10).getRed(), 160);
    button.setLookAndFeel (nullptr);
}

TEST (TextButtonWithMouseState, ClicksOnPressAndReportsPressAndReleaseWhereverReleased)
{
    TextButtonWithMouseState button ("Listen", "Play the chord");
    button.setSize (60, 20);
    button.setVisible (true); // buttons ignore presses while hidden
    juce::StringArray log;
    button.onClick = [&] { log.add ("click"); };
    button.onPress = [&] { log.add ("press"); };
    button.onRelease = [&] { log.add ("release"); };

    // Because the button triggers on mouse down, onClick fires at the press itself, ahead of
    // onPress, as the log order shows.
    EXPECT_TRUE (button.getTriggeredOnMouseDown());
    EXPECT_EQ (button.getTooltip(), "Play the chord");

    button.mouseDown (mouseAt (button, 10, 10));
    EXPECT_EQ (log.joinIntoString (","), "click,press");

    // The release lands at (300, 300), far outside the 60x20 button, and onRelease must still
    // fire.
    button.mouseUp (mouseMovedFrom (button, { 10, 10 }, { 300, 300 }));
    EXPECT_EQ (log.joinIntoString (","), "click,press,release");
}

//==============================================================================
namespace
{
    // Counts the resizeStart and resizeEnd calls that the handle makes on its constrainer; the
    // limits are left to the base class.
    struct CountingConstrainer : public juce::ComponentBoundsConstrainer
    {
        void resizeStart() override { ++starts; }
        void resizeEnd() override   { ++ends; }
        int starts = 0, ends = 0;
    };
}

TEST (ResizableEdgeComponentFlex, BottomDragFollowsTheDistanceFromThePressWhateverTheSteps)
{
    juce::Component target;
    target.setBounds (10, 10, 100, 50);
    // The handle is not a child of the target; it resizes the target through the pointer given,
    // here with no constrainer.
    ResizableEdgeComponentFlex handle (&target, nullptr, ResizableEdgeComponentFlex::bottomEdge);
    handle.setSize (100, 4);
    int resizes = 0;
    handle.onResized = [&] { ++resizes; };

    // Every drag event is measured from the first press, so the handle must apply the total offset
    // since the press, not the step since the last event: the last drag of 20 gives 50 + 20 = 70,
    // even though the offsets went 5, 12, 30, 25, 20.
    const juce::Point<float> press (50, 2);
    handle.mouseDown (mouseAt (handle, press.x, press.y));
    for (float dy : { 5.0f, 12.0f, 30.0f, 25.0f, 20.0f })
        handle.mouseDrag (mouseMovedFrom (handle, press, press + juce::Point<float> (0, dy)));
    handle.mouseUp (mouseMovedFrom (handle, press, press + juce::Point<float> (0, 20)));

    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (10, 10, 100, 70));
    // There is one onResized per drag event, five in all; the release adds none.
    EXPECT_EQ (resizes, 5);

    // Dragging up past the top leaves the height at 0.
    handle.mouseDown (mouseAt (handle, press.x, press.y));
    // The height is now 70, and 70 - 200 would be -130; the height stops at 0 while the top stays
    // at y 10.
    handle.mouseDrag (mouseMovedFrom (handle, press, press + juce::Point<float> (0, -200)));
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (10, 10, 100, 0));
}

TEST (ResizableEdgeComponentFlex, EachEdgeMovesOnlyItsOwnCoordinates)
{
    // Each row starts from (10, 20, 50, 40) and moves only the coordinates of its own edge. A left
    // drag of 15 gives x 25 and width 35, ignoring dy. A left drag of 80 would give a width of
    // -30, so x stops at the right edge, 60, with width 0. A top drag of -12 gives y 8 and height
    // 52. A bottom drag of 10.4 ends on the whole-pixel height 50.
    const struct { int edge; float dx, dy; juce::Rectangle<int> expected; } cases[] = {
        { ResizableEdgeComponentFlex::leftEdge,   15, 9,    { 25, 20, 35, 40 } },
        { ResizableEdgeComponentFlex::leftEdge,   80, 0,    { 60, 20, 0, 40 } },   // never past the right edge
        { ResizableEdgeComponentFlex::rightEdge,  -7, 9,    { 10, 20, 43, 40 } },
        { ResizableEdgeComponentFlex::rightEdge,  -90, 0,   { 10, 20, 0, 40 } },
        { ResizableEdgeComponentFlex::topEdge,    9, -12,   { 10, 8, 50, 52 } },
        { ResizableEdgeComponentFlex::topEdge,    0, 70,    { 10, 60, 50, 0 } },
        { ResizableEdgeComponentFlex::bottomEdge, 9, 10.4f, { 10, 20, 50, 50 } },
    };

    for (const auto& c : cases)
    {
        juce::Component target;
        target.setBounds (10, 20, 50, 40);
        // A fresh target and handle for each row, so no case starts from another's result.
        ResizableEdgeComponentFlex handle (&target, nullptr, c.edge);
        handle.setSize (4, 4);

        handle.mouseDown (mouseAt (handle, 1, 1));
        handle.mouseDrag (mouseMovedFrom (handle, { 1, 1 }, { 1 + c.dx, 1 + c.dy }));
        // The streamed text names the edge and offset of a failing row.
        EXPECT_EQ (target.getBounds(), c.expected) << "edge " << c.edge << " by " << c.dx << "," << c.dy;
    }
}

TEST (ResizableEdgeComponentFlex, ConstrainerLimitsAndIsToldWhenResizingStartsAndEnds)
{
    juce::Component target;
    target.setBounds (0, 0, 100, 50);
    CountingConstrainer constrainer;
    // The minimum height stops the upward drag at 30 instead of 0.
    constrainer.setMinimumHeight (30);
    ResizableEdgeComponentFlex handle (&target, &constrainer, ResizableEdgeComponentFlex::bottomEdge);
    handle.setSize (100, 4);

    handle.mouseDown (mouseAt (handle, 5, 1));
    handle.mouseDrag (mouseMovedFrom (handle, { 5, 1 }, { 5, -100 }));
    handle.mouseUp (mouseMovedFrom (handle, { 5, 1 }, { 5, -100 }));

    EXPECT_EQ (target.getHeight(), 30);
    // One press, drag and release gives exactly one resizeStart and one resizeEnd.
    EXPECT_EQ (constrainer.starts, 1);
    EXPECT_EQ (constrainer.ends, 1);
}

TEST (ResizableEdgeComponentFlex, HandleOfADeletedTargetDoesNothing)
{
    auto target = std::make_unique<juce::Component>();
    target->setBounds (0, 0, 100, 50);
    CountingConstrainer constrainer;
    ResizableEdgeComponentFlex handle (target.get(), &constrainer, ResizableEdgeComponentFlex::bottomEdge);
    handle.setSize (100, 4);
    int resizes = 0;
    handle.onResized = [&] { ++resizes; };

    // The target is deleted before the press, and the handle must then neither start the
    // constrainer nor report a resize.
    target.reset();
    handle.mouseDown (mouseAt (handle, 5, 1));
    handle.mouseDrag (mouseMovedFrom (handle, { 5, 1 }, { 5, 40 }));

    EXPECT_EQ (resizes, 0);
    EXPECT_EQ (constrainer.starts, 0);
}

TEST (ResizableEdgeComponentFlex, DoubleClickReportsOnceAndPressesStillFrameResizes)
{
    juce::Component target;
    target.setBounds (0, 0, 100, 50);
    CountingConstrainer constrainer;
    ResizableEdgeComponentFlex handle (&target, &constrainer, ResizableEdgeComponentFlex::bottomEdge);
    handle.setSize (100, 4);
    int doubleClicks = 0;
    handle.onDoubleClick = [&] { ++doubleClicks; };

    // The framework's order for a double click.
    handle.mouseDown (mouseAt (handle, 5, 1));
    handle.mouseUp (mouseAt (handle, 5, 1));
    // A click count of 2 marks this press as the second press of a double click.
    handle.mouseDown (mouseEvent (handle, { 5, 1 }, { 5, 1 }, 2));
    handle.mouseDoubleClick (mouseEvent (handle, { 5, 1 }, { 5, 1 }, 2));
    handle.mouseUp (mouseEvent (handle, { 5, 1 }, { 5, 1 }, 2));

    EXPECT_EQ (doubleClicks, 1);
    // The second press of the double click also opens a resize with the constrainer and its
    // release closes it, so starts and ends stay paired at 2, while the double-click callback runs
    // once.
    EXPECT_EQ (constrainer.starts, 2);
    EXPECT_EQ (constrainer.ends, 2);
    // A bottom-edge handle shows the up-down resize cursor.
    EXPECT_EQ (handle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    TempelloDefaultLaF look;
    handle.setLookAndFeel (&look);
    render (handle, "resizable_edge", juce::Colour (0xFF1F1F1F));
    handle.setLookAndFeel (nullptr);
}
