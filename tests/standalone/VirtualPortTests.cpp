// The device manager on the framework's real devices: where the ALSA sequencer
// exists, a virtual source and destination made by the framework carry a
// message in each direction. Elsewhere the test says why it cannot run.

#include <gtest/gtest.h>

#include "engine/MidiOutputSeam.h"
#include "standalone/DeviceManager.h"
#include "standalone/FrameworkMidiBackend.h"

#include <mutex>
#include <vector>

namespace
{
    // Messages arrive on the device's own thread while the test thread reads them in
    // waitForNoteOn, so both sides take the mutex around received.
    struct Collector : public juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            const std::lock_guard<std::mutex> lock (mutex);
            received.push_back (message);
        }

        // Polls every 10 ms for up to 3000 ms and returns true as soon as any received note-on has
        // this note number, false on timeout. The lock is dropped before each sleep so the
        // callback can keep appending.
        bool waitForNoteOn (int note)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 3000;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    for (const auto& m : received)
                        if (m.isNoteOn() && m.getNoteNumber() == note)
                            return true;
                }

                juce::Thread::sleep (10);
            }

            return false;
        }

        std::mutex mutex;
        std::vector<juce::MidiMessage> received;
    };

    // Returns the index of the first entry whose device name contains the given text rather than
    // equals it, or -1 when none does.
    int findEntry (const juce::ReferenceCountedArray<MidiDeviceListEntry>& list, const juce::String& name)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list[i]->deviceInfo.name.contains (name))
                return i;

        return -1;
    }
}

TEST (VirtualMidiPorts, MessagesTravelThroughTheSequencerInBothDirections)
{
    if (! juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing), so there are no MIDI ports to test with";

    // A virtual source appears among the system's inputs, a virtual destination among its outputs.
    auto source = juce::MidiOutput::createNewDevice ("Pulsewright test source");
    // The destination's collector must outlive the device, so it is declared before it.
    Collector atDestination;
    auto destination = juce::MidiInput::createNewDevice ("Pulsewright test destination", &atDestination);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (destination, nullptr);
    // Until start() is called the destination delivers nothing to atDestination.
    destination->start();

    Collector atClock;
    // Built after both virtual ports exist, because its input and output lists are read right
    // after construction.
    DeviceManager manager (&atClock, getFrameworkMidiBackend());

    // The names cross over: our virtual source is something the system can read from, so it is
    // listed as an input, and the destination as an output.
    const auto in = findEntry (manager.midiInputs, "Pulsewright test source");
    const auto out = findEntry (manager.midiOutputs, "Pulsewright test destination");
    ASSERT_GE (in, 0);
    ASSERT_GE (out, 0);

    manager.openDevice (true, in);
    manager.openDevice (false, out);
    ASSERT_NE (manager.midiInputs[in]->inDevice, nullptr);
    ASSERT_NE (manager.midiOutputs[out]->outDevice, nullptr);

    source->sendMessageNow (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    EXPECT_TRUE (atClock.waitForNoteOn (61)) << "an opened input delivers to the callback";

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 90), 0);
    // The block is due 20 ms ahead on the high-resolution counter at 48 kHz, so offset 0 is sent
    // at that time.
    MidiOutputSeam::get().sendBlockOfMessages (*manager.midiOutputs[out]->outDevice, block,
                                               juce::Time::getMillisecondCounterHiRes() + 20.0, 48000.0);
    EXPECT_TRUE (atDestination.waitForNoteOn (62)) << "an opened output sends at the given time";

    manager.closeDevice (true, in, true);
    manager.closeDevice (false, out, false);
    destination->stop();
}
