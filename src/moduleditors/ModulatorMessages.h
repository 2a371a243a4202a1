#pragma once

#include "engine/ModulatorBase.h"

// The edit messages that editors and buttons send to everyone listening to a
// modulator (its track, its editors, its button), in the order they registered.
// A listener may leave the list while being told; it is then skipped.
namespace ModulatorMessages
{
    // A listener joins at the end of the list and leaves with every entry of itself.
    void startListening (Modulator& modulator, ModulatorChangeStateListener* listener);
    void stopListening (Modulator& modulator, ModulatorChangeStateListener* listener);

    void sendStateChange (Modulator& modulator, ModulationType type, ModulationStateChangeType change);
    void sendCurrentStateRequest (Modulator& modulator);
    void sendIndexIndicator (Modulator& modulator, int index, int end);
}
