#pragma once

#include <JuceHeader.h>

#include "engine/MidiDevices.h"

#include <functional>

// The standalone's chooser of a track's MIDI output. Its items are the device
// manager's outputs in list order; it follows the list as devices come and go,
// keeps the owner's choice while the device is away and picks it again, opened,
// when it returns. Message thread only.
class MidiOutDeviceComboBox : public juce::ComboBox,
                              public MidiDeviceRegistry::OutputDeviceUpdateListener
{
public:
    // The device manager must outlive the box.
    MidiOutDeviceComboBox (MidiDeviceRegistry& deviceManager, const juce::String& componentName);
    ~MidiOutDeviceComboBox() override;

    void outputDeviceUpdated() override;

    // The identifier of the device the owner has chosen; empty for none.
    juce::String selectedIdentifier;

    // Called with the chosen identifier and its opened output (null when the
    // device is absent or does not open).
    std::function<void (const juce::String& identifier, juce::MidiOutput* output)> onDeviceChanged;

    // Selects the item of that identifier without notification and opens its
    // output when closed; selects nothing when it is not listed. True if listed.
    bool selectIdentifier (const juce::String& identifier);

private:
    void chosenByUser();

    juce::StringArray identifiers;     // index i: the identifier of item id i; index 0 is no device
    MidiDeviceRegistry& deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiOutDeviceComboBox)
};
