#include "moduleditors/ModulatorComponent.h"

#include <algorithm>

ModulatorComponent::ModulatorComponent (Modulator* modulatorToEdit)
    : modulator (modulatorToEdit)
{
    if (modulator != nullptr)
        modulator->listeners.push_back (this);
}

ModulatorComponent::~ModulatorComponent()
{
    if (modulator != nullptr)
    {
        auto& list = modulator->listeners;
        list.erase (std::remove (list.begin(), list.end(), this), list.end());
    }
}

void ModulatorComponent::modulatorStateChanged (const Modulator*, ModulationType, ModulationStateChangeType)
{
}

void ModulatorComponent::modulatorAbandoned (const Modulator* abandoned)
{
    if (abandoned == modulator)
        modulator = nullptr;
}
