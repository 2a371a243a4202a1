/*
 * Finds each modulator in a track's chain by its dynamic type and gives it nonzero settings, then
 * clears the bypass flag on every modulator. The result is a track whose whole chain does work
 * when rendered or painted.
 */
#pragma once

// Every modulator of a track's default chain set to do real work, as the busiest
// users leave them: what the rendering and painting benchmarks measure against.

#include "engine/Modulator.h"
#include "model/Track.h"

#include <stdexcept>

namespace busymodulators
{
    // Returns the first modulator in the chain whose type is Kind or derives from it. If there is
    // none it throws, so a benchmark stops rather than measuring a lighter chain.
    template <typename Kind>
    Kind& kind (Track& track)
    {
        for (auto& m : track.modulators)
            if (auto* k = dynamic_cast<Kind*> (m.get()))
                return *k;

        throw std::runtime_error ("modulator kind missing");
    }

    inline void makeEveryModulatorActive (Track& track)
    {
        kind<GainVelocity> (track).setIntensity (0.2);
        kind<AccentModulator> (track).setIntensity (0.5);
        kind<LargeFluctuationVelocity> (track).setIntensity (0.4);
        kind<HumanizeVelocity> (track).setIntensity (0.3);
        kind<ShiftModulator> (track).setIntensity (0.1);
        kind<SwingModulator> (track).setIntensity (0.3);
        kind<LargeFluctuationTiming> (track).setIntensity (0.2);
        kind<HumanizeTiming> (track).setIntensity (0.5);

        auto& strum = kind<StrummingTiming> (track);
        strum.timingSlope = 0.3;
        strum.velocitySlope = -0.2;
        strum.setIntensities ({ 0.3, -0.2, 0.0 });

        auto& cycle = kind<ArbitralDrawModulator> (track);
        // Fills the cycles with repeating patterns: velocity -0.3, 0, 0.3; timing 0, 0.2; duration
        // 0, 0.1, 0.2, 0.3. updateIntensity runs only after all the entries are written.
        for (size_t i = 0; i < cycle.velocityCycle.size(); ++i)
        {
            cycle.velocityCycle[i] = (i % 3) * 0.3 - 0.3;
            cycle.timingCycle[i] = (i % 2) * 0.2;
            cycle.durationCycle[i] = (i % 4) * 0.1;
        }
        cycle.updateIntensity();

        kind<ProbabilityGate> (track).setIntensity (0.1);

        // This includes any modulator of a kind not set above.
        for (auto& m : track.modulators)
            m->bypassed = false;
    }
}
