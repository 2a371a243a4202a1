/*
 * Checks the piano roll's keyboard commands: which keys it consumes and which travel on to the
 * editor root, arrow moves and copies, copy, cut and paste across tracks, delete, the Command D,
 * M, G and A keys, and a paste refused by the document budget. Each test places notes with put and
 * sends a key through keyPressed or a focused window. It then compares notes(), the undo count,
 * the modified flag and what a FlagRecorder heard. Most loops over cases call SetUp and TearDown
 * themselves, so that each case starts from an empty track.
 */
#include "PianoRollEditingTestSupport.h"

#include "model/DocumentBudget.h"
#include "model/DocumentFileTestSupport.h"

using namespace editortest;

namespace
{
    using PianoRollKeys = PianoRollEditingFixture;

    juce::KeyPress keyWith (int code, int modifiers = 0)
    {
        return guitest::key (code, juce::ModifierKeys (modifiers));
    }
}

//==============================================================================
TEST_F (PianoRollKeys, KeysThePianoRollDoesNotBindTravelOnToTheEditorRoot)
{
    GUI_TEST_REQUIRES_DISPLAY();

    makeRoll();
    put (2, 60, true);
    guitest::TestWindow window (*root);
    // The window must give the roll keyboard focus, otherwise the keys would not reach the roll
    // first.
    ASSERT_TRUE (window.focus (*roll));

    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool reachesRoot;
    };

    const Case cases[] = {
        { "command Z (undo)", guitest::commandKey ('Z'), true },
        { "shift command Z (redo)", guitest::commandKey ('Z', true), true },
        { "space (play/stop)", keyWith (juce::KeyPress::spaceKey), true },
        { "shift command C is not copy", guitest::commandKey ('C', true), true },
        { "C without command", keyWith ('c'), true },
        { "command C copies", guitest::commandKey ('C'), false },
        { "an arrow key", keyWith (juce::KeyPress::leftKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        root->received.clear();

        EXPECT_TRUE (window.press (c.key));
        // A key the roll leaves unused reaches the root exactly once; a key the roll binds is
        // consumed, and the root gets nothing.
        ASSERT_EQ (root->received.size(), c.reachesRoot ? 1u : 0u);
        if (c.reachesRoot)
            EXPECT_EQ (root->received.front(), c.key);
    }

    // Only command C copied, and it took the one selected note, 2@60.
    EXPECT_EQ (doc->noteCopyBuffer.size(), 1u);
}

TEST_F (PianoRollKeys, ArrowKeysMoveOrCopyTheSelectionAsOneUndoStepEach)
{
    struct Case
    {
        const char* what;
        int keyCode;
        int modifiers;
        bool folded;
        bool selected;
        Strings expected;
        size_t expectedSteps;
    };

    // 4@60 is the note that may be selected, and 9@50 never moves. A shift step is a beat of 4
    // steps, so 4 becomes 8 or 0, and shift up or down is 12 semitones, so 60 becomes 48. Alt
    // copies and leaves 4@60 in place.
    const Case cases[] = {
        { "up a semitone", juce::KeyPress::upKey, 0, false, true, { "4@61", "9@50" }, 1 },
        { "shift down an octave", juce::KeyPress::downKey, shift, false, true, { "4@48", "9@50" }, 1 },
        { "up while folded does nothing", juce::KeyPress::upKey, 0, true, true, { "4@60", "9@50" }, 0 },
        { "right while folded still moves", juce::KeyPress::rightKey, 0, true, true, { "5@60", "9@50" }, 1 },
        { "shift right moves a beat", juce::KeyPress::rightKey, shift, false, true, { "8@60", "9@50" }, 1 },
        { "shift left moves a beat back", juce::KeyPress::leftKey, shift, false, true, { "0@60", "9@50" }, 1 },
        { "alt right copies", juce::KeyPress::rightKey, alt, false, true, { "4@60", "5@60", "9@50" }, 1 },
        { "nothing selected is still a step", juce::KeyPress::leftKey, 0, false, false, { "4@60", "9@50" }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SetUp();
        makeRoll();
        put (4, 60, c.selected);
        put (9, 50);
        // With foldMidiNote set, up moves nothing and records no step, while right still moves the
        // note.
        track().foldMidiNote = c.folded;

        EXPECT_TRUE (roll->keyPressed (keyWith (c.keyCode, c.modifiers)));

        EXPECT_EQ (notes(), c.expected);
        // Each arrow press is one undo step, even when nothing moves because nothing is selected;
        // only the folded up key records none.
        EXPECT_EQ (undoSteps(), c.expectedSteps);
        TearDown();
    }
}

TEST_F (PianoRollKeys, CopyInOneTrackAndPasteInAnotherAtThePlayPositionAsOneUndoStep)
{
    // The paste goes to this track, tracks.back(), which is 16 steps long.
    addTrack (4).setLength (4);     // 16 steps
    makeRoll();
    put (3, 60, true);
    put (5, 64, true);
    put (7, 60);
    doc->modified = false;

    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('C')));
    ASSERT_EQ (doc->noteCopyBuffer.size(), 2u);
    // Copying records no undo step and leaves the document unmodified.
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);

    struct Case
    {
        double displayPpq;
        std::vector<int> stepsOf60, stepsOf64;
    };

    // The copied notes keep their distance from the earliest one, 3@60, which lands at displayPpq
    // x 4 steps. 2.0 puts 60 at 8 and 64 at 10. 3.5 puts 60 at 14 and 64 at 16, which wraps to 0
    // in 16 steps. 2.125 gives 8.5, which lands on 9, with 64 at 11.
    const Case cases[] = { { 2.0, { 8 }, { 10 } }, { 3.5, { 14 }, { 0 } }, { 2.125, { 9 }, { 11 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayPpq);
        doc->actionManager.clear();
        doc->displayPpq = c.displayPpq;
        auto other = pattern().tracks.back();
        // A second roll on the target track, sized but never shown, receives the paste.
        EditingRoll target (*doc, patternPtr(), other);
        target.setSize (600, 200);
        FlagRecorder lanes;
        other->addListener (&lanes);

        EXPECT_TRUE (target.keyPressed (guitest::commandKey ('V')));

        for (auto [note, expected] : { std::pair { 60, c.stepsOf60 }, std::pair { 64, c.stepsOf64 } })
        {
            std::vector<int> steps;
            for (int s = 0; s < other->getNumSteps(); ++s)
                if (other->grid[(size_t) s][(size_t) note].exists)
                {
                    steps.push_back (s);
                    EXPECT_TRUE (other->grid[(size_t) s][(size_t) note].core.selected);
                }
            EXPECT_EQ (steps, expected) << note;
        }

        EXPECT_EQ (undoSteps(), 1u);
        EXPECT_TRUE (lanes.received (Track::NotesChanged));
        other->removeListener (&lanes);

        // Undo empties the target track again, so the next case pastes into an empty track.
        doc->actionManager.undo();
        EXPECT_TRUE (pattern().tracks.back()->trackNoteSet.empty());
    }
}

TEST_F (PianoRollKeys, CopyingNothingEmptiesTheClipboardSoThatPasteDoesNothing)
{
    makeRoll();
    put (3, 60);
    // Two default entries are put in first, so the test can see that copying nothing clears them.
    doc->noteCopyBuffer.resize (2);

    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('C')));
    EXPECT_TRUE (doc->noteCopyBuffer.empty());

    // With an empty clipboard, paste changes nothing, records nothing and leaves the document
    // unmodified.
    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('V')));
    EXPECT_EQ (notes(), Strings { "3@60" });
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);

    // Cut of nothing: an empty clipboard and no step either.
    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('X')));
    EXPECT_EQ (undoSteps(), 0u);
}

TEST_F (PianoRollKeys, CutFillsTheClipboardAndRemovesTheSelectionAsOneUndoStep)
{
    makeRoll();
    // The notes are placed out of step order, yet the clipboard comes out sorted by step: 3@60
    // first, 5@64 second.
    put (5, 64, true);
    put (3, 60, true);
    put (7, 60);
    FlagRecorder lanes;
    track().addListener (&lanes);

    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('X')));

    ASSERT_EQ (doc->noteCopyBuffer.size(), 2u);
    EXPECT_EQ (doc->noteCopyBuffer[0].step, 3);
    EXPECT_EQ (doc->noteCopyBuffer[1].noteNumber, 64);
    EXPECT_EQ (notes(), Strings { "7@60" });
    EXPECT_EQ (undoSteps(), 1u);
    EXPECT_TRUE (doc->modified);
    EXPECT_TRUE (lanes.received (Track::NotesChanged));
    track().removeListener (&lanes);

    doc->actionManager.undo();
    // Undo brings back both cut notes beside the unselected 7@60.
    EXPECT_EQ (notes(), (Strings { "3@60", "5@64", "7@60" }));
}

TEST_F (PianoRollKeys, DeleteAndBackspaceRecordAStepOnlyWhenTheyRemovedANote)
{
    for (int code : { (int) juce::KeyPress::deleteKey, (int) juce::KeyPress::backspaceKey })
    {
        SCOPED_TRACE (code);
        SetUp();
        makeRoll();
        put (2, 60, true);
        put (4, 60);
        // The note at 100 lies outside the range 36..84 set next, yet delete removes it together
        // with the selected 2@60.
        track().setNote (6, 100, noteEvent (0.5f, 120, true), false);    // a selected note outside the range
        track().setNoteRange ({ 36, 84 });
        FlagRecorder lanes;
        track().addListener (&lanes);

        EXPECT_TRUE (roll->keyPressed (keyWith (code)));
        EXPECT_EQ (notes(), Strings { "4@60" });
        EXPECT_FALSE (has (6, 100));
        EXPECT_EQ (undoSteps(), 1u);

        lanes.flags.clear();
        // A second press finds no selected note: it adds no new step, but the lanes still get
        // NotesChanged.
        EXPECT_TRUE (roll->keyPressed (keyWith (code)));
        EXPECT_EQ (undoSteps(), 1u);
        EXPECT_TRUE (lanes.received (Track::NotesChanged)) << "the lanes are told either way";

        // With shift held, the roll does not handle the key and returns false.
        EXPECT_FALSE (roll->keyPressed (keyWith (code, shift)));
        track().removeListener (&lanes);
        TearDown();
    }
}

TEST_F (PianoRollKeys, RepeatMuteAndCombineRecordAStepWhenTheyChangeSomethingAndOnlyMuteSparesTheLanes)
{
    struct Case
    {
        char letter;
        Strings expected;
        bool tellsTheLanes;
    };

    // Starting from 2@60 and 3@60, both selected: D repeats the two steps right after them, at 4
    // and 5. M changes no note and sends no NotesChanged. G leaves a single note at 2@60.
    const Case cases[] = {
        { 'D', { "2@60", "3@60", "4@60", "5@60" }, true },
        { 'M', { "2@60", "3@60" }, false },
        { 'G', { "2@60" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::charToString (c.letter));
        SetUp();
        makeRoll();
        put (2, 60, true);
        put (3, 60, true);
        FlagRecorder lanes;
        track().addListener (&lanes);

        EXPECT_TRUE (roll->keyPressed (guitest::commandKey (c.letter)));
        EXPECT_EQ (notes(), c.expected);
        EXPECT_EQ (undoSteps(), 1u);
        EXPECT_EQ (lanes.received (Track::NotesChanged), c.tellsTheLanes);

        // Nothing selected: nothing changes and nothing is recorded.
        track().unselectAll();
        // With nothing selected, the same key is still consumed but adds no undo step.
        EXPECT_TRUE (roll->keyPressed (guitest::commandKey (c.letter)));
        EXPECT_EQ (undoSteps(), 1u);

        track().removeListener (&lanes);
        TearDown();
    }
}

TEST_F (PianoRollKeys, SelectAllSelectsEveryNoteWithoutAnUndoStep)
{
    track().setNoteRange ({ 48, 72 });
    makeRoll();
    put (2, 60);
    put (9, 100);       // outside the range, still the track's note
    FlagRecorder lanes;
    track().addListener (&lanes);

    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('A')));

    // selectedNotes() lists only 2@60, the note inside 48..72, so the note at 100 is checked on
    // the grid directly.
    EXPECT_EQ (selectedNotes(), Strings { "2@60" });
    EXPECT_TRUE (core (9, 100).selected);
    // Selecting adds no undo step and leaves the document unmodified, though the lanes are told.
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);
    EXPECT_TRUE (lanes.received (Track::NotesChanged));
    track().removeListener (&lanes);
}

// A paste past the document budget is refused with a message and changes nothing.
TEST_F (PianoRollKeys, PastePastTheBoundIsRefusedAndChangesNothing)
{
    docfiletest::ScriptedUser user;
    // Alerts go to the scripted user, which records each request instead of showing it.
    const ScopedAlertPresenter presenter (user);
    makeRoll();
    put (3, 60, true);
    put (5, 64, true);
    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('C')));
    doc->modified = false;
    doc->displayPpq = 2.0;
    const auto before = notes();

    // The budget is set 16 above what the document needs now, too little for the two notes on the
    // clipboard, so the paste must be refused.
    const documentbudget::ScopedLimits limits (documentbudget::memoryNeeded (documentbudget::sizeOf (*doc)) + 16);
    EXPECT_TRUE (roll->keyPressed (guitest::commandKey ('V')));

    EXPECT_EQ (notes(), before);
    EXPECT_EQ (undoSteps(), 0u);
    EXPECT_FALSE (doc->modified);
    ASSERT_EQ (user.requests.size(), 1u);
    // Exactly one alert is raised, and its text begins with the refusal sentence.
    EXPECT_TRUE (user.requests.front().message.startsWith ("The notes can not be pasted.")) << user.requests.front().message;
}
