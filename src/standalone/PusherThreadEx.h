#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"
#include "model/PlayHead.h"
#include "model/PriorityMutex.h"

#include <atomic>
#include <functional>
#include <vector>

// The framework's millisecond counter, counted on past the wrap of its 32 bits
// (every 49.7 days), so that times keep growing. Agrees with the raw counter
// modulo 2^32. Read by the clock thread and the MIDI input thread.
class ContinuousMillisecondCounter
{
public:
    using RawCounter = std::function<juce::uint32()>;

    // Reads the framework's counter unless given another one (tests drive a fake).
    explicit ContinuousMillisecondCounter (RawCounter raw = {});

    juce::int64 now() noexcept;

    // A time of this count as the framework's counter shows it.
    static double toRawCounter (double milliseconds) noexcept;

private:
    RawCounter raw;
    std::atomic<juce::int64> latest;
};

// The standalone's stand-in for an audio host: a clock of 48000 samples per
// second that follows the millisecond counter, cut into blocks of 4800 samples.
// For every block whose start has come it hands the MIDI received since the
// previous block to the document, lets the document render the block, sends
// what comes back to the output devices 200 ms after the block's start, and
// advances the transport. It is also the MIDI input callback of every opened
// input.
//
// run and runPass run on the thread "PusherThread"; handleIncomingMidiMessage on
// the system's MIDI input thread. Neither allocates once the buffers have grown
// to a busy block, apart from a received system-exclusive message's own copy.
class PusherThreadEx : public juce::Thread,
                       public juce::MidiInputCallback
{
public:
    static constexpr double clockRate = 48000.0;
    static constexpr int blockLength = 4800;
    static constexpr double sendDelayMs = 200.0;
    static constexpr int pauseBetweenPassesMs = 5;

    PusherThreadEx (const juce::String& threadName, PlayHead* playHead, MidiProcessor* processor,
                    ContinuousMillisecondCounter::RawCounter millisecondCounter = {});
    ~PusherThreadEx() override;

    // Passes until the thread is asked to exit, each followed by a 5 ms pause.
    void run() override;

    // One pass: takes a restart request, then renders, sends and advances every
    // block whose start lies at or before now, catching up after any delay.
    void runPass();

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    struct IncomingMessage
    {
        double arrivalMs = 0.0;
        juce::MidiMessage message;
    };

    PlayHead* const playHead;           // not owned
    MidiProcessor* const processor;     // not owned
    juce::AudioBuffer<float> audioBuffer;
    std::vector<MidiBufferWrapper> outputBuffers;
    std::vector<IncomingMessage> incomingMessages;    // guarded by incomingLock
    RecursivePriorityMutex incomingLock;

private:
    void takeIncomingMessages (double blockStartMs);
    void sendBlock (double sendTimeMs, double nowMs);

    ContinuousMillisecondCounter clock;
    juce::MidiBuffer inputBuffer;       // emptied for every block, keeps its storage
    juce::MidiBuffer retimed;           // one late message on its way out

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PusherThreadEx)
};
