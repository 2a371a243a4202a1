/*
 * Keeps each modulator's listener list and broadcasts its messages. A send walks a copy of the
 * list taken before the first call, and tells a listener only if it is still in the live list. So
 * a listener that leaves during the broadcast is skipped, and one that joins during it first hears
 * the next message.
 */
#include "moduleditors/ModulatorMessages.h"

#include <algorithm>

namespace
{
    template <typename Call>
    void forEachListener (Modulator& modulator, Call&& call)
    {
        const auto toTell = modulator.listeners;

        for (auto* listener : toTell)
            if (std::find (modulator.listeners.begin(), modulator.listeners.end(), listener) != modulator.listeners.end())
                call (*listener);
    }
}

void ModulatorMessages::startListening (Modulator& modulator, ModulatorChangeStateListener* listener)
{
    // There is no check for duplicates: a listener added twice is told twice, and stopListening
    // removes both entries.
    modulator.listeners.push_back (listener);
}

void ModulatorMessages::stopListening (Modulator& modulator, ModulatorChangeStateListener* listener)
{
    auto& list = modulator.listeners;
    list.erase (std::remove (list.begin(), list.end(), listener), list.end());
}

void ModulatorMessages::sendStateChange (Modulator& modulator, ModulationType type, ModulationStateChangeType change)
{
    forEachListener (modulator, [&] (ModulatorChangeStateListener& l) { l.modulatorStateChanged (&modulator, type, change); });
}

void ModulatorMessages::sendCurrentStateRequest (Modulator& modulator)
{
    forEachListener (modulator, [&] (ModulatorChangeStateListener& l) { l.userWantsCurrentState (&modulator); });
}

void ModulatorMessages::sendIndexIndicator (Modulator& modulator, int index, int end)
{
    forEachListener (modulator, [&] (ModulatorChangeStateListener& l) { l.userWantsIndexIndicator (index, end); });
}
