// Modulation allocates and releases nothing: it runs on the real-time thread
// while a track records (see CountingAllocator.h).

#include "CountingAllocator.h"

#include <gtest/gtest.h>

#include "engine/Modulator.h"
#include "engine/ModulatorTestHelpers.h"

TEST (ModulatorRealtime, ModulationAllocatesAndReleasesNothing)
{
    PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

    std::vector<std::unique_ptr<GenericModulator>> chain;

    for (auto name : { "GainVelocity", "AccentModulator", "TransformationVelocity", "HumanizeVelocity",
                       "ShiftModulator", "SwingModulator", "TransformationTiming", "HumanizeTiming",
                       "Strum", "Cycle", "Gate" })
    {
        chain.push_back (modtest::create (name));
        chain.back()->setIntensity (0.5);
    }

    // The casts rely on the order of the names above: index 8 was made from "Strum", 5 from
    // "SwingModulator" and 6 from "TransformationTiming", so reordering the list breaks them.
    static_cast<StrummingTiming&> (*chain[8]).timingSlope = 0.5;
    static_cast<StrummingTiming&> (*chain[8]).preserveNoteEnd = true;
    static_cast<SwingModulator&> (*chain[5]).applyToLowerInterval = true;
    static_cast<LargeFluctuationTiming&> (*chain[6]).snap = 3;

    auto notes = modtest::chord ({ 48, 52, 55, 60 });
    long allocations = 0, releases = 0, changed = 0;

    // Counting starts before prepareForModulation, so preparation must allocate nothing as well.
    alloctest::startCounting();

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
                double ownShift = 0.0;
                // velocity and length are passed in both the input and the output positions, and
                // each modulator is placed at step plus the shift summed over the modulators
                // before it.
                m->modulate (step + shift, step, 4, 64, note, velocity, length,
                             ownShift, velocity, length, mute, &notes);
                shift += ownShift;
            }

            // With all four chord notes unmuted this runs 64 × 4 = 256 times, so more than 200
            // means most notes came out changed.
            changed += (shift != 0.0 || velocity != 0.6f || length != 240 || mute) ? 1 : 0;
        }
    }

    // getIntensities is inside the counted span too; its result is discarded.
    for (auto& m : chain)
        (void) m->getIntensities();

    allocations = alloctest::allocations();
    releases = alloctest::releases();
    alloctest::stopCounting();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);
    EXPECT_GT (changed, 200) << "the chain must have shaped the notes it was counted on";
}
