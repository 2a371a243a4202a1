/*
 * Tracks a burst through lastTouchTime, where zero means idle. The first touch fires onBegin. Each
 * shared 100 ms tick then checks whether the timeout has passed since the last touch; if so, it
 * resets the time to zero and fires onEnd.
 */
#include "widgets/ManipulationTimeouter.h"
#include "widgets/SharedTimerTicks.h"

ManipulationTimeouter::ManipulationTimeouter()
{
    SharedTimerTicks::attach (*this, tickIntervalMs);
}

ManipulationTimeouter::~ManipulationTimeouter()
{
    // A burst still under way ends silently: the owner is going away.
    stopTicking();
}

void ManipulationTimeouter::stopTicking() noexcept
{
    SharedTimerTicks::detach (*this);
}

juce::int64 ManipulationTimeouter::currentTimeMillis() const
{
    return juce::Time::currentTimeMillis();
}

void ManipulationTimeouter::touch()
{
    // onBegin runs before the time is stored, so it fires once per burst; later touches only move
    // the time forward.
    if (lastTouchTime == 0 && onBegin)
        onBegin();

    lastTouchTime = currentTimeMillis();
}

void ManipulationTimeouter::timerCallback()
{
    if (lastTouchTime <= 0)
        return;

    // The test is strictly greater. With a touch at t=1000 and ticks at 1500 and 1600, 500 ms is
    // not yet over at 1500, so the burst ends at 1600.
    if (currentTimeMillis() - lastTouchTime > timeout)
    {
        lastTouchTime = 0;

        if (onEnd)
            onEnd();
    }
}
