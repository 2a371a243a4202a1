#pragma once

#include <JuceHeader.h>
#include <memory>

#include "engine/MidiDevices.h"
#include "widgets/NumberEditors.h"

class TempelloDocument;

// Tab "General" of the settings dialog: the default centre note and the default
// velocity of new notes. Each change is written to the document at once; there
// is nothing to confirm.
class GeneralSetting : public juce::Component
{
public:
    explicit GeneralSetting (TempelloDocument& document);
    ~GeneralSetting() override;

    void resized() override;

    juce::Label centreNoteLabel { "Default Centre Note", "Default centre note : " };
    juce::ToggleButton autoSwitch { "Auto" };
    TextEditorForNoteNoWithUpDownButton centreNoteEditor { 60 };
    juce::Label velocityLabel { "Default Velocity", "Default velocity : " };
    TextEditorWithMinMaxIntWithUpDownButton velocityEditor { 0, 127, 90, {}, {} };

private:
    TempelloDocument& document;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSetting)
};

// Tab "MIDI Input" of the standalone's settings dialog: which MIDI inputs are
// enabled, and the Bluetooth MIDI pairing button (which has nothing to open on
// systems without a pairing dialogue).
class MidiSettingView : public juce::Component
{
public:
    // The list of MIDI inputs, one row per entry of the device manager's input
    // list; a selected row is an open input. Clicking a row toggles it, and the
    // input is opened or closed (and forgotten) at once. Whenever the device
    // manager rebuilds its list the selection becomes the open inputs again.
    class MidiDeviceListBox : public juce::ListBox,
                              private juce::ListBoxModel,
                              public MidiDeviceRegistry::InputDeviceUpdateListener
    {
    public:
        explicit MidiDeviceListBox (MidiDeviceRegistry& deviceManager);
        ~MidiDeviceListBox() override;

        void inputDeviceUpdated() override;
        void syncSelectedItemsWithDeviceList (const juce::ReferenceCountedArray<MidiDeviceListEntry>& inputs);

        // The rows the list last opened, closed or found open.
        const juce::SparseSet<int>& getKnownSelection() const noexcept { return knownSelection; }

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;

        MidiDeviceRegistry& deviceManager;
        juce::SparseSet<int> knownSelection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDeviceListBox)
    };

    explicit MidiSettingView (MidiDeviceRegistry& deviceManager);
    ~MidiSettingView() override;

    void resized() override;

    juce::Label inputLabel { "Midi Input Label", "Select MIDI Input Device to enable:" };
    juce::TextButton bluetoothButton { "MIDI Bluetooth devices..." };
    MidiDeviceListBox inputList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSettingView)
};

// The content of the modal "Setting" dialog: a "General" tab and, in the
// standalone, a "MIDI Input" tab. Built anew each time the dialog opens.
class SettingView : public juce::Component
{
public:
    explicit SettingView (TempelloDocument& document);
    ~SettingView() override;

    void resized() override;

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingView)
};
