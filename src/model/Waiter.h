#pragma once

#include <JuceHeader.h>

#include <functional>

// Runs an action once, on the message thread, as soon as a condition holds or when a
// time-out has passed, whichever comes first. The document uses it to replace its
// content only after the real-time side has flushed its pending notes, without
// blocking the message thread while it waits.
//
// The condition is polled on a 100 ms tick, so the action runs at the first tick
// after the condition holds, and at the first tick at or after the time-out at the
// latest. A run that reaches the time-out is logged. The ticks run only while a
// wait is pending (an unarmed tick does nothing), so that a document at rest
// does not wake the app ten times a second.
class Waiter : private juce::Timer
{
public:
    // Milliseconds of wall-clock time. Tests pass their own clock so that the
    // time-out can be reached without waiting a real second.
    using Clock = std::function<juce::int64()>;

    static constexpr int tickIntervalMs = 100;
    static constexpr int defaultTimeoutMs = 1000;

    // Ticks from the first start on, and while armed.
    Waiter();
    explicit Waiter (Clock clockToUse);
    ~Waiter() override;

    // Arms the waiter with a new action and condition and starts the ticks
    // (a wait already pending keeps their phase). A wait still pending is dropped
    // without running its action.
    void start (std::function<void()> actionToRun, std::function<bool()> conditionToWaitFor);

    bool isArmed() const noexcept { return armed; }

    // Whether its framework timer runs (at tickIntervalMs).
    bool isTicking() const noexcept { return isTimerRunning() && getTimerInterval() == tickIntervalMs; }

    // One poll: what the timer does every tick. Public so a caller (or a test) can
    // poll without waiting for the next tick.
    void tick();

    int timeoutMs = defaultTimeoutMs;
    juce::int64 startTimeMs = 0;
    std::function<void()> action;
    std::function<bool()> condition;
    bool armed = false;

private:
    void timerCallback() override;

    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (Waiter)
};
