/*
 * Tests Waiter, which holds one pending action and its condition and runs the action on the first
 * tick where the condition holds, or at a one-second time-out with a logged warning. start arms
 * it, replaces any pending wait without running it, and restarts the time-out. An action may call
 * start again to chain the next wait. Most tests give Waiter a hand-moved clock and call tick
 * directly; the last uses its own timer on the message loop.
 */
#include <gtest/gtest.h>

#include "model/Waiter.h"

#include <utility>
#include <vector>

namespace
{
    // Collects what is written to the framework's logger while it lives.
    class CapturedLog : public juce::Logger
    {
    public:
        // The destructor puts back the previous logger, so the framework is not left pointing at a
        // destroyed capture.
        CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override                                       { juce::Logger::setCurrentLogger (previous); }

        void logMessage (const juce::String& message) override       { lines.add (message); }

        juce::StringArray lines;

    private:
        juce::Logger* previous;
    };

    // A waiter on a clock the test moves by hand.
    struct ManualWaiter
    {
        juce::int64 now = 50000;
        // Waiter reads the time only through this clock, so moving now by hand controls its
        // time-out.
        Waiter waiter { [this] { return now; } };
    };
}

TEST (Waiter, RunsAtTheFirstTickAfterTheConditionHoldsAndOnlyOnce)
{
    ManualWaiter w;
    CapturedLog log;
    bool ready = false;
    int runs = 0;

    EXPECT_FALSE (w.waiter.isArmed());
    w.waiter.tick();   // not armed: nothing

    w.waiter.start ([&] { ++runs; }, [&] { return ready; });
    EXPECT_TRUE (w.waiter.isArmed());

    // Nine ticks cover 900 ms, which stays under the one-second time-out.
    for (int i = 0; i < 9; ++i)
    {
        w.now += 100;
        w.waiter.tick();
    }
    EXPECT_EQ (runs, 0);

    ready = true;
    w.waiter.tick();
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (w.waiter.isArmed());

    // Once it has run, the wait is gone: even 5 s later a tick does nothing and logs nothing.
    w.now += 5000;
    w.waiter.tick();
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST (Waiter, TimesOutAtOneSecondAndLogsTheElapsedTime)
{
    struct Case { const char* what; bool conditionAtTimeout; juce::int64 elapsed; };
    // At 1000 ms the action runs whether or not the condition holds, and the logged time is the
    // real elapsed time, 1234 for the late tick.
    const Case cases[] = { { "never ready", false, 1000 },
                           { "ready only by the time-out", true, 1000 },
                           { "late tick", false, 1234 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ManualWaiter w;
        CapturedLog log;
        bool ready = false;
        int runs = 0;

        w.waiter.start ([&] { ++runs; }, [&] { return ready; });

        w.now += 999;
        w.waiter.tick();
        EXPECT_EQ (runs, 0);

        ready = c.conditionAtTimeout;
        // Brings the total time since start to c.elapsed.
        w.now += c.elapsed - 999;
        w.waiter.tick();

        EXPECT_EQ (runs, 1);
        EXPECT_EQ (log.lines.joinIntoString ("\n"), "Warning : Waiter timeout : ," + juce::String (c.elapsed) + ",");
    }
}

TEST (Waiter, ANewStartDropsThePendingWaitWithoutRunningIt)
{
    ManualWaiter w;
    std::vector<int> ran;

    w.waiter.start ([&] { ran.push_back (1); }, [] { return false; });
    w.now += 900;
    // The first action is dropped without running, and the clock restarts here.
    w.waiter.start ([&] { ran.push_back (2); }, [] { return false; });

    // The time-out counts from the second start.
    w.now += 900;
    w.waiter.tick();
    EXPECT_TRUE (ran.empty());

    w.now += 100;
    w.waiter.tick();
    EXPECT_EQ (ran, std::vector<int> { 2 });
}

TEST (Waiter, AnActionMayStartTheNextWait)
{
    ManualWaiter w;
    std::vector<int> ran;

    w.waiter.start ([&]
                    {
                        ran.push_back (1);
                        w.waiter.start ([&] { ran.push_back (2); }, [] { return true; });
                    },
                    [] { return true; });

    // The first tick runs action 1, which arms the second wait, so the Waiter is still armed.
    w.waiter.tick();
    EXPECT_TRUE (w.waiter.isArmed());
    w.waiter.tick();
    EXPECT_EQ (ran, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE (w.waiter.isArmed());
}

TEST (Waiter, ItsOwnTimerTicksOnTheMessageLoopWhileAWaitIsPending)
{
    Waiter waiter;
    EXPECT_FALSE (waiter.isTicking()) << "nothing to wait for: no ticks";

    int runs = 0;
    bool again = true;
    waiter.start ([&]
                  {
                      ++runs;

                      // The first action starts the next wait, which keeps the ticks going.
                      if (std::exchange (again, false))
                          waiter.start ([&] { ++runs; }, [] { return true; });
                  },
                  [] { return true; });
    // The timer runs only while a wait is armed.
    EXPECT_TRUE (waiter.isTicking());

    // Pumps the real message loop 20 ms at a time for up to 2 s, until both actions have run.
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    while (runs < 2 && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        if (runs == 1)
            EXPECT_TRUE (waiter.isTicking());
    }

    EXPECT_EQ (runs, 2);
    EXPECT_FALSE (waiter.isArmed());
    EXPECT_FALSE (waiter.isTicking()) << "the ticks stop with the last wait";
}
