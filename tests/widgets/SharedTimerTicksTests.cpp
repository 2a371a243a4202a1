// Timers of one rate sharing one framework timer: each attached callback runs on
// every tick, in attach order; timers can leave (or go) while a tick runs.

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "common/GuiTestSupport.h"
#include "widgets/SharedTimerTicks.h"

#include <memory>
#include <vector>

namespace
{
    // Records its ticks into a shared log; a tick may run an action once.
    struct LoggingTickTimer : public juce::Timer
    {
        LoggingTickTimer (int idIn, std::vector<int>& logIn) : id (idIn), log (logIn) {}
        ~LoggingTickTimer() override { SharedTimerTicks::detach (*this); }

        void timerCallback() override
        {
            log.push_back (id);

            if (auto action = std::exchange (onNextTick, nullptr))
                action();
        }

        const int id;
        std::vector<int>& log;
        std::function<void()> onNextTick;
    };

    int ticksOf (const std::vector<int>& log, int id)
    {
        return (int) std::count (log.begin(), log.end(), id);
    }
}

TEST (SharedTimerTicks, AttachedTimersTickTogetherInAttachOrderWithoutTimersOfTheirOwn)
{
    std::vector<int> log;
    LoggingTickTimer a (1, log), b (2, log), c (3, log);

    a.startTimer (1000);
    for (auto* t : { &a, &b, &c })
        SharedTimerTicks::attach (*t, 5);

    EXPECT_FALSE (a.isTimerRunning()) << "an attached timer does not run on its own";
    EXPECT_EQ (SharedTimerTicks::intervalOf (b), 5);

    ASSERT_TRUE (guitest::runUntil ([&] { return ticksOf (log, 3) >= 3; }, 5000));

    // Every tick calls all three, in the order they were attached.
    for (size_t i = 0; i + 2 < log.size(); i += 3)
        EXPECT_EQ ((std::vector<int> { log[i], log[i + 1], log[i + 2] }), (std::vector<int> { 1, 2, 3 }));
}

TEST (SharedTimerTicks, TimersLeaveOrGoDuringATickAndMoveBetweenRates)
{
    std::vector<int> log;
    auto first = std::make_unique<LoggingTickTimer> (1, log);
    auto second = std::make_unique<LoggingTickTimer> (2, log);
    LoggingTickTimer third (3, log);

    for (auto* t : { first.get(), second.get(), &third })
        SharedTimerTicks::attach (*t, 5);

    // The first deletes the second while the tick runs, then detaches itself.
    first->onNextTick = [&] { second = nullptr; SharedTimerTicks::detach (*first); };

    ASSERT_TRUE (guitest::runUntil ([&] { return ticksOf (log, 3) >= 3; }, 5000));
    EXPECT_EQ (ticksOf (log, 1), 1);
    EXPECT_EQ (ticksOf (log, 2), 0) << "a timer deleted during a tick is not called";
    EXPECT_EQ (SharedTimerTicks::intervalOf (*first), 0);

    // Attached again at another rate, it leaves the old one.
    SharedTimerTicks::attach (third, 7);
    EXPECT_EQ (SharedTimerTicks::intervalOf (third), 7);

    const auto before = ticksOf (log, 3);
    ASSERT_TRUE (guitest::runUntil ([&] { return ticksOf (log, 3) >= before + 2; }, 5000));

    SharedTimerTicks::detach (third);
    SharedTimerTicks::detach (third);
    EXPECT_EQ (SharedTimerTicks::intervalOf (third), 0);

    const auto afterDetach = log.size();
    guitest::pumpMessages (50);
    EXPECT_EQ (log.size(), afterDetach) << "a detached timer is not called any more";
}
