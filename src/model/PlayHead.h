#pragma once

#include <JuceHeader.h>
#include <atomic>
#include <cmath>

// The transport, shared between the message thread and the real-time side.
// The message thread writes the atomic fields by exchange; the real-time side
// reads them once per block, consumes restartRequested and pendingPpqJump by
// exchange, and writes the plain position fields.
class PlayHead
{
public:
    virtual ~PlayHead() = default;

    juce::int64 startTimeMs = 0;
    juce::int64 samplePosition = 0;
    double ppqPosition = 0.0;       // main term of a compensated sum
    double ppqCompensation = 0.0;   // its running compensation
    std::atomic<double> bpm { 60.0 };
    juce::int32 timeSigNumerator = 4;
    juce::int32 timeSigDenominator = 4;
    std::atomic<juce::int32> transportState { 0 };  // 0 stopped, 1 own clock, 2 following the host
    // Written by the message thread just before it raises restartRequested, read
    // by the real-time side after taking that request; atomic, so a second rewind
    // while a block reads the first one is not a data race.
    std::atomic<double> startPpq { 0.0 };
    std::atomic<bool> restartRequested { true };
    std::atomic<double> pendingPpqJump { 0.0 };
    std::atomic<double> shiftPpq { 0.0 };
    std::atomic<double> displayPpq { 0.0 };  // the editors read it every frame without a lock

    // Adds beats to the position as Neumaier's compensated sum, so hours of small
    // block advances do not drift. Called by the real-time side.
    void addToPosition (double beats) noexcept
    {
        const auto sum = ppqPosition + beats;

        if (std::abs (beats) > std::abs (ppqPosition))
            ppqCompensation += (beats - sum) + ppqPosition;
        else
            ppqCompensation += (ppqPosition - sum) + beats;

        ppqPosition = sum;
    }
};
