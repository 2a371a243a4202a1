#pragma once

#include <JuceHeader.h>

#include "engine/ModulatorBase.h"
#include "widgets/ManipulationTimeouter.h"

#include <functional>

// The edit-burst timer of the modulator editors and buttons. Its clock can be
// replaced, so that the end of a burst can be produced without waiting for it.
class GestureTimeouter : public ManipulationTimeouter
{
public:
    GestureTimeouter() = default;
    ~GestureTimeouter() override = default;

    // A burst opening sends GestureBegin through the function, its end GestureEnd.
    void sendGesturesThrough (std::function<void (ModulationStateChangeType)> send)
    {
        onBegin = [send] { send (ModulationStateChangeType::GestureBegin); };
        onEnd   = [send] { send (ModulationStateChangeType::GestureEnd); };
    }

    // For the owner's destructor: a burst still open ends without a message.
    void shutDown()
    {
        stopTicking();
        onBegin = nullptr;
        onEnd = nullptr;
    }

    // Milliseconds; empty means the framework's wall clock.
    std::function<juce::int64()> clock;

protected:
    juce::int64 currentTimeMillis() const override
    {
        return clock ? clock() : ManipulationTimeouter::currentTimeMillis();
    }
};
