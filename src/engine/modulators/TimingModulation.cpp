// modulate() of the timing kinds. Runs on the message thread when a track renders after
// an edit, and on the real-time thread while a track records: no allocation, no lock,
// no listener call, no random draw.

#include "engine/modulators/TimingModulators.h"
#include "engine/modulators/ModulationMath.h"

#include <algorithm>

using namespace ModulationMath;

void ShiftModulator::modulate (double, int, int stepsPerBeat, int, int, float, int,
                               double& shift, float&, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    shift = stepsPerBeat * 0.25 * intensity;
}

void SwingModulator::modulate (double, int step, int, int, int, float, int,
                               double& shift, float&, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    constexpr double oneThird = 1.0 / 3.0;

    // The readers never store less than one step; the guard covers direct writes too.
    int r = std::max (1, interval.load());

    auto isOddMultiple = [step] (int of)
    {
        return step % of == 0 && (long long) step % (2LL * of) != 0;
    };

    if (! applyToLowerInterval.load())
    {
        if (isOddMultiple (r))
            shift = r * intensity * oneThird;

        return;
    }

    for (;;)
    {
        if (isOddMultiple (r))
            shift = r * intensity * oneThird;

        if (r % 2 != 0)
            break;

        r /= 2;
    }
}

void HumanizeTiming::modulate (double, int step, int stepsPerBeat, int, int noteNumber, float, int,
                               double& shift, float&, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    const auto index = RandomTable::indexFor (step, seed.load(), noteIndependent.load() ? noteNumber : 0);
    const double t = randomTable[index];

    shift = stepsPerBeat * 0.0625 * (2.0 * t - 1.0) * intensity;
}

void LargeFluctuationTiming::modulate (double, int step, int stepsPerBeat, int, int, float, int,
                                       double& shift, float&, int&, bool&, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    const double period = std::max (1, interval.load());
    const double x = (double) step - (double) offset.load();

    auto v = waveValue (functionType.load(), x, period, dutyRatio.load());
    v = applyConstraint (constraint.load(), v);

    shift = (stepsPerBeat * 0.25 * v) * intensity;

    const auto snapDivision = snap.load();

    if (snapDivision > 0)
        shift = std::round (shift * snapDivision) / snapDivision;
}
