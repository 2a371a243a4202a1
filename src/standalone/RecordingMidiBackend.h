#pragma once

#include "engine/MidiDevices.h"
#include "engine/MidiOutputSeam.h"

#include <JuceHeader.h>

#include <atomic>
#include <memory>

// A stand-in for the system's MIDI devices, for end-to-end tests of the built
// program on machines without MIDI hardware. The program uses it instead of the
// system's devices when the environment variable PULSEWRIGHT_TEST_MIDI_RECORD
// names a file: there are no inputs and one output, "Pulsewright Recorder", and
// every message sent to that output is appended to the file as one line:
//
//     <due time in ms of the process's millisecond counter> <bytes in hex>
//
// e.g. "15234.167 90 3c 5a". Messages reach it on the clock thread (and the
// message thread for audition); they go through a fixed-size queue that a
// thread of its own writes out, so the clock thread never waits for the disk.
class RecordingMidiBackend final : public MidiDeviceBackend,
                                   public MidiOutputSeam,
                                   private juce::Thread
{
public:
    static constexpr const char* environmentVariable = "PULSEWRIGHT_TEST_MIDI_RECORD";
    static constexpr const char* outputName = "Pulsewright Recorder";

    explicit RecordingMidiBackend (const juce::File& recordFile);
    ~RecordingMidiBackend() override;

    // The recorder when the environment asks for one (installed as the output
    // seam for the program's lifetime), else null.
    static RecordingMidiBackend* fromEnvironment();

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices (bool isInput) override;
    juce::MidiInput* openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override;
    juce::MidiOutput* openOutput (const juce::String& identifier) override;
    void closeInput (juce::MidiInput* device) override;
    void closeOutput (juce::MidiOutput* device) override;

    void sendMessageNow (juce::MidiOutput& device, const juce::MidiMessage& message) override;
    void sendBlockOfMessages (juce::MidiOutput& device, const juce::MidiBuffer& buffer,
                              double millisecondCounterToStartAt, double samplesPerSecond) override;

    // Writes out what is queued; for the tests of the recorder itself.
    void flush();

private:
    struct Entry
    {
        double dueMs = 0.0;
        int size = 0;
        juce::uint8 bytes[3] {};
    };

    void push (double dueMs, const juce::MidiMessage& message) noexcept;
    void run() override;

    juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
    juce::CriticalSection writeLock;

    static constexpr int capacity = 1 << 16;
    juce::AbstractFifo fifo { capacity };
    juce::HeapBlock<Entry> entries;
    std::atomic<int> dropped { 0 };
    juce::SpinLock pushLock;  // two senders: the clock thread and audition on the message thread
    juce::uint8 handle = 0;    // what the opened "device" points at; never used as a device

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingMidiBackend)
};
