// The song view: its frame and bar, the timeline's blocks, drops, moves, ruler,
// zoom, delete and duplicate, and the song's play cursor.

#include "EditorTestSupport.h"

#include "editors/SongEdits.h"
#include "editors/SongGeometry.h"
#include "editors/SongStructureView.h"
#include "editors/SongUpperBar.h"
#include "editors/SongView.h"

using namespace editortest;
using guitest::mouseEvent;

namespace
{
    // Patterns "A" (8 beats), "B" (4) and "C" (8) played in that order, in a song
    // view 880 x 100 in song mode: with the default zoom the blocks lie at
    // x 10..90, 90..130 and 130..210 of the timeline.
    class SongViewFixture : public DocumentFixture
    {
    protected:
        // DocumentFixture::SetUp runs first because it creates doc. The undo history and the
        // modified flag are cleared after the song is built, so every test starts with zero undo
        // steps and can count the steps its own edits add.
        void SetUp() override
        {
            DocumentFixture::SetUp();

            // The document's first pattern becomes "A". Its 8 beats give the block x 10..90 at the
            // default 10 px per beat.
            a = doc->patterns.front();
            a->name = "A";
            b = addPattern ("B", 4);
            c = addPattern ("C", 8);
            // Song mode. The ruler test below shows that in pattern mode the timeline ignores
            // clicks.
            doc->patternMode = false;

            setSong ({ a, b, c });
            doc->actionManager.clear();
            doc->modified = false;

            // The view is built only after the song exists, so its first layout already sees the
            // 20-beat song.
            view = std::make_unique<SongView> (*doc);
            view->setBounds (0, 0, 880, 100);
        }

        // The view holds a reference to *doc, so it is destroyed before the patterns and before
        // DocumentFixture::TearDown.
        void TearDown() override
        {
            view.reset();
            a.reset(); b.reset(); c.reset();
            DocumentFixture::TearDown();
        }

        // Adds a pattern of the given length to the document's pattern list and returns it. It
        // takes trackLock around the change, as setSong does for the song.
        std::shared_ptr<Pattern> addPattern (const juce::String& name, int beats)
        {
            auto p = std::make_shared<Pattern> (*doc, name);
            p->numBeats = beats;
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->patterns.push_back (p);
            return p;
        }

        // Replaces the whole song with one unselected entry per pattern, in order. Ids run "i0",
        // "i1", ..., which is what select() takes below: "i1" is the second entry. Each start is
        // given as 0.0, and reconstruct() runs once the list is complete. An empty list gives an
        // empty song.
        void setSong (std::vector<std::shared_ptr<Pattern>> list)
        {
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->song->entries.clear();
            int n = 0;
            for (auto& p : list)
                doc->song->entries.push_back ({ p, "i" + juce::String (n++), false, 0.0 });
            doc->song->reconstruct();
        }

        SongStructureView& timeline() { return *view->structureView; }

        // Writes the song as pattern names with "*" after each selected entry. For example, "AB*C"
        // means the second entry, B, is selected.
        juce::String song() const
        {
            juce::String text;
            for (auto& e : doc->song->entries)
                text << e.pattern->name << (e.selected ? "*" : "");
            return text;
        }

        // A click without movement: press and release at the same point with a click count of 1,
        // with the given buttons held.
        void press (juce::Component& target, float x, float y, juce::ModifierKeys buttons)
        {
            target.mouseDown (mouseEvent (target, { x, y }, { x, y }, 1, buttons));
            target.mouseUp (mouseEvent (target, { x, y }, { x, y }, 1, buttons));
        }

        // y 40 lies in the block lane under the ruler. Ruler clicks below use y 10.
        void clickBlock (float x)  { press (timeline(), x, 40.0f, guitest::leftButton()); }

        // Presses at fromX, moves to toX and releases, all on the block lane.
        void dragBlock (float fromX, float toX)
        {
            guitest::dragThrough (timeline(), { fromX, 40.0f }, { { toX, 40.0f } });
        }

        // Drives the drag-and-drop target in the order a real drag uses: enter, move, drop. The
        // pattern is named by its uuid in the description.
        void drop (const std::shared_ptr<Pattern>& p, int x)
        {
            juce::DragAndDropTarget::SourceDetails details (p->uuid, nullptr, { x, 40 });
            timeline().itemDragEnter (details);
            timeline().itemDragMove (details);
            timeline().itemDropped (details);
        }

        std::unique_ptr<SongView> view;
        std::shared_ptr<Pattern> a, b, c;
    };
}

//==============================================================================
TEST_F (SongViewFixture, FrameOf100PxGivesTheTimeline58PxUnderTheBar)
{
    // The 100 px height splits into the 30 px bar, a 2 px gap, the 58 px timeline and the 10 px
    // scroll bar: 30 + 2 + 58 + 10 = 100.
    EXPECT_EQ (view->upperBar->getBounds(), juce::Rectangle<int> (0, 0, 880, 30));
    EXPECT_EQ (timeline().getBounds(), juce::Rectangle<int> (0, 32, 870, 58));
    EXPECT_EQ (view->scrollBar.getBounds(), juce::Rectangle<int> (10, 90, 860, 10));
    EXPECT_EQ (view->upperBar->loopButton.getBounds(), juce::Rectangle<int> (52, 2, 26, 26));
    EXPECT_EQ (timeline().playCursor.getHeight(), 58);
    EXPECT_EQ (timeline().insertIndicator.getWidth(), 10);

    // The scroll bar covers the song's 20 beats and 200 px after them.
    EXPECT_DOUBLE_EQ (view->scrollBar.getMaximumRangeLimit(), 400.0);
    // The range is 20 beats × 10 px + 200 px = 400. The 860 px bar shows all of it, so the range
    // size equals the limit.
    EXPECT_DOUBLE_EQ (view->scrollBar.getCurrentRangeSize(), 400.0);     // all of it fits into the 860 px

    // A lower frame: each band takes what is left.
    view->setSize (880, 35);
    // Only 35 px are left. The scroll bar keeps the bottom 10 px (y 25..35), and the timeline is
    // clamped to a height of 0 rather than a negative one.
    EXPECT_EQ (timeline().getHeight(), 0);
    EXPECT_EQ (view->scrollBar.getBounds(), juce::Rectangle<int> (10, 25, 860, 10));
}

TEST_F (SongViewFixture, BlocksAreDrawnOnTheLaneWithTheSelectedOneFramedInWhite)
{
    // "i1" is the B entry, x 90..130, so the white frame is checked at x 95 near the bottom edge
    // of the 58 px lane.
    doc->song->select ("i1");
    const auto image = guitest::render (timeline());

    // x 5 lies left of the origin at x 10. x 400 lies past the song's end at x 210.
    EXPECT_TRUE (colourNear (image.getPixelAt (5, 40), juce::Colour (gCommonBG)));          // left of the origin
    EXPECT_TRUE (colourNear (image.getPixelAt (400, 40), juce::Colour (0xFF292929)));       // the lane
    EXPECT_TRUE (colourNear (image.getPixelAt (20, 50), juce::Colour (gCommonBGHighlighted)));  // a block face
    EXPECT_TRUE (colourNear (image.getPixelAt (10, 40), juce::Colour (0xFF3A3A3A)));        // its frame
    EXPECT_TRUE (colourNear (image.getPixelAt (95, 57), juce::Colour (0xFFFFFFFF), 40));    // the selected frame
    // The search box x 11..89, y 21..57 lies inside block A, under the ruler.
    EXPECT_GT (countPixels (image, { 11, 21, 78, 36 }, juce::Colours::white, 60), 5);       // the name "A"

    // Ruler: a tick at every beat, longer on every eighth. A line on a whole x
    // covers half of the pixel on either side.
    auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness(); };
    // Beat 1 is at x = 10 + 1 × 10 = 20. Its short tick reaches y 17 but not y 12.
    EXPECT_GT (brightness (20, 17) + brightness (19, 17), 0.9f);
    EXPECT_LT (brightness (20, 12) + brightness (19, 12), 0.3f);
    // Beat 8 is at x 90. It gets the long tick that reaches y 12.
    EXPECT_GT (brightness (90, 12) + brightness (89, 12), 0.9f);
}

// The exponents are powers of two. At 10 px per beat a tick falls on every beat and a number on
// every 8th. At 2 px both spacings double, and at 1 px they double again. At 100 px the spacing
// stays at one beat rather than falling below it.
TEST (SongGeometry, RulerSpacingFollowsTheZoom)
{
    struct Case { double px; int tickEvery, numberEvery; };

    for (const auto& c : { Case { 10.0, 1, 8 }, Case { 2.0, 2, 16 }, Case { 1.0, 4, 32 }, Case { 100.0, 1, 8 } })
    {
        EXPECT_EQ (1 << songgeometry::tickExponent (c.px), c.tickEvery) << c.px;
        EXPECT_EQ (1 << songgeometry::numberExponent (c.px), c.numberEvery) << c.px;
    }
}

//==============================================================================
TEST_F (SongViewFixture, AnEmptySongShowsTheHintAndItsLaneDoesNothing)
{
    // Clearing restartRequested after the song changes lets the click at the end show that the
    // empty lane asks for no restart.
    setSong ({});
    doc->restartRequested.store (false);
    const auto image = guitest::render (timeline());

    for (int x : { 30, 100, 150 })
        EXPECT_TRUE (colourNear (image.getPixelAt (x, 24), juce::Colour (0xFF292929))) << "no block at " << x;

    // The hint, centred in the lane (the play cursor rests at the lane's start).
    const auto text = guitest::boundsOfColour (image.getClippedImage ({ 20, 21, 850, 37 }), juce::Colours::white, 60)
                          .translated (20, 21);
    EXPECT_GT (text.getWidth(), 250);
    EXPECT_NEAR (text.getCentreX(), 435, 20);

    // B is selected first, so an unchanged selectedPattern shows the click on the empty lane
    // selected nothing.
    doc->selectPattern (b);
    clickBlock (30.0f);
    EXPECT_EQ (doc->selectedPattern, b);
    EXPECT_FALSE (doc->restartRequested.load());
}

TEST_F (SongViewFixture, RulerClickMovesPlaybackThereUnsnappedAndPastTheEndToTheEnd)
{
    struct Case { float x; bool moves; double beat; };

    // x 35 gives (35 − 10) / 10 = 2.5 beats, kept unsnapped. x 600 would be beat 59, which is
    // clamped to the song's end at 20. x 5 lies left of the origin, so it does not move playback.
    for (const auto& c : { Case { 35.0f, true, 2.5 }, Case { 10.0f, true, 0.0 }, Case { 600.0f, true, 20.0 },
                           Case { 5.0f, false, 0.0 } })
    {
        doc->restartRequested.store (false);
        // -1 is not a position a click can set, so a stale value cannot pass for beat 0.
        doc->startPpq.store (-1.0);
        press (timeline(), c.x, 10.0f, guitest::leftButton());

        EXPECT_EQ (doc->restartRequested.load(), c.moves) << c.x;
        if (c.moves)
            EXPECT_DOUBLE_EQ (doc->startPpq.load(), c.beat) << c.x;
    }

    EXPECT_EQ (song(), "ABC") << "the ruler selects nothing";
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);

    // An empty song locates at its start.
    setSong ({});
    // With no entries, any x on the ruler locates at beat 0.
    press (timeline(), 300.0f, 10.0f, guitest::leftButton());
    EXPECT_DOUBLE_EQ (doc->startPpq.load(), 0.0);

    // The pattern view's song frame is hidden and takes nothing.
    setSong ({ a });
    doc->patternMode = true;
    doc->restartRequested.store (false);
    press (timeline(), 35.0f, 10.0f, guitest::leftButton());
    EXPECT_FALSE (doc->restartRequested.load());
}

TEST_F (SongViewFixture, ClickOnABlockSelectsItAndItsPattern)
{
    GUI_TEST_REQUIRES_DISPLAY();     // the right button's menu opens on the display

    // x 100 lies in B (90..130). Selecting the block also makes B the document's selected pattern.
    clickBlock (100.0f);
    EXPECT_EQ (song(), "AB*C");
    EXPECT_EQ (doc->selectedPattern, b);

    // Exactly at the song's end: no block.
    clickBlock (210.0f);
    EXPECT_EQ (song(), "AB*C");

    // The right button selects the block under it before the menu opens.
    press (timeline(), 150.0f, 40.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (song(), "ABC*");
    EXPECT_EQ (doc->selectedPattern, c);
    // A true result means a menu was open, so the right click opened it after selecting C.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages();
    // Selection through clicks and the menu adds no undo step.
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

//==============================================================================
TEST_F (SongViewFixture, DropLandsBeforeOrAfterTheBlockByItsMiddle)
{
    struct Case { int x; const char* expected; int markerCentre; };

    // The drop goes before a block left of its middle and after it from the middle on. The middles
    // are x 50 for A, 110 for B and 170 for C. For example, x 109 lies left of B's middle, so the
    // copy goes before B, at the A|B boundary whose marker is centred at 90. The inserted copy is
    // the one marked selected.
    const Case cases[] {
        { 49, "B*ABC", 10 },    // left of the middle of the first block: first
        { 50, "AB*BC", 90 },    // at the middle: after it
        { 5, "B*ABC", 10 },     // left of the lane
        { 109, "AB*BC", 90 },
        { 111, "ABB*C", 130 },
        { 209, "ABCB*", 210 },  // right of the middle of the last block: appended
        { 600, "ABCB*", 210 },
    };

    for (const auto& drop : cases)
    {
        SCOPED_TRACE (drop.x);
        setSong ({ a, b, c });
        doc->actionManager.clear();
        const auto selectedBefore = doc->selectedPattern;

        // The loop variable shadows the fixture's drop(), so the three calls are made here
        // directly.
        juce::DragAndDropTarget::SourceDetails details (b->uuid, nullptr, { drop.x, 40 });
        timeline().itemDragEnter (details);
        timeline().itemDragMove (details);
        EXPECT_TRUE (timeline().insertIndicator.isVisible());
        EXPECT_EQ (timeline().insertIndicator.getBounds().getCentreX(), drop.markerCentre);
        timeline().itemDropped (details);

        EXPECT_EQ (song(), drop.expected);
        // After the drop, insertIndex returns to -1 and the marker is hidden.
        EXPECT_EQ (timeline().insertIndex, -1);
        EXPECT_FALSE (timeline().insertIndicator.isVisible());
        EXPECT_EQ (doc->selectedPattern, selectedBefore) << "a drop does not change the selected pattern";
        EXPECT_EQ (doc->actionManager.getNumActions(), 1u);

        // Each drop is a single undo step that restores "ABC".
        doc->actionManager.undo();
        EXPECT_EQ (song(), "ABC");
    }
}

TEST_F (SongViewFixture, DropOfAnUnknownPatternAndADragThatLeavesChangeNothing)
{
    // No pattern has this uuid. Entering, moving and leaving with it leave no insert position or
    // marker behind.
    juce::DragAndDropTarget::SourceDetails unknown (juce::String ("no such pattern"), nullptr, { 50, 40 });
    timeline().itemDragEnter (unknown);
    timeline().itemDragMove (unknown);
    timeline().itemDragExit (unknown);
    EXPECT_EQ (timeline().insertIndex, -1);
    EXPECT_FALSE (timeline().insertIndicator.isVisible());

    timeline().itemDropped (unknown);
    EXPECT_EQ (song(), "ABC");
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);

    // Without a move over the lane the drop appends.
    timeline().itemDropped ({ a->uuid, nullptr, { 20, 40 } });
    EXPECT_EQ (song(), "ABCA*");
}

TEST_F (SongViewFixture, MovingABlockOntoItsOwnBoundariesAddsNoUndoStep)
{
    struct Case { float toX; const char* expected; int steps; };

    // The moves drag B from x 110. Landing on either of B's own boundaries (x 90 or 130), or
    // inside B itself, leaves the order unchanged and records no undo step. x 175 lies past C's
    // middle at 170, so B goes last. x 30 lies left of A's middle at 50, so B goes first.
    const Case cases[] {
        { 90.0f, "AB*C", 0 },      // between the first and the second block
        { 130.0f, "AB*C", 0 },     // between the second and the third
        { 100.0f, "AB*C", 0 },
        { 175.0f, "ACB*", 1 },     // past the middle of the third: last
        { 30.0f, "B*AC", 1 },      // left of the middle of the first: first
    };

    for (const auto& move : cases)
    {
        SCOPED_TRACE (move.toX);
        setSong ({ a, b, c });
        doc->actionManager.clear();

        dragBlock (110.0f, move.toX);

        EXPECT_EQ (song(), move.expected);
        EXPECT_EQ ((int) doc->actionManager.getNumActions(), move.steps);
        EXPECT_FALSE (timeline().insertIndicator.isVisible());
        EXPECT_EQ (timeline().insertIndex, -1);

        if (move.steps > 0)
        {
            std::vector<double> starts;
            for (auto& e : doc->song->entries)
                starts.push_back (e.start);
            // A move keeps the song 20 beats long: the last entry's start plus its length comes to
            // 20.
            EXPECT_EQ (starts.back() + doc->song->entries.back().pattern->numBeats, 20.0);
        }
    }
}

TEST_F (SongViewFixture, ADragFromTheRulerMovesNothing)
{
    doc->song->select ("i0");
    // The drag starts in the ruler at y 10, so no block moves and A stays selected.
    guitest::dragThrough (timeline(), { 20.0f, 10.0f }, { { 180.0f, 10.0f } });
    EXPECT_EQ (song(), "A*BC");
    EXPECT_FALSE (timeline().insertIndicator.isVisible());
}

//==============================================================================
TEST_F (SongViewFixture, DeleteAndDuplicateByKeyAndMenuAreEachOneUndoStep)
{
    doc->song->select ("i1");

    // Cmd+D duplicates the selected B right after itself, and the copy becomes the selected entry.
    // The following Delete removes that copy, leaving nothing selected.
    EXPECT_TRUE (view->keyPressed (guitest::commandKey ('d')));
    EXPECT_EQ (song(), "ABB*C");
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (song(), "ABC");
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);

    // Nothing selected: the step is there and changes nothing either way.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (doc->actionManager.getNumActions(), 3u);
    doc->actionManager.undo();
    EXPECT_EQ (song(), "ABC");
    doc->actionManager.redo();
    EXPECT_EQ (song(), "ABC");

    // Neither Cmd+X nor a plain D is handled.
    EXPECT_FALSE (view->keyPressed (guitest::commandKey ('x')));
    EXPECT_FALSE (view->keyPressed (guitest::key ('d')));

    // The menu: its items name their keys and do the same.
    auto menu = timeline().createMenu();
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    // The menu has exactly two items, Delete and then Duplicate.
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Delete");
    EXPECT_EQ (items[1].text, "Duplicate");

    doc->song->select ("i0");
    items[1].action();
    EXPECT_EQ (song(), "AA*BC");
    items[0].action();
    EXPECT_EQ (song(), "ABC");
    // The two menu actions add two steps to the earlier 3, giving 5. Undo brings back the
    // duplicate.
    EXPECT_EQ (doc->actionManager.getNumActions(), 5u);
    doc->actionManager.undo();
    EXPECT_EQ (song(), "AA*BC");
}

TEST_F (SongViewFixture, SongKeysReachTheSongViewFromTheClickedTimeline)
{
    GUI_TEST_REQUIRES_DISPLAY();

    guitest::TestWindow window (*view);
    ASSERT_TRUE (window.focus (timeline()));

    // The click at x 150 selects C, so Delete removes C and leaves "AB".
    clickBlock (150.0f);
    EXPECT_TRUE (window.press (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (song(), "AB");
    EXPECT_TRUE (window.press (guitest::commandKey ('z')) == false) << "undo is the editor root's key";
}

//==============================================================================
TEST (SongGeometry, ZoomStepsByAtMostAFifthAndStaysWithinItsLimits)
{
    // A wheel step is capped at 0.04. Smaller steps, and zero, pass through unchanged.
    EXPECT_DOUBLE_EQ (songgeometry::limitWheelStep (1.0), 0.04);
    EXPECT_DOUBLE_EQ (songgeometry::limitWheelStep (-0.01), -0.01);
    EXPECT_DOUBLE_EQ (songgeometry::limitWheelStep (0.0), 0.0);

    // A full step of 0.04 changes the zoom by a fifth: 10 becomes 12 going in and 8 going out.
    EXPECT_NEAR (songgeometry::zoomAfterStep (10.0, 0.04), 12.0, 1.0e-5);
    EXPECT_NEAR (songgeometry::zoomAfterStep (10.0, -0.04), 8.0, 1.0e-5);
    // The zoom stays within 1..100 px per beat. 90 × 1.2 = 108 is cut to 100, and 1.1 × 0.8 = 0.88
    // is raised to 1.
    EXPECT_DOUBLE_EQ (songgeometry::zoomAfterStep (90.0, 0.04), 100.0);
    EXPECT_DOUBLE_EQ (songgeometry::zoomAfterStep (1.1, -0.04), 1.0);
}

TEST_F (SongViewFixture, CommandWheelZoomsAroundTheMouse)
{
    // A song of 96 beats, wider than the view.
    setSong ({ a, a, a, a, a, a, a, a, a, a, a, a });

    const auto zoomIn = wheelDetails (0.0f, 1.0f);
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys commandShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    // Turns a timeline x into a beat at the current scroll and zoom. At the start, x 400 gives
    // (400 − 10) / 10 = 39.
    auto beatAt = [this] (float x) { return ((double) x - timeline().originX()) / doc->songPixelsPerBeat; };

    // A vertical wheel with Cmd alone zooms by a factor of 1.
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, command), zoomIn);
    EXPECT_DOUBLE_EQ (doc->songPixelsPerBeat, 10.0);

    // With Shift as well each step is a fifth more, and beat 39 stays under the mouse.
    ASSERT_DOUBLE_EQ (beatAt (400.0f), 39.0);
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, commandShift), zoomIn);
    // One step gives 10 × 1.2 = 12, and a second gives 14.4. The beat under the mouse may drift by
    // less than one pixel's worth of beats.
    EXPECT_NEAR (doc->songPixelsPerBeat, 12.0, 1.0e-5);
    EXPECT_NEAR (beatAt (400.0f), 39.0, 1.0 / 12.0);
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, commandShift), zoomIn);
    EXPECT_NEAR (doc->songPixelsPerBeat, 14.4, 1.0e-4);
    EXPECT_NEAR (beatAt (400.0f), 39.0, 1.0 / 14.4);
    // The scroll range follows the zoom: 96 × 14.4 + 200 = 1582.4.
    EXPECT_DOUBLE_EQ (view->scrollBar.getMaximumRangeLimit(), 96.0 * doc->songPixelsPerBeat + 200.0);

    // An inertial event is ignored.
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, commandShift), wheelDetails (0.0f, 1.0f, true));
    EXPECT_NEAR (doc->songPixelsPerBeat, 14.4, 1.0e-4);

    for (int i = 0; i < 40; ++i)
        timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, commandShift), zoomIn);
    // Forty more steps run past the limit and stop at 100.
    EXPECT_DOUBLE_EQ (doc->songPixelsPerBeat, 100.0);

    for (int i = 0; i < 80; ++i)
        timeline().mouseWheelMove (guitest::mouseAt (timeline(), 400.0f, 40.0f, commandShift), wheelDetails (0.0f, -1.0f));
    EXPECT_DOUBLE_EQ (doc->songPixelsPerBeat, 1.0);
    // At 1 px per beat the range is 96 + 200 = 296 px. That fits the view, so the scroll position
    // returns to 0.
    EXPECT_DOUBLE_EQ (timeline().scrollStart(), 0.0) << "at 1 px per beat the song fits";
}

TEST_F (SongViewFixture, WheelWithoutCommandScrollsWithShiftOrAHorizontalWheel)
{
    // At 100 px per beat the 20-beat song needs 2200 px, so there is room to scroll. resized() is
    // called so the view takes the new zoom.
    doc->songPixelsPerBeat = 100.0;
    timeline().resized();

    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    // With Shift held, a vertical delta of -1 scrolls 100 px to the right, which moves the origin
    // from 10 to 10 − 100 = -90.
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 100.0f, 40.0f, shift), wheelDetails (0.0f, -1.0f));
    EXPECT_DOUBLE_EQ (timeline().scrollStart(), 100.0);
    EXPECT_EQ (timeline().originX(), -90);

    // A horizontal delta of -0.5 scrolls by half as much, 50 px, taking the scroll position from
    // 100 to 150.
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 100.0f, 40.0f), wheelDetails (-0.5f, 0.0f));
    EXPECT_DOUBLE_EQ (timeline().scrollStart(), 150.0);

    // A plain vertical wheel is the page's: the song stays.
    timeline().mouseWheelMove (guitest::mouseAt (timeline(), 100.0f, 40.0f), wheelDetails (0.0f, -1.0f));
    EXPECT_DOUBLE_EQ (timeline().scrollStart(), 150.0);
}

//==============================================================================
TEST_F (SongViewFixture, LoopToggleFollowsTheSongAndLeavesTheDocumentUnmodified)
{
    auto& loop = view->upperBar->loopButton;
    // Looping is on by default, and the button shows that state.
    EXPECT_TRUE (loop.getToggleState());
    EXPECT_EQ (loop.getTooltip(), "Loop playback");

    // The toggle changes the song's loop flag only. The document stays unmodified and no undo step
    // is recorded.
    loop.triggerClick();
    pumpMessages();
    EXPECT_FALSE (doc->song->loop.load());
    EXPECT_FALSE (doc->modified);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);

    doc->song->loop.store (true);
    // The button follows the song's flag once TransportChanged is sent.
    doc->notifyListeners (DocInfoUpdateListener::TransportChanged);
    EXPECT_TRUE (loop.getToggleState());

    const auto image = guitest::render (*view->upperBar);
    // The top line lies on the edge: half of it is drawn.
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 0), juce::Colour (0xFF1F1F1F).interpolatedWith (juce::Colour (0xFF333333), 0.5f), 3));
    EXPECT_GT (countPixels (image, { 0, 0, 50, 30 }, juce::Colours::white, 60), 10);     // "Song"
    EXPECT_GT (countPixels (image, { 52, 2, 26, 26 }, juce::Colours::white, 60), 30);    // the loop icon
}

TEST_F (SongViewFixture, PlayCursorFoldsIntoALoopingSongAndRunsOnOtherwise)
{
    // When looping, the shown position is the play position folded into the song's length: 25 in a
    // 20-beat song shows at 5. Without looping it stays at 25. A song of length 0 shows 0.
    EXPECT_DOUBLE_EQ (TimeIndicatorInSong::shownPosition (25.0, 20.0, true), 5.0);
    EXPECT_DOUBLE_EQ (TimeIndicatorInSong::shownPosition (25.0, 20.0, false), 25.0);
    EXPECT_DOUBLE_EQ (TimeIndicatorInSong::shownPosition (25.0, 0.0, true), 0.0);

    auto& cursor = timeline().playCursor;
    doc->displayPpq.store (25.0);
    cursor.timerCallback();
    // The cursor sits at x 10 + 5 beats × 10 px = 60. Without looping, it sits at 10 + 25 × 10 =
    // 260, past the song's end at 210.
    EXPECT_EQ (cursor.getX(), 60);
    EXPECT_EQ (cursor.getBounds().getHeight(), 58);

    doc->song->loop.store (false);
    cursor.timerCallback();
    EXPECT_EQ (cursor.getX(), 260);

    setSong ({});
    doc->song->loop.store (true);
    cursor.timerCallback();
    // An empty song has length 0, so the cursor shows at beat 0, which is x 10.
    EXPECT_EQ (cursor.getX(), 10) << "an empty song's cursor rests at its start";
}

TEST_F (SongViewFixture, PlayCursorFollowsOnlyWhileTheSongViewIsShownAndCatchesUpWhenItComesBack)
{
    auto& cursor = timeline().playCursor;

    // Made hidden, as the editor root's pattern view leaves it.
    EXPECT_FALSE (view->isVisible());
    EXPECT_FALSE (cursor.isTimerRunning());

    doc->displayPpq.store (25.0);
    // Showing the view starts the timer and puts the cursor at the current position at once. With
    // looping on, position 25 folds to 5, which gives x 60.
    view->setVisible (true);
    EXPECT_TRUE (cursor.isTimerRunning());
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicatorInSong::intervalMs);
    EXPECT_EQ (cursor.getX(), 60) << "at the current position at once";

    view->setVisible (false);
    EXPECT_FALSE (cursor.isTimerRunning());
}
