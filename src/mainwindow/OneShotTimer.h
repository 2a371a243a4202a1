#pragma once

#include <JuceHeader.h>
#include <map>

// Runs numbered jobs once each, on the message thread: a job requested with a
// delay runs at the first 500 ms tick at or after its due time. The editor root
// schedules its update check through it. The ticks run only while a job is
// pending (the first request starts them), so an editor with nothing scheduled
// does not wake the app twice a second.
class OneShotTimer : public juce::Timer
{
public:
    OneShotTimer();
    ~OneShotTimer() override;

    // A job already pending keeps its due time.
    void invokeOneShot (int id, int delayMs);

    void timerCallback() override;
    virtual void timerExpiredOneShot (int id) = 0;

    // Wall-clock milliseconds since the epoch; tests replace it.
    virtual juce::int64 currentTimeMillis() const;

    static constexpr int tickIntervalMs = 500;

private:
    std::map<int, juce::int64> dueTimes;

    JUCE_DECLARE_NON_COPYABLE (OneShotTimer)
};
