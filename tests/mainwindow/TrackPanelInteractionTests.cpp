// What a track panel does with the mouse and the keys inside the editor root:
// selecting, dragging tracks to another place (also while the document plays),
// the track menu and its items, and the panel keys.

#include <gtest/gtest.h>

#include "MainWindowTestSupport.h"
#include "common/BlockDriver.h"
#include "editors/LevelView.h"
#include "editors/NoteRangeSettingView.h"
#include "engine/Generator.h"
#include "mainwindow/ColorPicker.h"
#include "model/Action.h"

#include <map>

using namespace mainwindowtest;

namespace
{
    // An editor root on a document whose selected pattern holds tracks A, B and C.
    struct PanelInteraction : public ::testing::Test
    {
        // Each test gets a fresh document and root: the first track is renamed A, B and C are
        // added, and `isPlugin` is read here, so a subclass sets it before calling this. The
        // action list and `modified` are reset only after the messages the new root posted have
        // run, so that no setup edit counts as a test's edit.
        void SetUp() override
        {
            doc = std::make_unique<TempelloDocument> (isPlugin);
            auto& pattern = *doc->selectedPattern;
            pattern.tracks[0]->setName ("A");
            pattern.addTrack ("B");
            pattern.addTrack ("C");
            root = makeRoot (*doc);
            guitest::pumpMessages();
            doc->actionManager.clear();
            doc->modified = false;
        }

        // Open menus and modal dialogs go first, then the root before the document it was built
        // on. The pump lets posted messages run before the next test, and the two static
        // piano-roll cursors are reset so that no test leaves them set for another.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            guitest::dismissAllModals();
            root.reset();
            doc.reset();
            guitest::pumpMessages();
            PianoRoll::pencilCursor.reset();
            PianoRoll::eraserCursor.reset();
        }

        // Panels are looked up afresh on each call, because reordering, adding or removing tracks
        // rearranges the view's panels; `at` fails loudly on a panel that is gone.
        PatternViewComponent& view() { return *root->getPatternView(); }
        TrackPanel& panel (size_t i) { return *view().getTrackPanels().at (i); }
        Pattern& pattern() { return *doc->selectedPattern; }

        // The track names joined in pattern order with no separator. For example "BAC" after A
        // moves below B, or "ABCopied BC" once a copy named "Copied B" sits after B.
        juce::String order()
        {
            juce::String names;
            for (auto& t : pattern().tracks)
                names << t->name;
            return names;
        }

        // Only the selected tracks' names, in pattern order, so a selection of A and C reads "AC"
        // whatever order they were clicked in.
        juce::String selection()
        {
            juce::String names;
            for (auto& t : pattern().tracks)
                if (t->selected)
                    names << t->name;
            return names;
        }

        // Presses on the dragged panel's header, drags through the points (in the
        // target panels' coordinates) and releases at the last.
        void drag (TrackPanel& dragged, std::initializer_list<std::pair<TrackPanel*, juce::Point<int>>> through)
        {
            // Every event carries the header point (60, 20) as its mouse-down position, so the
            // panel sees one continuous drag. Each point is converted from its target panel into
            // the dragged panel's coordinates. With no points, the release falls where the press
            // was.
            const juce::Point<float> down (60.0f, 20.0f);
            dragged.mouseDown (guitest::mouseEvent (dragged, down, down, 1, guitest::leftButton()));

            auto last = down;
            for (const auto& [target, point] : through)
            {
                last = dragged.getLocalPoint (target, point).toFloat();
                dragged.mouseDrag (guitest::mouseEvent (dragged, last, down, 1, guitest::leftButton(), true));
            }

            dragged.mouseUp (guitest::mouseEvent (dragged, last, down, 1, {}, true));
        }

        // A plain left press selects; with command or shift in `mods` it adds to the selection or
        // extends it.
        void press (TrackPanel& p, juce::ModifierKeys mods)
        {
            p.mouseDown (guitest::mouseAt (p, 60.0f, 20.0f, mods));
        }

        // The right button is added to whatever modifiers are passed, and press and release come
        // at the same point, as a click that opens the track menu.
        void rightClick (TrackPanel& p, juce::ModifierKeys extra = {})
        {
            const auto held = extra.withFlags (juce::ModifierKeys::rightButtonModifier);
            p.mouseDown (guitest::mouseAt (p, 60.0f, 20.0f, held));
            p.mouseUp (guitest::mouseAt (p, 60.0f, 20.0f, held));
        }

        // Points at x 200, a quarter and three quarters of the panel's height down. For a panel
        // 100 px high that is y 25 and y 75, well clear of the middle where the drop side changes.
        static juce::Point<int> upperHalf (TrackPanel& p) { return { 200, p.getHeight() / 4 }; }
        static juce::Point<int> lowerHalf (TrackPanel& p) { return { 200, p.getHeight() * 3 / 4 }; }

        bool isPlugin = true;
        std::unique_ptr<TempelloDocument> doc;
        std::unique_ptr<TempelloMainComponent> root;
    };

    // Searches only the top level of the menu and returns the first item whose text matches, or
    // nullptr. The pointer is into `menu`, so it is valid only while that menu lives.
    const juce::PopupMenu::Item* menuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    // Runs the item's action directly, with no menu shown. A failed assert returns only from this
    // helper, and the test then goes on.
    void chooseFrom (const juce::PopupMenu& menu, const juce::String& text)
    {
        auto* item = menuItem (menu, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_NE (item->action, nullptr) << text;
        item->action();
    }

    // The pattern is built on its own, exported to XML and inserted at the end. The copy in the
    // document is then the last pattern, and the "Own" track is added to that copy, not to
    // `source`.
    std::shared_ptr<Pattern> addPattern (TempelloDocument& doc, const juce::String& name)
    {
        // Four beats long, with a track of its own.
        Pattern source (doc, name);
        source.numBeats = 4;
        std::unique_ptr<juce::XmlElement> xml (source.exportToXML());
        doc.insertPattern ("end", xml.get());
        doc.patterns.back()->addTrack ("Own");
        return doc.patterns.back();
    }
}

//==============================================================================
TEST_F (PanelInteraction, DraggingAcrossThreeTracksDropsOnTheHalfItIsReleasedOver)
{
    // A onto B's lower half: between B and C.
    drag (panel (0), { { &panel (1), lowerHalf (panel (1)) } });
    // A is dragged onto B's lower half, so it drops below B.
    EXPECT_EQ (order(), "BAC");
    EXPECT_EQ (panel (1).track->name, "A") << "the stack follows the new order";
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u) << "the order is not undoable";

    // C (last) onto A's... B's upper half (now first): C goes first.
    drag (panel (2), { { &panel (0), upperHalf (panel (0)) } });
    EXPECT_EQ (order(), "CBA");

    // Over its own upper half, or its own lower half: nothing moves.
    doc->modified = false;
    drag (panel (1), { { &panel (1), upperHalf (panel (1)) } });
    drag (panel (1), { { &panel (1), lowerHalf (panel (1)) } });
    EXPECT_EQ (order(), "CBA");
    EXPECT_TRUE (doc->modified) << "a drop in place still counts as an order edit";

    // Past the last panel the last place found stands.
    drag (panel (0), { { &panel (2), lowerHalf (panel (2)) }, { &panel (2), { 200, panel (2).getHeight() + 300 } } });
    EXPECT_EQ (order(), "BAC");
    EXPECT_EQ (panel (0).dragTargetIndex, -1);
}

TEST_F (PanelInteraction, TheMarkerShowsTheEdgeWhileDraggingAndGoesOnRelease)
{
    auto& a = panel (0);
    auto& b = panel (1);
    auto& marker = view().getInsertIndicator();
    const juce::Point<float> down (60.0f, 20.0f);

    // A press alone shows no marker; it appears with the first drag over a panel.
    a.mouseDown (guitest::mouseEvent (a, down, down, 1, guitest::leftButton()));
    EXPECT_FALSE (marker.isVisible());

    const auto over = [&] (juce::Point<int> p)
    {
        const auto local = a.getLocalPoint (&b, p).toFloat();
        a.mouseDrag (guitest::mouseEvent (a, local, down, 1, guitest::leftButton(), true));
    };

    over (lowerHalf (b));
    EXPECT_TRUE (marker.isVisible());
    EXPECT_EQ (a.dragTargetIndex, 1);
    EXPECT_FALSE (a.dropAbove);
    // The marker is 6 px high and centred on the edge it stands for: 3 px above and 3 px below B's
    // bottom, across the whole view.
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (0, b.getBottom() - 3, view().getWidth(), 6));

    over (upperHalf (b));
    EXPECT_TRUE (a.dropAbove);
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (0, b.getY() - 3, view().getWidth(), 6));
    EXPECT_EQ (view().getIndexOfChildComponent (&marker), view().getNumChildComponents() - 1) << "in front";

    // Above B means directly after A, which is where A already is, so the order stays "ABC".
    a.mouseUp (guitest::mouseEvent (a, a.getLocalPoint (&b, upperHalf (b)).toFloat(), down, 1, {}, true));
    EXPECT_FALSE (marker.isVisible());
    EXPECT_EQ (order(), "ABC") << "right above the track after it: in place";
}

TEST_F (PanelInteraction, ClicksSelectWithCommandAndShiftAndARightClickKeepsAMultipleSelection)
{
    // A plain click selects A alone and arms it for recording (`rec` 1).
    press (panel (0), guitest::leftButton());
    EXPECT_EQ (selection(), "A");
    EXPECT_EQ (pattern().tracks[0]->rec, 1);

    press (panel (2), guitest::leftButton (juce::ModifierKeys::commandModifier));
    EXPECT_EQ (selection(), "AC");

    // With A and C selected, shift on A selects the whole run from A to C.
    press (panel (0), guitest::leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selection(), "ABC");

    // The menu of several selected tracks acts on all of them: the right click keeps them.
    rightClick (panel (1));
    EXPECT_EQ (selection(), "ABC");
    // `dismissAllActiveMenus` returns true only if it closed a menu, which proves the right click
    // showed one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was shown";

    // An unselected track is first made the only selected one.
    press (panel (0), guitest::leftButton());
    rightClick (panel (2));
    EXPECT_EQ (selection(), "C");
    EXPECT_EQ (pattern().tracks[2]->rec, 1);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());

    // The name passes its press on: it selects as well.
    auto& name = *panel (1).nameLabel;
    name.mouseDown (guitest::mouseAt (name, 5.0f, 5.0f, guitest::leftButton()));
    EXPECT_EQ (selection(), "B");
    EXPECT_FALSE (doc->modified) << "selecting is no edit";
}

TEST_F (PanelInteraction, TheMenuListsItsFiveItemsAllEnabled)
{
    // The menu is built without being shown, so its items can be inspected directly.
    auto menu = panel (0).createContextMenu();
    std::vector<juce::String> texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.push_back (it.getItem().text);
        EXPECT_TRUE (it.getItem().isEnabled);
    }

    EXPECT_EQ (texts, (std::vector<juce::String> { "Duplicate selected tracks to other patterns", "Duplicate selected tracks",
                                                   "Remove selected tracks", "Minimize other tracks", "Track colour" }));
}

TEST_F (PanelInteraction, DuplicatingToTwoOtherPatternsIsOneUndoStep)
{
    // Each added pattern becomes the selected one, so the first pattern is selected again and the
    // action list cleared before the test proper.
    auto second = addPattern (*doc, "Second");
    auto third = addPattern (*doc, "Third");
    doc->selectPattern (doc->patterns.front());
    guitest::pumpMessages();
    doc->actionManager.clear();

    // A gets a note at step 3, key 60, so its copies can be checked for it. A and C are selected,
    // and A's uuid is kept to tell the copies from the source.
    pattern().tracks[0]->setNote (3, 60, note(), false);
    pattern().tracks[0]->selected = true;
    pattern().tracks[2]->selected = true;
    const auto sourceUuid = pattern().tracks[0]->uuid;

    // A right click on one of the selected tracks, then the item.
    rightClick (panel (2));
    juce::PopupMenu::dismissAllActiveMenus();
    chooseFrom (panel (2).createContextMenu(), "Duplicate selected tracks to other patterns");

    for (auto* other : { second.get(), third.get() })
    {
        // A copy takes the target's length: these patterns are 4 beats long, so the copy has 4 × 4
        // = 16 steps.
        ASSERT_EQ (other->tracks.size(), 3u) << other->name;    // its own track, then A and C
        EXPECT_EQ (other->tracks[1]->name, "A");
        EXPECT_EQ (other->tracks[2]->name, "C");
        EXPECT_TRUE (other->tracks[1]->grid[3][60].exists);
        EXPECT_EQ (other->tracks[1]->getNumSteps(), other->numBeats * 4);
        EXPECT_NE (other->tracks[1]->uuid, sourceUuid) << "each copy is a track of its own";
    }
    EXPECT_EQ (pattern().tracks.size(), 3u) << "the source pattern is left alone";
    EXPECT_EQ (doc->actionManager.getNumActions(), 1u);

    // One undo removes the copies from both patterns, leaving each with only its own track.
    doc->actionManager.undo();
    EXPECT_EQ (second->tracks.size(), 1u);
    EXPECT_EQ (third->tracks.size(), 1u);
    doc->actionManager.redo();
    EXPECT_EQ (third->tracks.size(), 3u);

    // Twice into the same patterns: two distinct tracks, and undo takes the later
    // copies, not the earlier ones a user may have edited since.
    second->tracks[1]->setNote (0, 40, note(), false);
    chooseFrom (panel (0).createContextMenu(), "Duplicate selected tracks to other patterns");
    ASSERT_EQ (second->tracks.size(), 5u);
    EXPECT_NE (second->tracks[1]->uuid, second->tracks[3]->uuid);
    doc->actionManager.undo();
    ASSERT_EQ (second->tracks.size(), 3u);
    EXPECT_TRUE (second->tracks[1]->grid[0][40].exists);

    // With nothing selected, or no other pattern, there is no step.
    doc->actionManager.clear();
    for (auto& t : pattern().tracks)
        t->selected = false;
    panel (0).duplicateSelectedTracksToOtherPatterns();
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (PanelInteraction, DuplicateAndRemoveItemsClickThePatternBarsButtonsAfterTheMenu)
{
    // Only B is selected, so the duplicate and remove items act on it alone.
    for (auto& t : pattern().tracks)
        t->selected = t->name == "B";

    const auto menu = panel (1).createContextMenu();

    // The item posts a click on the pattern bar's button, so nothing changes until the message
    // loop runs.
    chooseFrom (menu, "Duplicate selected tracks");
    EXPECT_EQ (pattern().tracks.size(), 3u) << "the click is posted";
    guitest::pumpMessages();
    EXPECT_EQ (order(), "ABCopied BC");

    for (auto& t : pattern().tracks)
        t->selected = t->name == "A";

    // The menu comes from panel 0, which holds A after the duplication.
    chooseFrom (panel (0).createContextMenu(), "Remove selected tracks");
    guitest::pumpMessages();
    EXPECT_EQ (order(), "BCopied BC");
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);

    // The menu of a panel that went with its track does nothing.
    chooseFrom (menu, "Minimize other tracks");
}

TEST_F (PanelInteraction, MinimizeOtherTracksCollapsesTheOthersAndStoresThisHeight)
{
    // Lanes open on A and B, so the minimize item must close them on A but keep them on B.
    panel (0).toggleLevelLanes();
    panel (1).toggleLevelLanes();
    ASSERT_TRUE (pattern().tracks[0]->showDetailView);

    auto& own = panel (1);
    // The panel's height includes the lane area, but the track stores its height without it, 150
    // here.
    own.setSize (own.getWidth(), 150 + TrackPanel::levelAreaHeight);
    const auto ownHeight = own.getHeight();
    doc->modified = false;

    chooseFrom (own.createContextMenu(), "Minimize other tracks");

    for (size_t i : { 0u, 2u })
    {
        // Collapsed panels are 28 px high, their lanes closed and their detail button turned off.
        EXPECT_EQ (panel (i).getHeight(), 28) << i;
        EXPECT_EQ (pattern().tracks[i]->trackHeight, 28) << i;
        EXPECT_FALSE (pattern().tracks[i]->showDetailView) << i;
        EXPECT_FALSE (panel (i).velocityLane->isVisible()) << i;
        EXPECT_EQ (panel (i).pianoRoll->detailEditButton.states[0], 0) << i;
    }

    EXPECT_EQ (own.getHeight(), ownHeight);
    EXPECT_EQ (pattern().tracks[1]->trackHeight, 150) << "its own height without the lanes";
    EXPECT_TRUE (pattern().tracks[1]->showDetailView);
    // The view's height is the stack of its panels: the two collapsed ones plus this one.
    EXPECT_EQ (view().getHeight(), 28 + ownHeight + 28);
    EXPECT_EQ (panel (2).getY(), 28 + ownHeight);
    EXPECT_TRUE (doc->modified);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (PanelInteraction, TheKeysToggleThisPanelsLanesAndSelectEveryTrack)
{
    auto& b = panel (1);
    // The press selects and arms B, so later checks can see that select-all leaves the arm alone.
    press (b, guitest::leftButton());     // B selected and armed
    const auto height = b.getHeight();

    // 'a' toggles the lanes of this panel's track only and grows the panel by the lane area; a
    // second press shrinks it back.
    EXPECT_TRUE (b.keyPressed (guitest::key ('a')));
    EXPECT_TRUE (pattern().tracks[1]->showDetailView);
    EXPECT_EQ (b.getHeight(), height + TrackPanel::levelAreaHeight);
    EXPECT_EQ (b.pianoRoll->detailEditButton.states[0], 1);
    EXPECT_FALSE (pattern().tracks[0]->showDetailView) << "this panel's track only";

    EXPECT_TRUE (b.keyPressed (guitest::key ('a')));
    EXPECT_FALSE (pattern().tracks[1]->showDetailView);
    EXPECT_EQ (b.getHeight(), height);

    RecordingDocListener listener (*doc);
    doc->modified = false;
    // Select-all marks every track, makes the last one, C, the last selected, and reports a single
    // selection change. After pumping, the document is still unmodified.
    EXPECT_TRUE (b.keyPressed (guitest::commandKey ('A')));
    EXPECT_EQ (selection(), "ABC");
    EXPECT_EQ (pattern().lastSelectedTrack, pattern().tracks[2]->uuid);
    EXPECT_EQ (pattern().tracks[1]->rec, 1) << "the record arm stays where it was";
    EXPECT_EQ (pattern().tracks[0]->rec, 0);
    EXPECT_EQ (listener.categories, (std::vector<int> { DocInfoUpdateListener::TrackSelectionChanged }));
    guitest::pumpMessages();
    EXPECT_FALSE (doc->modified);

    // Shift-a and an unbound key are not consumed, so they travel on.
    EXPECT_FALSE (b.keyPressed (guitest::key ('a', juce::ModifierKeys (juce::ModifierKeys::shiftModifier))));
    EXPECT_FALSE (b.keyPressed (guitest::key ('q')));
}

TEST_F (PanelInteraction, KeysReachThePanelAfterAClickOnItsHeader)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // A real window on the display is needed, so that the click can give the panel keyboard focus.
    guitest::TestWindow window (*root);
    auto& c = panel (2);

    press (c, guitest::leftButton());
    ASSERT_TRUE (guitest::runUntil ([&c] { return c.hasKeyboardFocus (false); }));
    EXPECT_TRUE (window.press (guitest::key ('a')));
    EXPECT_TRUE (pattern().tracks[2]->showDetailView);

    // Undo travels on to the editor root.
    EXPECT_TRUE (window.press (guitest::commandKey ('Z')));
}

TEST_F (PanelInteraction, TrackColourOpensTheDialogCentredOnTheMouse)
{
    GUI_TEST_REQUIRES_DISPLAY();
    // The colour is half transparent; the picker is expected to show it fully opaque.
    pattern().tracks[0]->trackColour = juce::Colour (0x80336699);

    chooseFrom (panel (0).createContextMenu(), "Track colour");
    auto* window = guitest::findModal<juce::DialogWindow> ("Select track color");
    ASSERT_NE (window, nullptr);

    const auto mouse = juce::Desktop::getMousePosition();
    // The dialog's top left lies 150 px left of and above the mouse, which centres it there.
    EXPECT_EQ (window->getPosition(), mouse - juce::Point<int> (150, 150));
    EXPECT_EQ (root->colorPicker.getChosenColour(), juce::Colour (0xff336699));
}

//==============================================================================
namespace
{
    // A standalone document whose tracks play long notes to outputs of their own.
    struct PanelsWhilePlaying : public PanelInteraction
    {
        void SetUp() override
        {
            // Set before the base setup, which builds the document from it.
            isPlugin = false;
            PanelInteraction::SetUp();
            doc->bpm.exchange (120.0);

            // Each track plays to a fake output of its own, numbered from 1, and holds a single
            // note at step 0, keys 60, 61 and 62.
            int index = 0;
            for (auto& t : pattern().tracks)
            {
                t->outputDevice = testsupport::fakeOutput (index + 1);
                t->clearAll (0, -1);
                t->setNote (0, 60 + index, note (0.8f, 3 * 960), false);     // three beats long
                ++index;
            }
        }

        // Note-ons not yet ended, by output and note.
        static std::map<std::pair<juce::MidiOutput*, int>, int> sounding (const std::vector<testsupport::DrivenMessage>& messages)
        {
            // +1 for each note-on and −1 for each note-off per output and key; keys that balance
            // to zero are removed. What remains are notes still sounding. A note-on of velocity 0
            // counts as a note-off under the library's defaults.
            std::map<std::pair<juce::MidiOutput*, int>, int> open;

            for (const auto& m : messages)
            {
                const auto key = std::make_pair (m.device, m.message.getNoteNumber());
                if (m.message.isNoteOn())
                    ++open[key];
                else if (m.message.isNoteOff())
                    --open[key];
            }

            for (auto it = open.begin(); it != open.end();)
                it = it->second == 0 ? open.erase (it) : std::next (it);

            return open;
        }
    };
}

TEST_F (PanelsWhilePlaying, ReorderingLeavesNoNoteHanging)
{
    testsupport::BlockDriver driver (*doc);
    driver.play();
    driver.runBlocks (2);
    ASSERT_EQ (sounding (driver.messages).size(), 3u) << "all three notes started";

    // A is dropped below C while its note sounds, giving "BCA".
    drag (panel (0), { { &panel (2), lowerHalf (panel (2)) } });
    ASSERT_EQ (order(), "BCA");

    // Play continues past the three-beat notes, then stops. The two further blocks let the stop's
    // note-offs come through before the check.
    driver.runUntilBeat (8.5);
    driver.stop();
    driver.runBlocks (2);
    EXPECT_TRUE (sounding (driver.messages).empty());
}

TEST_F (PanelsWhilePlaying, RemovingFromTheMenuEndsTheRemovedTracksNotesAtTheNextBlock)
{
    testsupport::BlockDriver driver (*doc);
    driver.play();
    driver.runBlocks (2);
    // Messages so far are taken away, so that only what the removal causes is checked.
    driver.takeMessages();

    for (auto& t : pattern().tracks)
        t->selected = t->name != "A";

    // Kept alive here, so that only a detached event can end early.
    const auto removedB = pattern().tracks[1];
    chooseFrom (panel (1).createContextMenu(), "Remove selected tracks");
    guitest::pumpMessages();
    ASSERT_EQ (order(), "A");

    // The next block must end B's and C's notes (61 and 62) at its very start, offset 0.
    driver.runBlock();
    const auto messages = driver.takeMessages();
    std::vector<int> ended;

    for (const auto& m : messages)
        if (m.message.isNoteOff())
        {
            ended.push_back (m.message.getNoteNumber());
            EXPECT_EQ (m.offset, 0);
        }

    EXPECT_EQ (ended, (std::vector<int> { 61, 62 }));
}

//==============================================================================
TEST_F (PanelInteraction, KeyStripArpeggiatorShowsTheGeneratorWindowAtTheMouseCountingFromTheRow)
{
    GUI_TEST_REQUIRES_DISPLAY();
    guitest::TestWindow window (*root);
    // The mouse is placed first, since the generator window is centred on the mouse.
    juce::Desktop::setMousePosition ({ 420, 330 });
    guitest::pumpMessages();

    auto& roll = *panel (1).pianoRoll;
    const auto menu = roll.createKeyStripMenu (64);
    const juce::PopupMenu::Item* arpeggiator = nullptr;

    // The second argument makes the iterator search submenus too, where the item is.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Arpeggiator")
            arpeggiator = &it.getItem();

    ASSERT_NE (arpeggiator, nullptr);
    arpeggiator->action();

    auto& generator = *root->generatorWindow;
    EXPECT_TRUE (generator.isVisible());
    EXPECT_EQ (generator.getParentComponent(), root.get());
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    EXPECT_EQ (generator.getBounds().getCentre(), root->getLocalPoint (nullptr, mouse));
    // The generator counts from the row the menu was opened on, 64. Opening it records no undo
    // step.
    EXPECT_EQ (doc->arpeggiatorGenerator->baseNote, 64);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (PanelInteraction, KeyStripSettingOpensTheNoteRangeDialogOnTheRollsTrack)
{
    GUI_TEST_REQUIRES_DISPLAY();
    auto& roll = *panel (2).pianoRoll;
    // A range of 36 to 79 is set first, so the dialog opens on it; 36 is shown as "C1".
    pattern().tracks[2]->setNoteRange ({ 36, 79 });
    const auto menu = roll.createKeyStripMenu (60);

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Setting ...")
            it.getItem().action();

    auto* dialog = guitest::findModal<juce::DialogWindow> ("Note range");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (&dialog->getLookAndFeel(), &root->getLookAndFeel());

    auto* view = dynamic_cast<NoteRangeSettingView*> (dialog->getContentComponent());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->findTrack(), pattern().tracks[2].get());
    EXPECT_EQ (view->lowEditor.editor->getText(), "C1");

    // A pattern switch takes the roll away; the dialog keeps editing its track.
    auto second = addPattern (*doc, "Second");
    guitest::pumpMessages();
    ASSERT_EQ (doc->selectedPattern, second);
    EXPECT_EQ (guitest::findModal<juce::DialogWindow> ("Note range"), dialog);
    // The high limit set to 70 reaches track C of the first pattern, found there rather than
    // through the selection.
    view->highEditor.editor->setValue (70, true);
    EXPECT_EQ (doc->patterns.front()->tracks[2]->getNoteRange(), (NoteRange { 36, 70 }));
}
