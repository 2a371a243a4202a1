/*
 * Tests the timing modulators, which only move notes. Each case runs one note through modtest::run
 * and checks the shift in steps, while expectOnlyShift confirms that velocity, length and mute
 * came back unchanged. Shift and swing cover fixed offsets, and humanize covers offsets read from
 * the seeded random table. LargeFluctuationTiming covers waveform shape, phase offset, constraint
 * and snap, each set through public fields before setIntensity.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

#include <cmath>

using namespace modtest;

namespace
{
    // Exact arithmetic cases use 1e-12; cases built on float table entries or trigonometry use
    // looser bounds.
    constexpr double tolerance = 1e-12;

    // Timing kinds write only the shift.
    void expectOnlyShift (const NoteResult& r, float velocity = 0.5f, int length = 480)
    {
        EXPECT_EQ (r.velocity, velocity);
        EXPECT_EQ (r.length, length);
        EXPECT_FALSE (r.mute);
    }
}

TEST (ShiftModulator, ShiftsEveryNoteByAQuarterBeatTimesIntensity)
{
    // The shift is intensity * stepsPerBeat / 4 steps and does not vary with the step: at 3 steps
    // per beat, 0.5 * 3 / 4 = 0.375.
    struct Row { int stepsPerBeat; double intensity; double expected; };

    const Row rows[] = {
        { 4, 0.5, 0.5 },        // 1/8 beat
        { 3, 0.5, 0.375 },      // still 1/8 beat
        { 4, 1.0, 1.0 },
        { 4, -1.0, -1.0 },
        { 8, 0.0, 0.0 },
    };

    for (const auto& row : rows)
    {
        ShiftModulator m;
        m.setIntensity (row.intensity);

        for (int step : { 0, 5, 31 })
        {
            const auto r = run (m, step, row.stepsPerBeat);
            EXPECT_NEAR (r.shift, row.expected, tolerance) << row.stepsPerBeat << " " << row.intensity;
            expectOnlyShift (r);
        }
    }
}

TEST (SwingModulator, DelaysOddMultiplesOfTheInterval)
{
    // The candidates are the interval and, with applyToLowerInterval, its halvings while they stay
    // whole; the largest candidate of which the step is an odd multiple gives intensity *
    // candidate / 3, so at interval 4 step 2 gives 2/3 and step 8 gives 0.
    struct Row { int interval; bool lower; double intensity; int step; double expected; };

    const Row rows[] = {
        { 2, false, 1.0, 0, 0.0 },
        { 2, false, 1.0, 2, 2.0 / 3.0 },
        { 2, false, 1.0, 3, 0.0 },
        { 2, false, 1.0, 4, 0.0 },
        { 2, false, 1.0, 6, 2.0 / 3.0 },
        { 2, true,  1.0, 3, 1.0 / 3.0 },
        { 2, true,  1.0, 4, 0.0 },
        { 2, false, -1.0, 2, -2.0 / 3.0 },
        { 2, false, 0.5, 10, 1.0 / 3.0 },
        { 4, true,  1.0, 4, 4.0 / 3.0 },
        { 4, true,  1.0, 12, 4.0 / 3.0 },
        { 4, true,  1.0, 2, 2.0 / 3.0 },
        { 4, true,  1.0, 14, 2.0 / 3.0 },
        { 4, true,  1.0, 1, 1.0 / 3.0 },
        { 4, true,  1.0, 8, 0.0 },      // even multiple of every interval tested
        { 4, false, 1.0, 2, 0.0 },
        { 3, true,  1.0, 3, 1.0 },      // odd interval: no halves
        { 3, true,  1.0, 1, 0.0 },
        { 1, false, 1.0, 1, 1.0 / 3.0 },
    };

    for (const auto& row : rows)
    {
        SwingModulator m;
        m.interval = row.interval;
        m.applyToLowerInterval = row.lower;
        m.setIntensity (row.intensity);

        const auto r = run (m, row.step, 4);
        EXPECT_NEAR (r.shift, row.expected, tolerance)
            << "interval " << row.interval << " lower " << row.lower << " step " << row.step;
        expectOnlyShift (r);
    }
}

TEST (HumanizeTiming, OffsetComesFromTheSeededTable)
{
    // The shift is intensity * stepsPerBeat * 0.0625 * (2 * entry - 1), mapping each entry from 0
    // to 1 onto minus to plus a quarter beat.
    HumanizeTiming m;
    m.setIntensity (1.0);

    // Step s reads entry s * 128; the note plays no part by default.
    EXPECT_NEAR (run (m, 0, 4, 60).shift, 4 * 0.0625 * (2 * seed0Entry0 - 1), 1e-7);
    EXPECT_NEAR (run (m, 0, 4, 64).shift, 4 * 0.0625 * (2 * seed0Entry0 - 1), 1e-7);
    EXPECT_NEAR (run (m, 1, 4, 60).shift, 4 * 0.0625 * (2 * seed0Entry128 - 1), 1e-7);
    EXPECT_NEAR (run (m, 2, 8, 60).shift, 8 * 0.0625 * (2 * seed0Entry256 - 1), 1e-7);
    // 37 * 128 = 4736 wraps to 640 = 5 * 128, so the two steps read the same entry.
    EXPECT_EQ (run (m, 5, 4).shift, run (m, 37, 4).shift);   // the table repeats every 32 steps

    m.noteIndependent = true;
    EXPECT_NEAR (run (m, 0, 4, 60).shift, 0.25 * (2 * seed0Entry60 - 1), 1e-7);
    EXPECT_NEAR (run (m, 0, 4, 64).shift, 0.25 * (2 * seed0Entry64 - 1), 1e-7);

    m.setIntensity (0.5);
    EXPECT_NEAR (run (m, 0, 4, 64).shift, 0.5 * 0.25 * (2 * seed0Entry64 - 1), 1e-7);
    expectOnlyShift (run (m, 0, 4, 64));
}

TEST (HumanizeTiming, ZeroIntensityLeavesEveryNoteInPlace)
{
    HumanizeTiming m;
    // Zero intensity must give exactly 0.0 for every step and note, even though the entries read
    // differ.
    m.noteIndependent = true;

    for (int step = 0; step < 64; ++step)
        EXPECT_EQ (run (m, step, 4, step).shift, 0.0);
}

// Equal seeds regenerate equal tables, so the two give identical shifts, while a fresh modulator
// on seed 0 differs at step 0.
TEST (HumanizeTiming, TwoModulatorsWithOneSeedAgree)
{
    HumanizeTiming a, b;
    a.setIntensity (0.7);
    b.setIntensity (0.7);
    a.seed = b.seed = 1234;
    a.regenerateRandomTable();
    b.regenerateRandomTable();

    for (int step = 0; step < 64; ++step)
        EXPECT_EQ (run (a, step, 4).shift, run (b, step, 4).shift);

    HumanizeTiming fresh;
    fresh.setIntensity (0.7);
    EXPECT_NE (run (a, 0, 4).shift, run (fresh, 0, 4).shift);
}

TEST (LargeFluctuationTiming, WaveShapesAtIntensityOne)
{
    // offset is subtracted from the step before the phase is taken, so with offset 4, step 8 sits
    // a quarter period in; at intensity 1 and 4 steps per beat the shift equals the wave value.
    struct Row { int functionType; int interval; int offset; float duty; int constraint; double intensity; int step; double expected; };

    // The sawtooth rises as phase / 8 and drops to -1 at half period, so phase 12 gives 1.5 - 2 =
    // -0.5; types 5 and 6 run as phase / 16 and 1 - phase / 16, and the square is +1 while the
    // phase is below duty * period, here 2.
    const Row rows[] = {
        // sinusoid, period 16: +1 step at a quarter period, -1 at three quarters
        { 1, 16, 0, 0.5f, 1, 1.0, 0, 0.0 },
        { 1, 16, 0, 0.5f, 1, 1.0, 4, 1.0 },
        { 1, 16, 0, 0.5f, 1, 1.0, 8, 0.0 },
        { 1, 16, 0, 0.5f, 1, 1.0, 12, -1.0 },
        { 1, 16, 4, 0.5f, 1, 1.0, 8, 1.0 },       // the phase counts from the offset
        { 1, 16, 4, 0.5f, 1, 1.0, 0, -1.0 },
        // sawtooth
        { 2, 16, 0, 0.5f, 1, 1.0, 4, 0.5 },
        { 2, 16, 0, 0.5f, 1, 1.0, 12, -0.5 },
        { 2, 16, 0, 0.5f, 1, 1.0, 8, -1.0 },
        // triangle, in phase with the sinusoid
        { 3, 16, 0, 0.5f, 1, 1.0, 0, 0.0 },
        { 3, 16, 0, 0.5f, 1, 1.0, 4, 1.0 },
        { 3, 16, 0, 0.5f, 1, 1.0, 12, -1.0 },
        // square, period 8, high for a quarter
        { 4, 8, 0, 0.25f, 1, 1.0, 0, 1.0 },
        { 4, 8, 0, 0.25f, 1, 1.0, 1, 1.0 },
        { 4, 8, 0, 0.25f, 1, 1.0, 2, -1.0 },
        { 4, 8, 0, 0.25f, 1, 1.0, 7, -1.0 },
        { 4, 8, 0, 0.25f, 1, 1.0, 9, 1.0 },
        { 4, 8, 3, 0.25f, 1, 1.0, 0, -1.0 },      // step 0 lies at 5 of the period
        // one-sided sawtooths
        { 5, 16, 0, 0.5f, 1, 1.0, 4, 0.25 },
        { 5, 16, 0, 0.5f, 1, 1.0, 16, 0.0 },
        { 6, 16, 0, 0.5f, 1, 1.0, 4, 0.75 },
        { 6, 16, 0, 0.5f, 1, 1.0, 0, 1.0 },
        // an unknown shape gives no offset
        { 9, 16, 0, 0.5f, 1, 1.0, 4, 0.0 },
        { 0, 16, 0, 0.5f, 1, 1.0, 4, 0.0 },
        // constraints act before the intensity
        { 2, 16, 0, 0.5f, 4, 1.0, 4, 0.0 },
        { 2, 16, 0, 0.5f, 4, 1.0, 12, -0.5 },
        { 1, 16, 0, 0.5f, 2, 1.0, 12, 1.0 },
        { 1, 16, 0, 0.5f, 3, 1.0, 12, 0.0 },
        { 1, 16, 0, 0.5f, 3, -1.0, 4, -1.0 },     // positive part, negative intensity: earlier
        { 1, 16, 0, 0.5f, 3, -1.0, 12, 0.0 },
        { 1, 16, 0, 0.5f, 7, 1.0, 12, -1.0 },     // unknown constraint acts as none
        { 1, 16, 0, 0.5f, 1, 0.5, 4, 0.5 },
    };

    // Constraint 4 keeps only the negative part, 2 takes the magnitude and 3 keeps only the
    // positive part, all applied to the raw wave before the intensity and its sign.
    for (const auto& row : rows)
    {
        LargeFluctuationTiming m;
        m.functionType = row.functionType;
        m.interval = row.interval;
        m.offset = row.offset;
        m.dutyRatio = row.duty;
        m.constraint = row.constraint;
        m.setIntensity (row.intensity);

        const auto r = run (m, row.step, 4);
        EXPECT_NEAR (r.shift, row.expected, 1e-9)
            << "type " << row.functionType << " constraint " << row.constraint
            << " intensity " << row.intensity << " step " << row.step;
        expectOnlyShift (r);
    }
}

TEST (LargeFluctuationTiming, ScalesWithStepsPerBeat)
{
    // The wave is scaled by stepsPerBeat / 4 like the fixed shift: 1 * 8 / 4 = 2 and 1 * 3 / 4 =
    // 0.75.
    LargeFluctuationTiming m;
    m.setIntensity (1.0);
    EXPECT_NEAR (run (m, 4, 8).shift, 2.0, 1e-12);     // a quarter beat on an 8-step grid
    EXPECT_NEAR (run (m, 4, 3).shift, 0.75, 1e-12);
}

TEST (LargeFluctuationTiming, SnapRoundsToFractionsOfAStep)
{
    struct Row { int snap; double intensity; double expected; };

    // A snap of 1 or more rounds shift * snap to a whole number, halves away from zero, then
    // divides back: 0.3 at snap 3 gives 0.9, rounded to 1, so 1/3; a snap of 0 or below leaves the
    // shift as it is.
    const Row rows[] = {
        { 2, 0.3, 0.5 },
        { 2, -0.2, 0.0 },
        { -1, 0.3, 0.3 },
        { 0, 0.3, 0.3 },
        { 1, 0.3, 0.0 },
        { 1, 0.5, 1.0 },        // halves away from zero
        { 1, -0.5, -1.0 },
        { 3, 0.3, 1.0 / 3.0 },
        { 4, 0.3, 0.25 },
    };

    for (const auto& row : rows)
    {
        LargeFluctuationTiming m;   // sinusoid: wave 1 at step 4, so the raw shift is the intensity
        m.snap = row.snap;
        m.setIntensity (row.intensity);
        EXPECT_NEAR (run (m, 4, 4).shift, row.expected, 1e-12) << "snap " << row.snap << " " << row.intensity;
    }
}
