#include "mainwindow/OneShotTimer.h"

#include <vector>

OneShotTimer::OneShotTimer() = default;

OneShotTimer::~OneShotTimer()
{
    stopTimer();
    dueTimes.clear();
}

void OneShotTimer::invokeOneShot (int id, int delayMs)
{
    if (dueTimes.count (id) == 0)
        dueTimes[id] = currentTimeMillis() + delayMs;

    // Pending jobs keep the phase of the ticks.
    if (! isTimerRunning())
        startTimer (tickIntervalMs);
}

void OneShotTimer::timerCallback()
{
    const auto now = currentTimeMillis();

    // Collected first: a job may request other jobs while it runs. A job runs
    // before it is removed, so it cannot request itself again from inside.
    std::vector<int> due;
    for (const auto& [id, time] : dueTimes)
        if (time <= now)
            due.push_back (id);

    for (auto id : due)
    {
        timerExpiredOneShot (id);
        dueTimes.erase (id);
    }

    if (dueTimes.empty())
        stopTimer();
}

juce::int64 OneShotTimer::currentTimeMillis() const
{
    return juce::Time::currentTimeMillis();
}
