// The piano roll's key-strip menu: its tree of items, and what each kind of item
// does to the row, the undo history and the modified flag.

#include "PianoRollEditingTestSupport.h"

#include "editors/KeyStripCommands.h"
#include "editors/TrackReorder.h"
#include "model/Tempello.h"

using namespace editortest;

namespace
{
    using KeyStripMenu = PianoRollEditingFixture;

    // The texts of a menu's items in order, "---" for a separator.
    std::vector<juce::String> textsOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> texts;

        // The iterator is built without its recursive flag, so it visits only this menu's own
        // items; submenus are reached through itemAt.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.push_back (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);

        return texts;
    }

    // The item reached through the texts of its submenus, or null.
    const juce::PopupMenu::Item* itemAt (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
    {
        // Walks one menu level per text. At each level it takes the first non-separator item with
        // that text, then descends into that item's submenu for the next text.
        const juce::PopupMenu* current = &menu;
        const juce::PopupMenu::Item* found = nullptr;

        for (const auto& text : path)
        {
            // Reached when a text remains after an item with no submenu, e.g. { "Add", "All
            // steps", "x" }; the walk then yields null.
            if (current == nullptr)
                return nullptr;

            found = nullptr;

            for (juce::PopupMenu::MenuItemIterator it (*current); it.next();)
            {
                if (! it.getItem().isSeparator && it.getItem().text == text)
                {
                    // Points into the menu's own items, so it is valid only while the caller keeps
                    // the menu alive.
                    found = &it.getItem();
                    break;
                }
            }

            if (found == nullptr)
                return nullptr;

            // Null for a leaf item; this is harmless when the path ends here, because found is
            // what gets returned.
            current = found->subMenu.get();
        }

        // Null for an empty path.
        return found;
    }

    const juce::PopupMenu& subMenuAt (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
    {
        // A static empty menu keeps the returned reference valid when the path leads nowhere.
        // textsOf then gives an empty list, so size checks fail instead of crashing.
        static const juce::PopupMenu none;
        auto* item = itemAt (menu, path);
        return item != nullptr && item->subMenu != nullptr ? *item->subMenu : none;
    }

    // Runs the item as choosing it would, after the menu has closed.
    bool choose (const juce::PopupMenu& menu, std::initializer_list<juce::String> path)
    {
        auto* item = itemAt (menu, path);

        // Unknown paths, and items without an action such as submenu headers, give false, which
        // the tests assert against.
        if (item == nullptr || item->action == nullptr)
            return false;

        // Calls the action directly, without showing the menu, just as the menu calls it once it
        // has closed.
        item->action();
        return true;
    }

    std::vector<int> stepsOfRow (Track& track, int note)
    {
        std::vector<int> steps;
        // The grid is indexed [step][note], so a row is one note across every step.
        for (int s = 0; s < track.getNumSteps(); ++s)
            if (track.grid[(size_t) s][(size_t) note].exists)
                steps.push_back (s);
        return steps;
    }

    struct CountingTrackListener : public TrackInfoUpdateListener
    {
        // Records every flag in order, so a test can tell one NotesChanged from one per note.
        void onTrackInforUpdate (int flag) override { flags.push_back (flag); }
        std::vector<int> flags;
    };
}

//==============================================================================
TEST (KeyStripCommands, NamesTheTwelvePitchClassesAndNothingOutsideThem)
{
    // Indexed by pitch class, with 0 as C.
    const char* expected[] = { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };

    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (getKeyString (k), expected[k]) << k;

    // A key read from a damaged file names nothing instead of reading past the table.
    EXPECT_EQ (getKeyString (-1), "");
    // 12 is one past the table's last index.
    EXPECT_EQ (getKeyString (12), "");
}

TEST (KeyStripCommands, TheDefaultNoteIsSelectedOneHundredTwentyTicksAtTheVelocityGiven)
{
    const auto e = KeyStripCommands::makeDefaultNote (0.25f);
    EXPECT_FLOAT_EQ (e.velocity, 0.25f);
    EXPECT_EQ (e.durationTick, 120);
    EXPECT_TRUE (e.selected);
    EXPECT_EQ (e.substepDiv, 1);
    EXPECT_FALSE (e.ssDivMethod);
    EXPECT_FALSE (e.muted);
    EXPECT_FLOAT_EQ (e.probability, 1.0f);

    for (auto delta : e.deltaVelRelAdditive)
        EXPECT_EQ (delta, 0.0f);
}

TEST (TrackReorder, ADropLandsInFrontOfTheEntryAtTheDestination)
{
    struct Case
    {
        const char* name;
        size_t from, dropIndex;
        bool above;
        const char* expected;
    };

    // Three tracks A, B, C, the drop on a panel's upper or lower half.
    const Case cases[] = {
        { "A on B's lower half goes between B and C", 0, 1, false, "BAC" },
        { "A on its own upper half stays",            0, 0, true,  "ABC" },
        { "A on its own lower half stays",            0, 0, false, "ABC" },
        { "A on B's upper half stays (right after itself)", 0, 1, true, "ABC" },
        { "C on A's upper half goes first",           2, 0, true,  "CAB" },
        { "C on B's lower half stays",                2, 1, false, "ABC" },
        { "A on C's lower half goes last",            0, 2, false, "BCA" },
        { "B on A's upper half goes first",           1, 0, true,  "BAC" },
        { "B on C's lower half goes last",            1, 2, false, "ACB" },
    };

    for (const auto& c : cases)
    {
        std::vector<char> list { 'A', 'B', 'C' };
        // The case names read as: destination is dropIndex for an upper half and dropIndex + 1 for
        // a lower one. For example, A on B's lower half gives destination 2, in front of C, which
        // yields BAC.
        const bool moved = TrackReorder::moveBefore (list, c.from, TrackReorder::destinationFor (c.dropIndex, c.above));
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (std::string (list.begin(), list.end()).c_str())), c.expected)
            << c.name;
        // moved must be true exactly when the order changed.
        EXPECT_EQ (moved, juce::String (c.expected) != "ABC") << c.name;
    }

    std::vector<char> list { 'A', 'B' };
    // Index 2 does not exist in a two-entry list.
    EXPECT_FALSE (TrackReorder::moveBefore (list, 2, 0)) << "an entry that is not there";
    // For two entries, 2 would mean the end; 3 lies past it.
    EXPECT_FALSE (TrackReorder::moveBefore (list, 0, 3)) << "a destination past the end";
}

//==============================================================================
TEST_F (KeyStripMenu, TheTreeHoldsEveryItemWithItsText)
{
    auto& r = makeRoll();
    const auto menu = r.createKeyStripMenu (60);

    EXPECT_EQ (textsOf (menu), (std::vector<juce::String> { "Add", "Select", "Remove", "Modify", "---", "Scale lock",
                                                            "---", "Note range" }));

    // Add: every step, periods 2 to 10 with their offsets, random, the generator.
    const auto add = textsOf (subMenuAt (menu, { "Add" }));
    // 14 = "All steps", nine periods 2 to 10, separator, "Random", separator, "Arpeggiator".
    ASSERT_EQ (add.size(), 14u);
    EXPECT_EQ (add.front(), "All steps");
    EXPECT_EQ (add[1], "Every 2 step");
    EXPECT_EQ (add[9], "Every 10 step");
    EXPECT_EQ ((std::vector<juce::String> (add.end() - 4, add.end())),
               (std::vector<juce::String> { "---", "Random", "---", "Arpeggiator" }));
    // A period's submenu offers the offsets 0 up to period − 1.
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Add", "Every 3 step" })),
               (std::vector<juce::String> { "0 offset", "1 offset", "2 offset" }));
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Add", "Every 10 step" })).back(), "9 offset");

    // Select stops at period 8.
    const auto select = textsOf (subMenuAt (menu, { "Select" }));
    // Eight items ending at period 8, whose submenu offers the offsets 0 to 7.
    ASSERT_EQ (select.size(), 8u);
    EXPECT_EQ (select.back(), "Every 8 step");
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Select", "Every 8 step" })).size(), 8u);

    EXPECT_EQ (textsOf (subMenuAt (menu, { "Remove" })),
               (std::vector<juce::String> { "All steps of this note", "All steps of all notes" }));

    const auto modify = textsOf (subMenuAt (menu, { "Modify" }));
    EXPECT_EQ (modify, (std::vector<juce::String> { "Set original velocity to 0", "Set original velocity to 20",
                                                    "Set original velocity to 40", "Set original velocity to 60",
                                                    "Set original velocity to 80", "Set original velocity to 100",
                                                    "Set original velocity to 120", "Set original velocity to 127" }));
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Modify", "Set original velocity to 60" })),
               (std::vector<juce::String> { "for this note", "for all notes" }));

    // Unlocked: no unlock item; twelve keys, each with every scale in list order.
    const auto keys = textsOf (subMenuAt (menu, { "Scale lock" }));
    // With the track unlocked, only the twelve keys appear.
    ASSERT_EQ (keys.size(), 12u);
    EXPECT_EQ (keys[1], "C#/Db");
    const auto& scales = ScaleMananger::getInstance().scales;
    const auto scalesOfA = textsOf (subMenuAt (menu, { "Scale lock", "A" }));
    ASSERT_EQ (scalesOfA.size(), scales.size());
    for (size_t i = 0; i < scales.size(); ++i)
        EXPECT_EQ (scalesOfA[i], scales[i].name);

    // The full range: no clear item.
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Note range" })),
               (std::vector<juce::String> { "Use as upper bound", "Use as lower bound", "Setting ..." }));
}

TEST_F (KeyStripMenu, TheUnlockAndClearItemsAppearWhileTheTrackIsLockedOrRanged)
{
    auto& r = makeRoll();
    const auto* minor = ScaleMananger::getInstance().findScale ("Natural Minor");
    ASSERT_NE (minor, nullptr);
    // Key 3 is D#/Eb in the pitch-class table.
    ASSERT_TRUE (KeyStripCommands::lockScale (track(), 3, *minor));
    // The clear item names 36 as C1 and 79 as G4, so the octave shown is note / 12 − 2 (79 = 6 ×
    // 12 + 7, giving G and octave 4).
    track().setNoteRange ({ 36, 79 });

    const auto menu = r.createKeyStripMenu (60);
    const auto keys = textsOf (subMenuAt (menu, { "Scale lock" }));
    // 13 = the unlock item at the top plus the twelve keys.
    ASSERT_EQ (keys.size(), 13u);
    EXPECT_EQ (keys.front(), "Unlock D#/Eb Natural Minor");
    EXPECT_EQ (textsOf (subMenuAt (menu, { "Note range" })).front(), "Clear range limit [C1 - G4]");
}

TEST_F (KeyStripMenu, AddWithPeriodAndOffsetWritesTheRowAsOneUndoStep)
{
    auto& r = makeRoll();
    // 4 beats at the fixture's 4 steps per beat.
    track().setLength (4);      // 16 steps
    ASSERT_EQ (track().getNumSteps(), 16);
    doc->defaultVelocity = 0.5f;
    // The fourth argument gives this note 480 ticks; the check after the undo reads that value
    // back.
    put (5, 60, false, 480);    // overwritten by a default note
    put (2, 61);
    // Cleared so the test sees only what the menu item marks.
    doc->modified = false;

    CountingTrackListener listener;
    track().addListener (&listener);

    // Period 4 with offset 1 over 16 steps gives steps 1, 5, 9 and 13.
    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Add", "Every 4 step", "1 offset" }));
    EXPECT_EQ (stepsOfRow (track(), 60), (std::vector<int> { 1, 5, 9, 13 }));
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified);
    // The whole row produces one notification, not one per note.
    EXPECT_EQ (listener.flags, (std::vector<int> { Track::NotesChanged }));

    // The old 480-tick note at step 5 was replaced by a default note: 120 ticks, selected, at the
    // document's default velocity of 0.5.
    const auto& replaced = core (5, 60);
    EXPECT_EQ (replaced.durationTick, 120);
    EXPECT_TRUE (replaced.selected);
    EXPECT_FLOAT_EQ (replaced.velocity, 0.5f);
    track().removeListener (&listener);

    // One undo takes all four back (the old note at step 5 returns).
    doc->actionManager.undo();
    auto& restored = *pattern().tracks[0];
    EXPECT_EQ (stepsOfRow (restored, 60), (std::vector<int> { 5 }));
    EXPECT_EQ (restored.grid[5][60].core.durationTick, 480);
    // The neighbouring row was never touched.
    EXPECT_EQ (stepsOfRow (restored, 61), (std::vector<int> { 2 }));
}

TEST_F (KeyStripMenu, AddAllStepsAndRandomAlwaysRecordAStep)
{
    auto& r = makeRoll();
    const int steps = track().getNumSteps();

    // "All steps" fills every step of the row.
    ASSERT_TRUE (choose (r.createKeyStripMenu (40), { "Add", "All steps" }));
    EXPECT_EQ ((int) stepsOfRow (track(), 40).size(), steps);
    EXPECT_EQ (undoSteps(), 1u);

    ASSERT_TRUE (choose (r.createKeyStripMenu (41), { "Add", "Random" }));
    EXPECT_EQ (undoSteps(), 2u) << "pushed whatever the draw wrote";
    // The draw is random, so only the upper limit can be checked.
    EXPECT_LE ((int) stepsOfRow (track(), 41).size(), steps);
}

TEST_F (KeyStripMenu, SelectAddsTheRowsNotesAtThePeriodToTheSelectionWithoutAStep)
{
    auto& r = makeRoll();
    // Row 60 has notes at steps 0, 2, 3, 5, 8 and 9.
    for (int s : { 0, 2, 3, 5, 8, 9 })
        put (s, 60);
    // An already selected note in another row, which must stay selected.
    put (1, 62, true);
    doc->modified = false;

    CountingTrackListener listener;
    track().addListener (&listener);
    // Period 3 with offset 2 covers steps 2, 5, 8, 11 and so on. Of row 60's notes, those at 2, 5
    // and 8 match; those at 0, 3 and 9 do not.
    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Select", "Every 3 step", "2 offset" }));
    track().removeListener (&listener);

    // Entries read step@note; the earlier selection is kept and the new notes are added to it.
    EXPECT_EQ (selectedNotes(), (std::vector<juce::String> { "1@62", "2@60", "5@60", "8@60" }));
    // Selecting changes nothing saved: no undo step and no modified mark, yet the views are told
    // once.
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);
    EXPECT_EQ (listener.flags, (std::vector<int> { Track::NotesChanged }));
}

TEST_F (KeyStripMenu, RemoveRecordsAStepOnlyWhenANoteWentButAlwaysTellsTheViews)
{
    auto& r = makeRoll();
    put (3, 50);
    put (4, 51);
    doc->modified = false;

    CountingTrackListener listener;
    track().addListener (&listener);

    // Row 70 is empty: nothing is removed, so no step and no mark, but the listener is still
    // notified.
    ASSERT_TRUE (choose (r.createKeyStripMenu (70), { "Remove", "All steps of this note" }));
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);
    EXPECT_EQ (listener.flags.size(), 1u);

    ASSERT_TRUE (choose (r.createKeyStripMenu (50), { "Remove", "All steps of this note" }));
    EXPECT_EQ (notes(), (std::vector<juce::String> { "4@51" }));
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified);
    track().removeListener (&listener);

    // Clearing every note is the second undo step.
    ASSERT_TRUE (choose (r.createKeyStripMenu (50), { "Remove", "All steps of all notes" }));
    EXPECT_TRUE (pattern().tracks[0]->trackNoteSet.empty());
    EXPECT_EQ (undoSteps(), 2u);

    // With no notes left, no step is recorded.
    ASSERT_TRUE (choose (r.createKeyStripMenu (50), { "Remove", "All steps of all notes" }));
    EXPECT_EQ (undoSteps(), 2u) << "nothing left to clear";
}

TEST_F (KeyStripMenu, ModifySetsStoredVelocitiesInPlaceWithoutAStepButMarksTheDocument)
{
    auto& r = makeRoll();
    put (0, 0);
    put (1, 60);
    put (2, 127);
    doc->modified = false;

    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Modify", "Set original velocity to 20", "for this note" }));
    // Velocities are stored in the range 0 to 1, so 20 becomes 20 / 127.
    EXPECT_FLOAT_EQ (core (1, 60).velocity, 20.0f / 127.0f);
    // The note in row 0 is outside "this note", so it keeps its velocity.
    EXPECT_FLOAT_EQ (core (0, 0).velocity, 0.5f);
    EXPECT_TRUE (doc->modified);

    // 127 / 127 = 1.0 for every note in every row.
    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Modify", "Set original velocity to 127", "for all notes" }));
    for (auto [s, n] : { std::pair<int, int> { 0, 0 }, { 1, 60 }, { 2, 127 } })
        EXPECT_FLOAT_EQ (core (s, n).velocity, 1.0f) << s << "@" << n;
    EXPECT_EQ (undoSteps(), 0u) << "an undo does not bring the old velocities back";

    // The rendered notes carry the new velocity.
    for (const auto& [position, event] : track().finalNoteEvents)
        EXPECT_FLOAT_EQ (event.velocity, 1.0f) << position;

    // An empty row changes nothing and leaves a saved document clean.
    doc->modified = false;
    // Row 90 holds no notes.
    ASSERT_TRUE (choose (r.createKeyStripMenu (90), { "Modify", "Set original velocity to 0", "for this note" }));
    EXPECT_FALSE (doc->modified);
}

TEST_F (KeyStripMenu, ScaleLockItemsChangeTheLockWithoutAStepOrAMark)
{
    auto& r = makeRoll();
    RecordingDocListener listener (*doc);

    // E is key 4 in the pitch-class table.
    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Scale lock", "E", "Natural Minor" }));
    EXPECT_EQ (track().lockedScaleKey, 4);
    ASSERT_NE (track().lockedScale, nullptr);
    EXPECT_EQ (track().lockedScale->name, "Natural Minor");
    EXPECT_EQ (listener.received, (std::vector<int> { DocInfoUpdateListener::ScaleLockChanged }));

    // While locked, the unlock item names the key and the scale.
    ASSERT_TRUE (choose (r.createKeyStripMenu (60), { "Scale lock", "Unlock E Natural Minor" }));
    // -1 marks the track as unlocked.
    EXPECT_EQ (track().lockedScaleKey, -1);
    EXPECT_NE (track().lockedScale, nullptr) << "the copy stays and is ignored";
    EXPECT_EQ (listener.received.size(), 2u);

    // Lets any queued messages run before the checks that follow.
    pumpMessages();
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);
}

TEST_F (KeyStripMenu, NoteRangeItemsAreUndoStepsThatMarkTheDocument)
{
    auto& r = makeRoll();
    // Note 45 lies outside the range 50 to 127, and note 55 lies inside it.
    track().setNoteRange ({ 50, 127 });
    put (0, 45);
    put (1, 55);

    // Upper bound below the lower one: a crossed range that plays nothing.
    ASSERT_TRUE (choose (r.createKeyStripMenu (40), { "Note range", "Use as upper bound" }));
    EXPECT_EQ (track().getNoteRange(), (NoteRange { 50, 40 }));
    EXPECT_TRUE (track().trackNoteSet.empty());
    EXPECT_TRUE (track().finalNoteEvents.empty());
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified) << "a range is saved with the track";

    doc->modified = false;
    // Setting 30 as the lower bound gives { 30, 40 }.
    ASSERT_TRUE (choose (r.createKeyStripMenu (30), { "Note range", "Use as lower bound" }));
    EXPECT_EQ (track().getNoteRange(), (NoteRange { 30, 40 }));
    EXPECT_TRUE (doc->modified);

    // The clear item's text names the current range 30 to 40 as F#0 - E1.
    ASSERT_TRUE (choose (r.createKeyStripMenu (30), { "Note range", "Clear range limit [F#0 - E1]" }));
    EXPECT_EQ (track().getNoteRange(), (NoteRange { 0, 127 }));
    EXPECT_EQ (undoSteps(), 3u);

    // Three undos walk back through { 30, 40 } and { 50, 40 } to the starting { 50, 127 }.
    doc->actionManager.undo();
    EXPECT_EQ (track().getNoteRange(), (NoteRange { 30, 40 }));
    doc->actionManager.undo();
    doc->actionManager.undo();
    EXPECT_EQ (track().getNoteRange(), (NoteRange { 50, 127 }));

    // Choosing the bound it already has still records a step, but changes nothing saved.
    doc->modified = false;
    // A new step after the undos drops the undone ones, leaving a count of 1. Its bound of 127
    // equals the current upper bound, so nothing saved changes.
    ASSERT_TRUE (choose (r.createKeyStripMenu (127), { "Note range", "Use as upper bound" }));
    EXPECT_EQ (undoSteps(), 1u) << "the undone steps went, the new one came";
    EXPECT_FALSE (doc->modified);
}

TEST_F (KeyStripMenu, ItemsOfARollThatIsGoneDoNothing)
{
    auto& r = makeRoll();
    const auto menu = r.createKeyStripMenu (60);
    // The menu outlives the roll it was built for.
    roll.reset();

    // The actions still exist, so choose returns true, but they must do nothing.
    EXPECT_TRUE (choose (menu, { "Add", "All steps" }));
    EXPECT_TRUE (choose (menu, { "Note range", "Use as upper bound" }));
    // No notes were added and no step was recorded.
    EXPECT_TRUE (track().trackNoteSet.empty());
    EXPECT_EQ (undoSteps(), 0u);
}
