// Counts heap allocations made on the calling thread while a check is armed, to show
// that modulation allocates nothing (it runs on the real-time thread while recording).

#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "ModulatorTestHelpers.h"

#include "common/CountingOperatorNew.h"

// Builds one modulator of each of the eleven named kinds at intensity 0.5 and drives them as a
// chain over four chord notes for 64 steps; counting is armed before prepareForModulation, so
// preparation, modulation and getIntensities must all allocate nothing.
TEST (ModulatorRealtime, ModulationAllocatesNothing)
{
    std::vector<std::unique_ptr<GenericModulator>> chain;

    for (auto name : { "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
                       "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
                       "Strum", "Cycle", "Gate" })
    {
        chain.push_back (modtest::create (name));
        chain.back()->setIntensity (0.5);
    }

    // These casts depend on the name order above: index 8 is Strum, 5 is SwingModulator and 6 is
    // TransformationTiming, so reordering the list breaks them.
    static_cast<StrummingTiming&> (*chain[8]).timingSlope = 0.5;
    static_cast<StrummingTiming&> (*chain[8]).preserveNoteEnd = true;
    static_cast<SwingModulator&> (*chain[5]).applyToLowerInterval = true;
    static_cast<LargeFluctuationTiming&> (*chain[6]).snap = 3;

    auto notes = modtest::chord ({ 48, 52, 55, 60 });
    long allocations = 0;

    countingAllocations = true;
    allocationCount = 0;

    for (auto& m : chain)
        m->prepareForModulation();

    for (int step = 0; step < 64; ++step)
    {
        for (int note : notes.unmutedNotes)
        {
            double shift = 0.0;
            float velocity = 0.6f;
            int length = 240;
            bool mute = false;

            for (auto& m : chain)
            {
                // Each modulator's own shift is added to the running shift, so later modulators
                // see the timing already moved by earlier ones.
                double ownShift = 0.0;
                m->modulate (step + shift, step, 4, 64, note, velocity, length,
                             ownShift, velocity, length, mute, &notes);
                shift += ownShift;
            }
        }
    }

    for (auto& m : chain)
        (void) m->getIntensities();

    // The count is copied before disarming, so the assertion's own work is not counted.
    allocations = allocationCount;
    countingAllocations = false;

    EXPECT_EQ (allocations, 0);
}

// Shows the counter registers an allocation while armed, so the zero above means no allocations
// rather than a counter that never counts; the delete happens after disarming.
TEST (ModulatorRealtime, TheAllocationCounterSeesAllocations)
{
    countingAllocations = true;
    allocationCount = 0;
    auto* p = new int (3);
    const auto counted = allocationCount;
    countingAllocations = false;
    delete p;

    EXPECT_EQ (counted, 1);
}
