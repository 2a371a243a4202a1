// Message thread only. The opened devices run threads of their own: inputs call
// the input callback on the system's MIDI input thread, outputs send on theirs.

#include "standalone/DeviceManager.h"

#include <algorithm>
#include <set>

namespace
{
    // A listener may remove others (or itself) while it is told; one that is
    // gone by its turn is skipped.
    template <typename Listener, typename Call>
    void tellEach (const std::vector<Listener*>& live, Call&& call)
    {
        const auto listeners = live;

        for (auto* listener : listeners)
            if (std::find (live.begin(), live.end(), listener) != live.end())
                call (*listener);
    }
}

DeviceManager::DeviceManager (juce::MidiInputCallback* callback, MidiDeviceBackend& deviceBackend)
    : inputCallback (callback),
      backend (deviceBackend)
{
    updateDeviceList (true);
    updateDeviceList (false);
    startTimer (500);
}

DeviceManager::~DeviceManager()
{
    stopTimer();

    // Entries nobody else holds go now, the last first, closing their devices.
    while (! midiInputs.isEmpty())
        midiInputs.removeLast();

    while (! midiOutputs.isEmpty())
        midiOutputs.removeLast();
}

void DeviceManager::timerCallback()
{
    updateDeviceList (true);
    updateDeviceList (false);
}

void DeviceManager::updateDeviceList (bool isInput)
{
    const auto available = backend.getAvailableDevices (isInput);
    auto& list = isInput ? midiInputs : midiOutputs;

    if (available.size() == list.size())
    {
        bool unchanged = true;

        for (int i = 0; i < available.size() && unchanged; ++i)
            unchanged = list.getUnchecked (i)->deviceInfo == available.getReference (i);

        if (unchanged)
            return;
    }

    // Vanished devices are closed before anybody hears of the change; an input
    // closed this way stays enabled.
    for (int i = list.size(); --i >= 0;)
    {
        if (! available.contains (list.getUnchecked (i)->deviceInfo))
        {
            closeDevice (isInput, i, false);
            list.remove (i);
        }
    }

    // Each present device keeps its entry (and so whatever refers to it); each
    // entry serves one device, so a device reported twice gets two.
    auto remaining = list;
    juce::ReferenceCountedArray<MidiDeviceListEntry> rebuilt;
    std::set<juce::String> toOpen;

    for (const auto& info : available)
    {
        MidiDeviceListEntry::Ptr entry;

        for (int i = 0; i < remaining.size(); ++i)
        {
            if (remaining.getUnchecked (i)->deviceInfo == info)
            {
                entry = remaining[i];
                remaining.remove (i);
                break;
            }
        }

        if (entry == nullptr)
        {
            entry = new MidiDeviceListEntry (info);

            if (isInput && enabledInputIdentifiers.count (info.identifier) > 0)
                toOpen.insert (info.identifier);
        }

        rebuilt.add (entry);
    }

    // A device reported twice before and once now leaves an entry behind.
    for (auto* leftover : remaining)
        closeOpenDevice (*leftover, isInput);

    list.swapWith (rebuilt);

    if (isInput)
    {
        for (const auto& identifier : toOpen)
        {
            for (int i = 0; i < midiInputs.size(); ++i)
            {
                auto& entry = *midiInputs.getUnchecked (i);

                if (entry.deviceInfo.identifier != identifier)
                    continue;

                if (entry.inDevice == nullptr)
                    openDevice (true, i);

                break;
            }
        }
    }

    tellListeners (isInput);
}

void DeviceManager::openDevice (bool isInput, int index)
{
    auto& list = isInput ? midiInputs : midiOutputs;

    if (! juce::isPositiveAndBelow (index, list.size()))
        return;

    auto& entry = *list.getUnchecked (index);
    const auto identifier = entry.deviceInfo.identifier;

    if (isInput)
    {
        // The old input goes first, so no message arrives twice.
        entry.inDevice.reset();

        juce::MidiInput* opened = nullptr;

        if (inputCallback != nullptr && identifier.isNotEmpty())
            opened = backend.openInput (identifier, *inputCallback);

        entry.inDevice = OpenedMidiInput (opened, MidiDeviceCloser { &backend });

        if (opened != nullptr)
            enabledInputIdentifiers.insert (identifier);
    }
    else
    {
        auto* opened = identifier.isNotEmpty() ? backend.openOutput (identifier) : nullptr;
        OpenedMidiOutput replacement (opened, MidiDeviceCloser { &backend });

        if (entry.outDevice != nullptr && onOutputDeviceLeaving != nullptr)
            onOutputDeviceLeaving (entry.outDevice.get(), opened);

        entry.outDevice = std::move (replacement);
    }
}

void DeviceManager::closeDevice (bool isInput, int index, bool forget)
{
    auto& list = isInput ? midiInputs : midiOutputs;

    if (! juce::isPositiveAndBelow (index, list.size()))
        return;

    auto& entry = *list.getUnchecked (index);
    closeOpenDevice (entry, isInput);

    if (isInput && forget)
        enabledInputIdentifiers.erase (entry.deviceInfo.identifier);
}

void DeviceManager::closeOpenDevice (MidiDeviceListEntry& entry, bool isInput)
{
    if (isInput)
    {
        entry.inDevice.reset();
        return;
    }

    if (entry.outDevice == nullptr)
        return;

    if (onOutputDeviceLeaving != nullptr)
        onOutputDeviceLeaving (entry.outDevice.get(), nullptr);

    entry.outDevice.reset();
}

void DeviceManager::stopInputDelivery()
{
    stopTimer();

    for (auto* entry : midiInputs)
        closeOpenDevice (*entry, true);
}

void DeviceManager::tellListeners (bool isInput)
{
    if (isInput)
        tellEach (inputDeviceUpdateListeners, [] (InputDeviceUpdateListener& l) { l.inputDeviceUpdated(); });
    else
        tellEach (outputDeviceUpdateListeners, [] (OutputDeviceUpdateListener& l) { l.outputDeviceUpdated(); });
}
