/*
 * Tests the whole-selection edits of a track (moveSelected, repeatSelected) and the interactive
 * cycle dragStartForSelected, dragSelected, dragEndForSelected. Each test checks the existing
 * cells, their selection flags, the rendered events and the document touch count afterwards. While
 * a drag runs, the grid stays as it was: getDraggingEvent shows which source cell appears at a
 * target, and only dragEndForSelected writes the result. A whole operation is refused while a drag
 * is running or when nothing is selected.
 */
#include "TrackTestFixture.h"

namespace
{
    // Scans every step and all 128 note numbers, so pairs come out ordered by step and then by
    // pitch; expected Cells lists must be written in that order.
    std::vector<std::pair<int, int>> presentNotes (const Track& t)
    {
        std::vector<std::pair<int, int>> present;
        for (int s = 0; s < t.getNumSteps(); ++s)
            for (int n = 0; n < 128; ++n)
                if (t.grid[(size_t) s][(size_t) n].exists)
                    present.emplace_back (s, n);
        return present;
    }

    using Cells = std::vector<std::pair<int, int>>;
}

using TrackDragging = TrackTest;

TEST_F (TrackDragging, MoveWrapsStepsAndStopsPitchesAtTheEnds)
{
    struct Case { int steps; int semitones; Cells before; Cells after; };

    // Track of 4 beats at 4 steps a beat is 16 steps, so steps wrap modulo 16 (14 + 3 = 17 -> 1)
    // while pitches clamp to 0..127 (126 + 3 -> 127, 2 - 5 -> 0).
    const Case cases[] = {
        { 1, 0, { { 15, 60 } }, { { 0, 60 } } },
        { -1, 0, { { 0, 60 } }, { { 15, 60 } } },
        { 3, 0, { { 14, 60 }, { 2, 60 } }, { { 1, 60 }, { 5, 60 } } },
        { 0, 3, { { 4, 126 } }, { { 4, 127 } } },
        { 0, -5, { { 4, 2 } }, { { 4, 0 } } },
        // Two notes that meet on one cell leave one there and none behind.
        { 0, 3, { { 4, 126 }, { 4, 127 } }, { { 4, 127 } } },
        { 0, 3, { { 4, 125 }, { 4, 126 } }, { { 4, 127 } } },
    };

    for (const auto& c : cases)
    {
        // A fresh document per case, so the count of exactly one touch per move holds for each
        // case.
        FakeTrackDocument localDoc;
        Track t (localDoc, nullptr, 4, 4, 1, "T", 0);
        for (auto [s, n] : c.before)
            t.setNote (s, n, makeNote (0.5f, 120, true), false);

        t.moveSelected (c.steps, c.semitones, false);
        EXPECT_EQ (presentNotes (t), c.after) << c.steps << "/" << c.semitones;

        for (auto [s, n] : c.after)
            EXPECT_TRUE (t.grid[(size_t) s][(size_t) n].core.selected);

        // The move is finished within the call: no drag is left running, and the document is
        // touched once.
        EXPECT_FALSE (t.isMoving);
        EXPECT_EQ (localDoc.touches, 1);
    }
}

TEST_F (TrackDragging, MoveOnlyTakesSelectedNotesAndKeepsOthers)
{
    auto t = makeTrack();
    t->setNote (2, 60, makeNote (0.5f, 120, true), false);
    t->setNote (2, 64, makeNote (0.5f, 120, false), false);
    t->setNote (3, 60, makeNote (0.7f, 120, false), false);

    // The moved note replaces the unselected one at its target.
    t->moveSelected (1, 0, false);
    // The unselected note at (3, 60) is gone and its cell now carries the moved note's velocity of
    // 0.5; the unselected (2, 64) is untouched.
    EXPECT_EQ (presentNotes (*t), (Cells { { 2, 64 }, { 3, 60 } }));
    EXPECT_FLOAT_EQ (t->grid[3][60].core.velocity, 0.5f);
    // One event per remaining note; the replaced note leaves no event behind.
    EXPECT_EQ (t->finalNoteEvents.size(), 2u);
}

TEST_F (TrackDragging, CopyKeepsTheOrigins)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote (0.5f, 120, true), false);
    // The last argument asks for a copy: the origin stays and keeps its selection.
    t->moveSelected (2, 1, true);

    EXPECT_EQ (presentNotes (*t), (Cells { { 0, 60 }, { 2, 61 } }));
    EXPECT_TRUE (t->grid[0][60].core.selected);
    EXPECT_TRUE (t->grid[2][61].core.selected);
}

TEST_F (TrackDragging, SmallDragDoesNothingAndReturnedDragChangesNothing)
{
    auto t = makeTrack();
    t->setNote (5, 60, makeNote (0.5f, 120, true), false);
    // Baseline, so the final check shows that a drag returned to its start touches nothing.
    const auto touches = doc.touches;

    // The first argument false starts a move (isMoving); the resize test passes true and checks
    // isResizing instead.
    t->dragStartForSelected (false, 60);
    EXPECT_TRUE (t->isMoving);
    // Offsets are in steps and rounded: 0.4 gives 0, so nothing changes and false is returned.
    EXPECT_FALSE (t->dragSelected (0.4f, 0.0f, false));
    EXPECT_FALSE (t->dragSelected (0.5f, -0.5f, false));     // halves go to the even neighbour

    // Returns true when the rounded offset differs from the last one; offsets count from the
    // drag's start, not from the previous call.
    EXPECT_TRUE (t->dragSelected (2.0f, 0.0f, false));
    EXPECT_EQ (t->dragStepOffset, 2);
    EXPECT_FALSE (t->grid[7][60].exists);                     // the grid waits for the end

    // With an offset of 2, target (7, 60) shows the source cell (5, 60), and nothing is shown at
    // the vacated origin.
    auto* shown = t->getDraggingEvent (7, 60);
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown, &t->grid[5][60]);
    EXPECT_EQ (t->getDraggingEvent (5, 60), nullptr);

    // Back to offset 0: the drag ends with no change, so it returns false and leaves the touch
    // count alone.
    EXPECT_TRUE (t->dragSelected (0.0f, 0.0f, false));
    EXPECT_FALSE (t->dragEndForSelected (false));
    EXPECT_FALSE (t->isMoving);
    EXPECT_EQ (presentNotes (*t), (Cells { { 5, 60 } }));
    EXPECT_EQ (doc.touches, touches);
}

TEST_F (TrackDragging, NotesThatMeetAndPartAgainAreAllKept)
{
    auto t = makeTrack();
    t->setNote (0, 126, makeNote (0.5f, 120, true), false);
    t->setNote (0, 127, makeNote (0.5f, 120, true), false);

    // Both notes land on 127 at +3 and show as one dragged note, but since offsets apply to the
    // start positions, going to -2 parts them again to 124 and 125.
    t->dragStartForSelected (false, 126);
    t->dragSelected (0.0f, 3.0f, false);
    EXPECT_EQ (t->draggingNotes.size(), 1u);
    t->dragSelected (0.0f, -2.0f, false);
    EXPECT_EQ (t->draggingNotes.size(), 2u);
    EXPECT_TRUE (t->dragEndForSelected (false));

    EXPECT_EQ (presentNotes (*t), (Cells { { 0, 124 }, { 0, 125 } }));
}

TEST_F (TrackDragging, DragOverEmptySelectionChangesNothing)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);

    // No note is selected: the offset change is still reported, but ending the drag reports no
    // change and the document stays untouched.
    t->dragStartForSelected (false, 0);
    EXPECT_TRUE (t->dragSelected (3.0f, 0.0f, false));
    EXPECT_FALSE (t->dragEndForSelected (false));

    t->dragStartForSelected (true, 0);
    EXPECT_TRUE (t->dragSelected (3.0f, 0.0f, false));
    EXPECT_FALSE (t->dragEndForSelected (false));
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackDragging, ResizeSetsLengthsWithAndWithoutSnap)
{
    // 960 ticks a beat, 240 a step here. Lengths round to the nearest step with snap (130 + 240 =
    // 370 -> 480; 100 + 72 = 172 -> 240) and never go below 1 tick (130 - 2400 -> 1; 10 snaps to 0
    // -> 1).
    struct Case { int ticks; float steps; bool snap; int expected; };

    for (const auto& c : { Case { 130, 1.0f, true, 480 },
                           Case { 130, 1.0f, false, 370 },
                           Case { 130, -10.0f, false, 1 },
                           Case { 130, -0.5f, true, 1 },
                           Case { 100, 0.3f, true, 240 },
                           Case { 240, 100.0f, false, 24240 } })     // longer than the track is fine
    {
        FakeTrackDocument localDoc;
        Track t (localDoc, nullptr, 4, 4, 1, "T", 0);
        t.setNote (3, 60, makeNote (0.5f, c.ticks, true), false);
        const auto before = t.renderGeneration;

        t.dragStartForSelected (true, 60);
        EXPECT_TRUE (t.dragSelected (0.5f, 0.0f, c.snap));
        EXPECT_TRUE (t.dragSelected (c.steps, 0.0f, c.snap));
        EXPECT_EQ (t.grid[3][60].core.durationTick, c.expected) << c.ticks << " " << c.steps << " " << c.snap;
        // Lengths change in the cells during the drag, but rendering waits for the end, which
        // renders once.
        EXPECT_EQ (t.renderGeneration, before);

        // Ending reports a change only when the final length differs from the starting one.
        EXPECT_EQ (t.dragEndForSelected (false), c.expected != c.ticks);
        EXPECT_FALSE (t.isResizing);
        EXPECT_EQ (t.renderGeneration, before + 1);
        EXPECT_EQ (localDoc.touches, 1);
        EXPECT_DOUBLE_EQ (t.finalNoteEvents.begin()->second.duration, c.expected / 960.0);
    }
}

TEST_F (TrackDragging, RepeatContinuesTheSeries)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote (0.5f, 120, true), false);
    t->setNote (1, 62, makeNote (0.5f, 120, true), false);

    // The selection spans steps 0..1, so copies land on 2..3. The selection moves to the copies,
    // so a second repeat continues on 4..5.
    EXPECT_TRUE (t->repeatSelected());
    EXPECT_EQ (presentNotes (*t), (Cells { { 0, 60 }, { 1, 62 }, { 2, 60 }, { 3, 62 } }));
    EXPECT_FALSE (t->grid[0][60].core.selected);
    EXPECT_FALSE (t->grid[1][62].core.selected);
    EXPECT_TRUE (t->grid[2][60].core.selected);
    EXPECT_TRUE (t->grid[3][62].core.selected);

    EXPECT_TRUE (t->repeatSelected());
    EXPECT_TRUE (t->grid[4][60].exists);
    EXPECT_TRUE (t->grid[5][62].exists);
    EXPECT_EQ (presentNotes (*t).size(), 6u);
}

TEST_F (TrackDragging, RepeatSpanFollowsNoteLength)
{
    struct Case { int ticks; int expectedStep; };

    // A single note at step 2 is copied to steps 3, 4 and 5 for lengths of 120, 240 and 480 ticks.
    for (const auto& c : { Case { 120, 3 }, Case { 240, 4 }, Case { 480, 5 } })
    {
        FakeTrackDocument localDoc;
        Track t (localDoc, nullptr, 4, 4, 1, "T", 0);
        t.setNote (2, 60, makeNote (0.5f, c.ticks, true), false);
        EXPECT_TRUE (t.repeatSelected());
        EXPECT_TRUE (t.grid[(size_t) c.expectedStep][60].exists) << c.ticks;
        EXPECT_EQ (presentNotes (t).size(), 2u);
    }
}

TEST_F (TrackDragging, WholeOperationsWaitForARunningDragOrASelection)
{
    auto t = makeTrack();
    // Nothing selected: repeat refuses and a move starts no drag.
    EXPECT_FALSE (t->repeatSelected());
    t->moveSelected (1, 0, false);
    EXPECT_FALSE (t->isMoving);

    t->setNote (0, 60, makeNote (0.5f, 120, true), false);
    t->dragStartForSelected (false, 60);
    // While a drag is running, both whole operations are ignored and the note stays where it was.
    EXPECT_FALSE (t->repeatSelected());
    t->moveSelected (1, 0, false);
    EXPECT_EQ (presentNotes (*t), (Cells { { 0, 60 } }));
}
