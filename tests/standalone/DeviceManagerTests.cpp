// The MIDI device manager on scripted devices: how the lists follow the system,
// what opens and closes when, what the listeners see, and how an output leaves
// the tracks before it is deleted.

#include <gtest/gtest.h>

#include "common/FakeMidiDevices.h"
#include "engine/Scheduling.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"
#include "standalone/DeviceManager.h"

#include <functional>
#include <mutex>

namespace
{
    // Hands the manager an input callback that drops every message, since these tests check what
    // opens, closes and gets announced rather than what arrives.
    struct NullCallback : public juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    };

    // Registers for both lists; each call can look at the manager as it is then.
    struct Listener : public DeviceManager::InputDeviceUpdateListener,
                      public DeviceManager::OutputDeviceUpdateListener
    {
        // The constructor adds itself straight into the manager's public listener vectors, so a
        // Listener must not outlive its manager; every test keeps one as a local, which goes
        // before the fixture's manager.
        explicit Listener (DeviceManager& m) : manager (m)
        {
            manager.inputDeviceUpdateListeners.push_back (this);
            manager.outputDeviceUpdateListeners.push_back (this);
        }

        // Erase-remove takes out every copy of this pointer from both vectors, so the manager
        // never calls back into a destroyed listener.
        ~Listener() override
        {
            auto& in = manager.inputDeviceUpdateListeners;
            in.erase (std::remove (in.begin(), in.end(), this), in.end());
            auto& out = manager.outputDeviceUpdateListeners;
            out.erase (std::remove (out.begin(), out.end(), this), out.end());
        }

        // The count goes up before the hook runs, and the hook runs inside the manager's
        // notification, so a test can inspect device state at the exact moment the listeners are
        // told.
        void inputDeviceUpdated() override   { ++inputCalls; if (onInput) onInput(); }
        void outputDeviceUpdated() override  { ++outputCalls; if (onOutput) onOutput(); }

        DeviceManager& manager;
        // Notification counts per list; a test that expects one list to change checks that the
        // other stays at zero.
        int inputCalls = 0, outputCalls = 0;
        // Optional hooks, empty by default, so a bare Listener only counts.
        std::function<void()> onInput, onOutput;
    };

    struct Devices : public ::testing::Test
    {
        // Members are destroyed in reverse order, so the manager goes first and closes its devices
        // while the backend and callback still exist.
        testsupport::FakeMidiBackend backend;
        NullCallback callback;
        std::unique_ptr<DeviceManager> manager;

        // Builds the manager on what is plugged in now.
        DeviceManager& start()
        {
            // The manager reads the backend's device lists when it is built, so each test plugs
            // its devices before calling start; resetting the pointer destroys the previous
            // manager.
            manager = std::make_unique<DeviceManager> (&callback, backend);
            return *manager;
        }

        // Names come back in list order, which lets tests check that the lists follow the
        // backend's order.
        juce::StringArray names (bool isInput) const
        {
            juce::StringArray result;
            for (auto* entry : isInput ? manager->midiInputs : manager->midiOutputs)
                result.add (entry->deviceInfo.name);
            return result;
        }

        // Searches by identifier rather than by name, since a rename keeps the identifier; returns
        // -1 when the device is absent.
        int indexOf (bool isInput, const juce::String& id) const
        {
            auto& list = isInput ? manager->midiInputs : manager->midiOutputs;
            for (int i = 0; i < list.size(); ++i)
                if (list[i]->deviceInfo.identifier == id)
                    return i;
            return -1;
        }

        // Returns a raw pointer and takes no reference, so it stays valid only while the manager
        // keeps the entry; the unchecked access runs only after the index is known to be valid.
        MidiDeviceListEntry* entry (bool isInput, const juce::String& id) const
        {
            const auto i = indexOf (isInput, id);
            auto& list = isInput ? manager->midiInputs : manager->midiOutputs;
            return i >= 0 ? list.getObjectPointerUnchecked (i) : nullptr;
        }
    };
}

// Polling a system that has not changed must keep every entry object and announce nothing; a new
// entry for the same device would count as a change.
TEST_F (Devices, ListsFollowTheSystemsOrderAndAnUnchangedSystemTellsNobody)
{
    backend.plug (true, "Keys", "in-1");
    backend.plug (true, "Pads", "in-2");
    backend.plug (false, "Synth", "out-1");
    auto& m = start();

    EXPECT_EQ (names (true), (juce::StringArray { "Keys", "Pads" }));
    EXPECT_EQ (names (false), (juce::StringArray { "Synth" }));
    EXPECT_EQ (backend.opens, 0) << "nothing is enabled yet, so nothing opens";
    EXPECT_TRUE (m.isTimerRunning());
    EXPECT_EQ (m.getTimerInterval(), 500);

    Listener listener (m);
    auto* keys = entry (true, "in-1");

    // Three polls rule out a change being reported only on a later pass.
    for (int i = 0; i < 3; ++i)
        m.timerCallback();

    EXPECT_EQ (listener.inputCalls, 0);
    EXPECT_EQ (listener.outputCalls, 0);
    EXPECT_EQ (entry (true, "in-1"), keys);
}

TEST_F (Devices, ReorderedDevicesKeepTheirEntriesAndOpenDevices)
{
    for (auto* id : { "a", "b", "c" })
        backend.plug (true, id, id);

    auto& m = start();
    m.openDevice (true, 1);
    auto* b = entry (true, "b");
    auto* opened = b->inDevice.get();
    Listener listener (m);

    // Only the order changes, so the poll reuses entry b and its open device instead of reopening
    // it: one open, no close, one input announcement.
    backend.reorder (true, { "c", "b", "a" });
    m.timerCallback();

    EXPECT_EQ (names (true), (juce::StringArray { "c", "b", "a" }));
    EXPECT_EQ (entry (true, "b"), b);
    EXPECT_EQ (b->inDevice.get(), opened);
    EXPECT_EQ (backend.opens, 1);
    EXPECT_EQ (backend.closes, 0);
    EXPECT_EQ (listener.inputCalls, 1);
    EXPECT_EQ (listener.outputCalls, 0) << "only the list that changed is announced";
}

TEST_F (Devices, UnpluggedEnabledInputStaysEnabledAndReopensBeforeTheListenersHearOfIt)
{
    backend.plug (true, "Keys", "keys");
    auto& m = start();
    m.openDevice (true, 0);
    ASSERT_NE (m.midiInputs[0]->inDevice, nullptr);
    Listener listener (m);

    backend.unplug (true, "keys");
    // The hook runs inside the poll's notification, so it checks the device is already closed when
    // listeners hear of the unplug.
    listener.onInput = [&]
    {
        EXPECT_EQ (backend.countOpen (true, "keys"), 0) << "closed before the listeners are told";
    };
    m.timerCallback();

    EXPECT_TRUE (m.midiInputs.isEmpty());
    // The entry is gone but the identifier stays in the enabled set, and that set is what reopens
    // the device when it returns.
    EXPECT_EQ (m.enabledInputIdentifiers, (std::set<juce::String> { "keys" }));

    // Replugging under the same identifier should bring the device back already open by the time
    // the hook runs.
    backend.plug (true, "Keys", "keys");
    listener.onInput = [&]
    {
        ASSERT_EQ (m.midiInputs.size(), 1);
        EXPECT_NE (m.midiInputs[0]->inDevice, nullptr) << "open before the listeners are told";
    };
    m.timerCallback();

    EXPECT_EQ (listener.inputCalls, 2);
    EXPECT_EQ (backend.countOpen (true, "keys"), 1);
}

TEST_F (Devices, RenamedDeviceCountsAsVanishedAndNew)
{
    backend.plug (true, "Keys", "keys");
    backend.plug (false, "Synth", "synth");
    auto& m = start();
    m.openDevice (true, 0);
    m.openDevice (false, 0);
    auto* oldInput = m.midiInputs.getObjectPointerUnchecked (0);
    auto* oldOutput = m.midiOutputs.getObjectPointerUnchecked (0);
    // The old device pointer is kept only to ask the backend afterwards whether it is still open.
    const void* oldInputDevice = oldInput->inDevice.get();
    const MidiDeviceListEntry::Ptr keepOldOutput (oldOutput);
    Listener listener (m);

    // Both devices keep their identifiers but change names, and the manager treats that as one
    // device vanishing and a new one appearing.
    backend.rename (true, "keys", "Keys (USB)");
    backend.rename (false, "synth", "Synth (USB)");
    m.timerCallback();

    ASSERT_EQ (m.midiInputs.size(), 1);
    EXPECT_NE (m.midiInputs.getObjectPointerUnchecked (0), oldInput);
    EXPECT_EQ (m.midiInputs[0]->deviceInfo.name, "Keys (USB)");
    EXPECT_FALSE (backend.isOpen (oldInputDevice));
    EXPECT_NE (m.midiInputs[0]->inDevice, nullptr) << "the enabled input opens again through the new entry";

    ASSERT_EQ (m.midiOutputs.size(), 1);
    EXPECT_NE (m.midiOutputs.getObjectPointerUnchecked (0), oldOutput);
    EXPECT_EQ (oldOutput->outDevice, nullptr) << "the old output is closed even while its entry is still held";
    EXPECT_EQ (m.midiOutputs[0]->outDevice, nullptr) << "the manager never opens an output by itself";
    EXPECT_EQ (listener.inputCalls, 1);
    EXPECT_EQ (listener.outputCalls, 1);
}

TEST_F (Devices, DeselectedInputIsForgottenAndDoesNotReopen)
{
    backend.plug (true, "Keys", "keys");
    auto& m = start();
    m.openDevice (true, 0);

    // A true last argument both closes the input and removes its identifier from the enabled set,
    // so replugging does not reopen it.
    m.closeDevice (true, 0, true);
    EXPECT_EQ (m.midiInputs[0]->inDevice, nullptr);
    EXPECT_TRUE (m.enabledInputIdentifiers.empty());

    backend.unplug (true, "keys");
    m.timerCallback();
    backend.plug (true, "Keys", "keys");
    m.timerCallback();
    EXPECT_EQ (backend.countOpen (true, "keys"), 0);

    // Closing without forgetting keeps it enabled.
    m.openDevice (true, 0);
    // With false the input closes but stays enabled, so a later poll that rebuilds the entry would
    // open it again.
    m.closeDevice (true, 0, false);
    EXPECT_EQ (m.enabledInputIdentifiers, (std::set<juce::String> { "keys" }));
    EXPECT_EQ (backend.countOpen (true, "keys"), 0);
}

TEST_F (Devices, DeviceThatDoesNotOpenStaysClosedAndIsNotRetriedByPolling)
{
    backend.plug (true, "Broken", "broken");
    backend.plug (false, "Broken out", "broken-out");
    // Devices listed as failing refuse to open: the entry keeps a null device, and a failed input
    // is not marked enabled.
    backend.failingIdentifiers.add ("broken");
    backend.failingIdentifiers.add ("broken-out");
    auto& m = start();

    m.openDevice (true, 0);
    m.openDevice (false, 0);
    EXPECT_EQ (m.midiInputs[0]->inDevice, nullptr);
    EXPECT_EQ (m.midiOutputs[0]->outDevice, nullptr);
    EXPECT_TRUE (m.enabledInputIdentifiers.empty());

    // Enabled but closed: the polling leaves an existing entry alone.
    backend.failingIdentifiers.clear();
    // Marking the identifier enabled by hand creates an enabled but closed entry; polling reopens
    // only entries it creates, so this one stays closed.
    m.enabledInputIdentifiers.insert ("broken");
    m.timerCallback();
    EXPECT_EQ (m.midiInputs[0]->inDevice, nullptr);

    // Out-of-range indices change nothing.
    m.openDevice (true, 5);
    m.closeDevice (false, -1, true);
    EXPECT_EQ (backend.opens, 0);
}

TEST_F (Devices, OpeningAnOpenEntryReplacesItsDevice)
{
    backend.plug (true, "Keys", "keys");
    backend.plug (false, "Synth", "synth");
    auto& m = start();

    std::vector<std::pair<juce::MidiOutput*, juce::MidiOutput*>> leaving;
    // The hook fires only for outputs, and only when an output that is already open is replaced,
    // so the first open of each device adds nothing to leaving.
    m.onOutputDeviceLeaving = [&] (juce::MidiOutput* old, juce::MidiOutput* replacement)
    {
        EXPECT_TRUE (backend.isOpen (old)) << "told before the old device is closed";
        leaving.push_back ({ old, replacement });
    };

    for (bool isInput : { true, false })
    {
        SCOPED_TRACE (isInput);
        m.openDevice (isInput, 0);
        auto& e = *(isInput ? m.midiInputs : m.midiOutputs)[0];
        // Both device pointers are cast to const void* so inputs and outputs can be compared with
        // the same code.
        const void* first = isInput ? (const void*) e.inDevice.get() : (const void*) e.outDevice.get();

        m.openDevice (isInput, 0);
        const void* second = isInput ? (const void*) e.inDevice.get() : (const void*) e.outDevice.get();

        EXPECT_NE (second, nullptr);
        EXPECT_NE (second, first);
        EXPECT_FALSE (backend.isOpen (first));
        EXPECT_EQ (backend.countOpen (isInput, isInput ? "keys" : "synth"), 1);
    }

    // Exactly one replacement is reported, the second output open, and its replacement is the
    // device the entry now holds.
    ASSERT_EQ (leaving.size(), 1u);
    EXPECT_EQ (leaving[0].second, m.midiOutputs[0]->outDevice.get());
}

TEST_F (Devices, VanishedOutputLeavesTheTracksAndPendingEventsBeforeItIsClosedAndAnnounced)
{
    backend.plug (false, "Synth", "synth");
    backend.plug (false, "Drums", "drums");
    auto& m = start();

    TempelloDocument doc (false);
    doc.deviceManager = &m;
    // Forwards each leaving output to the document, which repoints tracks and reserved events from
    // the old device to the replacement, or to null.
    m.onOutputDeviceLeaving = [&doc] (juce::MidiOutput* old, juce::MidiOutput* replacement)
    {
        doc.replaceOutputDevice (old, replacement);
    };

    auto& pattern = *doc.patterns.front();
    // The pattern already holds one track; this adds a second, so tracks[0] and tracks[1] can
    // point at different devices.
    pattern.addTrack ({});
    auto synthTrack = pattern.tracks[0];
    auto drumTrack = pattern.tracks[1];
    synthTrack->outputDevice = doc.openMidiOutput ("synth");
    drumTrack->outputDevice = doc.openMidiOutput ("drums");
    auto* synth = synthTrack->outputDevice.load();
    auto* drums = drumTrack->outputDevice.load();
    ASSERT_NE (synth, nullptr);
    ASSERT_NE (drums, nullptr);

    // One pending event per device shows that only events on the vanished output are cleared.
    ReservedEvent pendingOff;
    pendingOff.output = synth;
    doc.reservedEvents.push_back (pendingOff);
    pendingOff.output = drums;
    doc.reservedEvents.push_back (pendingOff);

    Listener listener (m);
    listener.onOutput = [&]
    {
        EXPECT_FALSE (backend.isOpen (synth)) << "closed before the listeners are told";
        EXPECT_EQ (synthTrack->outputDevice.load(), nullptr);
    };

    backend.unplug (false, "synth");
    m.timerCallback();

    EXPECT_EQ (listener.outputCalls, 1);
    EXPECT_EQ (synthTrack->outputDevice.load(), nullptr);
    EXPECT_EQ (drumTrack->outputDevice.load(), drums);
    EXPECT_EQ (doc.reservedEvents[0].output, nullptr);
    EXPECT_EQ (doc.reservedEvents[1].output, drums);

    // A replaced output moves its tracks over to the new device.
    const auto drumsIndex = indexOf (false, "drums");
    // Reopening an open output replaces its device, and the hook moves the drum track and its
    // reserved event onto the new one.
    m.openDevice (false, drumsIndex);
    auto* newDrums = m.midiOutputs[drumsIndex]->outDevice.get();
    EXPECT_NE (newDrums, drums);
    EXPECT_EQ (drumTrack->outputDevice.load(), newDrums);
    EXPECT_EQ (doc.reservedEvents[1].output, newDrums);

    // The document is a local that dies before the fixture's manager, so the hook capturing it is
    // cleared first; otherwise closing outputs when the manager goes would call into a destroyed
    // document.
    doc.reservedEvents.clear();
    m.onOutputDeviceLeaving = nullptr;
    doc.deviceManager = nullptr;
}

TEST_F (Devices, StoppingInputDeliveryClosesInputsKeepsThemEnabledAndEndsPolling)
{
    backend.plug (true, "Keys", "keys");
    backend.plug (true, "Pads", "pads");
    backend.plug (false, "Synth", "synth");
    auto& m = start();
    m.openDevice (true, 0);
    m.openDevice (true, 1);
    m.openDevice (false, 0);

    // Inputs close but keep their enabled identifiers, the polling timer stops, and outputs stay
    // open.
    m.stopInputDelivery();

    EXPECT_EQ (backend.countOpen (true, "keys"), 0);
    EXPECT_EQ (backend.countOpen (true, "pads"), 0);
    EXPECT_EQ (backend.countOpen (false, "synth"), 1) << "outputs stay open until the manager goes";
    EXPECT_EQ (m.enabledInputIdentifiers, (std::set<juce::String> { "keys", "pads" }));
    EXPECT_FALSE (m.isTimerRunning());
    // With the inputs closed, a message delivered to keys comes back with a count of zero.
    EXPECT_EQ (backend.deliver ("keys", juce::MidiMessage::noteOn (1, 60, 0.5f)), 0);

    // Destroying the manager closes the output that stopInputDelivery left open.
    manager = nullptr;
    EXPECT_EQ (backend.countOpen (false, "synth"), 0) << "the manager closes what is still open when it goes";
}
