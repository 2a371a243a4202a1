#pragma once

// A deterministic stand-in for the standalone's clock thread: it drives a
// document's processBlock block by block the way the pusher thread does
// (restart check, the MIDI received for the block, the block call, the advance
// of the transport as a compensated sum), without a real clock or devices, and
// records every message the document hands out with its absolute sample time.

#include <JuceHeader.h>

#include "model/TempelloDocument.h"

#include <cmath>
#include <vector>

namespace testsupport
{
    struct DrivenMessage
    {
        juce::int64 sample = 0;             // absolute sample time of the message
        juce::int64 block = 0;              // index of the block that produced it
        int offset = 0;                     // sample offset inside that block
        juce::MidiOutput* device = nullptr;
        juce::MidiMessage message;
    };

    // Distinct, never dereferenced stand-ins for opened MIDI outputs.
    inline juce::MidiOutput* fakeOutput (int index)
    {
        static char storage[16][64];
        return reinterpret_cast<juce::MidiOutput*> (storage[index & 15]);
    }

    class BlockDriver
    {
    public:
        explicit BlockDriver (TempelloDocument& doc, int samplesPerBlock = 4800, double rate = 48000.0)
            : document (doc), blockSize (samplesPerBlock), sampleRate (rate)
        {
            document.prepareToPlay (sampleRate, blockSize);
            outputs.reserve (16);
        }

        // A message for the next block, at the given sample position inside it.
        void queueInput (const juce::MidiMessage& message, int samplePosition)
        {
            input.addEvent (message, juce::jlimit (0, blockSize - 1, samplePosition));
        }

        // Starts playing from the given position at the next block.
        void play (double fromBeat = 0.0)
        {
            document.startPpq = fromBeat;
            document.restartRequested.exchange (true);
            document.transportState.exchange (1);
        }

        void stop() { document.transportState.exchange (0); }

        // The block the pusher thread runs every block length.
        void runBlock()
        {
            if (document.restartRequested.exchange (false))
            {
                document.ppqPosition = document.startPpq;
                document.ppqCompensation = 0.0;
                document.samplePosition = 0;
            }

            if (keepPositions)
                blockStartPositions.push_back (document.ppqPosition + document.ppqCompensation);

            document.processBlock (audio, input, outputs);
            input.clear();

            for (const auto& wrapper : outputs)
            {
                if (wrapper.device == nullptr)
                    continue;

                for (const auto metadata : wrapper.buffer)
                {
                    DrivenMessage m;
                    m.sample = blockIndex * blockSize + metadata.samplePosition;
                    m.block = blockIndex;
                    m.offset = metadata.samplePosition;
                    m.device = wrapper.device;
                    m.message = metadata.getMessage();
                    if (keepMessages)
                        messages.push_back (m);
                    if (onMessage)
                        onMessage (m);
                }
            }

            if (document.transportState.load() != 0)
            {
                document.addToPosition (document.bpm.load() * ((double) blockSize / sampleRate) / 60.0);
                document.addToPosition (document.pendingPpqJump.exchange (0.0));
                document.samplePosition += blockSize;
                document.displayPpq.store (document.ppqPosition + document.ppqCompensation);
            }

            ++blockIndex;
        }

        void runBlocks (int count)
        {
            for (int i = 0; i < count; ++i)
                runBlock();
        }

        // Blocks until the transport has reached the given beat.
        void runUntilBeat (double beat)
        {
            while (document.restartRequested.load() || document.ppqPosition + document.ppqCompensation < beat)
                runBlock();
        }

        std::vector<DrivenMessage> takeMessages()
        {
            auto taken = std::move (messages);
            messages.clear();
            return taken;
        }

        double samplesPerBeat() const { return sampleRate * 60.0 / document.bpm.load(); }

        TempelloDocument& document;
        const int blockSize;
        const double sampleRate;
        juce::int64 blockIndex = 0;
        bool keepMessages = true;
        bool keepPositions = false;
        std::function<void (const DrivenMessage&)> onMessage;
        std::vector<DrivenMessage> messages;
        std::vector<double> blockStartPositions;

        juce::AudioBuffer<float> audio { 0, 0 };
        juce::MidiBuffer input;
        std::vector<MidiBufferWrapper> outputs;
    };
}
