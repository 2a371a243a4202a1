// prepareForModulation() and modulate() of Strum, Cycle and Gate. Run on the message
// thread when a track renders after an edit, and on the real-time thread while a track
// records: no allocation, no lock, no listener call, no random draw.

#include "engine/modulators/GenericModulators.h"
#include "engine/modulators/ModulationMath.h"

#include <iterator>

using namespace ModulationMath;

void StrummingTiming::prepareForModulation()
{
    chordCounter = -1;
    lastStep = -1;
}

void StrummingTiming::modulate (double, int step, int stepsPerBeat, int, int noteNumber,
                                float velocity, int lengthTicks, double& shift, float& velocityOut,
                                int& lengthOut, bool&, ModulatorMetaInfo* metaInfo)
{
    const int numNotes = metaInfo != nullptr ? (int) metaInfo->unmutedNotes.size() : 0;

    if (step != lastStep)
    {
        if (numNotes >= 2)
            ++chordCounter;

        lastStep = step;
    }

    if (numNotes >= 2)
    {
        const auto& notes = metaInfo->unmutedNotes;
        const auto rank = (double) std::distance (notes.begin(), notes.lower_bound (noteNumber));
        const auto centre = (numNotes - 1) * 0.5;

        int sign = -1;

        switch (direction.load())
        {
            case 1:  sign = 1; break;
            case 3:  sign = (chordCounter % 2 != 0) ? -1 : 1; break;
            case 4:  sign = (step % 2 != 0) ? -1 : 1; break;
            default: sign = -1; break;
        }

        shift = timingSlope.load() * (0.125 * stepsPerBeat * sign * (rank - centre));
        shift = shift * 5.0 * 0.2;

        auto grade = velocitySlope.load() * ((-sign) * (rank - centre) / centre);
        grade = grade * 5.0;

        velocityOut = limitVelocity ((float) ((grade * 0.2 + 1.0) * velocity));
    }
    else
    {
        shift = 0.0;
        velocityOut = limitVelocity (velocity);
    }

    const int newLength = preserveNoteEnd.load()
                              ? truncateToInt (shift / stepsPerBeat * -960.0 + lengthTicks)
                              : lengthOut;

    lengthOut = newLength < 2 ? 1 : newLength;
}

namespace
{
    // The value of a cycle at a step. The reader keeps every range usable; the checks
    // here also hold when an editor leaves a range or a cycle in an odd state.
    double cycleValue (const std::vector<double>& values, int start, int end, int step) noexcept
    {
        const int size = (int) values.size();

        if (size == 0)
            return 0.0;

        const int length = end - start;
        int index = length > 0 ? start + step % length : start;

        if (index < 0)
            index = 0;
        else if (index >= size)
            index = size - 1;

        return values[(size_t) index];
    }
}

void ArbitralDrawModulator::modulate (double, int step, int stepsPerBeat, int, int, float velocity,
                                      int lengthTicks, double& shift, float& velocityOut,
                                      int& lengthOut, bool&, ModulatorMetaInfo*)
{
    const auto v = cycleValue (velocityCycle, velocityStart, velocityEnd, step);
    const auto t = cycleValue (timingCycle, timingStart, timingEnd, step);
    const auto d = cycleValue (durationCycle, durationStart, durationEnd, step);

    velocityOut = (float) ((1.0 + v) * velocity);
    shift = stepsPerBeat * 0.25 * t;
    lengthOut = truncateToInt ((1.0 + d) * lengthTicks);
}

void ProbabilityGate::modulate (double, int step, int, int, int noteNumber, float velocity, int,
                                double&, float& velocityOut, int&, bool& mute, ModulatorMetaInfo*)
{
    const auto intensity = intensities.load()[0];
    const auto index = RandomTable::indexFor (step, seed.load(), noteIndependent.load() ? noteNumber : 0);
    const bool gated = randomTable[index] < intensity;

    if (keepZeroVelocityNote.load())
    {
        mute = false;
        velocityOut = gated ? 0.0f : velocity;
    }
    else
    {
        velocityOut = velocity;
        mute = gated;
    }
}
