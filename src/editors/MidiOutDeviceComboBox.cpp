/*
 * Shows the registry's MIDI outputs as combo box items and tells the owner, through
 * onDeviceChanged, which device is chosen and its opened output. Item id j + 1 stands for output
 * j, and identifiers holds each item's identifier at the same index, with index 0 for no device.
 * The registry calls outputDeviceUpdated whenever its list changes; the box rebuilds the items
 * there and reselects the owner's choice by identifier, so a device that leaves and comes back is
 * found again.
 */
#include "editors/MidiOutDeviceComboBox.h"

#include <algorithm>

MidiOutDeviceComboBox::MidiOutDeviceComboBox (MidiDeviceRegistry& manager, const juce::String& name)
    : juce::ComboBox (name),
      deviceManager (manager)
{
    // Registering before the first fill means no list change after construction is missed.
    deviceManager.outputDeviceUpdateListeners.push_back (this);
    outputDeviceUpdated();
    // The handler is set only after the first fill, so building the items cannot report a choice.
    onChange = [this] { chosenByUser(); };
}

MidiOutDeviceComboBox::~MidiOutDeviceComboBox()
{
    auto& registered = deviceManager.outputDeviceUpdateListeners;
    // Erase-remove drops every entry of this box, so the registry never calls back into a deleted
    // box.
    registered.erase (std::remove (registered.begin(), registered.end(), this), registered.end());
}

void MidiOutDeviceComboBox::chosenByUser()
{
    const auto id = getSelectedId();
    // Id 0 (no item) maps to index 0, the no-device entry; an id outside the table falls back to
    // an empty identifier.
    const auto identifier = juce::isPositiveAndBelow (id, identifiers.size()) ? identifiers[id] : juce::String();
    auto* output = deviceManager.openedOutput (identifier);

    selectedIdentifier = identifier;

    if (onDeviceChanged != nullptr)
        onDeviceChanged (identifier, output);
}

bool MidiOutDeviceComboBox::selectIdentifier (const juce::String& identifier)
{
    selectedIdentifier = identifier;
    const auto id = identifier.isEmpty() ? -1 : identifiers.indexOf (identifier);

    // indexOf gives -1 for an unlisted identifier; index 0 is the no-device slot, so neither is a
    // real item.
    if (id <= 0)
    {
        setSelectedId (0, juce::dontSendNotification);
        return false;
    }

    setSelectedId (id, juce::dontSendNotification);
    deviceManager.openedOutput (identifier);
    return true;
}

void MidiOutDeviceComboBox::outputDeviceUpdated()
{
    const auto previous = getSelectedId();

    clear (juce::dontSendNotification);
    identifiers.clearQuick();
    identifiers.add ({});

    int found = 0;
    auto& outputs = deviceManager.midiOutputs;

    for (int j = 0; j < outputs.size(); ++j)
    {
        const auto& info = outputs[j]->deviceInfo;
        addItem (info.name, j + 1);
        identifiers.add (info.identifier);

        if (info.identifier == selectedIdentifier)
            found = j + 1;
    }

    // A device was shown before the update: if it is still listed it is reselected silently, with
    // no reopen and no callback, since the owner already has it.
    if (previous != 0)
    {
        if (found > 0)
        {
            setSelectedId (found, juce::dontSendNotification);
            return;
        }

        // The chosen device has gone; the choice is kept for its return.
        setSelectedId (0, juce::dontSendNotification);

        if (onDeviceChanged != nullptr)
            onDeviceChanged (selectedIdentifier, nullptr);

        return;
    }

    // Nothing was shown, for example because the device was away. With outputs A and B and "B"
    // chosen, identifiers becomes ["", A, B], found is 2, and item 2 is selected, opened and
    // reported.
    if (found > 0)
    {
        setSelectedId (found, juce::dontSendNotification);
        auto* output = deviceManager.openedOutput (identifiers[found]);

        if (onDeviceChanged != nullptr)
            onDeviceChanged (identifiers[found], output);
    }
}
