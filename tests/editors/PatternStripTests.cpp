// The pattern tile strip: where tiles go, the "+" tile, selecting, reordering
// with Cmd-drag, the tile menu's commands with their undo steps, renaming, and
// a paint that never waits for the real-time side.

#include "EditorTestSupport.h"

#include "editors/PatternSelector.h"
#include "editors/PatternStripEdits.h"
#include "editors/PatternThumbnail.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace editortest;
using guitest::dragThrough;
using guitest::leftButton;
using guitest::mouseEvent;

namespace
{
    // A strip as the editor root has it, 880 px wide, after the root's first
    // update; the document holds patterns "Pattern1" .. "Pattern<n>".
    class StripFixture : public DocumentFixture
    {
    protected:
        // Only appends, so a count at or below the current size adds nothing. Either way the first
        // pattern is selected and the undo history and modified flag are cleared, so later checks
        // of getNumActions and modified see only the test's own edits.
        void makePatterns (int count)
        {
            while ((int) doc->patterns.size() < count)
                patternstrip::appendNewPattern (*doc);

            doc->selectPattern (doc->patterns.front());
            doc->actionManager.clear();
            doc->modified = false;
        }

        // A height of 50 is what gives the 48 px tiles checked below. The notification plays the
        // part of the root's first update, after which the tests read thumbnails and additionTile.
        void makeStrip (int width = 880)
        {
            strip = std::make_unique<PatternSelectorComponent> (*doc);
            strip->setBounds (0, 0, width, 50);
            doc->notifyListeners (DocInfoUpdateListener::AllCategories);
        }

        // The strip was built on *doc, so it is destroyed before the base fixture's teardown runs.
        void TearDown() override
        {
            strip.reset();
            DocumentFixture::TearDown();
        }

        std::vector<juce::String> names() const
        {
            std::vector<juce::String> result;
            for (auto& p : doc->patterns)
                result.push_back (p->name);
            return result;
        }

        // at() throws on an index past the last tile, so a missing tile fails the test instead of
        // reading outside the vector.
        PatternThumbnail& tile (int index) { return *strip->thumbnails.at ((size_t) index); }

        void addSongEntry (const std::shared_ptr<Pattern>& p, const juce::String& instance)
        {
            // Song entries are changed and reconstructed under trackLock, the lock the real-time
            // side holds for whole blocks; reconstruct recomputes totalLength from the entries.
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->song->entries.push_back ({ p, instance, false, 0.0 });
            doc->song->reconstruct();
        }

        std::vector<juce::String> songPatterns() const
        {
            std::vector<juce::String> result;
            for (auto& e : doc->song->entries)
                result.push_back (e.pattern->name);
            return result;
        }

        // A release on the tile where it was pressed, with the button that pressed it.
        static void clickTile (juce::Component& target, juce::ModifierKeys buttons)
        {
            // Down and up land at the same point, so the tile sees a click and never a drag.
            const juce::Point<float> at (20.0f, 20.0f);
            target.mouseDown (mouseEvent (target, at, at, 1, buttons));
            target.mouseUp (mouseEvent (target, at, at, 1, buttons));
        }

        std::unique_ptr<PatternSelectorComponent> strip;
    };

    using VecS = std::vector<juce::String>;
}

//==============================================================================
TEST (PatternStripLayout, TilesTakeSlotsOf80PxAndThoseBeyondTheEdgeGetNoWidth)
{
    // tileBounds returns one rectangle per pattern plus one for the "+" tile. Each sits in an 80
    // px slot and is 2 px shorter than the strip's height of 50.
    const auto bounds = patternstrip::tileBounds (3, 880, 50, 0);
    ASSERT_EQ (bounds.size(), 4u);
    EXPECT_EQ (bounds[0], juce::Rectangle<int> (0, 0, 80, 48));
    EXPECT_EQ (bounds[2], juce::Rectangle<int> (160, 0, 80, 48));
    EXPECT_EQ (bounds[3], juce::Rectangle<int> (240, 0, 80, 48));     // the "+" tile

    // 12 patterns in 880 px: the eleventh slot keeps the 80 px left, the twelfth
    // and the "+" tile get nothing.
    const auto crowded = patternstrip::tileBounds (12, 880, 50, 0);
    EXPECT_EQ (crowded[10], juce::Rectangle<int> (800, 0, 80, 48));
    EXPECT_EQ (crowded[11].getWidth(), 0);
    EXPECT_EQ (crowded[12].getWidth(), 0);

    // A slot that crosses the edge is clipped: at 130 px the second slot keeps 130 - 80 = 50 px.
    // The last argument insets a tile on every side, so 80 x 48 becomes 74 x 42 at (3, 3).
    EXPECT_EQ (patternstrip::tileBounds (2, 130, 50, 0)[1], juce::Rectangle<int> (80, 0, 50, 48));
    EXPECT_EQ (patternstrip::tileBounds (1, 880, 50, 3)[0], juce::Rectangle<int> (3, 3, 74, 42));
}

TEST (PatternStripLayout, TheCrossOfTheAdditionTile)
{
    // Each bar is 22 px long and 2 thick, centred in the tile. The across bar starts at x (80 -
    // 22) / 2 = 29, y (48 - 2) / 2 = 23. The upright bar starts at x (80 - 2) / 2 = 39, y (48 -
    // 22) / 2 = 13. A tile too small for the bars gets empty rectangles.
    const auto [across, upright] = patternstrip::crossBars (80, 48);
    EXPECT_EQ (across, juce::Rectangle<int> (29, 23, 22, 2));
    EXPECT_EQ (upright, juce::Rectangle<int> (39, 13, 2, 22));

    const auto [tinyAcross, tinyUpright] = patternstrip::crossBars (2, 2);
    EXPECT_TRUE (tinyAcross.isEmpty());
    EXPECT_TRUE (tinyUpright.isEmpty());
}

TEST_F (StripFixture, AdditionTileDrawsItsFrameAndCrossAndLightensWhenHovered)
{
    makeStrip();
    auto& plus = strip->additionTile;
    // The fixture's single pattern takes slot 0, so the "+" tile sits in slot 1.
    ASSERT_EQ (plus.getBounds(), juce::Rectangle<int> (80, 0, 80, 48));

    const juce::Colour frame (gCommonBorder);
    auto image = guitest::render (plus);
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), juce::Colour (gCommonBG)));
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 20), frame));             // the frame
    EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), juce::Colour (gCommonBG)));
    // Each bar covers 22 x 2 = 44 pixels, all in the frame colour.
    EXPECT_EQ (countPixels (image, { 29, 23, 22, 2 }, frame, 2), 44);        // the cross
    EXPECT_EQ (countPixels (image, { 39, 13, 2, 22 }, frame, 2), 44);
    // The pixel just left of the across bar keeps the background, so the bar is no wider than 22.
    EXPECT_TRUE (colourNear (image.getPixelAt (28, 23), juce::Colour (gCommonBG)));

    plus.mouseEnter (guitest::mouseAt (plus, 5, 5));
    image = guitest::render (plus);
    // Hovering lifts the face from gCommonBG to 0xFF333333 and the cross to 0xFF4E4E4E; (40, 24)
    // lies inside both bars.
    EXPECT_TRUE (colourNear (image.getPixelAt (10, 10), juce::Colour (0xFF333333)));
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 24), juce::Colour (0xFF4E4E4E)));

    plus.mouseExit (guitest::mouseAt (plus, 5, 5));
    EXPECT_FALSE (plus.isHovered);
}

TEST_F (StripFixture, TilesFollowThePatternListAndTheSelectedTileIsLighterWithATopLine)
{
    makePatterns (3);
    makeStrip();

    ASSERT_EQ (strip->thumbnails.size(), 3u);
    EXPECT_EQ (tile (1).getBounds(), juce::Rectangle<int> (80, 0, 80, 48));
    EXPECT_EQ (tile (2).nameLabel.getText(), "Pattern3");
    EXPECT_EQ (strip->additionTile.getX(), 240);

    auto image = guitest::render (*strip);
    // The selected first tile has the lighter face and a gPatternSelBorder line along its top. The
    // second, unselected tile shows 0xFF333333 at both heights. At x 400 there are no tiles, yet y
    // 49 still has the strip's bottom line.
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 10), juce::Colour (0xFF454545)));    // selected face
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 1), juce::Colour (gPatternSelBorder)));
    EXPECT_TRUE (colourNear (image.getPixelAt (120, 10), juce::Colour (0xFF333333)));   // another tile
    EXPECT_TRUE (colourNear (image.getPixelAt (120, 1), juce::Colour (0xFF333333)));
    EXPECT_TRUE (colourNear (image.getPixelAt (400, 49), juce::Colour (gPatternSelBorder)));  // the bottom line

    // A tile survives a reorder; a removed pattern's tile goes with the next rebuild.
    auto* second = &tile (1);
    // Moving Pattern2 to index 0 keeps its tile object, which the test checks by address, and
    // moves that tile to x 0.
    patternstrip::movePattern (*doc, *doc->patterns[1], 0);
    EXPECT_EQ (&tile (0), second);
    EXPECT_EQ (tile (0).getX(), 0);
}

//==============================================================================
TEST_F (StripFixture, ClickSelectsThePatternAndRightClickAlsoOffersTheMenu)
{
    GUI_TEST_REQUIRES_DISPLAY();     // the right button's menu opens on the display
    makePatterns (3);
    makeStrip();

    // A left click selects; dismissAllActiveMenus returns false because no menu was open.
    clickTile (tile (2), leftButton());
    EXPECT_EQ (doc->selectedPattern, doc->patterns[2]);
    EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), false);

    // The right button selects too and opens the tile menu, which this call closes, returning
    // true.
    clickTile (tile (1), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (doc->selectedPattern, doc->patterns[1]);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    juce::StringArray items;
    // createMenu builds the same menu without showing it, so its item texts can be read in order.
    auto menu = tile (1).createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "Remove", "Duplicate", "Rename" }));

    // Dismissing the menu ran none of its commands, so once the queued messages are handled the
    // undo history is still empty.
    pumpMessages();
    EXPECT_TRUE (doc->actionManager.getNumActions() == 0);
}

TEST_F (StripFixture, CommandDragReordersByWholeSlotsMeasuredFromThePress)
{
    struct Case
    {
        float dx;
        VecS expected;
    };

    // The shift is counted in whole 80 px slots from the press, rounded toward zero. 170 is 2
    // slots, so Pattern2 goes from index 1 to 3. 60 is 0 slots. -90 is -1, so it goes to index 0.
    // -300 and 400 would give -2 and 6, outside 0 to 3, so nothing moves.
    const std::vector<Case> cases {
        { 170.0f, { "Pattern1", "Pattern3", "Pattern4", "Pattern2" } },
        { 60.0f, { "Pattern1", "Pattern2", "Pattern3", "Pattern4" } },
        { 80.0f, { "Pattern1", "Pattern3", "Pattern2", "Pattern4" } },
        { -90.0f, { "Pattern2", "Pattern1", "Pattern3", "Pattern4" } },
        { -300.0f, { "Pattern1", "Pattern2", "Pattern3", "Pattern4" } },    // before the first: nothing
        { 400.0f, { "Pattern1", "Pattern2", "Pattern3", "Pattern4" } },     // after the last: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dx);
        // Each case gets a fresh document and strip; the framework's own TearDown ends the last
        // one.
        TearDown();
        SetUp();
        makePatterns (4);
        makeStrip();

        auto& second = tile (1);
        const auto selected = doc->selectedPattern;
        const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);

        // Through a point short of the next slot, then the last one, which decides.
        dragThrough (second, { 40.0f, 20.0f },
                     { { 40.0f + c.dx / 8.0f, 20.0f }, { 40.0f + c.dx, 20.0f } }, command);

        // dx / 8 (21.25 for 170) stays inside the first slot, so the names show the move decided
        // by the final point alone.
        EXPECT_EQ (names(), c.expected);
        EXPECT_EQ (doc->selectedPattern, selected) << "a drag never selects";
        EXPECT_TRUE (doc->actionManager.getNumActions() == 0) << "a reorder is not undoable";
        // The drag's start index is back at -1 once the button is released.
        EXPECT_EQ (second.dragStartIndex, -1);
    }
}

TEST_F (StripFixture, PlainDragNeitherReordersNorSelects)
{
    makePatterns (4);
    makeStrip();
    RecordingDocListener listener (*doc);

    // Without the command modifier, a drag covering two slots changes neither order nor selection
    // and sends no document notification.
    dragThrough (tile (1), { 40.0f, 20.0f }, { { 130.0f, 20.0f }, { 210.0f, 30.0f } });

    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern2", "Pattern3", "Pattern4" }));
    EXPECT_EQ (doc->selectedPattern, doc->patterns.front());
    EXPECT_TRUE (listener.received.empty());
}

//==============================================================================
TEST_F (StripFixture, RemovingAPatternTheSongUsesThreeTimesIsOneUndoStep)
{
    makePatterns (3);
    makeStrip();
    // Pattern2 appears in three of the five song entries: e2, e4 and e5.
    auto victim = doc->patterns[1];
    addSongEntry (doc->patterns[0], "e1");
    addSongEntry (victim, "e2");
    addSongEntry (doc->patterns[2], "e3");
    addSongEntry (victim, "e4");
    addSongEntry (victim, "e5");

    // One call removes the pattern and every song entry that uses it, as a single undo action.
    tile (1).removePattern();

    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern3" }));
    EXPECT_EQ (songPatterns(), (VecS { "Pattern1", "Pattern3" }));
    // Two entries are left. The five before came to 40.0, so Pattern2's three entries made up
    // 24.0.
    EXPECT_DOUBLE_EQ (doc->song->totalLength, 16.0);
    ASSERT_EQ (doc->actionManager.getNumActions(), 1u);
    EXPECT_TRUE (doc->modified);

    // The tile stays until the posted list change arrives.
    EXPECT_EQ (strip->thumbnails.size(), 3u);
    // Until the queued message is handled, the strip keeps three tiles, one of them for a pattern
    // no longer in the document.
    pumpMessages();
    EXPECT_EQ (strip->thumbnails.size(), 2u);

    doc->actionManager.undo();
    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern2", "Pattern3" }));
    EXPECT_EQ (songPatterns(), (VecS { "Pattern1", "Pattern2", "Pattern3", "Pattern2", "Pattern2" }));
    // Undo puts each entry back in its old position, so e1 is first again.
    EXPECT_EQ (doc->song->entries.begin()->instanceUuid, "e1");
    EXPECT_DOUBLE_EQ (doc->song->totalLength, 40.0);

    doc->actionManager.redo();
    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern3" }));
    EXPECT_EQ (songPatterns(), (VecS { "Pattern1", "Pattern3" }));
}

TEST_F (StripFixture, RemovingTheOnlyPatternDoesNothing)
{
    makeStrip();
    // With one pattern left, removePattern does nothing: no action, no change, and no modal
    // component left open.
    tile (0).removePattern();
    pumpMessages();

    EXPECT_EQ (names(), (VecS { "Pattern1" }));
    EXPECT_TRUE (doc->actionManager.getNumActions() == 0);
    EXPECT_EQ (guitest::numModals(), 0);
}

TEST_F (StripFixture, NewPatternsAreNamedByTheirCountAfterARemoval)
{
    makePatterns (3);
    makeStrip();

    tile (1).removePattern();
    pumpMessages();
    // After the removal two patterns remain, so the new one is named from the count, Pattern3,
    // beside the Pattern3 already there.
    guitest::click (strip->additionTile, 30.0f, 20.0f);

    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern3", "Pattern3" }));
    auto added = doc->patterns.back();
    EXPECT_EQ (doc->selectedPattern, added);
    EXPECT_EQ (added->numBeats, 8);
    ASSERT_EQ (added->tracks.size(), 1u);

    auto& track = *added->tracks.front();
    EXPECT_EQ (track.name, "Track1");
    EXPECT_TRUE (track.selected);
    EXPECT_EQ (added->lastSelectedTrack, track.uuid);
    // The new pattern's track starts with note 36 at every eighth step from 0 to 24, each at the
    // document's default velocity and 120 ticks long.
    for (int step : { 0, 8, 16, 24 })
    {
        ASSERT_TRUE (track.grid[(size_t) step][36].exists) << step;
        EXPECT_FLOAT_EQ (track.grid[(size_t) step][36].core.velocity, doc->defaultVelocity);
        EXPECT_EQ (track.grid[(size_t) step][36].core.durationTick, 120);
    }

    // One undo step, and the new tile is there at once.
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);
    EXPECT_EQ (strip->thumbnails.size(), 3u);
    doc->actionManager.undo();
    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern3" }));
}

TEST_F (StripFixture, AdditionTileIgnoresADragAndTheRightButton)
{
    makeStrip();
    // Neither a drag nor a right-button click on the "+" tile adds a pattern, so only the
    // fixture's first one exists.
    dragThrough (strip->additionTile, { 30.0f, 20.0f }, { { 60.0f, 20.0f } });
    clickTile (strip->additionTile, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (doc->patterns.size(), 1u);
}

TEST_F (StripFixture, DuplicateInsertsASelectedCopyAfterThePattern)
{
    makePatterns (3);
    makeStrip();
    auto source = doc->patterns[1];

    // The copy goes directly after its source, at index 2, under a new uuid, and is selected. Its
    // tile exists without any messages being handled.
    tile (1).duplicatePattern();

    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern2", "Copy of Pattern2", "Pattern3" }));
    auto copy = doc->patterns[2];
    EXPECT_NE (copy->uuid, source->uuid);
    EXPECT_EQ (copy->tracks.size(), source->tracks.size());
    EXPECT_EQ (doc->selectedPattern, copy);
    EXPECT_EQ (strip->thumbnails.size(), 4u);
    EXPECT_EQ (tile (2).nameLabel.getText(), "Copy of Pattern2");

    doc->actionManager.undo();
    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern2", "Pattern3" }));
    doc->actionManager.redo();
    EXPECT_EQ (names(), (VecS { "Pattern1", "Pattern2", "Copy of Pattern2", "Pattern3" }));
}

TEST_F (StripFixture, RenameToEmptyTextKeepsTheOldName)
{
    GUI_TEST_REQUIRES_DISPLAY();

    makePatterns (2);
    makeStrip();
    guitest::TestWindow window (*strip);      // the label's editor takes the keyboard focus
    auto& second = tile (1);

    // startRename opens the label's editor, and hideEditor (false) keeps the typed text, which
    // commits it as a rename.
    auto commit = [&second] (const juce::String& text)
    {
        second.startRename();
        auto* editor = second.nameLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        second.nameLabel.hideEditor (false);
    };

    // Empty text is refused: name and label stay Pattern2, and the document is not marked
    // modified.
    commit ("");
    EXPECT_EQ (doc->patterns[1]->name, "Pattern2");
    EXPECT_EQ (second.nameLabel.getText(), "Pattern2");
    EXPECT_FALSE (doc->modified);

    // A non-empty name is applied to both the pattern and the label, and it marks the document
    // modified.
    commit ("Chorus");
    EXPECT_EQ (doc->patterns[1]->name, "Chorus");
    EXPECT_EQ (second.nameLabel.getText(), "Chorus");
    EXPECT_TRUE (doc->modified);
    EXPECT_TRUE (doc->actionManager.getNumActions() == 0) << "a rename is not undoable";

    // A double-click opens the editor too.
    second.mouseDoubleClick (guitest::mouseAt (second, 10, 10));
    EXPECT_NE (second.nameLabel.getCurrentTextEditor(), nullptr);
    // Passing true discards the editor's text, so the double-click leaves the name as it was.
    second.nameLabel.hideEditor (true);
}

//==============================================================================
// The strip paints from what the message thread owns: neither a track's render
// lock nor trackLock, which the real-time side holds for whole blocks. Another
// thread holds them all while the strip paints; should the paint wait for one,
// that thread lets go after a while and the paint is seen to have waited.
TEST_F (StripFixture, PaintWaitsForNoLockTheRealTimeSideHolds)
{
    makePatterns (4);
    makeStrip();

    // holding tells the main thread that all locks are taken, and paintDone tells the holder to
    // let go. gaveUpWaiting is set if the 5 s ran out before the paint finished.
    std::atomic<bool> holding { false }, paintDone { false }, gaveUpWaiting { false };

    std::thread block ([&]
    {
        // trackLock is taken first, then each track's renderLock. All of them stay held until the
        // lambda returns, which is after the wait below.
        std::lock_guard<RecursivePriorityMutex> lock (trackLock);
        std::vector<std::unique_lock<RecursivePriorityMutex>> trackLocks;

        for (auto& p : doc->patterns)
            for (auto& t : p->tracks)
                trackLocks.emplace_back (t->renderLock);

        holding = true;
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 5000;

        // If the paint blocks on one of these locks, paintDone never turns true. This loop then
        // ends at the 5000 ms limit and releases the locks, so the paint finishes late.
        while (! paintDone && juce::Time::getMillisecondCounter() < giveUpAt)
            std::this_thread::yield();

        gaveUpWaiting = ! paintDone;
    });

    // The paint starts only after every lock is held; otherwise it could finish before the other
    // thread took them and pass without testing anything.
    while (! holding)
        std::this_thread::yield();

    const auto image = guitest::render (*strip);
    paintDone = true;
    // The thread is joined before the checks, so gaveUpWaiting holds its final value.
    block.join();

    EXPECT_FALSE (gaveUpWaiting) << "the paint waited for a lock the real-time side holds";
    // The image must show the selected tile's face, so the paint really drew the tiles.
    EXPECT_TRUE (colourNear (image.getPixelAt (40, 10), juce::Colour (0xFF454545)));
}
