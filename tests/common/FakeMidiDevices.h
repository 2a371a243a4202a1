#pragma once

// A scripted stand-in for the system's MIDI devices. Tests plug, unplug, rename
// and reorder devices, make them fail to open, and deliver messages to opened
// inputs; everything sent to an opened output is recorded. Opened devices are
// distinct addresses that nothing dereferences. While it exists it also takes
// the place of the output devices' sending (MidiOutputSeam).

#include <JuceHeader.h>

#include "engine/MidiDevices.h"
#include "engine/MidiOutputSeam.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport
{
    class FakeMidiBackend : public MidiDeviceBackend,
                            public MidiOutputSeam
    {
    public:
        struct Opened
        {
            bool isInput = false;
            juce::String identifier;
            juce::MidiInputCallback* callback = nullptr;
            bool open = true;
        };

        struct Sent
        {
            juce::MidiOutput* device = nullptr;
            juce::MidiMessage message;
            double timeMs = 0.0;        // the counter time it is due at; -1 when sent at once
        };

        FakeMidiBackend()           { MidiOutputSeam::setReplacement (this); }
        ~FakeMidiBackend() override { MidiOutputSeam::setReplacement (nullptr); }

        //==========================================================================
        // The system's devices, in its order.
        void plug (bool isInput, const juce::String& name, const juce::String& identifier, int position = -1)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            listOf (isInput).insert (position, juce::MidiDeviceInfo (name, identifier));
        }

        void unplug (bool isInput, const juce::String& identifier)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto& list = listOf (isInput);

            for (int i = list.size(); --i >= 0;)
                if (list.getReference (i).identifier == identifier)
                    list.remove (i);
        }

        void rename (bool isInput, const juce::String& identifier, const juce::String& newName)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);

            for (auto& info : listOf (isInput))
                if (info.identifier == identifier)
                    info.name = newName;
        }

        // The listed devices, in the order of these identifiers.
        void reorder (bool isInput, const juce::StringArray& identifiers)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto& list = listOf (isInput);
            juce::Array<juce::MidiDeviceInfo> ordered;

            for (auto& id : identifiers)
                for (auto& info : list)
                    if (info.identifier == id)
                        ordered.add (info);

            list = ordered;
        }

        // Devices with these identifiers do not open.
        juce::StringArray failingIdentifiers;

        //==========================================================================
        // Hands a message to every open input of that identifier, on the calling
        // thread, as the system's MIDI input thread does. Closing an input waits
        // for a delivery in progress.
        int deliver (const juce::String& identifier, const juce::MidiMessage& message)
        {
            // Delivery has its own lock, as a system input thread has: an output
            // sent to from another thread while a message is being delivered must
            // not wait for the delivery to end.
            const std::lock_guard<std::recursive_mutex> delivering (deliveryMutex);
            std::vector<std::pair<const void*, juce::MidiInputCallback*>> receivers;

            {
                const std::lock_guard<std::recursive_mutex> lock (mutex);

                for (auto& [device, opened] : devices)
                    if (opened.isInput && opened.open && opened.identifier == identifier && opened.callback != nullptr)
                        receivers.emplace_back (device, opened.callback);
            }

            for (auto& [device, callback] : receivers)
                callback->handleIncomingMidiMessage (static_cast<juce::MidiInput*> (const_cast<void*> (device)), message);

            return (int) receivers.size();
        }

        //==========================================================================
        // What happened to the devices.
        int countOpen (bool isInput, const juce::String& identifier) const
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            int count = 0;

            for (auto& [device, opened] : devices)
                count += (opened.isInput == isInput && opened.open && opened.identifier == identifier) ? 1 : 0;

            return count;
        }

        bool isOpen (const void* device) const
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto found = devices.find (device);
            return found != devices.end() && found->second.open;
        }

        int opens = 0;
        int closes = 0;

        std::vector<Sent> takeSent()
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto taken = std::move (sent);
            sent.clear();
            return taken;
        }

        // Calls made to a device after it was closed (a use after release).
        int sendsToClosedDevices = 0;

        //==========================================================================
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            return listOf (isInput);
        }

        juce::MidiInput* openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
        {
            return static_cast<juce::MidiInput*> (open (true, identifier, &callback));
        }

        juce::MidiOutput* openOutput (const juce::String& identifier) override
        {
            return static_cast<juce::MidiOutput*> (open (false, identifier, nullptr));
        }

        void closeInput (juce::MidiInput* device) override
        {
            const std::lock_guard<std::recursive_mutex> delivering (deliveryMutex);
            close (device);
        }

        void closeOutput (juce::MidiOutput* device) override  { close (device); }

        void sendMessageNow (juce::MidiOutput& device, const juce::MidiMessage& message) override
        {
            record (&device, message, -1.0);
        }

        void sendBlockOfMessages (juce::MidiOutput& device, const juce::MidiBuffer& buffer,
                                  double millisecondCounterToStartAt, double samplesPerSecond) override
        {
            for (const auto metadata : buffer)
                record (&device, metadata.getMessage(),
                        millisecondCounterToStartAt + metadata.samplePosition * 1000.0 / samplesPerSecond);
        }

    private:
        juce::Array<juce::MidiDeviceInfo>& listOf (bool isInput) { return isInput ? inputs : outputs; }
        const juce::Array<juce::MidiDeviceInfo>& listOf (bool isInput) const { return isInput ? inputs : outputs; }

        void* open (bool isInput, const juce::String& identifier, juce::MidiInputCallback* callback)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);

            bool listed = false;
            for (auto& info : listOf (isInput))
                listed = listed || info.identifier == identifier;

            if (! listed || failingIdentifiers.contains (identifier))
                return nullptr;

            // Never freed before the backend goes, so no address is handed out twice.
            storage.push_back (std::make_unique<char[]> (16));
            auto* device = static_cast<void*> (storage.back().get());
            devices[device] = { isInput, identifier, callback, true };
            ++opens;
            return device;
        }

        void close (void* device)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto found = devices.find (device);

            if (found != devices.end() && found->second.open)
            {
                found->second.open = false;
                ++closes;
            }
        }

        void record (juce::MidiOutput* device, const juce::MidiMessage& message, double timeMs)
        {
            const std::lock_guard<std::recursive_mutex> lock (mutex);
            auto found = devices.find (device);

            if (found == devices.end() || ! found->second.open)
                ++sendsToClosedDevices;

            sent.push_back ({ device, message, timeMs });
        }

        mutable std::recursive_mutex mutex;
        std::recursive_mutex deliveryMutex;   // closing an input waits for a delivery in progress
        juce::Array<juce::MidiDeviceInfo> inputs, outputs;
        std::map<const void*, Opened> devices;
        std::vector<std::unique_ptr<char[]>> storage;
        std::vector<Sent> sent;
    };
}
