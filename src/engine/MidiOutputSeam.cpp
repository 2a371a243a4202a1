// Runs on the message thread (audition) and on the system's MIDI input thread
// (MIDI thru).

#include "engine/MidiOutputSeam.h"

#include <atomic>

namespace
{
    // Hands each call unchanged to the device's own sending method, so the program's sends reach
    // the device exactly as the engine makes them.
    class DeviceSeam final : public MidiOutputSeam
    {
    public:
        void sendMessageNow (juce::MidiOutput& device, const juce::MidiMessage& message) override
        {
            device.sendMessageNow (message);
        }

        void sendBlockOfMessages (juce::MidiOutput& device, const juce::MidiBuffer& buffer,
                                  double millisecondCounterToStartAt, double samplesPerSecond) override
        {
            device.sendBlockOfMessages (buffer, millisecondCounterToStartAt, samplesPerSecond);
        }
    };

    DeviceSeam deviceSeam;
    // Atomic because get runs on both the message thread and the MIDI input thread; null selects
    // deviceSeam.
    std::atomic<MidiOutputSeam*> replacementSeam { nullptr };
}

MidiOutputSeam& MidiOutputSeam::get() noexcept
{
    // Read on every call, so a replacement set or cleared meanwhile applies from the next send.
    if (auto* replacement = replacementSeam.load())
        return *replacement;

    return deviceSeam;
}

void MidiOutputSeam::setReplacement (MidiOutputSeam* replacement) noexcept
{
    replacementSeam.store (replacement);
}
