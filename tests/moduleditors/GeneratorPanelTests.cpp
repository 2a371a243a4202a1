// The generator panel and its three views: the arpeggio grid's mouse and wheel
// handling, the duration strip and the division weights as they paint, the
// panel's layout, preset arrows and options menu, and a put through the panel.

#include "common/GuiTestSupport.h"
#include "engine/Generator.h"
#include "model/Action.h"
#include "model/Pattern.h"
#include "model/Song.h"
#include "model/Tempello.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "moduleditors/GeneratorView.h"
#include "widgets/Palette.h"

#include <map>
#include <set>
#include <thread>

namespace
{
    using GenStepNote = std::pair<int, int>;

    // The grid view gets the size it has inside a 220-wide panel (the panel layout test places it
    // at 210 by 200).
    constexpr int genGridWidth = 210, genGridHeight = 200;   // the grid's size in a 220-wide panel

    // A grid view of the panel's size on a generator of its own.
    struct GeneratorGridRig
    {
        GeneratorGridRig()
        {
            view.setSize (genGridWidth, genGridHeight);
        }

        // The centre of a cell, row 0 at the bottom.
        juce::Point<float> centreOf (int row, int column) const
        {
            // Columns start after a 25-pixel label column and rows after an 8-pixel length strip;
            // rows are flipped with 15 - row, so row 0 is the bottom of the 16 rows.
            return { 25.0f + ((float) column + 0.5f) * view.columnWidth(),
                     8.0f + ((float) (15 - row) + 0.5f) * view.rowHeight() };
        }

        // Cells are stored column first, then row.
        int& cell (int row, int column)     { return generator.arpeggio.cells[(size_t) column][(size_t) row]; }

        void press (juce::Point<float> p)
        {
            // A single left-button press at p, with p also as the mouse-down position.
            view.mouseDown (guitest::mouseEvent (view, p, p, 1, guitest::leftButton()));
        }

        void drag (juce::Point<float> from, juce::Point<float> to)
        {
            // The event's current position is to and its mouse-down position is from, so the view
            // sees the whole drag from its start.
            view.mouseDrag (guitest::mouseEvent (view, to, from, 1, guitest::leftButton(), true));
        }

        void release (juce::Point<float> from, juce::Point<float> at)
        {
            // The release carries no held buttons and is flagged as moved only when it ends away
            // from where it began.
            view.mouseUp (guitest::mouseEvent (view, at, from, 1, {}, at != from));
        }

        void clearGrid()
        {
            for (auto& column : generator.arpeggio.cells)
                std::fill (column.begin(), column.end(), 0);
        }

        // Counts cells with any positive value as lit.
        int litCells()
        {
            int count = 0;
            for (auto& column : generator.arpeggio.cells)
                for (auto v : column)
                    count += v > 0 ? 1 : 0;
            return count;
        }

        // The generator is declared before the view so it is constructed first, because the view
        // is built on it.
        DefaultTimingGenerator generator;
        ArpegioPatternView view { generator };
    };

    // A wheel turn over the grid, vertical and horizontal.
    void genWheel (juce::Component& target, float x, float y, float deltaX, float deltaY)
    {
        // Reorders arguments: the support helper takes the vertical delta third and the horizontal
        // delta last.
        guitest::wheel (target, x, y, deltaY, {}, deltaX);
    }

    // A menu item reduced to the fields the tests compare, so whole menus can be checked with one
    // EXPECT_EQ.
    struct GenMenuEntry
    {
        juce::String text;
        bool ticked;
        bool header;
        bool separator;

        bool operator== (const GenMenuEntry& o) const
        {
            return text == o.text && ticked == o.ticked && header == o.header && separator == o.separator;
        }
    };

    // Prints entries in failure messages; separators print as "---".
    std::ostream& operator<< (std::ostream& os, const GenMenuEntry& e)
    {
        return os << (e.separator ? "---" : e.text.toStdString()) << (e.ticked ? " [x]" : "") << (e.header ? " (header)" : "");
    }

    // juce::PopupMenu::MenuItemIterator without a recursive flag walks only the top level, so
    // entries of submenus are not included.
    std::vector<GenMenuEntry> genMenuEntries (const juce::PopupMenu& menu)
    {
        std::vector<GenMenuEntry> entries;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.text, item.isTicked, item.isSectionHeader, item.isSeparator });
        }
        return entries;
    }

    // Runs the action of the first item with that text directly, without showing the menu; the
    // item must be enabled.
    void genChooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().text == text)
            {
                // ASSERT_TRUE returns from this void helper on failure, so a disabled item's
                // action never runs.
                ASSERT_TRUE (it.getItem().isEnabled) << text;
                it.getItem().action();
                return;
            }
        }

        // Reached only when no item had the text.
        FAIL() << "no menu item " << text;
    }
}

//==============================================================================
TEST (GeneratorGrid, FirstPressLightsTheBottomLeftCellAndANewPressTogglesIt)
{
    GeneratorGridRig rig;
    ASSERT_EQ (rig.cell (0, 0), 0);

    const auto p = rig.centreOf (0, 0);
    // Pressing an unlit cell in Edit mode sets it to 127.
    rig.press (p);
    EXPECT_EQ (rig.cell (0, 0), 127);
    rig.release (p, p);

    // A fresh press on the now lit cell toggles it back to 0.
    rig.press (p);
    EXPECT_EQ (rig.cell (0, 0), 0);
    rig.release (p, p);
    // The release resets the last visited cell to -1, so the next press is treated as new.
    EXPECT_EQ (rig.view.lastRow, -1);
    EXPECT_EQ (rig.view.lastColumn, -1);
}

TEST (GeneratorGrid, ADragChangesACellOnlyWhenItEntersItFromAnotherCell)
{
    GeneratorGridRig rig;
    rig.clearGrid();
    rig.cell (5, 3) = 127;

    // The press unlights the lit cell; moving about inside it changes nothing more.
    const auto a = rig.centreOf (5, 3);
    // The press toggles the lit cell off; small moves inside the same cell leave it alone.
    rig.press (a);
    EXPECT_EQ (rig.cell (5, 3), 0);
    rig.drag (a, a + juce::Point<float> (2.0f, 1.0f));
    rig.drag (a, a + juce::Point<float> (-3.0f, -2.0f));
    EXPECT_EQ (rig.cell (5, 3), 0);

    // Into the next cell and back: each lights once, as an Edit drag does.
    const auto b = rig.centreOf (5, 4);
    // Entering a new cell from another one toggles it, so b lights and the return into a lights a
    // again.
    rig.drag (a, b);
    EXPECT_EQ (rig.cell (5, 4), 127);
    rig.drag (a, a);
    EXPECT_EQ (rig.cell (5, 3), 127);
    rig.release (a, a);

    // Only a and b are lit at the end.
    EXPECT_EQ (rig.litCells(), 2);
}

TEST (GeneratorGrid, EraseModeOnlyUnlightsAndADragAcrossARowClearsIt)
{
    GeneratorGridRig rig;
    rig.clearGrid();
    // editMode false selects Erase.
    rig.view.editMode = false;

    // Every other cell of row 7 is lit; dragging across all 16 columns must leave the unlit ones
    // unlit and clear the lit ones.
    for (int column = 0; column < 16; column += 2)
        rig.cell (7, column) = 127;

    const auto from = rig.centreOf (7, 0);
    rig.press (from);
    for (int column = 1; column < 16; ++column)
        rig.drag (from, rig.centreOf (7, column));
    rig.release (from, rig.centreOf (7, 15));

    EXPECT_EQ (rig.litCells(), 0);

    // A press on an unlit cell in Erase mode leaves it unlit.
    rig.press (rig.centreOf (2, 2));
    EXPECT_EQ (rig.cell (2, 2), 0);
}

TEST (GeneratorGrid, PointsOutsideTheGridChangeNothing)
{
    GeneratorGridRig rig;
    rig.clearGrid();

    // Just left of the first column (over the note names) and just below the
    // last row, also when a drag reaches them from inside the grid.
    const auto inside = rig.centreOf (0, 0);
    // x 20 lies over the note names (left of 25), y 203 below the last row, and x 214 right of the
    // last column.
    for (auto outside : { juce::Point<float> (20.0f, inside.y), juce::Point<float> (inside.x, (float) genGridHeight + 3.0f),
                          juce::Point<float> ((float) genGridWidth + 4.0f, inside.y) })
    {
        rig.press (outside);
        rig.release (outside, outside);
    }

    EXPECT_EQ (rig.litCells(), 0);

    // A drag from the grid up into the length strip stops at the top row.
    const auto top = rig.centreOf (15, 3);
    rig.press (top);
    // y 4 lies in the length strip, above the grid's top at 8; the drag there lights no further
    // cell, so only the pressed top cell stays lit.
    rig.drag (top, { top.x + 12.0f, 4.0f });
    rig.release (top, { top.x + 12.0f, 4.0f });
    EXPECT_EQ (rig.litCells(), 1);
    EXPECT_EQ (rig.cell (15, 3), 127);
}

TEST (GeneratorGrid, TheLengthMarkerIsDraggedInWholeColumnsAndClamped)
{
    GeneratorGridRig rig;
    auto& length = rig.generator.arpeggio.length;
    ASSERT_EQ (length, 16);

    const auto cw = rig.view.columnWidth();
    // The marker's right edge is 25 plus length times the column width, e.g. 25 + 16 * cw at
    // length 16.
    const auto L = rig.view.markerRight();
    ASSERT_FLOAT_EQ (L, 25.0f + 16.0f * cw);

    struct Case { float dx; int expected; };
    const Case cases[] = {
        { -3.0f * cw - 1.0f, 13 },     // three whole columns and a bit
        { -2.5f * cw, 14 },            // truncated toward zero
        { -1000.0f, 1 },
        { 1000.0f, 16 },
    };

    for (auto c : cases)
    {
        length = 16;
        const juce::Point<float> from (L - 4.0f, 4.0f);
        // A press 4 pixels left of the marker's right edge, inside the strip, starts a length
        // drag.
        rig.press (from);
        EXPECT_TRUE (rig.view.draggingLength);
        rig.drag (from, { from.x + c.dx, 4.0f });
        EXPECT_EQ (length, c.expected) << c.dx;
        rig.release (from, { from.x + c.dx, 4.0f });
        EXPECT_FALSE (rig.view.draggingLength);
    }

    // From length 1 the drag to the right counts from that length.
    length = 1;
    const auto L1 = rig.view.markerRight();
    rig.press ({ L1, 2.0f });
    // From length 1, a drag of 4cw + 0.4 adds four whole columns, giving 5.
    rig.drag ({ L1, 2.0f }, { L1 + 4.0f * cw + 0.4f, 2.0f });
    EXPECT_EQ (length, 5);
    rig.release ({ L1, 2.0f }, { L1, 2.0f });

    // One pixel left of the marker's left corner starts nothing, and dragging
    // from there edits no cell either.
    length = 10;
    const auto L10 = rig.view.markerRight();
    const auto cellsBefore = rig.generator.arpeggio.cells;
    // The marker's hit area reaches 8 pixels left of its right edge; one pixel further misses it.
    const juce::Point<float> miss (L10 - 8.0f - 1.0f, 3.0f);
    rig.press (miss);
    EXPECT_FALSE (rig.view.draggingLength);
    rig.drag (miss, { miss.x - 50.0f, 3.0f });
    rig.release (miss, { miss.x - 50.0f, 3.0f });
    EXPECT_EQ (length, 10);
    // The missed press in the strip also edits no cell during the drag that follows.
    EXPECT_EQ (rig.generator.arpeggio.cells, cellsBefore);
}

TEST (GeneratorGrid, CellsBeyondTheLengthCanBeLitAndClearKeepsTheLength)
{
    GeneratorGridRig rig;
    rig.generator.arpeggio.length = 5;

    // Column 12 is past the length of 5, yet the press still lights the cell there.
    rig.press (rig.centreOf (3, 12));
    EXPECT_EQ (rig.cell (3, 12), 127);

    auto menu = rig.view.createContextMenu();
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (it.getItem().text);
    // The grid's context menu holds a single "Clear" item.
    ASSERT_EQ (texts, (std::vector<juce::String> { "Clear" }));

    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    // Clear empties every cell, including those beyond the length, and leaves the length at 5.
    first.getItem().action();

    EXPECT_EQ (rig.litCells(), 0);
    EXPECT_EQ (rig.generator.arpeggio.length, 5);
}

TEST (GeneratorGrid, ARightPressOnlyOpensTheMenu)
{
    GeneratorGridRig rig;
    rig.clearGrid();

    const auto p = rig.centreOf (4, 4);
    // A right-button press opens the menu and touches no cell or drag state.
    rig.view.mouseDown (guitest::mouseEvent (rig.view, p, p, 1,
                                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (rig.litCells(), 0);
    EXPECT_EQ (rig.view.lastRow, -1);

    // Messages are pumped so the menu can appear, then every open menu is dismissed so none is
    // left over for later tests.
    guitest::pumpMessages (30);
    juce::PopupMenu::dismissAllActiveMenus();
    guitest::pumpMessages (30);
}

TEST (GeneratorGrid, TheCursorShowsTheToolOverTheGridOnly)
{
    GeneratorGridRig rig;
    auto& view = rig.view;
    const auto moveTo = [&view] (float x, float y) { view.mouseMove (guitest::mouseAt (view, x, y)); };

    moveTo (100.0f, 100.0f);
    // Over the grid the cursor shows the current tool, Edit here.
    EXPECT_TRUE (view.getMouseCursor() == *view.editCursor);

    view.editMode = false;
    moveTo (100.0f, 100.0f);
    EXPECT_TRUE (view.getMouseCursor() == *view.eraseCursor);

    // At x 10 (note names) and y 4 (length strip) the view falls back to its parent's cursor.
    for (auto [x, y] : { std::make_pair (10.0f, 100.0f), std::make_pair (100.0f, 4.0f) })
    {
        moveTo (x, y);
        EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::ParentCursor)) << x << ", " << y;
    }

    // During a length drag the grid shows no tool.
    view.draggingLength = true;
    moveTo (100.0f, 100.0f);
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::ParentCursor));
}

TEST (GeneratorGrid, TheWheelOverTheNoteNamesStepsToTheNextRootTheProviderGives)
{
    GeneratorGridRig rig;
    auto& generator = rig.generator;

    // A root snapped to C major, as the "Arpeggiator" generator gives it.
    const std::set<int> cMajor { 0, 2, 4, 5, 7, 9, 11 };
    // The provider snaps the base note to the nearest C major pitch, trying above before below at
    // each distance, so 61 gives 62.
    generator.getBaseNote = [&generator, cMajor]
    {
        for (int distance = 0; distance < 128; ++distance)
        {
            for (auto note : { generator.baseNote + distance, generator.baseNote - distance })
                if (note >= 0 && note <= 127 && cMajor.count (note % 12) > 0)
                    return note;
        }
        return -1;
    };

    generator.baseNote = 60;
    // A wheel step up over the note names moves the base note until the provider gives a different
    // root: from 60, 61 already snaps to 62.
    genWheel (rig.view, 10.0f, 100.0f, 0.0f, 1.0f);
    EXPECT_EQ (generator.getBaseNote(), 62);

    genWheel (rig.view, 10.0f, 100.0f, 0.0f, -1.0f);
    genWheel (rig.view, 10.0f, 100.0f, 0.0f, -1.0f);
    // Two steps down from 62 go to 60 and then 59.
    EXPECT_EQ (generator.getBaseNote(), 59);

    // Only horizontal movement counts as down.
    const auto before = generator.getBaseNote();
    // A horizontal turn with no vertical delta is treated as a step down.
    genWheel (rig.view, 10.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_LT (generator.getBaseNote(), before);

    // Over the grid or the length strip the wheel does nothing.
    const auto base = generator.baseNote;
    // At x 100 the pointer is over the grid and at y 3 over the length strip; neither moves the
    // base note.
    genWheel (rig.view, 100.0f, 100.0f, 0.0f, 1.0f);
    genWheel (rig.view, 100.0f, 3.0f, 0.0f, -1.0f);
    EXPECT_EQ (generator.baseNote, base);
}

TEST (GeneratorGrid, AWheelTurnThatFindsNoOtherRootLeavesTheBaseNote)
{
    GeneratorGridRig rig;
    auto& generator = rig.generator;

    // A root that follows the base note, at the top of the range.
    generator.getBaseNote = [&generator] { return generator.baseNote; };
    // At 127 no higher note exists, so a step up finds no new root and the base note stays.
    generator.baseNote = 127;
    genWheel (rig.view, 10.0f, 50.0f, 0.0f, 1.0f);
    EXPECT_EQ (generator.baseNote, 127);

    generator.baseNote = 0;
    genWheel (rig.view, 10.0f, 50.0f, 0.0f, -1.0f);
    EXPECT_EQ (generator.baseNote, 0);

    // A root that does not depend on the base note (the chord panel's): the base
    // note runs to its limit and comes back.
    generator.getBaseNote = [] { return 64; };
    generator.baseNote = 63;
    genWheel (rig.view, 10.0f, 50.0f, 0.0f, 1.0f);
    // Stepping up from 63 finds no different root before 127, and the base note returns to 63
    // rather than staying at the limit.
    EXPECT_EQ (generator.baseNote, 63);
    genWheel (rig.view, 10.0f, 50.0f, 0.0f, -1.0f);
    EXPECT_EQ (generator.baseNote, 63);
}

TEST (GeneratorGrid, PaintsCellsLabelsAndTheMarker)
{
    GeneratorGridRig rig;
    rig.clearGrid();
    rig.generator.arpeggio.length = 8;
    // Row 8 is lit at column 0, inside the length of 8, and at column 12, beyond it, so both
    // painted states can be compared.
    rig.cell (8, 0) = 127;
    rig.cell (8, 12) = 127;

    std::vector<int> rows;
    for (int i = 0; i < 16; ++i)
        rows.push_back (52 + i);
    // Sixteen consecutive notes from 52, one per row, provide the note names for the label column.
    rig.generator.getNoteList = [&rows] { return rows; };

    auto image = guitest::render (rig.view);
    const auto at = [&image] (juce::Point<float> p) { return image.getPixelAt ((int) p.x, (int) p.y); };

    // Lit and unlit cells inside the length are painted differently from those beyond it.
    EXPECT_TRUE (guitest::colourNear (at (rig.centreOf (8, 0)), juce::Colour (0xFF008000)));
    EXPECT_TRUE (guitest::colourNear (at (rig.centreOf (7, 0)), juce::Colour (0xFF001900)));
    EXPECT_TRUE (guitest::colourNear (at (rig.centreOf (8, 12)), juce::Colour (0xFF004000)));
    EXPECT_TRUE (guitest::colourNear (at (rig.centreOf (7, 12)), juce::Colour (0xFF000C00)));

    // The label cell's corner, and some of the grey note name inside it.
    const auto rowTop = (int) (8.0f + 7.0f * rig.view.rowHeight());
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (2, rowTop + 2), juce::Colour (0xFF000E00)));
    EXPECT_GT (guitest::countPixels (image, { 0, rowTop, 25, (int) rig.view.rowHeight() },
                                     juce::Colour (0xFFA4A4A4), 60), 3);

    // The marker: white just left of the length's edge in the strip.
    const auto L = rig.view.markerRight();
    // Two pixels left of the marker's right edge is white, three pixels right of it is plain
    // background.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt ((int) L - 2, 1), juce::Colours::white, 40));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt ((int) L + 3, 1), juce::Colour (gCommonBG)));

    // Without row notes the label column shows the background only.
    rows.clear();
    image = guitest::render (rig.view);
    // With an empty note list, every pixel of the 24-wide label column below the strip is
    // background.
    EXPECT_EQ (guitest::countPixels (image, { 0, 8, 24, genGridHeight - 8 }, juce::Colour (gCommonBG), 1),
               24 * (genGridHeight - 8));
}

//==============================================================================
TEST (GeneratorViews, DurationStripDrawsNotesAndRestsAndSkipsZeros)
{
    DurationPattern pattern;
    pattern.durations = { 2, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    DurationPatternView view (pattern);
    // 160 pixels over the 16 units of the strip gives 10 pixels per unit.
    view.setSize (160, 16);      // one unit is 10 pixels
    const auto image = guitest::render (view);

    const auto colourAt = [&image] (int x) { return image.getPixelAt (x, 8); };
    // Duration 2 fills units 0 and 1 (x 5 and 15); the 0 takes no space, so duration 1 fills unit
    // 2 (x 25).
    EXPECT_TRUE (guitest::colourNear (colourAt (5), juce::Colour (0xFF008000)));
    EXPECT_TRUE (guitest::colourNear (colourAt (15), juce::Colour (0xFF008000)));
    EXPECT_TRUE (guitest::colourNear (colourAt (25), juce::Colour (0xFF008000)));
    // The -1 fills unit 3 in a different colour from the notes, and unit 4 (x 45) is empty
    // background.
    EXPECT_TRUE (guitest::colourNear (colourAt (35), juce::Colour (0xFF001900)));
    EXPECT_TRUE (guitest::colourNear (colourAt (45), juce::Colour (gCommonBG)));

    // Bars end at the view's edge.
    pattern.durations = { 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_NO_FATAL_FAILURE (guitest::render (view));
    EXPECT_TRUE (guitest::colourNear (guitest::render (view).getPixelAt (150, 8), juce::Colour (0xFF008000)));
}

TEST (GeneratorViews, WeightBarsAreDraggedByTheViewHeightClampedAndClearedByADoubleClick)
{
    std::vector<double> weights { 0, 1, 0, 0, 0, 0, 0, 0 };
    RadiationComp view (weights);
    // 170 / 8 gives slots of 21 pixels; the last slot takes the remainder up to 170.
    view.setSize (170, 50);      // slots of 21 pixels; the last one reaches to 170

    const auto dragBar = [&view] (float x, float fromY, float toY)
    {
        guitest::dragThrough (view, { x, fromY }, { { x, toY } });
    };

    // x 70 is slot 3 (70 / 21); 10 pixels up out of a height of 50 adds 0.2.
    dragBar (70.0f, 40.0f, 30.0f);            // bar 3 up by a fifth of the height
    EXPECT_NEAR (weights[3], 0.2, 1e-9);

    // The 12.4-pixel move counts as 12 whole pixels: 12 / 50 = 0.24, making 0.44.
    dragBar (70.0f, 40.0f, 40.0f - 12.4f);    // whole pixels only: 12 of 50
    EXPECT_NEAR (weights[3], 0.2 + 0.24, 1e-9);

    // Dragging far down clamps bar 1 at 0, and far up clamps bar 0 at 1.
    dragBar (25.0f, 10.0f, 300.0f);           // bar 1 down past the bottom
    EXPECT_EQ (weights[1], 0.0);

    dragBar (5.0f, 40.0f, -300.0f);           // bar 0 up past the top
    EXPECT_EQ (weights[0], 1.0);

    // x 169 gives slot 8, past the last bar, and maps to bar 7; 25 pixels up from 0 makes 0.5.
    dragBar (169.0f, 40.0f, 15.0f);           // right of the last slot: the last bar
    EXPECT_NEAR (weights[7], 0.5, 1e-9);
    // The drag index is back to -1 once the drag is released.
    EXPECT_EQ (view.dragIndex, -1);

    for (float x : { 5.0f, 169.0f })
    {
        // A double click sets the bar under it to 0, here bar 0 and the last bar; bar 3 keeps
        // 0.44.
        view.mouseDoubleClick (guitest::mouseEvent (view, { x, 20.0f }, { x, 20.0f }, 2, guitest::leftButton()));
    }
    EXPECT_EQ (weights[0], 0.0);
    EXPECT_EQ (weights[7], 0.0);
    EXPECT_NEAR (weights[3], 0.44, 1e-9);
}

TEST (GeneratorViews, WeightBarsPaintTheirColoursAndNumbers)
{
    const juce::uint32 expected[] = { 0xFF008000, 0xFF178B17, 0xFF2A952A, 0xFF3A9D3A,
                                      0xFF48A448, 0xFF55AA55, 0xFF5FAF5F, 0xFF69B469 };
    // Each bar index has its own fixed colour from barColour.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (RadiationComp::barColour (i).getARGB(), expected[i]) << i;

    std::vector<double> weights { 0, 1, 0.5, 0, 0, 0, 0, 0 };
    RadiationComp view (weights);
    // 160 / 8 gives slots of 20 pixels.
    view.setSize (160, 50);
    const auto image = guitest::render (view);

    // A weight of 0 leaves the slot dark; 1 fills it; 0.5 fills its lower half.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (10, 5), juce::Colour (0xFF001900)));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (30, 5), juce::Colour (0xFF178B17)));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (50, 20), juce::Colour (0xFF001900)));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (50, 30), juce::Colour (0xFF2A952A)));

    // Each slot carries its number in white in its lower part.
    for (int i = 0; i < 8; ++i)
        EXPECT_GT (guitest::countPixels (image, { i * 20, 35, 20, 15 }, juce::Colours::white, 80), 2) << i;
}

//==============================================================================
namespace
{
    // A document whose selected track has 32 steps at four steps per beat, and
    // the "Arpeggiator" panel on it at its window's size.
    class GeneratorPanel : public ::testing::Test
    {
    protected:
        GeneratorPanel()
        {
            // 220 by 420 is the size the layout test expects at full size.
            panel.setSize (220, 420);
            doc.restartRequested.store (false);
            // 99 is a value no put would produce, so a test can see whether a put moved the play
            // position.
            doc.startPpq = 99.0;
            doc.actionManager.clear();
            doc.modified = false;
        }

        DefaultTimingGenerator& generator()     { return *doc.arpeggiatorGenerator; }

        // Resolves the pattern's last selected track by uuid; the result is null when that uuid
        // names no track in the pattern.
        std::shared_ptr<Track> target()
        {
            auto& pattern = *doc.selectedPattern;
            return pattern.getTrackByUuid (pattern.lastSelectedTrack);
        }

        std::set<GenStepNote> notesOf (Track& t)
        {
            std::set<GenStepNote> notes;
            for (int step = 0; step < t.getNumSteps(); ++step)
                for (int note = 0; note < 128; ++note)
                    if (t.grid[(size_t) step][(size_t) note].exists)
                        notes.insert ({ step, note });
            return notes;
        }

        // The track's XML as text, a snapshot for checking that a put or an undo left it exactly
        // as before.
        juce::String trackText()
        {
            std::unique_ptr<juce::XmlElement> xml (target()->exportToXML (false));
            return xml->toString();
        }

        void pressPut()
        {
            // juce::Button::triggerClick delivers the click through the message loop, so messages
            // are pumped before results are checked.
            panel.putButton->button.triggerClick();
            guitest::pumpMessages (20);
        }

        void chooseOption (const juce::String& text)
        {
            genChooseMenuItem (panel.createOptionsMenu(), text);
        }

        // Only row 8 of the grid lit: every step writes the base note.
        void onlyBaseRow()
        {
            for (auto& column : generator().arpeggio.cells)
            {
                std::fill (column.begin(), column.end(), 0);
                column[8] = 127;
            }
        }

        // The document is declared before the panel, which is built on it and its generator; the
        // last argument makes the panel register as a document listener.
        TempelloDocument doc { true };
        GeneratorComponent panel { doc, *doc.arpeggiatorGenerator, true };
    };
}

TEST_F (GeneratorPanel, LaysItsPartsOutAtTheWindowSize)
{
    // A 5-pixel margin leaves 210 wide; the put button spans the bottom 40 pixels of the full
    // width, and each arrow is 22 wide, ending at 215.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { panel.putButton.get(), { 0, 380, 220, 40 } },
        { &panel.arpeggioLabel, { 5, 10, 105, 20 } },
        { panel.editToolButtons.get(), { 127, 10, 44, 20 } },
        { &panel.previousArpeggioButton, { 171, 10, 22, 20 } },
        { &panel.nextArpeggioButton, { 193, 10, 22, 20 } },
        { panel.arpeggioView.get(), { 5, 30, 210, 200 } },
        { &panel.durationLabel, { 5, 235, 105, 20 } },
        { &panel.previousDurationButton, { 171, 235, 22, 20 } },
        { &panel.nextDurationButton, { 193, 235, 22, 20 } },
        { panel.durationView.get(), { 5, 255, 210, 16 } },
        { &panel.divisionLabel, { 5, 276, 210, 20 } },
        { &panel.divisionView, { 5, 301, 210, 50 } },
        { &panel.octaveUnisonButton, { 5, 356, 210, 19 } },
    };

    for (auto& [component, bounds] : expected)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        EXPECT_TRUE (component->isVisible());
        EXPECT_EQ (component->getParentComponent(), &panel);
    }

    EXPECT_EQ (panel.arpeggioLabel.getText(), "Arpeggio Pattern");
    EXPECT_EQ (panel.durationLabel.getText(), "Duration Pattern");
    EXPECT_EQ (panel.divisionLabel.getText(), "Step division probability");
    EXPECT_EQ (panel.putButton->button.getButtonText(), "Put Sequence");
    EXPECT_EQ (panel.putButton->button.getTooltip(), "Put Sequence");
    EXPECT_EQ (panel.octaveUnisonButton.getButtonText(), "Octave Unison");
    EXPECT_EQ (panel.previousArpeggioButton.getButtonText(), "<");
    EXPECT_EQ (panel.nextDurationButton.getButtonText(), ">");
    // Index 0 is Edit, 1 is Erase, and any other index gives an empty tooltip.
    EXPECT_EQ (panel.editToolButtons->tooltipProvider (0, 0), "Edit");
    EXPECT_EQ (panel.editToolButtons->tooltipProvider (1, 0), "Erase");
    EXPECT_EQ (panel.editToolButtons->tooltipProvider (2, 0), "");

    // A panel too small for everything squeezes the lowest rows first.
    panel.setSize (220, 300);
    EXPECT_EQ (panel.putButton->getBounds(), juce::Rectangle<int> (0, 260, 220, 40));
    EXPECT_EQ (panel.arpeggioView->getHeight(), 200);
    EXPECT_EQ (panel.divisionView.getHeight(), 0);
    EXPECT_EQ (panel.octaveUnisonButton.getHeight(), 0);
}

TEST_F (GeneratorPanel, PresetArrowsWrapAndCopyThePreset)
{
    struct Case { int index, count, direction, expected; };
    const Case cases[] = {
        { 0, 49, 1, 1 }, { 0, 49, -1, 48 }, { 48, 49, 1, 0 }, { 5, 10, -1, 4 }, { 9, 10, 1, 0 }, { 0, 1, -1, 0 },
    };
    for (auto c : cases)
        EXPECT_EQ (GeneratorComponent::stepPresetIndex (c.index, c.count, c.direction), c.expected)
            << c.index << " of " << c.count << " by " << c.direction;

    // From the starting index 0 the previous arrow wraps to 48 and copies that preset into the
    // grid.
    panel.previousArpeggioButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (panel.arpeggioPresetIndex, 48);
    EXPECT_EQ (generator().arpeggio.cells, generator().arpeggioPresets[48].cells);

    // Two forward steps from 48 give 0 and then 1.
    panel.nextArpeggioButton.triggerClick();
    panel.nextArpeggioButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (panel.arpeggioPresetIndex, 1);
    EXPECT_EQ (generator().arpeggio.cells, generator().arpeggioPresets[1].cells);
    EXPECT_EQ (generator().arpeggio.length, 16);

    // Editing the grid afterwards leaves the preset as it was.
    generator().arpeggio.cells[0][0] = 127;
    generator().arpeggio.length = 3;
    EXPECT_EQ (generator().arpeggioPresets[1].cells[0][0], 0);
    EXPECT_EQ (generator().arpeggioPresets[1].length, 16);

    // Duration presets wrap the same way: back from 0 gives 9, then two steps forward give 1.
    panel.previousDurationButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (panel.durationPresetIndex, 9);
    EXPECT_EQ (generator().duration.durations, generator().durationPresets[9].durations);
    panel.nextDurationButton.triggerClick();
    panel.nextDurationButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_EQ (panel.durationPresetIndex, 1);
    EXPECT_EQ (generator().duration.durations, generator().durationPresets[1].durations);
}

TEST_F (GeneratorPanel, EditEraseCellsAndOctaveUnisonWriteThroughToTheGridAndGenerator)
{
    EXPECT_TRUE (panel.arpeggioView->editMode);
    EXPECT_EQ (panel.editToolButtons->states[0], 1);

    auto& tools = *panel.editToolButtons;
    // The tool strip is 44 wide with two 22-pixel buttons, so x 33 hits Erase and x 11 hits Edit.
    guitest::click (tools, 33.0f, 10.0f);
    EXPECT_FALSE (panel.arpeggioView->editMode);
    // Clicking the lit tool leaves it lit; the states stay { 0, 1 }.
    guitest::click (tools, 33.0f, 10.0f);       // already lit: stays Erase
    EXPECT_FALSE (panel.arpeggioView->editMode);
    EXPECT_EQ (tools.states, (std::vector<int> { 0, 1 }));
    guitest::click (tools, 11.0f, 10.0f);
    EXPECT_TRUE (panel.arpeggioView->editMode);

    EXPECT_FALSE (panel.octaveUnisonButton.getToggleState());
    panel.octaveUnisonButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_TRUE (generator().octaveUnison);
    panel.octaveUnisonButton.triggerClick();
    guitest::pumpMessages (20);
    EXPECT_FALSE (generator().octaveUnison);

    // A panel built on a generator with the switch on shows it on.
    generator().octaveUnison = true;
    // The switch is read from the generator when a panel is built, so the new panel shows it on.
    GeneratorComponent second (doc, generator(), false);
    EXPECT_TRUE (second.octaveUnisonButton.getToggleState());
}

TEST_F (GeneratorPanel, TheOptionsMenuShowsAndSetsTheInsertionOptions)
{
    const auto entries = [this] { return genMenuEntries (panel.createOptionsMenu()); };

    std::vector<GenMenuEntry> expected {
        { "Insert at pattern start", true, false, false },
        { "Insert at play head", false, false, false },
        { "", false, false, true },
        { "Clear before insertion", true, false, false },
        { "Forward playhead after insertion", true, false, false },
        { "", false, false, true },
        { "Duration", false, true, false },
        { "Full beats", true, false, false },
    };
    // After the eight fixed entries come one item per beat count, from "1 beats" to "128 beats".
    for (auto beats : { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 64, 128 })
        expected.push_back ({ juce::String (beats) + " beats", false, false, false });

    EXPECT_EQ (entries(), expected);

    chooseOption ("Insert at play head");
    chooseOption ("Clear before insertion");
    chooseOption ("Forward playhead after insertion");
    chooseOption ("12 beats");

    // Choosing "Insert at play head" selects position 2, and "Insert at pattern start" later
    // selects position 1.
    EXPECT_EQ (generator().insertPosition, 2);
    EXPECT_FALSE (generator().clearBeforeInsertion);
    EXPECT_FALSE (generator().forwardPlayheadAfterInsertion);
    EXPECT_EQ (generator().insertBeats, 12);

    expected[0].ticked = false;
    expected[1].ticked = true;
    expected[3].ticked = false;
    expected[4].ticked = false;
    expected[7].ticked = false;
    // "12 beats" is the ninth beat item, so its index is the 8 fixed entries plus 8.
    expected[8 + 8].ticked = true;          // "12 beats"
    EXPECT_EQ (entries(), expected);

    // "Full beats" sets insertBeats to -1, and choosing "Clear before insertion" again turns it
    // back on.
    chooseOption ("Full beats");
    chooseOption ("Clear before insertion");
    chooseOption ("Insert at pattern start");
    EXPECT_EQ (generator().insertBeats, -1);
    EXPECT_TRUE (generator().clearBeforeInsertion);
    EXPECT_EQ (generator().insertPosition, 1);

    // The other generator keeps its own options.
    EXPECT_EQ (doc.chordPanelGenerator->insertBeats, -1);
    EXPECT_EQ (doc.chordPanelGenerator->insertPosition, 1);
}

TEST_F (GeneratorPanel, APutWithDefaultsFillsTheWholeTrackAsOneUndoStep)
{
    auto track = target();
    ASSERT_EQ (track->getNumSteps(), 32);
    ASSERT_EQ (track->subdiv, 4);
    const auto before = trackText();

    // The play head at 3 beats is ignored because insertion is at pattern start.
    doc.displayPpq = 3.0;
    pressPut();

    // The base row's note (63 without a scale) at every step, one step long.
    std::set<GenStepNote> expected;
    for (int step = 0; step < 32; ++step)
        expected.insert ({ step, 63 });
    EXPECT_EQ (notesOf (*track), expected);
    // 240 ticks is one step here, at four steps per beat.
    EXPECT_EQ (track->grid[5][63].core.durationTick, 240);
    EXPECT_EQ (track->grid[5][63].core.substepDiv, 1);
    EXPECT_FLOAT_EQ (track->grid[5][63].core.velocity, doc.defaultVelocity);

    // startPpq ends at 0 rather than the fixture's 99.
    EXPECT_EQ (doc.startPpq.load(), 0.0);
    EXPECT_TRUE (doc.restartRequested.load());
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_TRUE (doc.modified);

    // One undo brings the track back exactly, so the whole put was a single action.
    doc.actionManager.undo();
    EXPECT_EQ (trackText(), before);
}

TEST_F (GeneratorPanel, APutAtThePlayHeadWrapsAndMovesThePlayPositionOn)
{
    chooseOption ("Insert at play head");
    chooseOption ("4 beats");
    onlyBaseRow();

    // 7.5 beats at four steps per beat is step 30.
    doc.displayPpq = 7.5;          // step 30
    auto track = target();
    pressPut();

    std::set<GenStepNote> expected;
    // 4 beats is 16 steps: 30 and 31, then wrapping to 0 through 13.
    for (auto step : { 30, 31 })
        expected.insert ({ step, 63 });
    for (int step = 0; step <= 13; ++step)
        expected.insert ({ step, 63 });
    // Only the 16 steps written were cleared: the first track's notes at 16 and 24 stay.
    expected.insert ({ 16, 36 });
    expected.insert ({ 24, 36 });
    EXPECT_EQ (notesOf (*track), expected);

    // The play position moves past the written span: (30 + 16) % 32 = 14 steps, which is 3.5
    // beats.
    EXPECT_DOUBLE_EQ (doc.startPpq.load(), 3.5);
    EXPECT_TRUE (doc.restartRequested.load());
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
}

TEST_F (GeneratorPanel, OctaveUnisonWritesEachRowNoteAndItsUpperOctaveOnce)
{
    onlyBaseRow();
    panel.octaveUnisonButton.triggerClick();
    guitest::pumpMessages (20);

    // The upper octave is added only while it stays within 127: 115 adds 127, but 120 would need
    // 132, so it writes 120 alone.
    for (auto [base, expectedNotes] : std::initializer_list<std::pair<int, std::set<int>>> {
             { 60, { 60, 72 } }, { 115, { 115, 127 } }, { 120, { 120 } } })
    {
        generator().baseNote = base;
        pressPut();

        std::set<int> atStep0;
        for (auto [step, note] : notesOf (*target()))
            if (step == 0)
                atStep0.insert (note);
        EXPECT_EQ (atStep0, expectedNotes) << base;
    }
}

TEST_F (GeneratorPanel, WithAllWeightsZeroAPutOnlyClearsAndStillMakesAnUndoStep)
{
    // Bar 1 carries the only weight; a double click on it empties the weights.
    auto& weights = panel.divisionView;
    // Integer division of the width by 8 gives the slot width; 1.5 slots lands in the middle of
    // bar 1.
    const auto x = 1.5f * (float) (weights.getWidth() / 8);
    weights.mouseDoubleClick (guitest::mouseEvent (weights, { x, 10.0f }, { x, 10.0f }, 2, guitest::leftButton()));
    ASSERT_EQ (generator().divisionWeights[1], 0.0);

    pressPut();
    // With every weight at 0 nothing is written, but the clear still counts as one undoable
    // action.
    EXPECT_TRUE (notesOf (*target()).empty());
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
}

TEST_F (GeneratorPanel, WithoutAPutCallbackThePutButtonDoesNothing)
{
    // The chord panel's generator before a chord panel gave it its callbacks.
    GeneratorComponent chordSide (doc, *doc.chordPanelGenerator, false);
    // Without an onPutSequence callback the put button changes no track and records no action.
    ASSERT_EQ (doc.chordPanelGenerator->onPutSequence, nullptr);

    const auto before = trackText();
    chordSide.putButton->button.triggerClick();
    guitest::pumpMessages (20);

    EXPECT_EQ (trackText(), before);
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
}

TEST_F (GeneratorPanel, APutIntoATargetTrackThatWentAwayChangesNothing)
{
    // A track added as an undo step, made the target, then undone away while
    // the window stays open.
    auto& pattern = *doc.selectedPattern;
    const auto [uuid, next] = pattern.addTrack ("Added");
    auto added = pattern.getTrackByUuid (uuid);
    ASSERT_NE (added, nullptr);
    // Pushing the addition as an action means the undo below removes the track, leaving
    // lastSelectedTrack naming a uuid the pattern no longer holds.
    doc.actionManager.push (new TrackAdditionAction (doc, pattern.uuid, *added, next));
    pattern.lastSelectedTrack = uuid;
    added.reset();

    doc.actionManager.undo();
    ASSERT_EQ (pattern.getTrackByUuid (uuid), nullptr);

    doc.modified = false;
    const auto actions = doc.actionManager.getNumActions();
    const auto cursor = doc.actionManager.getCursor();
    std::map<juce::String, juce::String> texts;
    for (auto& t : pattern.tracks)
        texts[t->uuid] = std::unique_ptr<juce::XmlElement> (t->exportToXML (false))->toString();

    pressPut();

    EXPECT_EQ (doc.actionManager.getNumActions(), actions);
    // The put does not even push a no-op action, which would drop the pending redo step.
    EXPECT_EQ (doc.actionManager.getCursor(), cursor);    // the redo step is still there
    EXPECT_FALSE (doc.modified);
    EXPECT_FALSE (doc.restartRequested.load());
    // startPpq keeps the fixture's 99, so the play position was not moved.
    EXPECT_EQ (doc.startPpq.load(), 99.0);
    for (auto& t : pattern.tracks)
        EXPECT_EQ (std::unique_ptr<juce::XmlElement> (t->exportToXML (false))->toString(), texts[t->uuid]);
}

TEST_F (GeneratorPanel, APutAfterAStateRestoreWritesIntoTheRestoredTargetOnly)
{
    // A document whose selected pattern names a last selected track it does not hold.
    juce::MemoryOutputStream saved;
    doc.exportAsXML (saved);
    auto text = saved.toString();
    const auto oldUuid = target()->uuid;
    // The saved document is edited so that, once reloaded, its selected pattern points at a track
    // it does not hold.
    text = text.replace ("lastSelectedTrack=\"" + oldUuid + "\"", "lastSelectedTrack=\"gone\"");
    ASSERT_TRUE (text.contains ("lastSelectedTrack=\"gone\""));

    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    ASSERT_TRUE (doc.importFromXML (stream));
    doc.actionManager.clear();
    doc.modified = false;
    doc.restartRequested.store (false);

    pressPut();
    // With no resolvable target the put does nothing, not even an undo step.
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);
    EXPECT_FALSE (doc.modified);
    EXPECT_FALSE (doc.restartRequested.load());

    // Once the restored pattern has a target again, the same panel writes into it.
    auto& pattern = *doc.selectedPattern;
    // The same panel, with no rebuild, writes into the track once the pattern names it again.
    pattern.lastSelectedTrack = pattern.tracks.front()->uuid;
    pressPut();
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    // All 32 steps of that track get a note.
    EXPECT_EQ (notesOf (*pattern.tracks.front()).size(), 32u);
}

TEST_F (GeneratorPanel, ListensOnlyWhenAskedAndLeavesTheListOnDestruction)
{
    const auto count = [this] (const DocInfoUpdateListener* l)
    {
        return std::count (doc.listeners.begin(), doc.listeners.end(), l);
    };

    // Built with the listening flag set, the fixture's panel appears once in the document's
    // listener list.
    EXPECT_EQ (count (&panel), 1);

    {
        GeneratorComponent quiet (doc, *doc.chordPanelGenerator, false);
        // Without the flag the panel never registers.
        EXPECT_EQ (count (&quiet), 0);
    }

    auto listening = std::make_unique<GeneratorComponent> (doc, generator(), true);
    const auto* address = listening.get();
    EXPECT_EQ (count (address), 1);
    listening.reset();
    // Destroying a listening panel removes it from the list.
    EXPECT_EQ (count (address), 0);

    // A notification from another thread reaches the panel on the message thread.
    std::thread other ([this] { panel.onDocInfoUpdate (DocInfoUpdateListener::AllCategories); });
    other.join();
    guitest::pumpMessages (50);
}

TEST_F (GeneratorPanel, TheWindowHidesOnCloseAndKeepsItsPanel)
{
    GeneratorWindow window ("Arpeggiator", juce::Colour (gCommonBG), generator());
    auto* content = new GeneratorComponent (doc, generator(), true);
    content->setSize (220, 420);
    window.setContentOwned (content, true);
    window.setVisible (true);

    guitest::click (*content->editToolButtons, 33.0f, 10.0f);
    content->nextArpeggioButton.triggerClick();
    guitest::pumpMessages (20);
    generator().arpeggio.cells[3][3] = 127;

    // Closing the window only hides it; the same content, with its tool, preset index and edited
    // cells, is there when it is shown again.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    window.setVisible (true);

    EXPECT_EQ (window.getContentComponent(), content);
    EXPECT_FALSE (content->arpeggioView->editMode);
    EXPECT_EQ (content->arpeggioPresetIndex, 1);
    EXPECT_EQ (generator().arpeggio.cells[3][3], 127);
    EXPECT_EQ (window.getName(), "Arpeggiator");
}
