#include "widgets/ManipulationTimeouter.h"
#include "widgets/SharedTimerTicks.h"

ManipulationTimeouter::ManipulationTimeouter()
{
    SharedTimerTicks::attach (*this, tickIntervalMs);
    SharedTimerTicks::sleep (*this);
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
    if (lastTouchTime == 0 && onBegin)
        onBegin();

    lastTouchTime = currentTimeMillis();
    SharedTimerTicks::wake (*this);
}

void ManipulationTimeouter::timerCallback()
{
    if (lastTouchTime <= 0)
    {
        SharedTimerTicks::sleep (*this);
        return;
    }

    if (currentTimeMillis() - lastTouchTime > timeout)
    {
        lastTouchTime = 0;

        // Before onEnd, which may touch again and so wake it.
        SharedTimerTicks::sleep (*this);

        if (onEnd)
            onEnd();
    }
}
