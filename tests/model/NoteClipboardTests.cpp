/*
 * Checks NoteClipboard's copy and paste on tracks from the TrackTest fixture. copySelected gathers
 * only selected grid cells, ordered by step and then by note number, and each entry carries the
 * whole note, including its muted and selected flags. paste shifts the entries so the earliest
 * copied step sits on the step under the play position. It wraps the rest modulo the destination's
 * step count, and a later entry overwrites an earlier one in the same cell. stepsHolding lists, in
 * ascending order, the steps where a given note number exists, so the expectations read as lists
 * of steps.
 */
#include "TrackTestFixture.h"

#include "model/NoteClipboard.h"

namespace
{
    using NoteClipboardTest = TrackTest;

    std::vector<int> stepsHolding (const Track& t, int note)
    {
        std::vector<int> steps;
        // Scanning step by step yields the steps already sorted, which is what the expected
        // vectors rely on.
        for (int s = 0; s < t.getNumSteps(); ++s)
            if (t.grid[(size_t) s][(size_t) note].exists)
                steps.push_back (s);
        return steps;
    }
}

TEST_F (NoteClipboardTest, CopyTakesTheSelectedNotesInStepThenNoteOrder)
{
    auto t = makeTrack (4);
    t->setNote (5, 64, makeNote (0.5f, 240, true), false);
    t->setNote (5, 60, makeNote (0.6f, 120, true), false);
    t->setNote (3, 67, makeNote (0.7f, 120, true), false);
    // This note is not selected, so it stays out of the copy even though it lies between the
    // selected steps.
    t->setNote (4, 62, makeNote (0.8f, 120, false), false);
    // The flag is set directly in the grid after setNote, so the test shows that the copy reads
    // the cell's core flags.
    t->grid[5][64].core.muted = true;

    const auto entries = NoteClipboard::copySelected (*t);

    // Step 3 comes first although it was set last, and at step 5 note 60 comes before note 64.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].step, 3);
    EXPECT_EQ (entries[0].noteNumber, 67);
    EXPECT_EQ (entries[1].step, 5);
    EXPECT_EQ (entries[1].noteNumber, 60);
    EXPECT_EQ (entries[2].step, 5);
    EXPECT_EQ (entries[2].noteNumber, 64);
    EXPECT_EQ (entries[2].note.durationTick, 240);
    EXPECT_TRUE (entries[2].note.muted);
    EXPECT_TRUE (entries[2].note.selected);

    t->unselectAll();
    EXPECT_TRUE (NoteClipboard::copySelected (*t).empty());
}

TEST_F (NoteClipboardTest, TheEarliestCopiedStepLandsUnderThePlayPositionAndTheRestWraps)
{
    struct Case
    {
        const char* what;
        int destinationBeats;       // 4 steps per beat
        double displayPpq;
        std::vector<int> copiedSteps;
        std::vector<int> expected;
    };

    // Each destination has destinationBeats times 4 steps. In the second case the track has 16
    // steps and 3.5 beats is step 14, so step 3 lands on 14, and step 5, two steps later, lands on
    // 16, which wraps to 0. In the other cases, 2.125 beats is 8.5 steps, rounded to 9, and 5.0
    // beats is step 20, wrapped to 4. In the 8-step track, offsets 0, 9, 18 and 31 wrap to 0, 1, 2
    // and 7.
    const Case cases[] = {
        { "beat 2 of a 16-step track", 4, 2.0, { 3, 5 }, { 8, 10 } },
        { "beat 3.5 wraps the second note to the start", 4, 3.5, { 3, 5 }, { 0, 14 } },
        { "half a step rounds away from zero", 4, 2.125, { 3 }, { 9 } },
        { "a position past the end wraps", 4, 5.0, { 0 }, { 4 } },
        { "a 32-step source wraps into 8 steps", 2, 0.0, { 0, 9, 18, 31 }, { 0, 1, 2, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto t = makeTrack (c.destinationBeats);
        std::vector<NoteClipboard::Entry> clipboard;

        for (auto step : c.copiedSteps)
        {
            NoteClipboard::Entry e;
            e.step = step;
            e.noteNumber = 60;
            e.note = makeNote (0.5f, 120, true);
            clipboard.push_back (e);
        }

        NoteClipboard::paste (*t, clipboard, c.displayPpq);
        EXPECT_EQ (stepsHolding (*t, 60), c.expected);
    }
}

TEST_F (NoteClipboardTest, PasteOverwritesTargetCellsKeepsTheSelectionAndLastPastedWins)
{
    auto t = makeTrack (2);
    t->setNote (1, 60, makeNote (0.9f, 480, false), false);
    t->setNote (6, 50, makeNote (0.9f, 120, true), false);

    // Steps 9 and 17 of a 32-step source both land on step 1 of 8 steps.
    std::vector<NoteClipboard::Entry> clipboard (2);
    clipboard[0].step = 9;
    clipboard[0].noteNumber = 60;
    clipboard[0].note = makeNote (0.2f, 120, true);
    clipboard[1].step = 17;
    clipboard[1].noteNumber = 60;
    clipboard[1].note = makeNote (0.4f, 60, true);

    // In this 8-step track 0.25 beats is step 1, so step 9 lands on 1, and step 17, eight steps
    // later, lands on 9, which also wraps to 1. The second entry's velocity and duration are the
    // ones left in the cell.
    NoteClipboard::paste (*t, clipboard, 0.25);

    EXPECT_EQ (stepsHolding (*t, 60), std::vector<int> { 1 });
    EXPECT_FLOAT_EQ (t->grid[1][60].core.velocity, 0.4f);
    EXPECT_EQ (t->grid[1][60].core.durationTick, 60);
    EXPECT_TRUE (t->grid[1][60].core.selected);
    // The note at step 6 was not pasted over and keeps its selection, so pasting does not clear
    // other selections.
    EXPECT_TRUE (t->grid[6][50].core.selected);
    EXPECT_EQ (doc.touches, 0) << "the caller marks the document";
}

TEST_F (NoteClipboardTest, ATrackWithoutStepsTakesNothing)
{
    auto t = makeTrack (0);
    ASSERT_EQ (t->getNumSteps(), 0);

    std::vector<NoteClipboard::Entry> clipboard (1);
    clipboard[0].noteNumber = 60;
    clipboard[0].note = makeNote();

    NoteClipboard::paste (*t, clipboard, 1.0);     // no division by a zero length
    EXPECT_EQ (t->getNumSteps(), 0);
}
