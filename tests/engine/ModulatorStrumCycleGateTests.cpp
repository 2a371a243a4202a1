/*
 * Tests the strum, cycle and gate modulators one note at a time through modtest::run, which calls
 * modulate with shift 0, mute false and the incoming velocity and length. Strum tests set
 * direction, slopes and preserveNoteEnd, then call prepareForModulation to start a pass before
 * playing chords. Chords are played through playChord, which shares one ModulatorMetaInfo across
 * every note of a step so each note can be ranked within its chord. Cycle tests fill the per-step
 * arrays of ArbitralDrawModulator directly. Gate tests compare against seed-0 random table entries
 * named in the helpers.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

using namespace modtest;

namespace
{
    // Per-note outputs of one chord, in the order the notes were played.
    struct ChordResult
    {
        std::vector<double> shifts;
        std::vector<float> velocities;
        std::vector<int> lengths;
    };

    // Plays every note of a chord on one step, lowest first, as a track does.
    ChordResult playChord (StrummingTiming& strum, int step, std::initializer_list<int> notes,
                           int stepsPerBeat = 4, float velocity = 0.6f, int length = 480)
    {
        auto info = chord (notes);
        ChordResult result;

        for (int note : info.unmutedNotes)
        {
            // The same info goes with every note, so the modulator sees the whole chord and can
            // rank the current note within it.
            const auto r = run (strum, step, stepsPerBeat, note, velocity, length, &info);
            result.shifts.push_back (r.shift);
            result.velocities.push_back (r.velocity);
            result.lengths.push_back (r.length);
            // Strum moves, reweights and resizes notes but must never mute one.
            EXPECT_FALSE (r.mute);
        }

        return result;
    }

    // Element-wise comparison with a fixed tolerance: 1e-12 for double shifts here, 1e-6 for float
    // velocities below.
    void expectNear (const std::vector<double>& actual, const std::vector<double>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1e-12) << "note " << i;
    }

    void expectNear (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1e-6) << "note " << i;
    }
}

//==============================================================================
TEST (StrummingTiming, SpreadsAChordByRankInTheChosenDirection)
{
    // Shifts are centred on the middle rank, one unit of 0.125 * stepsPerBeat * timingSlope per
    // rank, here 0.5; velocity scales by 1 minus velocitySlope times the rank offset, so the first
    // note of an up strum gets 0.6 * 1.5 = 0.9.
    struct Row { int direction; std::vector<double> shifts; std::vector<float> velocities; };

    const Row rows[] = {
        { 1, { -0.5, 0.0, 0.5 }, { 0.9f, 0.6f, 0.3f } },   // up: lowest first, loudest
        { 2, { 0.5, 0.0, -0.5 }, { 0.3f, 0.6f, 0.9f } },   // down: highest first, loudest
        { 9, { 0.5, 0.0, -0.5 }, { 0.3f, 0.6f, 0.9f } },   // unknown acts as down
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.direction);
        StrummingTiming strum;
        strum.direction = row.direction;
        strum.timingSlope = 1.0;
        strum.velocitySlope = 0.5;
        // All fields are set before prepareForModulation starts the pass.
        strum.prepareForModulation();

        const auto r = playChord (strum, 0, { 60, 64, 67 });
        expectNear (r.shifts, row.shifts);
        expectNear (r.velocities, row.velocities);
        EXPECT_EQ (r.lengths, (std::vector<int> { 480, 480, 480 }));
    }
}

TEST (StrummingTiming, FourNoteChordCentresOnRankOneAndAHalf)
{
    StrummingTiming strum;
    strum.direction = 1;
    strum.timingSlope = 0.5;
    strum.prepareForModulation();

    // The centre of four ranks is 1.5, so offsets run from -1.5 to 1.5 units, and one unit is
    // 0.125 * 8 steps per beat * slope 0.5 = 0.5.
    const double unit = 0.125 * 8 * 0.5;
    expectNear (playChord (strum, 0, { 40, 47, 52, 55 }, 8).shifts,
                { -1.5 * unit, -0.5 * unit, 0.5 * unit, 1.5 * unit });
}

// Direction 3 flips after each chord of two or more notes, a single note leaves the turn as it
// was, and prepareForModulation makes the next chord go up whatever step it falls on.
TEST (StrummingTiming, AlternateDirectionTurnsWithEachChordOfThePass)
{
    StrummingTiming strum;
    strum.direction = 3;
    strum.timingSlope = 1.0;
    strum.prepareForModulation();

    expectNear (playChord (strum, 0, { 60, 64, 67 }).shifts, { -0.5, 0.0, 0.5 });     // up
    expectNear (playChord (strum, 2, { 62 }).shifts, { 0.0 });                         // not a chord
    expectNear (playChord (strum, 4, { 60, 64, 67 }).shifts, { 0.5, 0.0, -0.5 });     // down
    expectNear (playChord (strum, 6, { 60, 67 }).shifts, { -0.25, 0.25 });             // two notes are a chord: up
    expectNear (playChord (strum, 8, { 60, 64, 67 }).shifts, { 0.5, 0.0, -0.5 });     // down

    // A new pass starts again with an upward chord.
    strum.prepareForModulation();
    expectNear (playChord (strum, 4, { 60, 64, 67 }).shifts, { -0.5, 0.0, 0.5 });
}

// Direction 4 ignores the chord count: even steps strum up and odd steps down, so steps 2 and 6
// match.
TEST (StrummingTiming, OneStepAlternateFollowsTheParityOfTheStep)
{
    StrummingTiming strum;
    strum.direction = 4;
    strum.timingSlope = 1.0;
    strum.prepareForModulation();

    expectNear (playChord (strum, 2, { 60, 67 }).shifts, { -0.25, 0.25 });
    expectNear (playChord (strum, 3, { 60, 67 }).shifts, { 0.25, -0.25 });
    expectNear (playChord (strum, 6, { 60, 67 }).shifts, { -0.25, 0.25 });
}

// With preserveNoteEnd each note's length changes against its shift so the notes still end
// together: half a step earlier adds 120 ticks, giving 600, 480 and 360.
TEST (StrummingTiming, PreservingTheNoteEndShortensLaterNotes)
{
    StrummingTiming strum;
    strum.direction = 1;
    strum.timingSlope = 1.0;
    strum.preserveNoteEnd = true;
    strum.prepareForModulation();

    EXPECT_EQ (playChord (strum, 0, { 60, 64, 67 }).lengths, (std::vector<int> { 600, 480, 360 }));
    // With a 100-tick note the last length would be 100 - 120 = -20, which is raised to 1.
    EXPECT_EQ (playChord (strum, 4, { 60, 64, 67 }, 4, 0.6f, 100).lengths, (std::vector<int> { 220, 100, 1 }));

    strum.preserveNoteEnd = false;
    EXPECT_EQ (playChord (strum, 8, { 60, 64, 67 }).lengths, (std::vector<int> { 480, 480, 480 }));
    // Even without preserving the end, a zero length comes back as 1, so 1 tick is the floor.
    EXPECT_EQ (playChord (strum, 12, { 60, 64, 67 }, 4, 0.6f, 0).lengths, (std::vector<int> { 1, 1, 1 }));
}

// With only one unmuted note there is no chord to spread, so nonzero slopes still leave shift,
// velocity and length as they came in.
TEST (StrummingTiming, ASingleUnmutedNotePassesUnchanged)
{
    StrummingTiming strum;
    strum.timingSlope = 1.0;
    strum.velocitySlope = 1.0;
    strum.prepareForModulation();

    // Two notes of the step are muted, so only one is in the step's set.
    auto info = chord ({ 64 });
    const auto r = run (strum, 0, 4, 64, 0.6f, 480, &info);
    EXPECT_EQ (r.shift, 0.0);
    EXPECT_EQ (r.velocity, 0.6f);
    EXPECT_EQ (r.length, 480);
}

TEST (StrummingTiming, VelocitiesStayWithinZeroToOne)
{
    StrummingTiming strum;
    strum.direction = 1;
    strum.velocitySlope = 1.0;
    strum.prepareForModulation();

    // With slope 1 the first note would be 0.8 * 2 = 1.6 and is clamped to 1.0, while the last
    // drops to 0.8 * 0 = 0.0.
    expectNear (playChord (strum, 0, { 60, 64, 67 }, 4, 0.8f).velocities, { 1.0f, 0.8f, 0.0f });
}

//==============================================================================
TEST (ArbitralDrawModulator, EachCycleRepeatsOverItsActiveRange)
{
    ArbitralDrawModulator cycle;
    cycle.velocityCycle[3] = 0.5;

    struct Row { int step; float expected; };

    // A velocity entry multiplies velocity by 1 plus the entry, so 0.4 * 1.5 = 0.6; steps 3, 11
    // and 19 all land on index 3 of the default range, while steps 4 and 8 land on zero entries
    // and keep 0.4.
    for (const auto& row : { Row { 3, 0.6f }, Row { 11, 0.6f }, Row { 19, 0.6f }, Row { 8, 0.4f }, Row { 4, 0.4f } })
    {
        const auto r = run (cycle, row.step, 4, 60, 0.4f);
        EXPECT_FLOAT_EQ (r.velocity, row.expected) << "step " << row.step;
        // A velocity cycle alone must leave shift, length and mute untouched.
        EXPECT_EQ (r.shift, 0.0);
        EXPECT_EQ (r.length, 480);
        EXPECT_FALSE (r.mute);
    }
}

TEST (ArbitralDrawModulator, TimingAndDurationCyclesMoveAndResizeNotes)
{
    ArbitralDrawModulator cycle;
    cycle.timingCycle[0] = -1.0;
    cycle.durationCycle[1] = -1.0;
    cycle.durationCycle[2] = 0.5;
    cycle.velocityCycle[2] = 1.0;

    // A timing entry is scaled by stepsPerBeat / 4, so -1.0 is one step at 4 steps per beat and
    // two steps at 8.
    for (int step : { 0, 8, 16 })
        EXPECT_EQ (run (cycle, step, 4).shift, -1.0) << step;     // a quarter beat earlier

    EXPECT_EQ (run (cycle, 0, 8).shift, -2.0);
    // Length is multiplied by 1 plus the duration entry: -1.0 gives 0, and 481 * 1.5 = 721.5 is
    // cut to 721.
    EXPECT_EQ (run (cycle, 1, 4, 60, 0.5f, 480).length, 0);
    EXPECT_EQ (run (cycle, 2, 4, 60, 0.5f, 481).length, 721);     // truncated
    EXPECT_FLOAT_EQ (run (cycle, 2, 4, 60, 0.8f).velocity, 1.6f);  // not limited here
}

TEST (ArbitralDrawModulator, CyclesRunIndependentlyWithTheirOwnRanges)
{
    ArbitralDrawModulator cycle;
    cycle.velocityStart = 2;
    cycle.velocityEnd = 5;      // indices 2, 3, 4
    cycle.velocityCycle[2] = 0.25;
    cycle.velocityCycle[4] = -0.5;
    cycle.timingEnd = 3;
    cycle.timingCycle[1] = 1.0;

    // Each cycle wraps over its own range from start up to one before end: velocity steps 0, 2 and
    // 3 read indices 2, 4 and 2, giving 0.4 * 1.25 = 0.5, 0.4 * 0.5 = 0.2 and 0.5 again.
    EXPECT_FLOAT_EQ (run (cycle, 0, 4, 60, 0.4f).velocity, 0.5f);
    EXPECT_FLOAT_EQ (run (cycle, 2, 4, 60, 0.4f).velocity, 0.2f);
    EXPECT_FLOAT_EQ (run (cycle, 3, 4, 60, 0.4f).velocity, 0.5f);
    // The timing range ends at 3, so steps 1 and 4 both read index 1, and step 5 reads index 2,
    // which is 0.
    EXPECT_EQ (run (cycle, 1, 4).shift, 1.0);
    EXPECT_EQ (run (cycle, 4, 4).shift, 1.0);
    EXPECT_EQ (run (cycle, 5, 4).shift, 0.0);
}

// updateIntensity sets each intensity from all 16 entries of its array, inside the active range or
// not; the expected values fit a mean of magnitudes, so 1.0 and -1.0 give 2/16 instead of
// cancelling.
TEST (ArbitralDrawModulator, UpdateIntensityUsesTheMeanOfEveryValue)
{
    ArbitralDrawModulator cycle;
    cycle.velocityCycle[0] = 1.0;
    cycle.velocityCycle[15] = -1.0;     // outside the active range, still counted
    cycle.timingCycle[3] = -0.8;
    cycle.updateIntensity();

    const auto i = cycle.getIntensities();
    EXPECT_DOUBLE_EQ (i[0], 2.0 / 16.0);
    EXPECT_DOUBLE_EQ (i[1], 0.8 / 16.0);
    EXPECT_DOUBLE_EQ (i[2], 0.0);
}

//==============================================================================
TEST (ProbabilityGate, GatesWholeStepsByDefault)
{
    // A note is gated when its table entry is below the intensity; by default the index depends
    // only on the step, at step * 128, so every note of a step shares one outcome.
    ProbabilityGate gate;
    gate.setIntensity (0.55);

    // Step 0 reads entry 0 (0.526 < 0.55: gated), step 1 entry 128 (0.575: kept).
    for (int note : { 60, 64, 67 })
    {
        const auto atZero = run (gate, 0, 4, note, 0.7f);
        EXPECT_TRUE (atZero.mute);
        // A gated note is reported through mute, with its velocity left as it came in.
        EXPECT_EQ (atZero.velocity, 0.7f);
        EXPECT_FALSE (run (gate, 1, 4, note, 0.7f).mute);
    }
}

TEST (ProbabilityGate, NoteIndependentGatesTheNotesOfAChordSeparately)
{
    ProbabilityGate gate;
    gate.setIntensity (0.55);
    // With noteIndependent the note number is added to the index, so each chord note at step 0
    // reads its own entry.
    gate.noteIndependent = true;

    EXPECT_TRUE (run (gate, 0, 4, 60).mute);     // entry 60: 0.221
    EXPECT_FALSE (run (gate, 0, 4, 64).mute);    // entry 64: 0.774
    EXPECT_TRUE (run (gate, 0, 4, 67).mute);     // entry 67: 0.548
}

TEST (ProbabilityGate, IntensityIsTheShareOfGatedNotes)
{
    ProbabilityGate gate;
    // At the default intensity of 0 nothing is gated, since no entry is below 0; at 1.0 every note
    // is, since every entry is below 1.
    int gated = 0;

    for (int step = 0; step < 64; ++step)
        gated += run (gate, step, 4).mute ? 1 : 0;

    EXPECT_EQ (gated, 0);

    gate.setIntensity (1.0);

    for (int step = 0; step < 64; ++step)
        EXPECT_TRUE (run (gate, step, 4).mute);
}

TEST (ProbabilityGate, KeepingZeroVelocityNotesSilencesInsteadOfDropping)
{
    // keepZeroVelocityNote turns a gated note into a kept note with velocity 0 instead of setting
    // mute; ungated notes keep their velocity, as step 1 at 0.55 shows.
    ProbabilityGate gate;
    gate.keepZeroVelocityNote = true;
    gate.setIntensity (1.0);

    for (int step = 0; step < 16; ++step)
    {
        const auto r = run (gate, step, 4, 60, 0.7f);
        EXPECT_FALSE (r.mute);
        EXPECT_EQ (r.velocity, 0.0f);
    }

    gate.setIntensity (0.55);
    EXPECT_EQ (run (gate, 0, 4, 60, 0.7f).velocity, 0.0f);
    EXPECT_EQ (run (gate, 1, 4, 60, 0.7f).velocity, 0.7f);
}
