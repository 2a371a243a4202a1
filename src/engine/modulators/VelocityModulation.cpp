// modulate() of the velocity kinds. Runs on the message thread when a track renders
// after an edit, and on the real-time thread while a track records: no allocation, no
// lock, no listener call, no random draw.

#include "engine/modulators/VelocityModulators.h"
#include "engine/modulators/ModulationMath.h"

#include <algorithm>

using namespace ModulationMath;

void GainVelocity::modulate (double, int, int, int, int, float velocity, int,
                             double&, float& velocityOut, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    velocityOut = limitVelocity ((float) ((1.0 + intensity) * velocity));
}

void AccentModulator::modulate (double, int step, int stepsPerBeat, int, int, float velocity, int,
                                double&, float& velocityOut, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];

    // Within this distance of an accent position a step counts as accented; it only
    // matters on grids finer than 32 steps per beat.
    const double tolerance = (stepsPerBeat / 4) * 0.125;

    auto factorFor = [&] (int intervalSteps, int offsetSteps)
    {
        const int period = std::max (1, intervalSteps);
        const auto f = positiveRemainder ((double) step, (double) period);
        const auto distance = std::abs (f - (double) (offsetSteps % period));
        return tolerance >= distance ? 1.0 + intensity : 1.0 - intensity;
    };

    const auto a = factorFor (intervalA.load(), offsetA.load());
    const auto b = factorFor (intervalB.load(), offsetB.load());
    const auto vA = (float) (velocity * a);
    const auto vB = (float) (velocity * b);
    const auto mix = abMix.load();

    velocityOut = limitVelocity ((float) (mix * vA + (1.0 - mix) * vB));
}

void LargeFluctuationVelocity::modulate (double, int step, int, int, int, float velocity, int,
                                         double&, float& velocityOut, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    const double period = std::max (1, interval.load());
    const double x = (double) step - (double) offset.load();

    auto u = waveValue (functionType.load(), x, period, dutyRatio.load()) * intensity;
    u = applyConstraint (constraint.load(), u);

    velocityOut = (float) limitUnit ((1.0 + u) * velocity);
}

void HumanizeVelocity::modulate (double, int step, int, int, int noteNumber, float velocity, int,
                                 double&, float& velocityOut, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    const auto index = RandomTable::indexFor (step, seed.load(), noteNumber);
    const double r = 2.0 * (double) randomTable[index] - 1.0;

    velocityOut = limitVelocity (((float) (r * intensity) + 1.0f) * velocity);
}
