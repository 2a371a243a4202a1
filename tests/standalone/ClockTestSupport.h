#pragma once

// The clock thread driven pass by pass on a fake millisecond counter, with a
// scripted block processor in place of the document.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/FakeMidiDevices.h"
#include "standalone/PusherThreadEx.h"

#include <atomic>
#include <functional>
#include <vector>

namespace clocktest
{
    struct ReceivedEvent
    {
        int offset = 0;
        juce::MidiMessage message;
    };

    // Records every block it is asked for and hands back what the test scripts.
    class ScriptedProcessor : public MidiProcessor
    {
    public:
        struct Block
        {
            double positionAtStart = 0.0;
            std::vector<ReceivedEvent> input;
        };

        explicit ScriptedProcessor (const PlayHead& head) : playHead (head) {}

        void prepareToPlay (double, int) override {}

        void processBlock (juce::AudioBuffer<float>&, const juce::MidiBuffer& input,
                           std::vector<MidiBufferWrapper>& output) override
        {
            Block block;
            block.positionAtStart = playHead.ppqPosition + playHead.ppqCompensation;

            for (const auto metadata : input)
                block.input.push_back ({ metadata.samplePosition, metadata.getMessage() });

            const auto index = (int) blocks.size();
            blocks.push_back (block);

            if (emit != nullptr)
                emit (index, output);
        }

        void monitorInput (const juce::MidiMessage& message) override { thru.push_back (message); }

        const PlayHead& playHead;
        std::vector<Block> blocks;
        std::vector<juce::MidiMessage> thru;
        // Called for every block with its index and the output wrappers to fill.
        std::function<void (int, std::vector<MidiBufferWrapper>&)> emit;
    };

    // Appends one wrapper for the device holding these messages at these offsets.
    inline void addWrapper (std::vector<MidiBufferWrapper>& output, juce::MidiOutput* device,
                            const std::vector<std::pair<juce::MidiMessage, int>>& messages)
    {
        MidiBufferWrapper wrapper;
        wrapper.device = device;

        for (const auto& [message, offset] : messages)
            wrapper.buffer.addEvent (message, offset);

        output.push_back (wrapper);
    }

    // Distinct, never dereferenced stand-ins for opened outputs.
    inline juce::MidiOutput* fakeDevice (int index)
    {
        static char storage[8][16];
        return reinterpret_cast<juce::MidiOutput*> (storage[index & 7]);
    }

    struct Clock
    {
        // The counter's reading when the clock is built.
        explicit Clock (juce::uint32 start = 100000) : counter (start) {}

        std::atomic<juce::uint32> counter;
        PlayHead head;
        ScriptedProcessor processor { head };
        testsupport::FakeMidiBackend devices;      // records what is sent
        PusherThreadEx clock { "PusherThread", &head, &processor, [this] { return counter.load(); } };

        juce::uint32 now() const         { return counter.load(); }
        void advance (juce::uint32 ms)   { counter += ms; }
        void pass()                      { clock.runPass(); }
        void passAfter (juce::uint32 ms) { advance (ms); pass(); }

        void receiveAt (juce::uint32 ms, const juce::MidiMessage& message)
        {
            counter = ms;
            clock.handleIncomingMidiMessage (nullptr, message);
        }

        double position() const { return head.ppqPosition + head.ppqCompensation; }

        void play (double bpm, double fromBeat = 0.0)
        {
            head.bpm.store (bpm);
            head.startPpq.store (fromBeat);
            head.restartRequested.store (true);
            head.transportState.store (1);
        }
    };

    struct ClockFixture : public ::testing::Test, public Clock {};
}
