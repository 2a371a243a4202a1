#pragma once

#include <JuceHeader.h>

#include "engine/MidiDevices.h"

#include <functional>

// The standalone's MIDI device manager: keeps the lists of the system's MIDI
// inputs and outputs current by polling every 500 ms, opens and closes devices on
// request, reopens the enabled inputs when they reappear, and tells its listeners
// after a list was rebuilt. Message thread only; the manager has no lock.
class DeviceManager : public MidiDeviceRegistry,
                      public juce::Timer
{
public:
    // Fills the input list, then the output list, and starts polling. Every input
    // that opens delivers its messages to inputCallback (the clock thread).
    explicit DeviceManager (juce::MidiInputCallback* inputCallback, MidiDeviceBackend& backend);
    ~DeviceManager() override;

    void timerCallback() override;

    // Asks the system for the devices of one kind and rebuilds that list when it
    // changed: vanished devices are closed, entries of devices still present keep
    // their identity and their open device, enabled inputs that appeared are
    // opened, and then the listeners of that kind are told.
    void updateDeviceList (bool isInput);

    void openDevice (bool isInput, int index) override;
    void closeDevice (bool isInput, int index, bool forget) override;

    // Shut-down: closes every open input without forgetting it, so nothing is
    // delivered any more while the enabled inputs stay listed for the settings
    // file, and stops polling so that none opens again.
    void stopInputDelivery();

    // Called before an opened output is deleted, with the device that takes its
    // place (null when none does). The output's users let go of it here.
    std::function<void (juce::MidiOutput* leaving, juce::MidiOutput* replacement)> onOutputDeviceLeaving;

    juce::MidiInputCallback* const inputCallback;

private:
    void closeOpenDevice (MidiDeviceListEntry& entry, bool isInput);
    void tellListeners (bool isInput);

    MidiDeviceBackend& backend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceManager)
};
