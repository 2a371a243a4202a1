#pragma once

#include <JuceHeader.h>
#include <memory>
#include <set>
#include <vector>

// One MIDI device of the standalone: its identity and, while it is open, the
// opened device.
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (juce::MidiDeviceInfo info) : deviceInfo (std::move (info)) {}

    juce::MidiDeviceInfo deviceInfo;
    std::unique_ptr<juce::MidiInput> inDevice;
    std::unique_ptr<juce::MidiOutput> outDevice;
};

// The standalone's MIDI device manager. The document reaches it only through a
// pointer that stays null in the plug-in. The application fills the lists and
// polls for changes; the document reads and writes the set of enabled inputs.
class DeviceManager
{
public:
    class InputDeviceUpdateListener
    {
    public:
        virtual ~InputDeviceUpdateListener() = default;
        virtual void inputDeviceUpdated() = 0;
    };

    explicit DeviceManager (juce::MidiInputCallback* callback = nullptr) : inputCallback (callback) {}
    virtual ~DeviceManager() = default;

    // Opens the input or output at `index` of the current list. An opened input is
    // started and its identifier enabled; an output that does not open stays null.
    virtual void openDevice (bool isInput, int index)
    {
        if (isInput)
        {
            if (! juce::isPositiveAndBelow (index, (int) midiInputs.size()))
                return;

            auto& entry = *midiInputs[(size_t) index];
            entry.inDevice = juce::MidiInput::openDevice (entry.deviceInfo.identifier, inputCallback);
            if (entry.inDevice != nullptr)
            {
                entry.inDevice->start();
                enabledInputIds.insert (entry.deviceInfo.identifier);
            }
        }
        else
        {
            if (! juce::isPositiveAndBelow (index, (int) midiOutputs.size()))
                return;

            auto& entry = *midiOutputs[(size_t) index];
            entry.outDevice = juce::MidiOutput::openDevice (entry.deviceInfo.identifier);
            if (entry.outDevice != nullptr)
                entry.outDevice->startBackgroundThread();
        }
    }

    // Sorted identifiers of the enabled inputs.
    std::set<juce::String> enabledInputIds;
    std::vector<MidiDeviceListEntry::Ptr> midiInputs;
    std::vector<MidiDeviceListEntry::Ptr> midiOutputs;
    std::vector<InputDeviceUpdateListener*> inputDeviceUpdateListeners;

protected:
    juce::MidiInputCallback* inputCallback;
};
