#include "mainwindow/SettingView.h"

#include "model/TempelloDocument.h"
#include "widgets/Palette.h"

#include <algorithm>
#include <cmath>

//==============================================================================
GeneralSetting::GeneralSetting (TempelloDocument& doc)
    : document (doc)
{
    centreNoteEditor.editor->onValueChanged = [this] (int note) { document.centreNoteNo = note; };
    velocityEditor.editor->onValueChanged = [this] (int velocity)
    {
        document.defaultVelocity = (float) ((double) velocity / 127.0);
    };
    autoSwitch.onClick = [this] { document.autoCentreNote = autoSwitch.getToggleState(); };

    // Shown without notification, so opening the dialog writes nothing back. A
    // value outside 0..127 is not taken; the editor keeps its first value.
    centreNoteEditor.editor->setValue (document.centreNoteNo, false);

    const auto velocity = (double) document.defaultVelocity * 127.0;
    if (velocity >= -0.5 && velocity < 127.5)
        velocityEditor.editor->setValue ((int) std::round (velocity), false);

    autoSwitch.setToggleState (document.autoCentreNote, juce::dontSendNotification);

    // The labels are 120 px wide: a slightly smaller font and a narrow border
    // let the longer text stand in full rather than squeezed.
    for (auto* label : { &centreNoteLabel, &velocityLabel })
    {
        label->setFont (juce::Font (13.0f));
        label->setBorderSize ({ 1, 2, 1, 0 });
    }

    addAndMakeVisible (centreNoteLabel);
    addAndMakeVisible (centreNoteEditor);
    addAndMakeVisible (autoSwitch);
    addAndMakeVisible (velocityLabel);
    addAndMakeVisible (velocityEditor);

    setSize (400, 300);
}

GeneralSetting::~GeneralSetting() = default;

void GeneralSetting::resized()
{
    // Two rows inside a 2 px margin, each a label and its editor; every size is
    // what is left when that is less than its own.
    const auto atLeastZero = [] (int v) { return juce::jmax (0, v); };
    const int w = getWidth();
    const int h = getHeight();

    const int rowHeight1 = atLeastZero (juce::jmin (h - 4, 20));
    const int labelWidth = atLeastZero (juce::jmin (w - 4, 120));
    const int editorWidth = atLeastZero (juce::jmin (w - 4 - labelWidth, 60));

    centreNoteLabel.setBounds (2, 2, labelWidth, rowHeight1);
    centreNoteEditor.setBounds (2 + labelWidth, 2, editorWidth, rowHeight1);

    // The "Auto" switch follows the centre note it belongs to.
    const int switchX = 2 + labelWidth + editorWidth + 6;
    autoSwitch.setBounds (switchX, 2, atLeastZero (juce::jmin (w - 2 - switchX, 60)), rowHeight1);

    int remaining = atLeastZero (h - 4 - rowHeight1);
    const int gap = juce::jmin (remaining, 2);
    remaining -= gap;
    const int rowHeight2 = juce::jmin (remaining, 20);
    const int row2 = 2 + rowHeight1 + gap;

    velocityLabel.setBounds (2, row2, labelWidth, rowHeight2);
    velocityEditor.setBounds (2 + labelWidth, row2, editorWidth, rowHeight2);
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
    const auto textColour = findColour (juce::ListBox::textColourId, true);

    if (rowIsSelected)
        g.fillAll (textColour.interpolatedWith (findColour (juce::ListBox::backgroundColourId, true), 0.5f));

    if (! juce::isPositiveAndBelow (row, deviceManager.midiInputs.size()))
        return;

    g.setColour (textColour);
    g.setFont ((float) height * 0.7f);
    g.drawText (deviceManager.midiInputs.getUnchecked (row)->deviceInfo.name, 5, 0, width, height,
                juce::Justification::centredLeft, true);
}

void MidiSettingView::MidiDeviceListBox::selectedRowsChanged (int)
{
    const auto selection = getSelectedRows();

    if (selection == knownSelection)
        return;

    const auto numRows = deviceManager.midiInputs.size();

    // Rows no longer selected are closed and forgotten first, then the newly
    // selected ones opened. A row whose input never opened has nothing to close,
    // and forgetting it touches no other entry.
    for (int row = 0; row < numRows; ++row)
        if (knownSelection.contains (row) && ! selection.contains (row))
            deviceManager.closeDevice (true, row, true);

    for (int row = 0; row < numRows; ++row)
        if (selection.contains (row) && ! knownSelection.contains (row))
            deviceManager.openDevice (true, row);

    // An input that failed to open stays selected until the device list is
    // rebuilt, which shows the inputs that are really open.
    knownSelection = selection;
}

void MidiSettingView::MidiDeviceListBox::inputDeviceUpdated()
{
    syncSelectedItemsWithDeviceList (deviceManager.midiInputs);
}

void MidiSettingView::MidiDeviceListBox::syncSelectedItemsWithDeviceList (
    const juce::ReferenceCountedArray<MidiDeviceListEntry>& inputs)
{
    juce::SparseSet<int> open;

    for (int row = 0; row < inputs.size(); ++row)
        if (auto* entry = inputs.getObjectPointerUnchecked (row); entry != nullptr && entry->inDevice != nullptr)
            open.addRange ({ row, row + 1 });

    // Taken without notification: showing the state opens and closes nothing.
    knownSelection = open;
    updateContent();
    setSelectedRows (open, juce::dontSendNotification);
    repaint();
}

//==============================================================================
MidiSettingView::MidiSettingView (MidiDeviceRegistry& manager)
    : inputList (manager)
{
    inputLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    inputLabel.setJustificationType (juce::Justification::centredLeft);
    inputLabel.setEditable (false, false);
    addAndMakeVisible (inputLabel);

    // Linux has no system pairing dialogue: the framework reports none and the
    // button then does nothing.
    bluetoothButton.onClick = []
    {
        juce::RuntimePermissions::request (juce::RuntimePermissions::bluetoothMidi, [] (bool granted)
        {
            if (granted && juce::BluetoothMidiDevicePairingDialogue::isAvailable())
                juce::BluetoothMidiDevicePairingDialogue::open();
        });
    };
    addAndMakeVisible (bluetoothButton);

    addAndMakeVisible (inputList);

    setSize (400, 300);
}

MidiSettingView::~MidiSettingView() = default;

void MidiSettingView::resized()
{
    // The label at the top, the pairing button at the bottom, the list between,
    // inside a 5 px margin.
    const int w = getWidth();
    const int h = getHeight();
    const int innerWidth = juce::jmax (0, w - 10);
    const int labelHeight = juce::jmax (0, juce::jmin (h - 10, 24));
    const int buttonHeight = juce::jmax (0, juce::jmin (h - 10 - labelHeight, 24));

    inputLabel.setBounds (5, 5, innerWidth, labelHeight);
    bluetoothButton.setBounds (5, h - 5 - buttonHeight, innerWidth, buttonHeight);
    inputList.setBounds (5, 5 + labelHeight, innerWidth, juce::jmax (0, h - 10 - labelHeight - buttonHeight));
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
