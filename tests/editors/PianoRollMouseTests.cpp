/*
 * Drives a piano roll through simulated mouse gestures and checks the notes, selection, auditioned
 * pitches, gesture flags and undo history that result. Each test builds a roll with makeRoll, sets
 * the edit tool on the document and the view on the track, and places notes with put. It then
 * presses, drags and releases at cell points given by at, xOf and yOf. Table-driven tests call
 * SetUp and TearDown by hand around each case, so every case starts from a new fixture state.
 * Notes are compared as "step@note" strings, and undo is driven through the document's action
 * manager.
 */
#include "PianoRollEditingTestSupport.h"

#include "model/Tempello.h"

using namespace editortest;

namespace
{
    using PianoRollMouse = PianoRollEditingFixture;

    // Sets key 0 and gives the track its own copy of the scale named "Major/Ionian". The lookup
    // result is dereferenced, so that scale must exist in the scale manager.
    void lockToCMajor (Track& t)
    {
        t.lockedScaleKey = 0;
        t.lockedScale = std::make_unique<Scale> (*ScaleMananger::getInstance().findScale ("Major/Ionian"));
    }
}

//==============================================================================
TEST_F (PianoRollMouse, PencilClickWritesANoteAndAClickOnANoteRemovesItOneUndoStepEach)
{
    makeRoll();
    // Tool 1 is the pencil. The note at 9@50 starts out selected, so the test can see the new note
    // replace the selection.
    doc->editTool = 1;
    put (9, 50, true);

    // The press alone already plays the row's pitch; the note is checked only after the release.
    press (at (4, 60));
    EXPECT_EQ (auditioned(), std::vector<int> { 60 });
    release (at (4, 60));

    ASSERT_TRUE (has (4, 60));
    EXPECT_FLOAT_EQ (core (4, 60).velocity, doc->defaultVelocity);
    // A pencil note gets 120 ticks, no sub-step division and full probability by default.
    EXPECT_EQ (core (4, 60).durationTick, 120);
    EXPECT_EQ (core (4, 60).substepDiv, 1);
    EXPECT_FLOAT_EQ (core (4, 60).probability, 1.0f);
    EXPECT_EQ (selectedNotes(), Strings { "4@60" }) << "the new note alone is selected";
    EXPECT_TRUE (auditioned().empty()) << "the release ends the audition";
    EXPECT_EQ (undoSteps(), 1u);

    // A second plain click on the written note removes it, and this counts as its own undo step.
    guitest::click (*roll, xOf (4), yOf (60));
    EXPECT_FALSE (has (4, 60));
    EXPECT_EQ (undoSteps(), 2u);

    // Two undos walk back the removal and then the write, leaving only the note put before the
    // test.
    doc->actionManager.undo();
    EXPECT_TRUE (has (4, 60));
    doc->actionManager.undo();
    EXPECT_EQ (notes(), Strings { "9@50" });
}

TEST_F (PianoRollMouse, PencilDragInTheStepViewPaintsALineOfNotesAsOneUndoStep)
{
    makeRoll();
    doc->editTool = 1;
    put (4, 62);    // an occupied cell on the way stays as it is

    // The last point repeats 5@62, so staying in one cell writes nothing twice. The existing 4@62
    // is kept, only the first written note ends up selected, and the whole stroke is a single undo
    // step.
    guitest::dragThrough (*roll, at (2, 60), { at (3, 60), at (4, 62), at (5, 62), at (5, 62) });

    EXPECT_EQ (notes(), (Strings { "2@60", "3@60", "4@62", "5@62" }));
    EXPECT_EQ (selectedNotes(), Strings { "2@60" });
    EXPECT_EQ (undoSteps(), 1u);

    doc->actionManager.undo();
    EXPECT_EQ (notes(), Strings { "4@62" });
}

TEST_F (PianoRollMouse, PencilInThePianoRollViewWritesA120TickNoteWhoseLengthFollowsTheDrag)
{
    makeRoll();
    doc->editTool = 1;
    // False selects the piano-roll view, where a pencil press goes straight into resizing the new
    // note.
    track().viewType = false;

    // Released where it was pressed: the note keeps its 120 ticks.
    press (at (4, 60));
    EXPECT_TRUE (track().isResizing);
    release (at (4, 60));
    EXPECT_EQ (core (4, 60).durationTick, 120);
    EXPECT_EQ (undoSteps(), 1u);

    // Dragged two steps (40 px) to the right: 480 ticks longer.
    press (at (8, 60));
    dragTo (at (8, 60) + juce::Point<float> (40.0f, 0.0f));
    release (at (8, 60) + juce::Point<float> (40.0f, 0.0f));
    EXPECT_FALSE (track().isResizing);
    // The 120 ticks of the new note plus 480 gives 600, so each 20 px step is worth 240 ticks.
    EXPECT_EQ (core (8, 60).durationTick, 600);
    EXPECT_EQ (undoSteps(), 2u);

    doc->actionManager.undo();
    EXPECT_EQ (notes(), Strings { "4@60" });
}

TEST_F (PianoRollMouse, PencilOnARowOutsideTheLockedScaleNeitherAddsNorRemoves)
{
    makeRoll();
    doc->editTool = 1;
    // With C major locked, row 61 is outside the scale, so the pencil must neither write the empty
    // cell nor erase the existing 6@61.
    lockToCMajor (track());
    put (6, 61);

    guitest::click (*roll, xOf (4), yOf (61));
    guitest::click (*roll, xOf (6), yOf (61));

    EXPECT_EQ (notes(), Strings { "6@61" });
    // Clicks that change nothing leave the undo history empty.
    EXPECT_EQ (undoSteps(), 0u);

    // The command-click toggle of the select tool ignores the lock.
    doc->editTool = 0;
    guitest::click (*roll, xOf (4), yOf (61), mods (command));
    EXPECT_TRUE (has (4, 61));
}

TEST_F (PianoRollMouse, EraserRemovesEveryNoteItPassesAsOneUndoStep)
{
    makeRoll();
    // Tool 2 is the eraser.
    doc->editTool = 2;

    // A click on nothing leaves no undo step.
    guitest::click (*roll, xOf (1), yOf (60));
    EXPECT_EQ (undoSteps(), 0u);

    put (2, 60);
    put (3, 60);
    put (4, 62);
    put (5, 60);
    // The path stays on row 60, so 4@62 is never touched; the empty cell at 4@60 is simply passed
    // over.
    guitest::dragThrough (*roll, at (2, 60), { at (3, 60), at (4, 60), at (5, 60) });

    EXPECT_EQ (notes(), Strings { "4@62" });
    EXPECT_EQ (undoSteps(), 1u);
    doc->actionManager.undo();
    // One undo brings back all three erased notes together with the untouched one.
    EXPECT_EQ (notes().size(), 4u);
}

TEST_F (PianoRollMouse, RubberBandSelectsTheNotesItTouchesAndNeverDeselects)
{
    struct Case
    {
        const char* what;
        bool stepView;
        int modifiers;
        Strings expected;
    };

    // The band runs from step 1.5 to exactly step 6.0 and from the middle of row 61
    // to the middle of row 59.
    const Case cases[] = {
        { "step view", true, 0, { "2@60", "3@59", "5@61", "6@60" } },
        { "piano-roll view: the long note reaches into the band", false, 0, { "0@60", "2@60", "3@59", "5@61", "6@60" } },
        { "shift keeps what was selected", true, shift, { "2@60", "3@59", "5@61", "6@60", "12@60" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case re-runs SetUp, so notes and selection from the previous case do not leak in.
        SetUp();
        makeRoll();
        track().viewType = c.stepView;
        // At 240 ticks per step, 960 ticks covers steps 0 to 3, so in the piano-roll view the
        // note's body crosses x 50.
        put (0, 60, false, 960);        // four steps long
        put (2, 60);
        put (3, 59);
        put (5, 61);
        put (6, 60);                    // starts where the band ends
        put (4, 58);                    // the row below the band
        put (4, 62);                    // the row above it
        put (7, 60);                    // right of it
        put (12, 60, true);             // selected before

        press ({ 50.0f, yOf (61) }, mods (c.modifiers));
        EXPECT_TRUE (roll->isRubberBanding);
        dragTo ({ 90.0f, yOf (59) });
        release ({ 140.0f, yOf (59) });

        EXPECT_FALSE (roll->isRubberBanding);
        EXPECT_EQ (selectedNotes(), c.expected);
        // A rubber-band selection changes no notes and records no undo step.
        EXPECT_EQ (undoSteps(), 0u);
        TearDown();
    }
}

TEST_F (PianoRollMouse, DraggingANoteMovesTheSelectionAsOneUndoStep)
{
    makeRoll();
    put (4, 60);
    put (8, 62, true);

    // Pressing an unselected note selects it alone and auditions it.
    press (at (4, 60));
    EXPECT_EQ (selectedNotes(), Strings { "4@60" });
    EXPECT_EQ (auditioned(), std::vector<int> { 60 });
    EXPECT_TRUE (track().isMoving);

    // The drag moves the note by two steps and one row up. 8@62 stays put because the press
    // replaced the selection.
    dragTo (at (6, 61));
    release (at (6, 61));

    EXPECT_EQ (notes(), (Strings { "6@61", "8@62" }));
    EXPECT_FALSE (track().isMoving);
    EXPECT_EQ (undoSteps(), 1u);

    doc->actionManager.undo();
    EXPECT_EQ (notes(), (Strings { "4@60", "8@62" }));
}

TEST_F (PianoRollMouse, AltDragCopiesTheSelectionAndShowsTheCopyingCursor)
{
    makeRoll();
    put (4, 60, true);
    put (5, 64, true);

    press (at (4, 60));
    EXPECT_EQ (selectedNotes(), (Strings { "4@60", "5@64" })) << "a selected note keeps the selection";
    // Holding alt during the drag turns the move into a copy. The copies land three steps later (4
    // to 7, 5 to 8) and the originals stay.
    dragTo (at (7, 60), mods (alt));
    EXPECT_EQ (roll->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CopyingCursor));
    release (at (7, 60), mods (alt));

    EXPECT_EQ (notes(), (Strings { "4@60", "5@64", "7@60", "8@64" }));
    EXPECT_EQ (undoSteps(), 1u);
}

TEST_F (PianoRollMouse, ANoteDragThatMovesNothingLeavesNoUndoStep)
{
    makeRoll();
    put (4, 60, true);

    // A 4 by 3 px wiggle stays inside the note's cell, so the move resolves to no change and
    // records nothing.
    guitest::dragThrough (*roll, at (4, 60), { at (4, 60) + juce::Point<float> (4.0f, 3.0f) });

    EXPECT_EQ (notes(), Strings { "4@60" });
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollMouse, TheEndEdgeResizesInThePianoRollViewOnly)
{
    makeRoll();
    put (4, 60, true);      // 120 ticks: ends half way through step 4, at x = 110
    const juce::Point<float> end (110.0f, yOf (60));

    roll->mouseMove (guitest::mouseAt (*roll, end.x, end.y));
    EXPECT_NE (roll->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor))
        << "the step view has no end edges";
    // In the step view the hit test does not report an end edge.
    EXPECT_FALSE (roll->getValidNoteFromPoint ((int) end.x, (int) end.y).edge);

    track().viewType = false;
    roll->mouseMove (guitest::mouseAt (*roll, end.x, end.y));
    EXPECT_EQ (roll->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    // The end-edge hit extends 5 px past the note's end; at 6 px the point finds no note at all.
    EXPECT_EQ (roll->getValidNoteFromPoint ((int) end.x + 5, (int) end.y), (PianoRollEditing::NoteHit { 60, 4, true }));
    EXPECT_FALSE (roll->getValidNoteFromPoint ((int) end.x + 6, (int) end.y).found());

    press (end);
    EXPECT_TRUE (track().isResizing);
    dragTo (end + juce::Point<float> (20.0f, 0.0f));
    release (end + juce::Point<float> (20.0f, 0.0f));

    // A 20 px drag adds one step of 240 ticks: 120 + 240 = 360.
    EXPECT_EQ (core (4, 60).durationTick, 360);
    EXPECT_EQ (undoSteps(), 1u);
}

TEST_F (PianoRollMouse, CommandClickTogglesACellAndAltClickCyclesTheDivisionEachPushedAtOnce)
{
    struct Case
    {
        const char* what;
        int modifiers;
        bool noteThere;
        bool muted;
        bool expectNote;
        int expectDivision;
        size_t expectSteps;
    };

    // expectDivision is checked only when a note remains. The muted case keeps division 1 but
    // still records one undo step. Command-click writes a note that is left unselected.
    const Case cases[] = {
        { "command-click writes an unselected note", command, false, false, true, 1, 1 },
        { "command-click removes the note", command, true, false, false, 0, 1 },
        { "alt-click divides the note", alt, true, false, true, 2, 1 },
        { "alt-click on a muted note changes nothing but is recorded", alt, true, true, true, 1, 1 },
        { "alt-click on nothing does nothing", alt, false, false, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SetUp();
        makeRoll();

        if (c.noteThere)
        {
            put (4, 60);
            core (4, 60).muted = c.muted;
        }

        // A single click at 4@60 with the case's modifiers.
        guitest::click (*roll, xOf (4), yOf (60), mods (c.modifiers));

        EXPECT_EQ (has (4, 60), c.expectNote);
        if (c.expectNote)
        {
            EXPECT_EQ (core (4, 60).substepDiv, c.expectDivision);
            EXPECT_FALSE (core (4, 60).selected);
        }
        EXPECT_EQ (undoSteps(), c.expectSteps);
        TearDown();
    }
}

TEST_F (PianoRollMouse, TheKeyStripAuditionsTheRowsUnderThePointerUntilRelease)
{
    makeRoll();
    doc->editTool = 1;      // whatever the tool, a press on the strip only plays

    // x 10 is on the key strip left of the grid, so the press sets the key-audition state instead
    // of writing a note.
    press ({ 10.0f, yOf (64) });
    EXPECT_TRUE (roll->isAuditioningKeys);
    EXPECT_EQ (auditioned(), std::vector<int> { 64 });

    // Moving along the strip swaps the sounding pitch rather than adding another one.
    dragTo ({ 10.0f, yOf (65) });
    EXPECT_EQ (auditioned(), std::vector<int> { 65 });

    // Sliding onto the grid writes nothing: the gesture began on the strip.
    dragTo (at (3, 66));
    EXPECT_EQ (auditioned(), std::vector<int> { 66 });
    EXPECT_TRUE (notes().empty());

    // The release ends the audition and clears the flag; the whole gesture wrote nothing.
    release (at (3, 66));
    EXPECT_FALSE (roll->isAuditioningKeys);
    EXPECT_TRUE (auditioned().empty());
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollMouse, AKeyStripPressWithTheEraserDeletesNothingOnTheGrid)
{
    makeRoll();
    doc->editTool = 2;
    put (3, 60);

    // The eraser press begins on the strip, so dragging onto 3@60 only auditions and deletes
    // nothing.
    press ({ 10.0f, yOf (60) });
    dragTo (at (3, 60));
    release (at (3, 60));

    EXPECT_EQ (notes(), Strings { "3@60" });
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollMouse, CommandClickOnTheKeyStripSelectsTheRowAndShiftAddsToTheSelection)
{
    makeRoll();
    put (1, 60);
    put (9, 60);
    put (3, 62);
    put (5, 64, true);

    // Command-click selects every note in row 60 and drops the earlier selection of 5@64.
    guitest::click (*roll, 10.0f, yOf (60), mods (command));
    EXPECT_EQ (selectedNotes(), (Strings { "1@60", "9@60" }));

    // With shift as well, row 62's notes are added to the existing selection.
    guitest::click (*roll, 10.0f, yOf (62), mods (command | shift));
    EXPECT_EQ (selectedNotes(), (Strings { "1@60", "3@62", "9@60" }));

    // Without command the strip only plays.
    guitest::click (*roll, 10.0f, yOf (64));
    EXPECT_EQ (selectedNotes(), (Strings { "1@60", "3@62", "9@60" }));
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollMouse, RightClickOnAnUnselectedNoteSelectsItAloneBeforeTheMenuOpens)
{
    makeRoll();
    put (2, 60, true);
    put (4, 60, true);
    put (6, 60);

    // Right-clicking an already selected note opens the note menu, counted by noteMenus, and keeps
    // the whole selection.
    rightClick (at (4, 60));
    EXPECT_EQ (roll->noteMenus, 1);
    EXPECT_EQ (selectedNotes(), (Strings { "2@60", "4@60" }));

    // An unselected note becomes the only selection before its menu opens.
    rightClick (at (6, 60));
    EXPECT_EQ (roll->noteMenus, 2);
    EXPECT_EQ (selectedNotes(), Strings { "6@60" });

    // On the key strip a right-click opens the key menu for that row, and no note menu.
    rightClick ({ 10.0f, yOf (72) });
    EXPECT_EQ (roll->keyMenuNotes, std::vector<int> { 72 });
    EXPECT_EQ (roll->noteMenus, 2);
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollMouse, APressOutsideTheRowsOnlyStopsFollowingAndOneOutsideTheStepsAlsoSelectsTheTrack)
{
    // A second track, selected, lets the test check that selecting this track deselects the other.
    auto& other = addTrack (4, true);
    track().selected = false;
    track().setNoteRange ({ 60, 64 });      // five rows: view y 0..100
    makeRoll();
    roll->scrollY = 0.0f;
    doc->autoScroll = true;
    RecordingDocListener listener (*doc);

    // y 150 is below the five rows. The press only turns auto-scroll off, sending exactly one
    // AutoScrollChanged, and leaves this track unselected.
    guitest::click (*roll, xOf (2), 150.0f);
    EXPECT_FALSE (doc->autoScroll);
    EXPECT_EQ (listener.received, std::vector<int> { DocInfoUpdateListener::AutoScrollChanged });
    EXPECT_FALSE (track().selected);

    guitest::click (*roll, xOf (35), 10.0f);    // past the last of 32 steps
    // The press lands within the rows but past the steps. It selects this track and deselects the
    // other, and writes no note and opens no menu.
    EXPECT_TRUE (track().selected);
    EXPECT_FALSE (other.selected);
    EXPECT_TRUE (notes().empty());
    EXPECT_EQ (roll->noteMenus, 0);
    EXPECT_EQ (undoSteps(), 0u);
}
