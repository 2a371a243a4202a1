#include "widgets/ManipulationTimeouter.h"

ManipulationTimeouter::ManipulationTimeouter()
{
    startTimer (100);
}

ManipulationTimeouter::~ManipulationTimeouter()
{
    // A burst still under way ends silently: the owner is going away.
    stopTimer();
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
}

void ManipulationTimeouter::timerCallback()
{
    if (lastTouchTime <= 0)
        return;

    if (currentTimeMillis() - lastTouchTime > timeout)
    {
        lastTouchTime = 0;

        if (onEnd)
            onEnd();
    }
}
