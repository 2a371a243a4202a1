#pragma once

// The standalone's MIDI devices as the document, the editors and the settings
// dialog see them. The standalone's device manager fills and polls the lists;
// the plug-in has no devices, and the document's reference to them stays null
// there. Everything here is used on the message thread; the opened devices run
// threads of their own.

#include <JuceHeader.h>

#include <memory>
#include <set>
#include <vector>

// Where the devices come from: the framework's MIDI devices in the program, a
// scripted stand-in in the tests. Messages reach an opened output through
// MidiOutputSeam, not through here.
class MidiDeviceBackend
{
public:
    virtual ~MidiDeviceBackend() = default;

    // The devices of one kind the system reports, in the system's order.
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) = 0;

    // An opened and started input, whose messages reach the callback on the
    // system's MIDI input thread, or null when the device does not open.
    virtual juce::MidiInput* openInput (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;

    // An opened output whose sending thread runs, or null when it does not open.
    virtual juce::MidiOutput* openOutput (const juce::String& identifier) = 0;

    // Stop and release an opened device. Once closeInput has returned, the
    // input's callback neither runs nor is called again.
    virtual void closeInput (juce::MidiInput* device) = 0;
    virtual void closeOutput (juce::MidiOutput* device) = 0;
};

// Closes an entry's device through the backend that opened it.
struct MidiDeviceCloser
{
    MidiDeviceBackend* backend = nullptr;

    void operator() (juce::MidiInput* device) const    { backend->closeInput (device); }
    void operator() (juce::MidiOutput* device) const   { backend->closeOutput (device); }
};

using OpenedMidiInput = std::unique_ptr<juce::MidiInput, MidiDeviceCloser>;
using OpenedMidiOutput = std::unique_ptr<juce::MidiOutput, MidiDeviceCloser>;

// One device of a list: its identity and, while it is open, the opened device.
// It lives as long as anybody holds it; destroying it closes its output, then
// its input.
class MidiDeviceListEntry : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

    explicit MidiDeviceListEntry (juce::MidiDeviceInfo info) : deviceInfo (std::move (info)) {}

    juce::MidiDeviceInfo deviceInfo;
    OpenedMidiInput inDevice;       // input lists only
    OpenedMidiOutput outDevice;     // output lists only
};

// What the document and the editors use of the standalone's device manager: the
// two lists, the enabled inputs, the listeners told after a list was rebuilt,
// and opening and closing by list index.
class MidiDeviceRegistry
{
public:
    class InputDeviceUpdateListener
    {
    public:
        virtual ~InputDeviceUpdateListener() = default;
        virtual void inputDeviceUpdated() = 0;
    };

    class OutputDeviceUpdateListener
    {
    public:
        virtual ~OutputDeviceUpdateListener() = default;
        virtual void outputDeviceUpdated() = 0;
    };

    virtual ~MidiDeviceRegistry() = default;

    // Opens the device of the entry at that index of the current list, replacing
    // what the entry had open. An input that opens is started and its identifier
    // enabled; a device that does not open leaves the entry's device null.
    virtual void openDevice (bool isInput, int index) = 0;

    // Closes the device of the entry at that index. With forget set, an input's
    // identifier is no longer enabled.
    virtual void closeDevice (bool isInput, int index, bool forget) = 0;

    // The output of the first entry with that identifier, opened when it is
    // closed; null when no entry has it or it does not open.
    juce::MidiOutput* openedOutput (const juce::String& identifier)
    {
        for (int index = 0; index < midiOutputs.size(); ++index)
        {
            auto* entry = midiOutputs.getObjectPointerUnchecked (index);

            if (entry == nullptr || entry->deviceInfo.identifier != identifier)
                continue;

            if (entry->outDevice == nullptr)
                openDevice (false, index);

            return entry->outDevice.get();
        }

        return nullptr;
    }

    juce::ReferenceCountedArray<MidiDeviceListEntry> midiInputs;
    juce::ReferenceCountedArray<MidiDeviceListEntry> midiOutputs;
    std::vector<InputDeviceUpdateListener*> inputDeviceUpdateListeners;
    std::vector<OutputDeviceUpdateListener*> outputDeviceUpdateListeners;

    // The inputs the user wants open, by identifier: they open whenever they are
    // present, and the settings file keeps them.
    std::set<juce::String> enabledInputIdentifiers;
};
