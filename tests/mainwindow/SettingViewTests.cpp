#include <gtest/gtest.h>

#include "common/FakeMidiDevices.h"
#include "mainwindow/SettingView.h"
#include "model/Tempello.h"
#include "model/TempelloDocument.h"
#include "standalone/DeviceManager.h"

#include <cmath>

namespace
{
    // Three MIDI inputs behind the real device manager.
    struct Devices
    {
        Devices()
        {
            for (auto* id : { "id-a", "id-b", "id-c" })
                backend.plug (true, juce::String ("Device ") + id, id);

            manager.timerCallback();
        }

        testsupport::FakeMidiBackend backend;
        struct NullCallback : juce::MidiInputCallback
        {
            void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
        } callback;
        DeviceManager manager { &callback, backend };
    };

    juce::StringArray tabNames (SettingView& view)
    {
        juce::StringArray names;
        for (int i = 0; i < view.tabs.getNumTabs(); ++i)
            names.add (view.tabs.getTabNames()[i]);
        return names;
    }

    GeneralSetting& generalTab (SettingView& view)
    {
        return *dynamic_cast<GeneralSetting*> (view.tabs.getTabContentComponent (0));
    }
}

TEST (SettingView, PluginShowsOnlyGeneralAndStandaloneAlsoMidiInput)
{
    TempelloDocument plugin (true);
    SettingView pluginView (plugin);
    EXPECT_EQ (tabNames (pluginView).joinIntoString ("|"), "General");
    EXPECT_EQ (pluginView.getWidth(), 400);
    EXPECT_EQ (pluginView.getHeight(), 300);
    EXPECT_EQ (pluginView.tabs.getTabBackgroundColour (0), juce::Colour (0xFF1F1F1F));

    Devices devices;
    TempelloDocument standalone (false);
    standalone.deviceManager = &devices.manager;
    SettingView standaloneView (standalone);
    EXPECT_EQ (tabNames (standaloneView).joinIntoString ("|"), "General|MIDI Input");
    EXPECT_NE (dynamic_cast<MidiSettingView*> (standaloneView.tabs.getTabContentComponent (1)), nullptr);

    // A standalone document whose device manager is not attached yet has no inputs to offer.
    standalone.deviceManager = nullptr;
    SettingView earlyView (standalone);
    EXPECT_EQ (tabNames (earlyView).joinIntoString ("|"), "General");
}

TEST (SettingView, GeneralTabShowsTheDocumentValuesWithoutWritingThemBack)
{
    struct Case { float velocity; int shown; };
    const Case cases[] = { { 90.0f / 127.0f, 90 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.0f, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        TempelloDocument doc (true);
        doc.defaultVelocity = c.velocity;
        doc.centreNoteNo = 48;
        doc.autoCentreNote = false;

        SettingView view (doc);
        auto& general = generalTab (view);

        EXPECT_EQ (general.velocityEditor.editor->value, c.shown);
        EXPECT_EQ (general.velocityEditor.editor->getText(), juce::String (c.shown));
        EXPECT_EQ (general.centreNoteEditor.editor->value, 48);
        EXPECT_EQ (general.centreNoteEditor.editor->getText(), getNoteString (48, nullptr));
        EXPECT_FALSE (general.autoSwitch.getToggleState());

        EXPECT_EQ (doc.defaultVelocity, c.velocity);
        EXPECT_EQ (doc.centreNoteNo, 48);
        EXPECT_FALSE (doc.autoCentreNote);
    }
}

TEST (SettingView, GeneralTabEditsReachTheDocumentAtOnce)
{
    TempelloDocument doc (true);
    doc.centreNoteNo = 36;   // the settings file may carry another test's value
    auto view = std::make_unique<SettingView> (doc);
    auto& general = generalTab (*view);

    auto& velocity = *general.velocityEditor.editor;
    velocity.setText ("127", false);
    velocity.commitText();
    EXPECT_EQ (doc.defaultVelocity, 1.0f);

    velocity.setText ("0", false);
    velocity.commitText();
    EXPECT_EQ (doc.defaultVelocity, 0.0f);

    velocity.setText ("200", false);
    velocity.commitText();
    EXPECT_EQ (doc.defaultVelocity, 0.0f) << "outside 0..127 nothing is written";

    general.centreNoteEditor.upDownButtons.onUp();
    EXPECT_EQ (doc.centreNoteNo, 37);
    auto& centre = *general.centreNoteEditor.editor;
    centre.setText ("C3", false);
    centre.commitText();
    EXPECT_EQ (doc.centreNoteNo, 60);

    general.autoSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (doc.autoCentreNote);

    // Closing the dialog keeps what was entered; nothing is marked modified.
    view.reset();
    EXPECT_EQ (doc.centreNoteNo, 60);
    EXPECT_FALSE (doc.modified);
}

TEST (SettingView, MidiInputListSelectsEnabledInputsAndClicksOpenOrCloseThem)
{
    Devices devices;
    auto& manager = devices.manager;
    auto& backend = devices.backend;
    manager.openDevice (true, 1);
    const auto opensBefore = backend.opens;

    {
        MidiSettingView view (manager);
        auto& list = view.inputList;

        EXPECT_EQ (view.inputLabel.getName(), "Midi Input Label");
        EXPECT_EQ (view.inputLabel.getText(), "Select MIDI Input Device to enable:");
        EXPECT_EQ (view.bluetoothButton.getButtonText(), "MIDI Bluetooth devices...");
        EXPECT_EQ (list.getName(), "Midi Input Selector");
        EXPECT_EQ (manager.inputDeviceUpdateListeners.size(), 1u);

        EXPECT_FALSE (list.isRowSelected (0));
        EXPECT_TRUE (list.isRowSelected (1));
        EXPECT_EQ (backend.opens, opensBefore) << "showing the state opens nothing";

        list.flipRowSelection (0);
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a", "id-b" }));
        EXPECT_EQ (backend.countOpen (true, "id-a"), 1);

        // Deselecting closes the input and forgets it.
        list.flipRowSelection (1);
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a" }));
        EXPECT_EQ (backend.countOpen (true, "id-b"), 0);
        EXPECT_EQ (manager.midiInputs[1]->inDevice, nullptr);

        // An input that does not open stays unselected.
        backend.failingIdentifiers.add ("id-c");
        list.flipRowSelection (2);
        EXPECT_FALSE (list.isRowSelected (2));
        EXPECT_EQ (manager.enabledInputIdentifiers, (std::set<juce::String> { "id-a" }));

        // A device list that changed under the view is shown again; an enabled
        // input that appears opens and shows selected.
        manager.enabledInputIdentifiers.insert ("id-new");
        backend.plug (true, "New", "id-new");
        manager.timerCallback();

        EXPECT_EQ (list.getModel()->getNumRows(), 4);
        EXPECT_TRUE (list.isRowSelected (3));
        EXPECT_TRUE (list.isRowSelected (0));
    }

    EXPECT_TRUE (manager.inputDeviceUpdateListeners.empty());
}
