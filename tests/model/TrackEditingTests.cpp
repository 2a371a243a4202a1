/*
 * Tests single-note edits on a track and the helpers that act on the selection. setNote and
 * delNote write or remove a cell; the note range decides which cells are registered in
 * stepNoteSets and trackNoteSet and rendered into finalNoteEvents. nextDivison, setPerNoteDeltaVel
 * and setProbability edit a note in place and refresh only the sub-note events it already has. The
 * tests also cover mute switching, combining, clearing and ordered selection visits. Each test
 * reads the cell, the note sets, the events, the render counter and doc.touches, so an edit that
 * renders or touches more or less than expected shows up.
 */
#include "TrackTestFixture.h"

using TrackEditing = TrackTest;

// The last argument only decides whether the document is touched; rendering happens either way.
TEST_F (TrackEditing, SetNoteWritesCellRendersAndTouchesOnRequest)
{
    auto t = makeTrack();
    const auto before = renders (*t);

    t->setNote (1, 60, makeNote (0.7f, 240), false);
    EXPECT_EQ (renders (*t), before + 1);
    EXPECT_EQ (doc.touches, 0);

    auto& cell = t->grid[1][60];
    EXPECT_TRUE (cell.exists);
    EXPECT_EQ (cell.core.durationTick, 240);
    EXPECT_EQ (t->stepNoteSets[1], (std::set<int> { 60 }));
    EXPECT_EQ (t->trackNoteSet, (std::set<int> { 60 }));
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);

    // Writing an occupied cell replaces its note: one event remains, now carrying the new
    // velocity.
    t->setNote (1, 60, makeNote (0.3f, 120), true);
    EXPECT_EQ (doc.touches, 1);
    EXPECT_FLOAT_EQ (t->grid[1][60].core.velocity, 0.3f);
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);
}

// A note below the range is kept in the grid but has no note-set entry and no event.
TEST_F (TrackEditing, NoteOutsideRangeIsStoredButNotRegisteredUntilRangeWidens)
{
    auto t = makeTrack();
    t->setNoteRange ({ 36, 127 });
    t->setNote (0, 20, makeNote(), true);

    EXPECT_TRUE (t->grid[0][20].exists);
    EXPECT_TRUE (t->stepNoteSets[0].empty());
    EXPECT_TRUE (t->trackNoteSet.empty());
    EXPECT_TRUE (t->finalNoteEvents.empty());

    FlagRecorder recorder;
    t->addListener (&recorder);
    const auto touches = doc.touches;
    const auto before = renders (*t);

    // Widening the range registers and renders the stored note once and tells the listener once,
    // without touching the document.
    t->setNoteRange ({ 0, 127 });
    EXPECT_EQ (t->stepNoteSets[0], (std::set<int> { 20 }));
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_EQ (renders (*t), before + 1);
    EXPECT_EQ (recorder.flags, (std::vector<int> { 8 }));
    EXPECT_EQ (doc.touches, touches);
    t->removeListener (&recorder);
}

// A range whose low end is above its high end registers no note at all, yet the cell is kept.
TEST_F (TrackEditing, ReversedRangeLeavesEverythingSilent)
{
    auto t = makeTrack();
    t->setNote (0, 65, makeNote(), false);
    t->setNoteRange ({ 70, 60 });

    EXPECT_TRUE (t->trackNoteSet.empty());
    for (auto& set : t->stepNoteSets)
        EXPECT_TRUE (set.empty());
    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_TRUE (t->grid[0][65].exists);
}

TEST_F (TrackEditing, SetNoteWithoutModulationTouchesButDoesNotRender)
{
    auto t = makeTrack();
    const auto before = renders (*t);
    // Registers the note and touches the document, but no events exist until a later render.
    t->setNoteWOApplyModulation (0, 60, makeNote());
    EXPECT_EQ (renders (*t), before);
    EXPECT_EQ (doc.touches, 1);
    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_EQ (t->stepNoteSets[0].count (60), 1u);
}

TEST_F (TrackEditing, DelNoteKeepsPitchWhileAnotherStepHoldsIt)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);
    t->setNote (4, 60, makeNote(), false);

    // The pitch stays in trackNoteSet while step 4 still holds it; removing the last one drops it.
    // The second call passes false and adds no touch.
    t->delNote (0, 60, true);
    EXPECT_FALSE (t->grid[0][60].exists);
    EXPECT_EQ (t->trackNoteSet.count (60), 1u);
    EXPECT_EQ (doc.touches, 1);

    t->delNote (4, 60, false);
    EXPECT_EQ (t->trackNoteSet.count (60), 0u);
    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_EQ (doc.touches, 1);
}

TEST_F (TrackEditing, DelNoteOnEmptyCellDoesNothing)
{
    auto t = makeTrack();
    const auto before = renders (*t);
    // An empty cell: no render and no touch, even though a touch was asked for.
    t->delNote (3, 30, true);
    EXPECT_EQ (renders (*t), before);
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackEditing, NextDivisionCyclesAndReshapesSubNotesInPlace)
{
    auto t = makeTrack();
    t->setNote (2, 60, makeNote (0.5f, 120), false);
    const auto before = renders (*t);

    // Cycles substepDiv through 1..7 and back to 1, rewriting this note's events in place without
    // a full render.
    t->nextDivison (2, 60);
    EXPECT_EQ (t->grid[2][60].core.substepDiv, 2);
    EXPECT_EQ (renders (*t), before);
    EXPECT_EQ (doc.touches, 1);

    // One step (1/4 beat) split in two, from the note's start at 0.5 beats.
    auto ev = events (*t);
    // Step 2 at 4 steps a beat starts at 0.5 beats; its quarter beat split in two gives sub-notes
    // at 0.5 and 0.625, each 0.125 long. They share one id, and only the first is marked first.
    ASSERT_EQ (ev.size(), 2u);
    EXPECT_DOUBLE_EQ (ev[0].first, 0.5);
    EXPECT_DOUBLE_EQ (ev[1].first, 0.625);
    EXPECT_DOUBLE_EQ (ev[0].second.duration, 0.125);
    EXPECT_DOUBLE_EQ (ev[1].second.duration, 0.125);
    EXPECT_TRUE (ev[0].second.first);
    EXPECT_FALSE (ev[1].second.first);
    EXPECT_EQ (ev[0].second.id, ev[1].second.id);

    for (int i = 0; i < 5; ++i)
        t->nextDivison (2, 60);

    EXPECT_EQ (t->grid[2][60].core.substepDiv, 7);
    EXPECT_EQ (t->finalNoteEvents.size(), 7u);

    // After 7 the division wraps to 1, and the single event takes the note's own length again: 120
    // / 960 beats.
    t->nextDivison (2, 60);
    EXPECT_EQ (t->grid[2][60].core.substepDiv, 1);
    ev = events (*t);
    ASSERT_EQ (ev.size(), 1u);
    EXPECT_DOUBLE_EQ (ev[0].second.duration, 120.0 / 960.0);
}

TEST_F (TrackEditing, NextDivisionIgnoresMutedAndEmptyCells)
{
    auto t = makeTrack();
    auto muted = makeNote();
    muted.muted = true;
    t->setNote (0, 60, muted, false);

    // A muted note and an empty cell are both left as they are, with no touch.
    t->nextDivison (0, 60);
    t->nextDivison (1, 61);
    EXPECT_EQ (t->grid[0][60].core.substepDiv, 1);
    EXPECT_FALSE (t->grid[1][61].exists);
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackEditing, InPlaceEditsOfNotesWithoutCurrentSubNotesOnlyStoreValues)
{
    // A note that was rendered and then left the range, and a note that the gate dropped,
    // have no sub-notes in the current map: their edits must not reach into it.
    auto t = makeTrack();
    t->setNote (0, 60, makeNote (0.5f), false);
    t->setNote (1, 80, makeNote (0.5f), false);
    // Range 70..127 unregisters note 60 but keeps the rendered note 80, so exactly one event is
    // left.
    t->setNoteRange ({ 70, 127 });
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    const auto eventsBefore = events (*t);

    // Edits to the unregistered note are stored in its cell, while the single event keeps its old
    // velocity and a probability of 1.
    t->nextDivison (0, 60);
    t->setPerNoteDeltaVel (0, 60, 0, 0.3f);
    t->setProbability (0, 60, 0.5f);

    EXPECT_EQ (t->grid[0][60].core.substepDiv, 2);
    EXPECT_FLOAT_EQ (t->grid[0][60].core.deltaVelRelAdditive[0], 0.3f);
    EXPECT_FLOAT_EQ (t->grid[0][60].core.probability, 0.5f);
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.velocity, eventsBefore[0].second.velocity);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.probability, 1.0f);

    auto* gate = findModulator<ProbabilityGate> (*t);
    // At full intensity the gate is expected to drop note 80 as well, leaving no event and marking
    // the cell modDropped.
    gate->setIntensity (1.0);
    t->applyAllModulation (true);
    ASSERT_TRUE (t->finalNoteEvents.empty());
    ASSERT_TRUE (t->grid[1][80].modDropped);

    t->nextDivison (1, 80);
    t->setPerNoteDeltaVel (1, 80, 0, 0.2f);
    t->setProbability (1, 80, 0.5f);
    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_EQ (t->grid[1][80].core.substepDiv, 2);
}

TEST_F (TrackEditing, PerNoteDeltaRefreshesOnlyRenderedSubNotes)
{
    auto t = makeTrack();
    auto note = makeNote (0.6f);
    note.substepDiv = 2;
    t->setNote (0, 60, note, false);

    // Sub-note 1 gets 0.6 + 0.3 = 0.9; sub-note 0 keeps 0.6.
    t->setPerNoteDeltaVel (0, 60, 1, 0.3f);
    auto ev = events (*t);
    ASSERT_EQ (ev.size(), 2u);
    EXPECT_FLOAT_EQ (ev[0].second.velocity, 0.6f);
    EXPECT_FLOAT_EQ (ev[1].second.velocity, 0.9f);
    EXPECT_EQ (doc.touches, 1);

    t->setPerNoteDeltaVel (0, 60, 0, 0.7f);
    // 0.6 + 0.7 = 1.3 reads as 1.0, so the resulting velocity is capped.
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.velocity, 1.0f);

    // Sub-note 4 was never rendered: the value is kept for the next rendering.
    t->setPerNoteDeltaVel (0, 60, 4, -0.2f);
    EXPECT_FLOAT_EQ (t->grid[0][60].core.deltaVelRelAdditive[4], -0.2f);
    EXPECT_EQ (t->finalNoteEvents.size(), 2u);

    t->setPerNoteDeltaVel (0, 61, 0, 0.1f);
    // Only three of these four calls count as touches.
    EXPECT_EQ (doc.touches, 3);
}

TEST_F (TrackEditing, SetProbabilityRefreshesEverySubNote)
{
    auto t = makeTrack();
    auto note = makeNote();
    note.substepDiv = 3;
    t->setNote (0, 60, note, false);

    // Every one of the three sub-note events takes the new probability.
    t->setProbability (0, 60, 0.25f);
    for (auto& [key, ev] : t->finalNoteEvents)
        EXPECT_FLOAT_EQ (ev.probability, 0.25f);
    EXPECT_EQ (doc.touches, 1);

    // No note at (5, 5): nothing is touched.
    t->setProbability (5, 5, 1.0f);
    EXPECT_EQ (doc.touches, 1);
}

TEST_F (TrackEditing, UnselectAllClearsEveryCell)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote (0.5f, 120, true), false);
    // Sets a selected flag directly in a cell that holds no note; it too must read false
    // afterwards.
    t->grid[3][3].core.selected = true;
    t->unselectAll();
    EXPECT_FALSE (t->grid[0][60].core.selected);
    EXPECT_FALSE (t->grid[3][3].core.selected);
}

TEST_F (TrackEditing, MuteSwitchFollowsTheMajority)
{
    struct Case { int muted; int unmuted; bool expectMutedAfter; };

    // Every selected note ends muted unless muted notes outnumber unmuted ones: 2/2 mutes, 3/1
    // unmutes, 1/3 and 0/1 mute.
    for (const auto& c : { Case { 2, 2, true }, Case { 3, 1, false }, Case { 1, 3, true }, Case { 0, 1, true } })
    {
        FakeTrackDocument localDoc;
        Track t (localDoc, nullptr, 4, 4, 1, "T", 0);
        int step = 0;

        for (int i = 0; i < c.muted + c.unmuted; ++i)
        {
            auto n = makeNote (0.5f, 120, true);
            n.muted = i < c.muted;
            t.setNote (step++, 60, n, false);
        }

        // The switch renders once and touches once, whatever the mix.
        const auto before = t.renderGeneration;
        EXPECT_TRUE (t.muteSwitchForSelected());
        EXPECT_EQ (t.renderGeneration, before + 1);
        EXPECT_EQ (localDoc.touches, 1);

        for (int s = 0; s < step; ++s)
            EXPECT_EQ (t.grid[(size_t) s][60].core.muted, c.expectMutedAfter) << c.muted << "/" << c.unmuted;
    }
}

TEST_F (TrackEditing, MuteSwitchWithoutSelectionChangesNothing)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);
    const auto before = renders (*t);
    EXPECT_FALSE (t->muteSwitchForSelected());
    EXPECT_EQ (renders (*t), before);
    EXPECT_EQ (doc.touches, 0);
}

TEST_F (TrackEditing, ForEachSelectedVisitsRegisteredSelectedNotesInOrder)
{
    auto t = makeTrack();
    t->setNoteRange ({ 30, 127 });
    t->setNote (3, 50, makeNote (0.5f, 120, true), false);
    t->setNote (1, 70, makeNote (0.5f, 120, true), false);
    t->setNote (1, 40, makeNote (0.5f, 120, true), false);
    t->setNote (2, 45, makeNote (0.5f, 120, false), false);
    t->setNote (0, 20, makeNote (0.5f, 120, true), false);   // outside the range

    std::vector<std::pair<int, int>> visited;
    // Visits go by step, then by pitch, and skip unselected notes and note 20, which lies outside
    // the range.
    t->forEachSelected ([&] (int s, int n, NoteEvent&) { visited.emplace_back (s, n); });
    EXPECT_EQ (visited, (std::vector<std::pair<int, int>> { { 1, 40 }, { 1, 70 }, { 3, 50 } }));
}

TEST_F (TrackEditing, CombineSelectedJoinsEachPitchIntoItsFirstNote)
{
    auto t = makeTrack();
    auto first = makeNote (0.4f, 120, true);
    first.substepDiv = 2;
    t->setNote (2, 48, first, false);
    t->setNote (5, 48, makeNote (0.9f, 240, true), false);
    t->setNote (9, 48, makeNote (0.9f, 120, true), false);
    t->setNote (4, 52, makeNote (0.5f, 120, true), false);   // alone on its pitch
    t->setNote (7, 48, makeNote (0.5f, 120, false), false);  // not selected: stays

    // The notes of pitch 48 at steps 2, 5 and 9 join into the one at step 2. It lasts 7 steps ×
    // 240 + 120 ticks (the last note's length) = 1800 and keeps its velocity, division and
    // selection.
    EXPECT_TRUE (t->combineSelected());
    EXPECT_TRUE (t->grid[2][48].exists);
    EXPECT_EQ (t->grid[2][48].core.durationTick, 1800);
    EXPECT_FLOAT_EQ (t->grid[2][48].core.velocity, 0.4f);
    EXPECT_EQ (t->grid[2][48].core.substepDiv, 2);
    EXPECT_TRUE (t->grid[2][48].core.selected);
    EXPECT_FALSE (t->grid[5][48].exists);
    EXPECT_FALSE (t->grid[9][48].exists);
    EXPECT_TRUE (t->grid[7][48].exists);
    EXPECT_TRUE (t->grid[4][52].exists);
    EXPECT_EQ (t->grid[4][52].core.durationTick, 120);
    EXPECT_EQ (doc.touches, 1);

    t->unselectAll();
    t->grid[4][52].core.selected = true;
    // A pitch with a single selected note has nothing to join, so the call reports no change and
    // does not touch.
    EXPECT_FALSE (t->combineSelected());
    EXPECT_EQ (doc.touches, 1);
}

TEST_F (TrackEditing, ClearAllWrapsAroundTheEnd)
{
    auto t = makeTrack();   // 16 steps
    for (int s = 0; s < 16; ++s)
        t->setNote (s, 60 + (s % 2), makeNote(), false);

    // Start 14 and count 4 wrap past the end of the 16 steps: 14, 15, 0 and 1 are cleared.
    EXPECT_TRUE (t->clearAll (14, 4));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ (t->grid[(size_t) s][(size_t) (60 + s % 2)].exists, ! (s == 14 || s == 15 || s == 0 || s == 1)) << s;

    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_EQ (doc.touches, 1);

    // The range is already empty, so there is no change and no touch.
    EXPECT_FALSE (t->clearAll (14, 4));
    EXPECT_EQ (doc.touches, 1);
}

TEST_F (TrackEditing, ClearAllOfEveryStepPrunesPitchesAndKeepsOutOfRangeNotes)
{
    auto t = makeTrack();
    t->setNoteRange ({ 36, 127 });
    t->setNote (3, 20, makeNote(), false);
    t->setNote (5, 40, makeNote(), false);

    // A count of -1 clears every step. Note 40 in range is removed and its pitch pruned, while
    // note 20 outside the range stays.
    EXPECT_TRUE (t->clearAll (0, -1));
    EXPECT_TRUE (t->trackNoteSet.empty());
    EXPECT_TRUE (t->grid[3][20].exists);
    EXPECT_FALSE (t->grid[5][40].exists);

    // The emptied map does not confuse later in-place edits.
    t->setNote (6, 50, makeNote(), false);
    t->clearAll (6, 1);
    // The flag is written straight into the cell after clearAll; the delta edit that follows must
    // still produce no event.
    t->grid[6][50].exists = true;
    t->setPerNoteDeltaVel (6, 50, 0, 0.5f);
    EXPECT_TRUE (t->finalNoteEvents.empty());
}
