#include "mainwindow/SettingView.h"

#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

#include <algorithm>
#include <cmath>

//==============================================================================
GeneralSetting::GeneralSetting (TempelloDocument& doc)
    : document (doc)
{
    addAndMakeVisible (centreNoteLabel);
    addAndMakeVisible (autoSwitch);
    addAndMakeVisible (centreNoteEditor);
    addAndMakeVisible (velocityLabel);
    addAndMakeVisible (velocityEditor);

    autoSwitch.onClick = [this] { document.autoCentreNote = autoSwitch.getToggleState(); };
    centreNoteEditor.editor->onValueChanged = [this] (int note) { document.centreNoteNo = note; };
    velocityEditor.editor->onValueChanged = [this] (int velocity) { document.defaultVelocity = (float) velocity / 127.0f; };

    // Shown without notification, so opening the dialog writes nothing back.
    autoSwitch.setToggleState (document.autoCentreNote, juce::dontSendNotification);
    centreNoteEditor.editor->setValue (document.centreNoteNo, false);
    velocityEditor.editor->setValue ((int) std::round (document.defaultVelocity * 127.0f), false);

    setSize (400, 300);
}

GeneralSetting::~GeneralSetting() = default;

void GeneralSetting::resized()
{
    auto area = getLocalBounds().reduced (16);
    constexpr int rowHeight = 24;
    constexpr int labelWidth = 150;

    auto centreRow = area.removeFromTop (rowHeight);
    centreNoteLabel.setBounds (centreRow.removeFromLeft (labelWidth));
    centreNoteEditor.setBounds (centreRow.removeFromLeft (90));
    centreRow.removeFromLeft (10);
    autoSwitch.setBounds (centreRow.removeFromLeft (70));

    area.removeFromTop (10);

    auto velocityRow = area.removeFromTop (rowHeight);
    velocityLabel.setBounds (velocityRow.removeFromLeft (labelWidth));
    velocityEditor.setBounds (velocityRow.removeFromLeft (90));
}

//==============================================================================
MidiSettingView::MidiDeviceListBox::MidiDeviceListBox (MidiDeviceRegistry& manager)
    : juce::ListBox ("Midi Input Selector", nullptr),
      deviceManager (manager)
{
    setModel (this);
    setOutlineThickness (1);
    setMultipleSelectionEnabled (true);
    setClickingTogglesRowSelection (true);

    deviceManager.inputDeviceUpdateListeners.push_back (this);
    inputDeviceUpdated();
}

MidiSettingView::MidiDeviceListBox::~MidiDeviceListBox()
{
    auto& list = deviceManager.inputDeviceUpdateListeners;
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
    setModel (nullptr);
}

int MidiSettingView::MidiDeviceListBox::getNumRows()
{
    return deviceManager.midiInputs.size();
}

void MidiSettingView::MidiDeviceListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                           bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, deviceManager.midiInputs.size()))
        return;

    if (rowIsSelected)
        g.fillAll (juce::Colour (gCommonBGHighlighted));

    g.setColour (findColour (juce::ListBox::textColourId, true));
    g.setFont ((float) height * 0.6f);
    g.drawText (deviceManager.midiInputs.getUnchecked (row)->deviceInfo.name, 6, 0, width - 12, height,
                juce::Justification::centredLeft, true);
}

bool MidiSettingView::MidiDeviceListBox::isEnabledInput (int row) const
{
    const auto& entry = *deviceManager.midiInputs.getUnchecked (row);
    return entry.inDevice != nullptr || deviceManager.enabledInputIdentifiers.count (entry.deviceInfo.identifier) > 0;
}

void MidiSettingView::MidiDeviceListBox::showEnabledInputs()
{
    // Selection set here mirrors the device manager; it must not open or close anything.
    const juce::ScopedValueSetter<bool> guard (showingState, true);

    juce::SparseSet<int> rows;
    for (int row = 0; row < deviceManager.midiInputs.size(); ++row)
        if (isEnabledInput (row))
            rows.addRange ({ row, row + 1 });

    setSelectedRows (rows, juce::dontSendNotification);
}

void MidiSettingView::MidiDeviceListBox::inputDeviceUpdated()
{
    updateContent();
    showEnabledInputs();
    repaint();
}

void MidiSettingView::MidiDeviceListBox::selectedRowsChanged (int)
{
    if (showingState)
        return;

    for (int row = 0; row < deviceManager.midiInputs.size(); ++row)
    {
        const bool wanted = isRowSelected (row);

        if (wanted && deviceManager.midiInputs.getUnchecked (row)->inDevice == nullptr)
            deviceManager.openDevice (true, row);
        else if (! wanted && isEnabledInput (row))
            deviceManager.closeDevice (true, row, true);
    }

    // An input that did not open shows as not selected.
    showEnabledInputs();
}

//==============================================================================
MidiSettingView::MidiSettingView (MidiDeviceRegistry& manager)
    : inputList (manager)
{
    inputLabel.setFont (juce::Font (15.0f));
    inputLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (inputLabel);

    bluetoothButton.onClick = []
    {
        if (! juce::BluetoothMidiDevicePairingDialogue::isAvailable())
            return;

        juce::BluetoothMidiDevicePairingDialogue::open();
    };
    addAndMakeVisible (bluetoothButton);

    addAndMakeVisible (inputList);

    setSize (400, 300);
}

MidiSettingView::~MidiSettingView() = default;

void MidiSettingView::resized()
{
    auto area = getLocalBounds().reduced (8);

    auto top = area.removeFromTop (24);
    bluetoothButton.setBounds (top.removeFromRight (170));
    inputLabel.setBounds (top);

    area.removeFromTop (6);
    inputList.setBounds (area);
}

//==============================================================================
SettingView::SettingView (TempelloDocument& document)
{
    const juce::Colour tabColour (gCommonBG);

    tabs.addTab ("General", tabColour, new GeneralSetting (document), true);

    // Only the standalone chooses its MIDI inputs; a plug-in gets its MIDI from the host.
    if (! document.isPlugin && document.deviceManager != nullptr)
        tabs.addTab ("MIDI Input", tabColour, new MidiSettingView (*document.deviceManager), true);

    addAndMakeVisible (tabs);
    setSize (400, 300);
}

SettingView::~SettingView() = default;

void SettingView::resized()
{
    tabs.setBounds (getLocalBounds());
}
