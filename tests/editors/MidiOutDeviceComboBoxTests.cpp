/*
 * Tests MidiOutDeviceComboBox against the real DeviceManager, running over a scripted MIDI
 * backend, and tests how TrackPanel uses the box in a standalone document. The Outputs fixture
 * plugs two outputs, named "Synth" and "Drums" with identifiers "synth" and "drums", then runs one
 * manager timer callback so the manager knows them. Each test records every onDeviceChanged report
 * the box makes. Device changes are simulated by changing the backend and then calling
 * manager.timerCallback(), which is when the box rebuilds its items and reports. StandalonePanel
 * also connects the manager's "device leaving" callback to the document, so tracks give up outputs
 * that go away.
 */
#include "EditorTestSupport.h"

#include "common/FakeMidiDevices.h"
#include "editors/MidiOutDeviceComboBox.h"
#include "editors/TrackPanel.h"
#include "model/Action.h"
#include "standalone/DeviceManager.h"

using namespace editortest;

namespace
{
    // The real device manager over scripted devices, with two outputs plugged.
    struct Outputs : public ::testing::Test
    {
        Outputs()
        {
            // The plug order sets the list order: Synth is item 1 and Drums is item 2.
            backend.plug (false, "Synth", "synth");
            backend.plug (false, "Drums", "drums");
            // The manager picks up backend changes only in its timer callback.
            manager.timerCallback();
        }

        struct Report
        {
            juce::String identifier;
            juce::MidiOutput* output = nullptr;
        };

        void listen (MidiOutDeviceComboBox& box)
        {
            // Reports are kept in the order they arrive, so the tests can check both how many
            // there were and their order.
            box.onDeviceChanged = [this] (const juce::String& id, juce::MidiOutput* out) { reports.push_back ({ id, out }); };
        }

        juce::MidiOutput* openOutput (const juce::String& identifier)
        {
            // The first manager entry with the identifier wins. The result is null when there is
            // no such entry or it is not open.
            for (auto* entry : manager.midiOutputs)
                if (entry->deviceInfo.identifier == identifier)
                    return entry->outDevice.get();

            return nullptr;
        }

        // The synchronous notification makes the box open the device and report before pick
        // returns.
        void pick (MidiOutDeviceComboBox& box, int itemId) { box.setSelectedId (itemId, juce::sendNotificationSync); }

        testsupport::FakeMidiBackend backend;
        DeviceManager manager { nullptr, backend };
        std::vector<Report> reports;
    };
}

TEST_F (Outputs, ItemsAreTheOutputsInListOrderAndPickingOneOpensAndReportsIt)
{
    // Item IDs count from 1 in the manager's order. 0 means nothing is selected, which is also the
    // start.
    MidiOutDeviceComboBox box (manager, "outputdevice");
    listen (box);

    EXPECT_EQ (box.getName(), "outputdevice");
    ASSERT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "Synth");
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "");
    EXPECT_EQ (backend.countOpen (false, "drums"), 0) << "nothing opens before it is chosen";

    // Choosing item 2 opens "drums", and the report carries the same device object the manager
    // holds.
    pick (box, 2);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].identifier, "drums");
    EXPECT_NE (reports[0].output, nullptr);
    EXPECT_EQ (reports[0].output, openOutput ("drums"));
    EXPECT_EQ (box.selectedIdentifier, "drums");

    // The empty entry stands for no device.
    pick (box, 0);
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports[1].identifier, "");
    EXPECT_EQ (reports[1].output, nullptr);
}

TEST_F (Outputs, AChosenDeviceThatGoesIsReportedGoneAndComesBackOpened)
{
    MidiOutDeviceComboBox box (manager, "outputdevice");
    listen (box);
    pick (box, 1);

    // When the chosen device is unplugged, the box loses its item and its selection. It reports
    // the old identifier with a null output and keeps that identifier, so it can find the device
    // again.
    backend.unplug (false, "synth");
    manager.timerCallback();
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getNumItems(), 1);
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports[1].identifier, "synth") << "the old choice, with no device";
    EXPECT_EQ (reports[1].output, nullptr);
    EXPECT_EQ (box.selectedIdentifier, "synth");

    // Another device coming and going changes nothing for this choice.
    backend.plug (false, "Keys", "keys");
    manager.timerCallback();
    EXPECT_EQ (reports.size(), 2u);

    // When the remembered identifier returns, the box reopens it, shows it and reports the new
    // output.
    backend.plug (false, "Synth", "synth");
    manager.timerCallback();
    EXPECT_EQ (box.getText(), "Synth");
    ASSERT_EQ (reports.size(), 3u);
    EXPECT_EQ (reports[2].identifier, "synth");
    EXPECT_NE (reports[2].output, nullptr);
    EXPECT_EQ (reports[2].output, openOutput ("synth"));

    // A later rebuild with the device still there only selects it again.
    backend.rename (false, "drums", "Drum machine");
    manager.timerCallback();
    EXPECT_EQ (box.getText(), "Synth");
    EXPECT_EQ (reports.size(), 3u);
}

TEST_F (Outputs, TwoOutputsWithOneIdentifierShowTheLaterAndOpenTheFirst)
{
    // A third output with the same identifier as the first becomes item 3.
    backend.plug (false, "Synth (copy)", "synth");
    manager.timerCallback();

    MidiOutDeviceComboBox box (manager, "outputdevice");
    listen (box);
    pick (box, 3);
    // Opening goes to the first manager entry with the identifier, not to the entry that was
    // picked.
    EXPECT_NE (manager.midiOutputs[0]->outDevice, nullptr) << "the first entry with the identifier opens";
    EXPECT_EQ (manager.midiOutputs[2]->outDevice, nullptr);

    // outputDeviceUpdated is the rebuild the manager calls. It selects the last item with the
    // identifier.
    box.outputDeviceUpdated();
    EXPECT_EQ (box.getSelectedId(), 3) << "the later entry is shown after a rebuild";
}

TEST_F (Outputs, ADeviceThatDoesNotOpenIsReportedWithoutAnOutput)
{
    // The backend refuses to open "drums", so the report has the identifier but no output.
    backend.failingIdentifiers.add ("drums");
    MidiOutDeviceComboBox box (manager, "outputdevice");
    listen (box);

    pick (box, 2);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].identifier, "drums");
    EXPECT_EQ (reports[0].output, nullptr);
}

TEST_F (Outputs, TheBoxListensFromConstructionToDestruction)
{
    {
        // The box adds itself as the manager's only listener when built and removes itself when
        // destroyed.
        MidiOutDeviceComboBox box (manager, "outputdevice");
        ASSERT_EQ (manager.outputDeviceUpdateListeners.size(), 1u);
        EXPECT_EQ (manager.outputDeviceUpdateListeners[0], &box);
    }

    EXPECT_TRUE (manager.outputDeviceUpdateListeners.empty());
    // After the box is gone, unplugging sends a notification the manager must no longer deliver to
    // it.
    backend.unplug (false, "synth");
    manager.timerCallback();        // would reach a destroyed box
}

//==============================================================================
namespace
{
    // A standalone document whose tracks choose among the fake outputs.
    struct StandalonePanel : public Outputs
    {
        StandalonePanel()
        {
            // When an output leaves, the document swaps it for the replacement in its tracks. The
            // test below expects the track's device to end up null.
            manager.onOutputDeviceLeaving = [this] (juce::MidiOutput* leaving, juce::MidiOutput* replacement)
            {
                doc.replaceOutputDevice (leaving, replacement);
            };
            doc.deviceManager = &manager;
            // The flag is cleared after pending messages are handled, so tests see only their own
            // changes.
            pumpMessages();
            doc.modified = false;
        }

        ~StandalonePanel() override
        {
            // Base-class members such as the manager outlive doc, so the panel goes first, then
            // the callback into doc and the doc's link to the manager are cut.
            panel.reset();
            manager.onOutputDeviceLeaving = nullptr;
            doc.deviceManager = nullptr;
        }

        Track& track() { return *doc.selectedPattern->tracks[0]; }

        TrackPanel& makePanel()
        {
            // The panel is built for the first track of the selected pattern. Calling makePanel
            // again replaces the previous one.
            panel = std::make_unique<TrackPanel> (doc, doc.selectedPattern, doc.selectedPattern->tracks[0]);
            panel->setBounds (0, 0, 1000, 108);
            return *panel;
        }

        ScopedEditorCursors cursors;
        TempelloDocument doc { false };
        std::unique_ptr<TrackPanel> panel;
    };
}

TEST_F (StandalonePanel, TheChooserSitsAboveTheChannelAndShowsTheTracksDevice)
{
    // Set before the panel is built: the panel selects the matching item and opens the device
    // without recording an undo step.
    track().midiOutID = "drums";
    auto& p = makePanel();

    ASSERT_NE (p.outputDeviceChooser, nullptr);
    EXPECT_EQ (p.outputDeviceChooser->getBounds(), juce::Rectangle<int> (11, 45, 118, 18));
    EXPECT_EQ (p.channelChooser->getBounds(), juce::Rectangle<int> (11, 65, 118, 18));
    EXPECT_EQ (p.outputDeviceChooser->getTooltip(), "MIDI output device");
    EXPECT_EQ (p.outputDeviceChooser->getText(), "Drums");
    EXPECT_NE (openOutput ("drums"), nullptr) << "the track's device is opened for it";
    EXPECT_EQ (doc.actionManager.getNumActions(), 0u);

    // A device no output carries leaves the chooser empty.
    track().midiOutID = "gone";
    auto& q = makePanel();
    EXPECT_EQ (q.outputDeviceChooser->getSelectedId(), 0);
    EXPECT_EQ (q.outputDeviceChooser->getText(), "");
}

TEST_F (StandalonePanel, PickingADeviceIsOneUndoStepAndTheTrackFollowsItsDevice)
{
    auto& p = makePanel();
    // Picking item 1 sets the track's identifier and its atomic output device, records one action
    // and marks the document modified.
    p.outputDeviceChooser->setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (track().midiOutID, "synth");
    EXPECT_EQ (track().outputDevice.load(), openOutput ("synth"));
    EXPECT_NE (track().outputDevice.load(), nullptr);
    EXPECT_EQ (doc.actionManager.getNumActions(), 1u);
    EXPECT_TRUE (doc.modified);

    // The device going leaves the track without one, still naming it.
    backend.unplug (false, "synth");
    manager.timerCallback();
    EXPECT_EQ (track().outputDevice.load(), nullptr);
    EXPECT_EQ (track().midiOutID, "synth");
    // Once the device left, nothing was sent to it while closed.
    EXPECT_EQ (backend.sendsToClosedDevices, 0);

    // The track gets the reopened device again, because its identifier still names it.
    backend.plug (false, "Synth", "synth");
    manager.timerCallback();
    EXPECT_EQ (track().outputDevice.load(), openOutput ("synth"));
    EXPECT_NE (track().outputDevice.load(), nullptr);

    // Undo goes back to no device.
    while (doc.actionManager.canUndo())
        doc.actionManager.undo();

    // The undo's result is read through the pattern, in case undo replaced the track object.
    EXPECT_EQ (doc.selectedPattern->tracks[0]->midiOutID, "");
    EXPECT_EQ (doc.selectedPattern->tracks[0]->outputDevice.load(), nullptr);
}

TEST_F (StandalonePanel, ThePluginHasNoChooser)
{
    // A document built with true is the plugin kind; its panel gets no chooser.
    TempelloDocument plugin (true);
    TrackPanel p (plugin, plugin.selectedPattern, plugin.selectedPattern->tracks[0]);
    EXPECT_EQ (p.outputDeviceChooser, nullptr);
}
