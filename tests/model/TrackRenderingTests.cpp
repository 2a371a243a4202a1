/*
 * Tests of how a track turns its grid into the ordered map of final note events, keyed by start
 * position in beats. They cover sub-note splitting and lengths, timing shifts, velocity clamping,
 * bypass switches, dropped notes, note ids, the refresh path and the render lock. With the
 * fixture's 4 steps per beat a step lasts 0.25 beats, and 480 ticks map to 0.5 beats, so one tick
 * is 1/960 beat. applyAllModulation(true) rebuilds the map and swaps it in under renderLock, while
 * applyAllModulation(false) only refreshes velocity and probability on the events the last rebuild
 * made. setNote renders as part of the call; setNoteWOApplyModulation does not.
 */
#include "TrackTestFixture.h"

#include <cmath>
#include <limits>

using TrackRendering = TrackTest;

TEST_F (TrackRendering, NothingToPlayGivesEmptyMap)
{
    auto empty = makeTrack (0);
    // With zero steps the rebuild must give an empty map.
    empty->applyAllModulation (true);
    EXPECT_TRUE (empty->finalNoteEvents.empty());

    auto t = makeTrack();
    auto muted = makeNote();
    muted.muted = true;
    t->setNote (0, 60, muted, false);
    // Neither the muted note nor pitch 50, below the raised range, may render.
    t->setNoteRange ({ 70, 127 });
    t->setNote (1, 50, makeNote(), false);
    EXPECT_TRUE (t->finalNoteEvents.empty());
}

TEST_F (TrackRendering, SubNotesDividingOneStepSitBackToBack)
{
    auto t = makeTrack();
    auto note = makeNote (0.5f, 120);
    // Three divisions with method false split the step: step 2 starts at 0.5 beats and each
    // sub-note lasts 0.25 / 3 = 1/12 beat, whatever the 120-tick length.
    note.substepDiv = 3;
    note.ssDivMethod = false;
    t->setNote (2, 60, note, false);

    const auto ev = events (*t);
    ASSERT_EQ (ev.size(), 3u);
    const double expected[] = { 0.5, 0.5 + 1.0 / 12.0, 0.5 + 2.0 / 12.0 };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (ev[i].first, expected[i], 1e-12);
        EXPECT_NEAR (ev[i].second.duration, 1.0 / 12.0, 1e-12);
        // Only the first sub-note is flagged first; all share the note's pitch and id 0.
        EXPECT_EQ (ev[i].second.first, i == 0);
        EXPECT_EQ (ev[i].second.note, 60);
        EXPECT_EQ (ev[i].second.id, 0);
    }

    // The cell keeps pointers to its sub-events in the map, in the same order.
    const auto& cell = t->grid[2][60];
    EXPECT_EQ (cell.numSubEvents, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (cell.subEvents[(size_t) i]->first, expected[i], 1e-12);
}

TEST_F (TrackRendering, SubNoteLengthsFromDivisionAndMethod)
{
    struct Case { int ticks; int division; bool method; double duration; };

    // Method true splits the note's own length, 480 ticks = 0.5 beats / 4 = 0.125; method false
    // with 4 divisions splits the step, 0.25 / 4 = 0.0625; with one division both give the note's
    // length.
    for (const auto& c : { Case { 480, 1, false, 0.5 },
                           Case { 480, 1, true, 0.5 },
                           Case { 480, 4, true, 0.125 },
                           Case { 480, 4, false, 0.0625 },
                           // Never shorter than one tick, so no note-off precedes its note-on.
                           Case { 0, 1, false, 1.0 / 960.0 },
                           Case { 3, 7, true, 1.0 / 960.0 },
                           Case { -50, 1, false, 1.0 / 960.0 } })
    {
        // A fresh document and track per case keep earlier notes out of the count.
        FakeTrackDocument localDoc;
        Track t (localDoc, nullptr, 4, 4, 1, "T", 0);
        auto note = makeNote (0.5f, c.ticks);
        note.substepDiv = c.division;
        note.ssDivMethod = c.method;
        t.setNote (0, 60, note, false);

        ASSERT_EQ (t.finalNoteEvents.size(), (size_t) c.division);
        for (auto& [key, ev] : t.finalNoteEvents)
        {
            EXPECT_DOUBLE_EQ (ev.duration, c.duration) << c.ticks << " " << c.division;
            EXPECT_GT (ev.duration, 0.0);
        }
    }
}

TEST_F (TrackRendering, TimingShiftBeforeStepZeroGivesNegativeKey)
{
    auto t = makeTrack();
    // Intensity -0.5 shifts by half a step, 0.25 × -0.5 = -0.125 beats, so the key goes below zero
    // while the cell records the raw shift.
    findModulator<ShiftModulator> (*t)->setIntensity (-0.5);
    t->setNote (0, 60, makeNote(), false);

    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_DOUBLE_EQ (t->finalNoteEvents.begin()->first, -0.125);
    EXPECT_DOUBLE_EQ (t->grid[0][60].modShift, -0.5);
}

TEST_F (TrackRendering, SubNoteVelocitiesAreClampedAfterTheDelta)
{
    auto t = makeTrack();
    auto loud = makeNote (0.9f);
    // 0.9 + 0.3 clamps to 1 and 0.1 - 0.3 clamps to 0, while the cell's modVelocity keeps 0.9, its
    // value before the sub-note delta.
    loud.deltaVelRelAdditive[0] = 0.3f;
    auto quiet = makeNote (0.1f);
    quiet.deltaVelRelAdditive[0] = -0.3f;
    t->setNote (0, 60, loud, false);
    t->setNote (1, 60, quiet, false);

    const auto ev = events (*t);
    ASSERT_EQ (ev.size(), 2u);
    EXPECT_FLOAT_EQ (ev[0].second.velocity, 1.0f);
    EXPECT_FLOAT_EQ (ev[1].second.velocity, 0.0f);
    EXPECT_FLOAT_EQ (t->grid[0][60].modVelocity, 0.9f);
}

TEST_F (TrackRendering, EventsCarryTheStoredProbability)
{
    auto t = makeTrack();
    auto note = makeNote();
    note.probability = 0.3f;
    t->setNote (0, 60, note, false);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.probability, 0.3f);
}

TEST_F (TrackRendering, BypassAllPlaysStoredValuesWhateverTheChain)
{
    auto t = makeTrack();
    findModulator<ShiftModulator> (*t)->setIntensity (0.5);
    findModulator<GainVelocity> (*t)->setIntensity (-0.5);
    findModulator<ProbabilityGate> (*t)->setIntensity (1.0);
    // With bypassAll the stored values pass through unchanged: step 1 at 0.25 beats, velocity 0.8,
    // 240 ticks = 0.25 beats, and the gate at 1.0 drops nothing.
    doc.bypassAll = true;
    t->setNote (1, 60, makeNote (0.8f, 240), false);

    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    const auto& [key, ev] = *t->finalNoteEvents.begin();
    EXPECT_DOUBLE_EQ (key, 0.25);
    EXPECT_FLOAT_EQ (ev.velocity, 0.8f);
    EXPECT_DOUBLE_EQ (ev.duration, 0.25);
    EXPECT_FALSE (t->grid[1][60].modDropped);
}

TEST_F (TrackRendering, CategoryAndModulatorBypassesSkipModulators)
{
    auto t = makeTrack();
    auto* shift = findModulator<ShiftModulator> (*t);
    auto* gain = findModulator<GainVelocity> (*t);
    auto* gate = findModulator<ProbabilityGate> (*t);
    shift->setIntensity (0.5);
    gain->setIntensity (-0.5);
    gate->setIntensity (1.0);
    // The gate at 1.0 drops the note, so nothing plays.
    t->setNote (0, 60, makeNote (0.8f), false);
    EXPECT_TRUE (t->finalNoteEvents.empty());

    // bypassGenMod takes the gate out and lets the note through: shift 0.5 moves step 0 to 0.5 ×
    // 0.25 = 0.125 beats, and gain -0.5 halves 0.8 to 0.4.
    t->bypassGenMod = true;
    t->applyAllModulation (true);
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_DOUBLE_EQ (t->finalNoteEvents.begin()->first, 0.125);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.velocity, 0.4f);

    // bypassTimMod then removes the shift and bypassVelMod the gain.
    t->bypassTimMod = true;
    t->applyAllModulation (true);
    EXPECT_DOUBLE_EQ (t->finalNoteEvents.begin()->first, 0.0);

    t->bypassVelMod = true;
    t->applyAllModulation (true);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.velocity, 0.8f);

    t->bypassVelMod = t->bypassTimMod = t->bypassGenMod = false;
    // Bypassing only the gate and the shift leaves the gain active: key 0, velocity 0.4.
    gate->bypassed = true;
    shift->bypassed = true;
    t->applyAllModulation (true);
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_DOUBLE_EQ (t->finalNoteEvents.begin()->first, 0.0);
    EXPECT_FLOAT_EQ (t->finalNoteEvents.begin()->second.velocity, 0.4f);
}

TEST_F (TrackRendering, NonFiniteModulatorAnswersAreIgnored)
{
    // Slopes read from a damaged file; the chord must still play in order, unshifted.
    auto t = makeTrack();
    auto* strum = findModulator<StrummingTiming> (*t);

    // Both NaN and infinity must be ignored: all three chord notes land on step 1 at 0.25 beats
    // with finite velocity.
    for (auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        strum->timingSlope.store (bad);
        strum->velocitySlope.store (bad);
        // Clearing all steps between cases keeps the map to this case's three events.
        t->clearAll (0, t->getNumSteps());
        t->setNote (1, 60, makeNote (0.5f), false);
        t->setNote (1, 64, makeNote (0.5f), false);
        t->setNote (1, 67, makeNote (0.5f), false);

        ASSERT_EQ (t->finalNoteEvents.size(), 3u);

        for (auto& [key, event] : t->finalNoteEvents)
        {
            EXPECT_DOUBLE_EQ (key, 0.25);
            EXPECT_TRUE (std::isfinite (event.velocity));
        }
    }
}

TEST_F (TrackRendering, DroppedNoteConsumesNoId)
{
    auto t = makeTrack();
    auto* gate = findModulator<ProbabilityGate> (*t);

    // Pick a step the gate drops and a later one it keeps.
    int dropStep = -1, keepStep = -1;
    float threshold = 0.0f;

    // Searches the gate's random table for steps a < b whose entries differ by more than 0.01, and
    // sets the intensity halfway between; the test relies on the gate dropping the lower entry's
    // step and keeping the higher.
    for (int a = 0; a < 16 && dropStep < 0; ++a)
    {
        for (int b = a + 1; b < 16; ++b)
        {
            const float va = gate->randomTable[RandomTable::indexFor (a, 0, 0)];
            const float vb = gate->randomTable[RandomTable::indexFor (b, 0, 0)];

            if (va + 0.01f < vb)
            {
                dropStep = a;
                keepStep = b;
                threshold = (va + vb) / 2.0f;
                break;
            }
        }
    }

    ASSERT_GE (dropStep, 0);
    gate->setIntensity (threshold);
    t->setNote (dropStep, 60, makeNote(), false);
    t->setNote (keepStep, 60, makeNote(), false);

    // Only the kept note plays and takes id 0; the dropped one has no sub-events and used no id.
    ASSERT_EQ (t->finalNoteEvents.size(), 1u);
    EXPECT_EQ (t->finalNoteEvents.begin()->second.id, 0);
    EXPECT_TRUE (t->grid[(size_t) dropStep][60].modDropped);
    EXPECT_EQ (t->grid[(size_t) dropStep][60].numSubEvents, 0);
}

TEST_F (TrackRendering, IdsCountNotesModulo4096)
{
    // 36 steps leave room for 33 full rows: 33 × 128 = 4224 notes, more than 4096.
    auto t = makeTrack (9);     // 36 steps x 128 notes
    for (int s = 0; s < 33; ++s)
        for (int n = 0; n < 128; ++n)
            t->setNoteWOApplyModulation (s, n, makeNote());

    // The notes are set without rendering and then rendered once, instead of 4224 rebuilds.
    t->applyAllModulation (true);

    // The 4097th note (step 32, note 0) starts the ids again.
    EXPECT_EQ (t->grid[31][127].subEvents[0]->second.id, 4095);
    // Ids count in step-then-pitch order: step 31, pitch 127 is note 32 × 128 - 1 = 4095, and step
    // 32, pitch 0 is note 4096, which wraps to id 0.
    EXPECT_EQ (t->grid[32][0].subEvents[0]->second.id, 0);
    EXPECT_EQ (t->grid[32][1].subEvents[0]->second.id, 1);
}

TEST_F (TrackRendering, MutedNotesAreLeftOutOfMetaInfoAndIds)
{
    auto t = makeTrack();
    auto muted = makeNote();
    muted.muted = true;
    t->setNote (0, 40, muted, false);
    t->setNote (0, 50, makeNote(), false);
    t->setNote (0, 60, makeNote(), false);

    ModulatorMetaInfo info;
    // Stale contents are seeded to show that setMetaInfo replaces the set rather than adding to
    // it.
    info.unmutedNotes = { 1, 2, 3 };
    t->setMetaInfo (0, info);
    EXPECT_EQ (info.unmutedNotes, (std::set<int> { 50, 60 }));

    const auto ev = events (*t);
    ASSERT_EQ (ev.size(), 2u);
    // The muted pitch 40 takes no id, so 50 and 60 get 0 and 1.
    EXPECT_EQ (ev[0].second.id, 0);
    EXPECT_EQ (ev[1].second.id, 1);
}

TEST_F (TrackRendering, RefreshChangesVelocityButKeepsKeysAndDurations)
{
    auto t = makeTrack();
    auto* humanize = findModulator<HumanizeTiming> (*t);
    humanize->setIntensity (1.0);
    auto note = makeNote (0.5f, 240);
    note.substepDiv = 2;
    note.ssDivMethod = true;
    t->setNote (3, 60, note, false);
    const auto before = events (*t);
    ASSERT_EQ (before.size(), 2u);

    // A new seed would shift the note elsewhere; the refresh leaves positions alone.
    humanize->seed = 12345;
    // A new seed and table would place the note elsewhere on a rebuild; the refresh must ignore
    // them and take only the new velocity and probability from the cell.
    humanize->regenerateRandomTable();
    t->grid[3][60].core.velocity = 0.2f;
    t->grid[3][60].core.probability = 0.6f;
    t->applyAllModulation (false);

    const auto after = events (*t);
    ASSERT_EQ (after.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_DOUBLE_EQ (after[i].first, before[i].first);
        EXPECT_DOUBLE_EQ (after[i].second.duration, before[i].second.duration);
        EXPECT_FLOAT_EQ (after[i].second.velocity, 0.2f);
        EXPECT_FLOAT_EQ (after[i].second.probability, 0.6f);
        EXPECT_EQ (after[i].second.first, i == 0);
    }
}

TEST_F (TrackRendering, RefreshSkipsNotesWithoutSubNotesFromTheLastRebuild)
{
    auto t = makeTrack();
    auto* gate = findModulator<ProbabilityGate> (*t);
    gate->setIntensity (1.0);
    t->setNote (0, 60, makeNote (0.5f), false);
    ASSERT_TRUE (t->finalNoteEvents.empty());

    // The gate opens, but the refresh does not make events out of nothing.
    gate->setIntensity (0.0);
    // The dropped note had no events from the last rebuild, so the refresh leaves the map empty,
    // while modDropped is expected to read false.
    t->applyAllModulation (false);
    EXPECT_TRUE (t->finalNoteEvents.empty());
    EXPECT_FALSE (t->grid[0][60].modDropped);

    // A division raised behind the rendering's back is not refreshed beyond what exists.
    t->applyAllModulation (true);
    // After a rebuild with the gate open one sub-event exists; raising the division to 5 must not
    // make the refresh add four more.
    t->grid[0][60].core.substepDiv = 5;
    t->applyAllModulation (false);
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);

    // A note added without rendering has nothing to refresh either.
    t->setNoteWOApplyModulation (1, 61, makeNote());
    t->applyAllModulation (false);
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);
}

TEST_F (TrackRendering, RebuildSwapsUnderRenderLockWhileRefreshKeepsEvents)
{
    auto t = makeTrack();
    t->setNote (0, 60, makeNote(), false);
    // The event's own address is kept to check that the refresh edits the event in place rather
    // than replacing it.
    const auto* eventAddress = &t->finalNoteEvents.begin()->second;

    t->applyAllModulation (false);
    EXPECT_EQ (&t->finalNoteEvents.begin()->second, eventAddress);

    // A rebuild cannot finish its swap while the real-time side holds the lock.
    std::atomic<bool> done { false };
    // While the test holds renderLock, a rebuild on another thread must not complete its swap; the
    // 50 ms sleep is the window in which it must not finish.
    t->renderLock.lock();
    std::thread renderer ([&] { t->applyAllModulation (true); done = true; });
    juce::Thread::sleep (50);
    EXPECT_FALSE (done.load());
    t->renderLock.unlock();
    renderer.join();
    EXPECT_TRUE (done.load());
    EXPECT_EQ (t->finalNoteEvents.size(), 1u);
}

TEST (TrackReferenceCurve, MapsValuesByHintKind)
{
    struct Case { int kind; double value; double y; };

    // getReferenceCurveY maps a value into a band from 10 to 110, higher values nearer the top:
    // kind 0 spans -2..2 (0 gives 60), kind 1 spans 0..1, and kind 2 spans -1..1, so 0.5 gives 10
    // + 100 × (1 - 0.5) / 2 = 35.
    for (const auto& c : { Case { 0, 2.0, 10.0 }, Case { 0, -2.0, 110.0 }, Case { 0, 0.0, 60.0 },
                           Case { 1, 1.0, 10.0 }, Case { 1, 0.0, 110.0 },
                           Case { 2, 1.0, 10.0 }, Case { 2, -1.0, 110.0 }, Case { 2, 0.5, 35.0 } })
        EXPECT_DOUBLE_EQ (Track::getReferenceCurveY (c.kind, c.value, 10.0f, 100.0f), c.y) << c.kind << " " << c.value;
}
