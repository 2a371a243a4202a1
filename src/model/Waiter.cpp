#include "model/Waiter.h"

Waiter::Waiter()
    : Waiter ([] { return juce::Time::currentTimeMillis(); })
{
}

Waiter::Waiter (Clock clockToUse)
    : clock (std::move (clockToUse))
{
}

Waiter::~Waiter()
{
    stopTimer();
}

void Waiter::start (std::function<void()> actionToRun, std::function<bool()> conditionToWaitFor)
{
    action = std::move (actionToRun);
    condition = std::move (conditionToWaitFor);
    startTimeMs = clock();
    armed = true;

    if (! isTimerRunning())
        startTimer (tickIntervalMs);
}

void Waiter::timerCallback()
{
    tick();

    // The action may have started a new wait.
    if (! armed)
        stopTimer();
}

void Waiter::tick()
{
    if (! armed)
        return;

    const bool ready = condition == nullptr || condition();
    const auto elapsed = clock() - startTimeMs;

    if (! ready && elapsed < timeoutMs)
        return;

    // Disarm and take the action out before running it: the action may start a
    // new wait of its own, which must not be dropped by what follows.
    armed = false;
    auto toRun = std::move (action);
    action = nullptr;
    condition = nullptr;

    if (elapsed >= timeoutMs)
        juce::Logger::writeToLog ("Warning : Waiter timeout : ," + juce::String (elapsed) + ",");

    if (toRun != nullptr)
        toRun();
}
