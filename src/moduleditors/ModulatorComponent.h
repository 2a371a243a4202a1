#pragma once

#include <JuceHeader.h>

#include "engine/ModulatorBase.h"

/**
    Base of every modulator editor. It registers itself with the modulator while both
    live, and forgets the modulator when the modulator goes first.
*/
class ModulatorComponent : public juce::Component,
                           public ModulatorChangeStateListener
{
public:
    explicit ModulatorComponent (Modulator* modulatorToEdit);
    ~ModulatorComponent() override;

    void modulatorStateChanged (const Modulator* changed, ModulationType type,
                                ModulationStateChangeType change) override;
    void modulatorAbandoned (const Modulator* abandoned) override;

    /** The edited modulator, or nullptr once it has been destroyed. */
    Modulator* getModulator() const noexcept   { return modulator; }

protected:
    Modulator* modulator = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorComponent)
};
