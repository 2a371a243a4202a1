/*
 * Checks the velocity kinds of modulator by calling run with a step, steps per beat, pitch and
 * velocity, then reading the result's shift, velocity, length and mute. Gain, accent, wave and
 * humanize kinds each get a table of cases with hand-computed results. A final sweep over the
 * eleven kinds checks that a velocity of zero stays zero. Results above 1 come back as 1 and
 * results below 0 come back as 0. Each velocity kind tested here must leave shift, length and mute
 * as they were.
 */
#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

using namespace modtest;

namespace
{
    // Velocity kinds write only the velocity.
    void expectOnlyVelocity (const NoteResult& r, int length = 480)
    {
        EXPECT_EQ (r.shift, 0.0);
        EXPECT_EQ (r.length, length);
        EXPECT_FALSE (r.mute);
    }
}

// The factor is 1 + intensity and the product is limited to 0..1. At intensity 1, a velocity of
// 0.25 doubles to 0.5. At intensity 0.5, 0.8 gives 1.2, which reads back as 1. Intensity -1
// silences any note.
TEST (GainVelocity, ScalesByOnePlusIntensityWithinZeroToOne)
{
    struct Row { double intensity; float velocity; float expected; };

    const Row rows[] = {
        { -1.0, 0.8f, 0.0f },
        { 0.5, 0.8f, 1.0f },        // 1.2 limited
        { 0.5, 0.4f, 0.6f },
        { 0.0, 0.3f, 0.3f },
        { 1.0, 0.25f, 0.5f },
        { -0.5, 0.5f, 0.25f },
    };

    for (const auto& row : rows)
    {
        GainVelocity m;
        m.setIntensity (row.intensity);

        // Steps 0 and 7 must give the same result, so the gain depends only on intensity and
        // velocity.
        for (int step : { 0, 7 })
        {
            const auto r = run (m, step, 4, 60, row.velocity);
            EXPECT_FLOAT_EQ (r.velocity, row.expected) << row.intensity << " " << row.velocity;
            expectOnlyVelocity (r);
        }
    }
}

// Accented steps are multiplied by 1 + intensity and the others by 1 - intensity. With intensity
// 0.5 and velocity 0.4, step 0 gives 0.6 and step 1 gives 0.2. A negative intensity swaps the two,
// so accents are lowered.
TEST (AccentModulator, AccentsEveryIntervalFromTheOffsetAndMixesTwoPatterns)
{
    struct Row
    {
        int intervalA, offsetA, intervalB, offsetB;
        double mix, intensity;
        int stepsPerBeat, step;
        float velocity, expected;
    };

    // With mix 0.5 the A and B factors are blended. Step 4 is accented in A (1.5) but not in B
    // (0.5), which gives 1.0, so the velocity is unchanged. An offset of 5 with interval 4 accents
    // steps 1, 5 and 9. At 32 steps per beat, step 1 takes the accent of its neighbour, step 0; at
    // 31 steps per beat it does not.
    const Row rows[] = {
        // defaults: every 4th step from 0, pattern A only
        { 4, 0, 3, 0, 1.0, 0.5, 4, 0, 0.4f, 0.6f },
        { 4, 0, 3, 0, 1.0, 0.5, 4, 1, 0.4f, 0.2f },
        { 4, 0, 3, 0, 1.0, 0.5, 4, 8, 0.4f, 0.6f },
        { 4, 0, 3, 0, 1.0, 1.0, 4, 4, 0.6f, 1.0f },     // doubled, limited
        { 4, 0, 3, 0, 1.0, 1.0, 4, 5, 0.6f, 0.0f },
        { 4, 0, 3, 0, 1.0, -0.5, 4, 0, 0.4f, 0.2f },    // negative: accents lowered
        { 4, 0, 3, 0, 1.0, -0.5, 4, 2, 0.4f, 0.6f },
        // mix 0: only pattern B, every 3rd step
        { 4, 0, 3, 0, 0.0, 0.5, 4, 3, 0.4f, 0.6f },
        { 4, 0, 3, 0, 0.0, 0.5, 4, 4, 0.4f, 0.2f },
        // mix 0.5: accented in A but not in B gives the velocity back
        { 4, 0, 3, 0, 0.5, 0.5, 4, 4, 0.4f, 0.4f },
        { 4, 0, 3, 0, 0.5, 0.5, 4, 0, 0.4f, 0.6f },     // accented in both
        // the offset is taken modulo the interval
        { 4, 5, 3, 0, 1.0, 0.5, 4, 1, 0.4f, 0.6f },
        { 4, 5, 3, 0, 1.0, 0.5, 4, 9, 0.4f, 0.6f },
        { 4, 5, 3, 0, 1.0, 0.5, 4, 5, 0.4f, 0.6f },
        { 4, 5, 3, 0, 1.0, 0.5, 4, 0, 0.4f, 0.2f },
        { 4, 0, 3, 2, 0.0, 0.5, 4, 5, 0.4f, 0.6f },
        // from 32 steps per beat on, the neighbours of an accent count too
        { 4, 0, 3, 0, 1.0, 0.5, 32, 1, 0.4f, 0.6f },
        { 4, 0, 3, 0, 1.0, 0.5, 32, 2, 0.4f, 0.2f },
        { 4, 0, 3, 0, 1.0, 0.5, 31, 1, 0.4f, 0.2f },
    };

    for (const auto& row : rows)
    {
        // A fresh modulator is built for each row, so no setting carries over from an earlier row.
        AccentModulator m;
        m.intervalA = row.intervalA;
        m.offsetA = row.offsetA;
        m.intervalB = row.intervalB;
        m.offsetB = row.offsetB;
        m.abMix = row.mix;
        m.setIntensity (row.intensity);

        const auto r = run (m, row.step, row.stepsPerBeat, 60, row.velocity);
        EXPECT_FLOAT_EQ (r.velocity, row.expected)
            << "A " << row.intervalA << "/" << row.offsetA << " B " << row.intervalB << "/" << row.offsetB
            << " mix " << row.mix << " I " << row.intensity << " S " << row.stepsPerBeat << " step " << row.step;
        expectOnlyVelocity (r);
    }
}

// The wave value at the step, scaled by intensity, is added to 1 to form the velocity factor. With
// function type 1 over 16 steps the value is 1 at step 4, 0 at steps 0 and 8, and -1 at step 12.
// So at intensity 1, velocity 0.4 becomes 0.8, 0.4 and 0. An offset of 2 moves the step-4 value to
// step 6. Type 4 with duty 0.5 over 4 steps is +1 on steps 0 and 1 and -1 on steps 2 and 3. Type 8
// leaves the velocity as it is.
TEST (LargeFluctuationVelocity, WaveScalesTheVelocity)
{
    struct Row { int functionType; int interval; int offset; float duty; int constraint; double intensity; int step; float velocity; float expected; };

    // Constraint 3 only lets the factor raise: at intensity -1, step 4 would drop 0.4 to 0 but it
    // stays 0.4, while step 12 rises to 0.8. Constraint 4 only lets the factor lower. Constraint 2
    // turns the drop at step 12 into a raise of the same size.
    const Row rows[] = {
        { 1, 16, 0, 0.5f, 1, 1.0, 4, 0.4f, 0.8f },
        { 1, 16, 0, 0.5f, 1, 1.0, 4, 0.8f, 1.0f },      // limited
        { 1, 16, 0, 0.5f, 1, 1.0, 12, 0.8f, 0.0f },
        { 1, 16, 0, 0.5f, 1, 1.0, 0, 0.8f, 0.8f },
        { 1, 16, 0, 0.5f, 1, 1.0, 8, 0.8f, 0.8f },
        { 1, 16, 2, 0.5f, 1, 1.0, 6, 0.4f, 0.8f },
        { 4, 4, 0, 0.5f, 1, 0.5, 0, 0.4f, 0.6f },
        { 4, 4, 0, 0.5f, 1, 0.5, 1, 0.4f, 0.6f },
        { 4, 4, 0, 0.5f, 1, 0.5, 2, 0.4f, 0.2f },
        { 4, 4, 0, 0.5f, 1, 0.5, 3, 0.4f, 0.2f },
        { 2, 16, 0, 0.5f, 1, 1.0, 4, 0.4f, 0.6f },      // sawtooth 0.5
        { 3, 16, 0, 0.5f, 1, 0.5, 4, 0.4f, 0.6f },      // triangle 1
        { 5, 16, 0, 0.5f, 1, 1.0, 4, 0.4f, 0.5f },      // rising 0.25
        { 6, 16, 0, 0.5f, 1, 1.0, 4, 0.4f, 0.7f },      // falling 0.75
        { 8, 16, 0, 0.5f, 1, 1.0, 4, 0.4f, 0.4f },      // unknown shape
        { 8, 16, 0, 0.5f, 1, 1.0, 4, 1.0f, 1.0f },
        // constraints act after the intensity
        { 1, 16, 0, 0.5f, 3, -1.0, 4, 0.4f, 0.4f },
        { 1, 16, 0, 0.5f, 3, -1.0, 12, 0.4f, 0.8f },    // raised where the wave is negative
        { 1, 16, 0, 0.5f, 4, 1.0, 4, 0.4f, 0.4f },
        { 1, 16, 0, 0.5f, 4, 1.0, 12, 0.4f, 0.0f },
        { 1, 16, 0, 0.5f, 2, 1.0, 12, 0.4f, 0.8f },
    };

    for (const auto& row : rows)
    {
        LargeFluctuationVelocity m;
        m.functionType = row.functionType;
        m.interval = row.interval;
        m.offset = row.offset;
        m.dutyRatio = row.duty;
        m.constraint = row.constraint;
        m.setIntensity (row.intensity);

        const auto r = run (m, row.step, 4, 60, row.velocity);
        // A tolerance of 1e-6 is allowed here, unlike the exact float checks elsewhere in this
        // file, because the wave values are computed at each step.
        EXPECT_NEAR (r.velocity, row.expected, 1e-6)
            << "type " << row.functionType << " constraint " << row.constraint
            << " I " << row.intensity << " step " << row.step;
        expectOnlyVelocity (r);
    }
}

// Each note reads one table entry t and scales its velocity by 1 + (2t - 1) × intensity, so the
// factor spans 1 - intensity to 1 + intensity. Pitch 0 at step 1 reads the entry named 128. That
// fits step × 128 + pitch for every case shown here.
TEST (HumanizeVelocity, EachNoteReadsItsOwnTableEntry)
{
    HumanizeVelocity m;
    m.setIntensity (1.0);

    auto expected = [] (double t, double intensity, float v)
    {
        return ((float) ((2.0 * t - 1.0) * intensity) + 1.0f) * v;
    };

    EXPECT_FLOAT_EQ (run (m, 0, 4, 60, 0.5f).velocity, expected (seed0Entry60, 1.0, 0.5f));
    EXPECT_FLOAT_EQ (run (m, 0, 4, 64, 0.5f).velocity, expected (seed0Entry64, 1.0, 0.5f));
    EXPECT_FLOAT_EQ (run (m, 0, 4, 0, 0.5f).velocity, expected (seed0Entry0, 1.0, 0.5f));
    EXPECT_FLOAT_EQ (run (m, 1, 4, 0, 0.5f).velocity, expected (seed0Entry128, 1.0, 0.5f));
    // At velocity 0.9 the product exceeds 1 and is limited, as with the gain kind.
    EXPECT_FLOAT_EQ (run (m, 0, 4, 64, 0.9f).velocity, 1.0f);    // 1.39 limited

    m.setIntensity (0.5);
    EXPECT_FLOAT_EQ (run (m, 0, 4, 60, 0.5f).velocity, expected (seed0Entry60, 0.5, 0.5f));
    expectOnlyVelocity (run (m, 0, 4, 60, 0.5f));

    // Intensity 0 makes the factor exactly 1 for any entry, so the velocity must come back
    // bit-identical across steps and pitches.
    m.setIntensity (0.0);

    for (int step = 0; step < 8; ++step)
        EXPECT_EQ (run (m, step, 4, 60 + step, 0.37f).velocity, 0.37f);
}

// Two instances given seed 77 and then regenerated must agree at each of 40 steps and at five
// pitches.
TEST (HumanizeVelocity, TheSameSeedGivesTheSameFactorsEverywhere)
{
    HumanizeVelocity a, b;
    a.seed = b.seed = 77;
    a.regenerateRandomTable();
    b.regenerateRandomTable();
    a.setIntensity (1.0);
    b.setIntensity (1.0);

    for (int step = 0; step < 40; ++step)
        EXPECT_EQ (run (a, step, 4, 48 + step % 5).velocity, run (b, step, 4, 48 + step % 5).velocity);
}

// Each of the 11 kinds, at full intensity, must leave a velocity-0 note at 0 on all 16 steps, even
// when the note is part of a three-note chord.
TEST (ModulatorVelocityZero, ASilentNoteStaysSilentUnderEveryKind)
{
    for (auto name : { "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
                       "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
                       "Strum", "Cycle", "Gate" })
    {
        auto m = create (name);
        m->setIntensity (1.0);
        m->setIntensities ({ 1.0, 1.0, 1.0 });

        // The Cycle's velocity steps and the Strum's velocity slope are also set to 1, so those
        // kinds are tested with their own velocity settings raised too.
        if (auto* cycle = dynamic_cast<ArbitralDrawModulator*> (m.get()))
            std::fill (cycle->velocityCycle.begin(), cycle->velocityCycle.end(), 1.0);

        if (auto* strum = dynamic_cast<StrummingTiming*> (m.get()))
            strum->velocitySlope = 1.0;

        auto notes = chord ({ 60, 64, 67 });
        // prepareForModulation is called after all settings are made and before the first run.
        m->prepareForModulation();

        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (run (*m, step, 4, 60, 0.0f, 480, &notes).velocity, 0.0f) << name << " step " << step;
    }
}
