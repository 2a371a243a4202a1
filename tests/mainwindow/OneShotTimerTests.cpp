// The one-shot job timer of the editor root, on a clock the tests move.

#include <gtest/gtest.h>

#include "mainwindow/OneShotTimer.h"

#include <vector>

namespace
{
    // Jobs replaces the clock and the expiry hook, so each test moves time by changing now and
    // calls timerCallback itself instead of waiting for real ticks.
    struct Jobs : public OneShotTimer
    {
        juce::int64 currentTimeMillis() const override { return now; }
        void timerExpiredOneShot (int id) override
        {
            ran.push_back (id);
            if (onRun)
                onRun (id);
        }

        juce::int64 now = 1'000'000;
        std::vector<int> ran;
        std::function<void (int)> onRun;
    };
}

TEST (OneShotTimer, AJobRunsOnceAtTheFirstTickAtOrAfterItsDueTime)
{
    Jobs jobs;
    EXPECT_FALSE (jobs.isTimerRunning()) << "nothing pending: no ticks";

    jobs.invokeOneShot (1, 100);
    EXPECT_TRUE (jobs.isTimerRunning());
    // A job due in 100 ms still ticks every 500 ms, so it runs at the first tick at or after its
    // due time, not exactly on it.
    EXPECT_EQ (jobs.getTimerInterval(), 500);

    jobs.now += 50;
    // The due time stays 1,000,100; had the second request restarted it, the tick at 1,000,100
    // below would still find nothing to run.
    jobs.invokeOneShot (1, 100);            // pending: keeps its first due time

    jobs.now += 49;
    jobs.timerCallback();
    EXPECT_TRUE (jobs.ran.empty());

    jobs.now += 1;
    jobs.timerCallback();
    EXPECT_EQ (jobs.ran, std::vector<int> { 1 });
    EXPECT_FALSE (jobs.isTimerRunning()) << "the ticks stop with the last job";

    // The job was dropped when it ran, so a much later tick finds nothing.
    jobs.now += 10000;
    jobs.timerCallback();
    EXPECT_EQ (jobs.ran, std::vector<int> { 1 });
}

TEST (OneShotTimer, DueJobsRunInIdOrderAndLaterOnesWait)
{
    Jobs jobs;
    // Ids 7 and 3 are due at once and 5 only after 1000 ms; the first tick runs 3 before 7
    // although 7 was requested first.
    jobs.invokeOneShot (7, 0);
    jobs.invokeOneShot (3, 0);
    jobs.invokeOneShot (5, 1000);

    jobs.timerCallback();
    EXPECT_EQ (jobs.ran, (std::vector<int> { 3, 7 }));

    jobs.now += 1000;
    jobs.timerCallback();
    EXPECT_EQ (jobs.ran, (std::vector<int> { 3, 7, 5 }));
}

TEST (OneShotTimer, AJobCannotRequestItselfAgainWhileItRunsButMayRequestOthers)
{
    Jobs jobs;
    // Trace: tick one runs 1, its own request is ignored and 11 is added; tick two runs 11 with
    // the hook cleared; tick three finds nothing, giving {1, 11}.
    jobs.onRun = [&jobs] (int id)
    {
        jobs.invokeOneShot (id, 0);
        jobs.invokeOneShot (id + 10, 0);
    };

    jobs.invokeOneShot (1, 0);
    jobs.timerCallback();
    EXPECT_TRUE (jobs.isTimerRunning()) << "a job requested by a job keeps the ticks going";
    jobs.onRun = nullptr;
    jobs.timerCallback();
    jobs.timerCallback();

    EXPECT_EQ (jobs.ran, (std::vector<int> { 1, 11 }));
    EXPECT_FALSE (jobs.isTimerRunning());
}
