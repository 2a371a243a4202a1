/*
 * Checks ConitguousButton, the grid of contiguous cells, and its up/down, radio, text-radio and
 * SVG-radio variants. The tests call the mouse handlers, setState, clickCell and selectCell
 * directly, then read the public state vectors and flags or render the widget to an image.
 * RecordingGrid overrides drawSubButton to record each cell's state, flags and bounds, and fills
 * the cell shape white so paint order and corner rounding can be read from pixels. CallbackLog
 * hooks every callback of a grid and joins the reports into one string, so each test compares the
 * exact order of pressed, state, clicked, released and hover reports in one assertion.
 */
#include "WidgetTestUtils.h"

#include "widgets/ConitguousButton.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/Palette.h"

using namespace widgettest;

namespace
{
    // A grid that fills every cell shape in white and remembers what it was
    // asked to draw.
    struct RecordingGrid : public ConitguousButton
    {
        // One snapshot per drawSubButton call; bounds is the rectangle the grid passed for that
        // cell, so tests can check both the visiting order and the cell geometry.
        struct Drawn
        {
            int state;
            bool enabled, hovered, pressed;
            int col, row;
            juce::Rectangle<float> bounds;
        };

        // Forwards toggle mode, column count, row count and corner radius to the grid; only the
        // corner tests pass a radius other than the default 4.
        RecordingGrid (bool toggle, int c, int r, float radius = 4.0f)
            : ConitguousButton (toggle, c, r, radius) {}

        // Records before filling, so drawn lists every cell the paint visits, disabled ones
        // included; the white fill is what the corner test measures as alpha above 200.
        void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                            int col, int row, juce::Graphics& g,
                            const juce::Path& cellShape, const juce::Rectangle<float>& cellBounds) override
        {
            drawn.push_back ({ state, isEnabled, isHovered, isPressed, col, row, cellBounds });
            g.setColour (juce::Colours::white);
            g.fillPath (cellShape);
        }

        // Grows with every render and is never cleared, so the one test that inspects it renders
        // only once.
        std::vector<Drawn> drawn;
    };

    // Collects every callback of a grid as text, in the order they fire.
    struct CallbackLog
    {
        // A template, so the same log can attach to RecordingGrid and TestRadio; each lambda
        // captures this, so the log has to stay alive for as long as the grid may fire.
        template <typename Grid>
        void attach (Grid& grid)
        {
            grid.onCellPressed  = [this] (int c, int r) { add ("pressed", c, r); };
            // The new state goes into the text, e.g. a toggle to 1 on cell 2,0 logs "state1 2,0",
            // and a toggle to -1 logs "state-1 0,0".
            grid.onStateChanged = [this] (int s, int c, int r) { add ("state" + juce::String (s), c, r); };
            grid.onCellClicked  = [this] (int c, int r) { add ("clicked", c, r); };
            grid.onCellReleased = [this] (int c, int r) { add ("released", c, r); };
            // Leaving is reported with inside false, and the hover test expects its coordinates to
            // be -1,-1.
            grid.onHoverChanged = [this] (bool inside, int c, int r) { add (inside ? "hover" : "leave", c, r); };
        }

        // Each entry reads "what c,r", e.g. add ("pressed", 1, 0) gives "pressed 1,0".
        void add (const juce::String& what, int c, int r)  { entries.add (what + " " + juce::String (c) + "," + juce::String (r)); }
        // Joined with "; " so a whole sequence compares as one string, and a missing or reordered
        // report shows in the failure text.
        juce::String text() const                          { return entries.joinIntoString ("; "); }
        void clear()                                       { entries.clear(); }

        juce::StringArray entries;
    };
}

TEST (ConitguousButton, ClickFiresPressedStateClickedThenReleased)
{
    RecordingGrid grid (false, 3, 1);
    grid.setSize (90, 30);
    CallbackLog log;
    log.attach (grid);

    // Three columns over 90 pixels are 30 wide, so x 45 gives 45 / 30 = 1.5, truncated to column
    // 1; y 15 lies in the only row.
    grid.mouseDown (mouseAt (grid, 45, 15));
    // clicked fires on the press itself, not on the release, and the state report comes between
    // pressed and clicked.
    EXPECT_EQ (log.text(), "pressed 1,0; state0 1,0; clicked 1,0");
    EXPECT_TRUE (grid.pressed);

    grid.mouseUp (mouseAt (grid, 45, 15));
    EXPECT_EQ (log.text(), "pressed 1,0; state0 1,0; clicked 1,0; released 1,0");
    EXPECT_FALSE (grid.pressed);
    // Outside toggle mode a state is still reported, but every stored state stays 0.
    EXPECT_EQ (grid.states, (std::vector<int> { 0, 0, 0 }));
}

TEST (ConitguousButton, ToggleModeFlipsZeroAndOneAndTurnsTwoIntoMinusOne)
{
    RecordingGrid grid (true, 2, 1);
    grid.setSize (60, 30);
    CallbackLog log;
    log.attach (grid);

    // click presses and releases at the point; (5,5) is cell 0 of the two 30-pixel cells.
    click (grid, 5, 5);
    EXPECT_EQ (grid.states[0], 1);
    click (grid, 5, 5);
    EXPECT_EQ (grid.states[0], 0);

    // Store 2 without notifying, then clear the log so only the third click's reports are
    // compared; toggle mode turns 2 into -1, not into 0 or 1.
    grid.setState (0, 0, 2, false);
    log.clear();
    click (grid, 5, 5);
    EXPECT_EQ (grid.states[0], -1);
    EXPECT_EQ (log.text(), "pressed 0,0; state-1 0,0; clicked 0,0; released 0,0");
}

TEST (ConitguousButton, PressOnDisabledCellChangesNothingAndFiresNothing)
{
    RecordingGrid grid (true, 2, 1);
    grid.setSize (60, 30);
    // enabled and states are indexed row * cols + col, so index 1 is cell (1,0), the cell that x
    // 45 hits in a 60-wide two-column grid (45 / 30 = 1).
    grid.enabled[1] = false;
    CallbackLog log;
    log.attach (grid);

    grid.mouseDown (mouseAt (grid, 45, 15));
    EXPECT_FALSE (grid.pressed);
    // The release after a refused press logs nothing either, so released only follows a press that
    // registered.
    grid.mouseUp (mouseAt (grid, 45, 15));

    EXPECT_TRUE (log.entries.isEmpty()) << log.text();
    EXPECT_EQ (grid.states, (std::vector<int> { 0, 0 }));

    // Calling mouseDownImpl directly on the disabled cell is refused as well, so the enabled check
    // does not depend on going through mouseDown.
    grid.mouseDownImpl (1, 0);
    EXPECT_TRUE (log.entries.isEmpty()) << log.text();
}

TEST (ConitguousButton, ReleaseOutsideReportsTheCellWhereThePressBegan)
{
    RecordingGrid grid (false, 3, 1);
    grid.setSize (90, 30);
    CallbackLog log;
    log.attach (grid);

    // x 75 over 30-pixel cells gives 75 / 30 = 2.5, so the press lands on cell 2; the log is
    // cleared so only the release is compared.
    grid.mouseDown (mouseAt (grid, 75, 10));
    log.clear();

    // Dragging changes nothing; the release far away still belongs to cell 2.
    grid.mouseDrag (mouseMovedFrom (grid, { 75, 10 }, { 5, 10 }));
    // The drag passes over cell 0, but currentCol stays on the pressed column.
    EXPECT_EQ (grid.currentCol, 2);
    grid.mouseUp (mouseMovedFrom (grid, { 75, 10 }, { -200, 300 }));
    EXPECT_EQ (log.text(), "released 2,0");
}

TEST (ConitguousButton, HoverReportsEnteringEachNewCellAndLeaving)
{
    RecordingGrid grid (false, 4, 1);
    grid.setSize (80, 20);
    // The provider builds the tooltip from the cell; getTooltip reads it back to show when the
    // grid refreshes it.
    grid.tooltipProvider = [] (int c, int r) { return "cell " + juce::String (c) + "," + juce::String (r); };
    CallbackLog log;
    log.attach (grid);

    grid.mouseEnter (mouseAt (grid, 5, 5));     // cell 0 is already the stored one
    EXPECT_EQ (log.text(), "hover 0,0");
    EXPECT_TRUE (grid.hovered);
    EXPECT_TRUE (grid.getTooltip().isEmpty());  // entering does not touch the tooltip

    // Moving inside cell 0 fills the tooltip but adds no second hover report, because the cell did
    // not change; x 45 over 20-pixel cells is cell 2 and does report.
    grid.mouseMove (mouseAt (grid, 8, 5));
    EXPECT_EQ (log.text(), "hover 0,0");
    EXPECT_EQ (grid.getTooltip(), "cell 0,0");

    grid.mouseMove (mouseAt (grid, 45, 5));
    EXPECT_EQ (log.text(), "hover 0,0; hover 2,0");
    EXPECT_EQ (grid.getTooltip(), "cell 2,0");

    // Exit logs leave with -1,-1 and clears hovered, yet currentCol keeps the last hovered column
    // 2.
    grid.mouseExit (mouseAt (grid, 100, 5));
    EXPECT_EQ (log.text(), "hover 0,0; hover 2,0; leave -1,-1");
    EXPECT_FALSE (grid.hovered);
    EXPECT_EQ (grid.currentCol, 2);
}

TEST (ConitguousButton, HitTestTruncatesAndClampsIntoTheGrid)
{
    RecordingGrid grid (false, 4, 2);
    grid.setSize (100, 40);

    // Cells here are 100 / 4 = 25 wide and 40 / 2 = 20 high; the index is the point divided by the
    // cell size, truncated, then clamped into 0..cols-1 and 0..rows-1. E.g. (74,5) gives 2.96, so
    // column 2; (75,5) gives 3; (500,500) clamps to (3,1); (-300,30) clamps the column to 0 while
    // 30 / 20 gives row 1.
    const struct { int x, y, col, row; } cases[] = {
        { 0, 0, 0, 0 },     { 24, 19, 0, 0 },   { 25, 20, 1, 1 },  { 99, 39, 3, 1 },
        { 100, 40, 3, 1 },  { 500, 500, 3, 1 }, { -1, -1, 0, 0 },  { -300, 30, 0, 1 },
        { 74, 5, 2, 0 },    { 75, 5, 3, 0 },
    };

    for (const auto& c : cases)
    {
        const auto [col, row] = grid.getBtnIndexFromPoint ({ c.x, c.y });
        EXPECT_EQ (col, c.col) << c.x << "," << c.y;
        EXPECT_EQ (row, c.row) << c.x << "," << c.y;
    }

    // With zero width and height there is no cell extent, and the answer expected for any point is
    // the first cell.
    grid.setSize (0, 0);
    const auto [col, row] = grid.getBtnIndexFromPoint ({ 10, 10 });
    EXPECT_EQ (col, 0);
    EXPECT_EQ (row, 0);
}

TEST (ConitguousButton, SetStateNotifiesOnRequestEvenWithoutChange)
{
    RecordingGrid grid (false, 2, 2);
    CallbackLog log;
    log.attach (grid);

    // Cell (1,1) of a 2x2 grid is states[3] (1 * 2 + 1); with notify false the value is stored and
    // nothing is logged.
    grid.setState (1, 1, 5, false);
    EXPECT_EQ (grid.states[3], 5);
    EXPECT_TRUE (log.entries.isEmpty());

    // Storing the same 5 again with notify true still reports it, so notification does not depend
    // on a change of value.
    grid.setState (1, 1, 5, true);
    EXPECT_EQ (log.text(), "state5 1,1");

    // Disabled cells take states as well; press callbacks never fire.
    grid.enabled[2] = false;
    grid.setState (0, 1, 7, true);
    EXPECT_EQ (grid.states[2], 7);
    EXPECT_EQ (log.text(), "state5 1,1; state7 0,1");

    // Cells outside the grid are ignored.
    grid.setState (2, 0, 9, true);
    grid.setState (0, -1, 9, true);
    EXPECT_EQ (log.entries.size(), 2);
}

TEST (ConitguousButton, ClickCellFromCodeRunsAFullClickWithoutHoverReports)
{
    RecordingGrid grid (true, 3, 1);
    grid.setSize (90, 30);
    CallbackLog log;
    log.attach (grid);

    // clickCell runs the same pressed, state, clicked, released sequence as a mouse click, and
    // toggle mode moves the state from 0 to 1.
    grid.clickCell (2, 0);
    EXPECT_EQ (log.text(), "pressed 2,0; state1 2,0; clicked 2,0; released 2,0");
    EXPECT_EQ (grid.states[2], 1);
    // currentCol is left on the clicked cell, while hovered stays false because no hover is
    // simulated, and pressed is false because the release ends the press.
    EXPECT_EQ (grid.currentCol, 2);
    EXPECT_FALSE (grid.hovered);
    EXPECT_FALSE (grid.pressed);

    log.clear();
    grid.enabled[1] = false;
    // A disabled cell refuses the click from code just as it refuses a mouse press, and its state
    // stays 0.
    grid.clickCell (1, 0);
    EXPECT_TRUE (log.entries.isEmpty()) << log.text();
    EXPECT_EQ (grid.states[1], 0);
}

TEST (ConitguousButton, PaintHandsEachCellItsStateAndTheHoverAndPressOfTheCurrentCell)
{
    RecordingGrid grid (true, 3, 2);
    grid.setSize (90, 40);
    grid.enabled[4] = false;
    // State 3 is stored silently, so the paint can be checked to pass any state through unchanged.
    grid.setState (2, 0, 3, false);

    // Cells are 90 / 3 = 30 by 40 / 2 = 20, so (45,30) is cell (1,1), index 4, the disabled one.
    grid.mouseEnter (mouseAt (grid, 45, 30));
    grid.mouseDown (mouseAt (grid, 45, 30)); // cell (1, 1) is disabled: not pressed
    // Moving to (15,5) makes cell (0,0) current and hovered; the press there toggles it to 1 and
    // leaves it pressed, since no mouseUp follows.
    grid.mouseMove (mouseAt (grid, 15, 5));
    grid.mouseDown (mouseAt (grid, 15, 5));

    render (grid, "grid_states");
    // One drawSubButton call per cell: 3 columns by 2 rows.
    ASSERT_EQ (grid.drawn.size(), 6u);

    // Row by row from the top, left to right.
    for (size_t i = 0; i < grid.drawn.size(); ++i)
    {
        const auto& d = grid.drawn[i];
        EXPECT_EQ (d.col, (int) i % 3);
        EXPECT_EQ (d.row, (int) i / 3);
        // Bounds are the plain cell rectangle, e.g. index 4 at column 1, row 1 gives (30, 20, 30,
        // 20).
        EXPECT_EQ (d.bounds, juce::Rectangle<float> ((float) d.col * 30.0f, (float) d.row * 20.0f, 30.0f, 20.0f));
        EXPECT_EQ (d.enabled, i != 4);
        // Only the current cell is drawn hovered and pressed, so the refused press on cell 4
        // leaves no trace in the paint.
        EXPECT_EQ (d.hovered, i == 0);
        EXPECT_EQ (d.pressed, i == 0);
    }

    EXPECT_EQ (grid.drawn[0].state, 1);
    EXPECT_EQ (grid.drawn[2].state, 3);
}

TEST (ConitguousButton, OnlyTheOuterCornersOfTheWholeGridAreRounded)
{
    // Lit means alpha above 200; a corner cut away by the radius leaves its corner pixel below
    // that.
    const auto isLit = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 200; };

    {
        // With radius 8, the four corners of the whole row must be clear, while the pixels either
        // side of each inner seam (x 29/30 and 59/60) stay filled at both top and bottom.
        RecordingGrid grid (false, 3, 1, 8.0f);
        grid.setSize (90, 30);
        const auto image = render (grid, "grid_row_corners");

        EXPECT_FALSE (isLit (image, 0, 0));
        EXPECT_FALSE (isLit (image, 0, 29));
        EXPECT_FALSE (isLit (image, 89, 0));
        EXPECT_FALSE (isLit (image, 89, 29));
        // Inner corners are square.
        for (int x : { 29, 30, 59, 60 })
        {
            EXPECT_TRUE (isLit (image, x, 0)) << x;
            EXPECT_TRUE (isLit (image, x, 29)) << x;
        }
    }

    {
        // The centre pixel (29,29) touches all four cells and stays filled, as do the outer edges
        // where two cells meet, so only the outer box is rounded.
        RecordingGrid grid (false, 2, 2, 8.0f);
        grid.setSize (60, 60);
        const auto image = render (grid, "grid_2x2_corners");
        EXPECT_FALSE (isLit (image, 0, 0));
        EXPECT_FALSE (isLit (image, 59, 59));
        EXPECT_TRUE (isLit (image, 29, 29));
        EXPECT_TRUE (isLit (image, 30, 0));
        EXPECT_TRUE (isLit (image, 0, 30));
    }

    {
        // A single cell is both first and last in each direction, so all four of its corners are
        // rounded.
        RecordingGrid single (false, 1, 1, 8.0f);
        single.setSize (30, 30);
        const auto image = render (single, "grid_single_corners");
        EXPECT_FALSE (isLit (image, 0, 0));
        EXPECT_FALSE (isLit (image, 29, 0));
        EXPECT_FALSE (isLit (image, 0, 29));
        EXPECT_FALSE (isLit (image, 29, 29));
        EXPECT_TRUE (isLit (image, 15, 15));
    }

    {
        // Radius 0 leaves even the outer corners of the grid filled.
        RecordingGrid square (false, 2, 1, 0.0f);
        square.setSize (60, 30);
        const auto image = render (square, "grid_square_corners");
        EXPECT_TRUE (isLit (image, 0, 0));
        EXPECT_TRUE (isLit (image, 59, 29));
    }
}

TEST (ConitguousButton, EmptyGridPaintsNothingAndIgnoresPresses)
{
    // Zero columns make an empty grid even with 2 rows: paint calls drawSubButton for no cell and
    // leaves every pixel clear, and neither a click nor clickCell (0, 0) fires a callback.
    RecordingGrid grid (true, 0, 2);
    grid.setSize (40, 40);
    CallbackLog log;
    log.attach (grid);

    const auto image = render (grid, "grid_empty");
    EXPECT_TRUE (grid.drawn.empty());
    EXPECT_EQ (countOpaquePixels (image, image.getBounds(), 1), 0);

    click (grid, 10, 10);
    grid.clickCell (0, 0);
    EXPECT_TRUE (log.entries.isEmpty()) << log.text();
}

//==============================================================================
TEST (UpDownButtons, UpperCellStepsUpLowerCellStepsDown)
{
    // The argument 2 is not stored as the radius: cornerRadius is expected to read 5.
    UpDownButtons arrows (2.0f);
    arrows.setSize (20, 40);
    juce::StringArray calls;
    arrows.onUp = [&] { calls.add ("up"); };
    arrows.onDown = [&] { calls.add ("down"); };

    // A 20x40 column of two 20-high cells: y 5 and y 12 fall in the upper cell, y 35 in the lower,
    // and onUp or onDown fires on the press itself.
    arrows.mouseDown (mouseAt (arrows, 10, 5));
    arrows.mouseDown (mouseAt (arrows, 10, 35));
    arrows.mouseDown (mouseAt (arrows, 10, 12));

    EXPECT_EQ (calls.joinIntoString (","), "up,down,up");
    EXPECT_EQ (arrows.cols, 1);
    EXPECT_EQ (arrows.rows, 2);
    EXPECT_FALSE (arrows.toggleMode);
    EXPECT_FLOAT_EQ (arrows.cornerRadius, 5.0f);
}

TEST (UpDownButtons, ArrowsAreLightGreyAndTurnBlueWhilePressed)
{
    UpDownButtons arrows (2.0f);
    arrows.setSize (20, 40);

    auto image = render (arrows, "updown_rest");
    const auto grey = juce::Colours::lightgrey;
    // Each 20x20 half is measured on its own, so upper and lower are in that half's own
    // coordinates.
    const auto upper = boundsOfColour (image.getClippedImage ({ 0, 0, 20, 20 }), grey, 4);
    const auto lower = boundsOfColour (image.getClippedImage ({ 0, 20, 20, 20 }), grey, 4);
    ASSERT_FALSE (upper.isEmpty());
    ASSERT_FALSE (lower.isEmpty());
    // Size 18 each: the up arrow sits on its base at the cell's bottom, the down arrow hangs from its top.
    EXPECT_GE (upper.getY(), 3);
    EXPECT_LE (upper.getBottom(), 20);
    EXPECT_LE (lower.getY(), 2);

    // The up arrow's apex is narrower than its base.
    const auto upperImage = image.getClippedImage ({ 0, 0, 20, 20 });
    // A row two pixels below the top of the grey holds fewer grey pixels than a row two above its
    // bottom, so the shape narrows upwards.
    EXPECT_LT (countPixels (upperImage, { 0, upper.getY() + 2, 20, 1 }, grey, 60),
               countPixels (upperImage, { 0, upper.getBottom() - 2, 20, 1 }, grey, 60));

    // Pressing the upper cell recolours only its arrow to pressedArrowColour; the lower arrow
    // keeps its grey.
    arrows.mouseDown (mouseAt (arrows, 10, 5));
    image = render (arrows, "updown_pressed_up");
    EXPECT_GT (countPixels (image, { 0, 0, 20, 20 }, juce::Colour (UpDownButtons::pressedArrowColour), 4), 20);
    EXPECT_EQ (countPixels (image, { 0, 20, 20, 20 }, juce::Colour (UpDownButtons::pressedArrowColour), 4), 0);
    EXPECT_GT (countPixels (image, { 0, 20, 20, 20 }, grey, 4), 20);
}

//==============================================================================
namespace
{
    struct TestRadio : public ContiguousRadioButton
    {
        // Fixes the radius at 3 and draws nothing, because these radio tests read only states and
        // callbacks.
        TestRadio (int c, int r, bool allowOff) : ContiguousRadioButton (c, r, 0, 0, 3.0f, allowOff) {}

        void drawSubButton (int, bool, bool, bool, int, int, juce::Graphics&,
                            const juce::Path&, const juce::Rectangle<float>&) override {}
    };
}

TEST (ContiguousRadioButton, StartsWithTheFirstCellLitAndLightsOneCellPerPress)
{
    TestRadio radio (4, 1, false);
    radio.setSize (80, 20);
    CallbackLog log;
    log.attach (radio);

    EXPECT_EQ (radio.states, (std::vector<int> { 1, 0, 0, 0 }));
    EXPECT_TRUE (radio.toggleMode);

    // x 50 over 20-pixel cells is cell 2: it turns on and cell 0 turns off, yet only cell 2's
    // state is reported.
    radio.mouseDown (mouseAt (radio, 50, 10));
    EXPECT_EQ (radio.states, (std::vector<int> { 0, 0, 1, 0 }));
    EXPECT_EQ (log.text(), "pressed 2,0; state1 2,0; clicked 2,0");

    // Pressing the lit cell keeps it lit and still reports.
    log.clear();
    radio.mouseDown (mouseAt (radio, 50, 10));
    EXPECT_EQ (radio.states, (std::vector<int> { 0, 0, 1, 0 }));
    // With allowOff false a second press keeps state 1 and still reports the full press sequence.
    EXPECT_EQ (log.text(), "pressed 2,0; state1 2,0; clicked 2,0");

    log.clear();
    // As with the plain grid, the release is reported on its own after the press.
    radio.mouseUp (mouseAt (radio, 50, 10));
    EXPECT_EQ (log.text(), "released 2,0");
}

TEST (ContiguousRadioButton, ToggleOffWhenAllowedAndSelectCellIsSilent)
{
    TestRadio radio (3, 1, true);
    radio.setSize (60, 20);
    CallbackLog log;
    log.attach (radio);

    // allowOff true lets a press on the lit cell 0 turn it to 0, leaving no cell lit.
    radio.mouseDown (mouseAt (radio, 5, 10));
    EXPECT_EQ (radio.states, (std::vector<int> { 0, 0, 0 }));
    EXPECT_EQ (log.text(), "pressed 0,0; state0 0,0; clicked 0,0");

    log.clear();
    // selectCell moves the light without firing any callback.
    radio.selectCell (1, 0);
    EXPECT_EQ (radio.states, (std::vector<int> { 0, 1, 0 }));
    EXPECT_TRUE (log.entries.isEmpty());

    radio.enabled[2] = false;
    // x 55 is cell 2 (55 / 20 = 2), which is disabled: nothing changes, nothing is logged and
    // pressed stays false.
    radio.mouseDown (mouseAt (radio, 55, 10));
    EXPECT_EQ (radio.states, (std::vector<int> { 0, 1, 0 }));
    EXPECT_TRUE (log.entries.isEmpty());
    EXPECT_FALSE (radio.pressed);
}

TEST (ContiguousTextRadioButton, LitCellUsesTheOnColourAndDisabledCellsAreNotDrawn)
{
    TempelloDefaultLaF look;
    ContiguousTextRadioButton radio (3, 1, { "A", "B", "C" }, 0, 0, 4.0f, false);
    radio.setLookAndFeel (&look);
    radio.setSize (90, 24);
    radio.enabled[2] = false;

    const auto background = juce::Colour (0xFF800000);
    // Rendered over a known background, so an unfilled pixel shows that colour unchanged.
    const auto image = render (radio, "text_radio", background);

    // Lit cell 0: gCommonBGHighlighted; cell 1: the transparent off colour shows the background.
    EXPECT_TRUE (colourNear (image.getPixelAt (4, 3), juce::Colour (gCommonBGHighlighted)));
    // (34,3) lies inside cell 1 (x 30 to 59), whose off colour lets the background through.
    EXPECT_TRUE (colourNear (image.getPixelAt (34, 3), background));
    // Captions in white, centred in their cells.
    const auto captionA = boundsOfColour (image.getClippedImage ({ 0, 0, 30, 24 }), juce::Colours::white, 60);
    ASSERT_FALSE (captionA.isEmpty());
    EXPECT_NEAR (captionA.getCentreX(), 15, 3);
    EXPECT_FALSE (boundsOfColour (image.getClippedImage ({ 30, 0, 30, 24 }), juce::Colours::white, 60).isEmpty());
    // The disabled cell draws nothing at all: no caption, no fill.
    EXPECT_EQ (countPixels (image, { 61, 0, 29, 24 }, background, 0), 29 * 24);

    // Cleared before the radio goes away, so the radio holds no pointer to the local look.
    radio.setLookAndFeel (nullptr);
}

TEST (ContiguousSVGRadioButton, LitCellUsesOnColoursAndOtherStatesTheOffColours)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    juce::MemoryOutputStream data;
    // The icon data is a path serialised by writePathToStream, passed on with its byte size.
    square.writePathToStream (data);

    const ContiguousSVGRadioButton::SVGSet set { data.getData(), (int) data.getDataSize(), 1.0f, 5.0f, 5.0f };
    const ContiguousSVGRadioButton::DrawProp colours { juce::Colour (0xFF101010), juce::Colour (0xFF404040),
                                                      juce::Colour (0xFF00FF00), juce::Colour (0xFFFF0000) };

    ContiguousSVGRadioButton radio (3, 1, { set, set, set }, 0, 0, 0.0f, false, colours);
    radio.setSize (60, 20);
    radio.setState (2, 0, 2, false);
    // One icon per cell, built from the three sets.
    ASSERT_EQ (radio.icons.size(), 3u);

    const auto image = render (radio, "svg_radio");

    // Cell 0 lit: icon in iconOn from (5, 5), background in backgroundOn around it.
    EXPECT_TRUE (colourNear (image.getPixelAt (8, 8), colours.iconOn));
    EXPECT_TRUE (colourNear (image.getPixelAt (17, 17), colours.backgroundOn));
    // Cell 1 off.
    EXPECT_TRUE (colourNear (image.getPixelAt (28, 8), colours.iconOff));
    EXPECT_TRUE (colourNear (image.getPixelAt (37, 17), colours.backgroundOff));
    // Cell 2 with state 2 is drawn like an off cell.
    EXPECT_TRUE (colourNear (image.getPixelAt (48, 8), colours.iconOff));
    EXPECT_TRUE (colourNear (image.getPixelAt (57, 17), colours.backgroundOff));
}

TEST (ContiguousSVGRadioButton, IconIsScaledAboutTheOffsetOrigin)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 4.0f, 4.0f);
    juce::MemoryOutputStream data;
    square.writePathToStream (data);

    const ContiguousSVGRadioButton::SVGSet set { data.getData(), (int) data.getDataSize(), 2.5f, 2.0f, 3.0f };
    const ContiguousSVGRadioButton::DrawProp colours { juce::Colours::black, juce::Colours::black,
                                                      juce::Colours::white, juce::Colours::white };

    ContiguousSVGRadioButton radio (1, 1, { set }, 0, 0, 0.0f, false, colours);
    radio.setSize (30, 30);

    const auto icon = boundsOfColour (render (radio, "svg_radio_scaled"), juce::Colours::white, 4);
    // The 4x4 square at scale 2.5 becomes 10x10 and its top-left sits at the offset (2,3), so the
    // scale does not move the icon away from its offset.
    EXPECT_EQ (icon, juce::Rectangle<int> (2, 3, 10, 10));
}
