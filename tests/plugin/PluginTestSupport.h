#pragma once

// A scripted host for the plug-in processor: a play head whose answers the test
// sets before each block, and a driver that runs blocks and keeps every MIDI
// message the processor hands back with its absolute sample time.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "model/Pattern.h"
#include "model/Track.h"

#include <cmath>
#include <vector>

namespace plugintest
{
    class ScriptedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return position; }

        void play (juce::int64 sample, double ppq, double bpm)
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setTimeInSamples (sample);
            position = info;
        }

        void stop (juce::int64 sample = 0, double ppq = 0.0, double bpm = 120.0)
        {
            play (sample, ppq, bpm);
            position->setIsPlaying (false);
        }

        void giveNothing() { position = juce::nullopt; }

        juce::Optional<PositionInfo> position;
    };

    struct Event
    {
        juce::int64 sample = 0;
        int status = 0;
        int data1 = 0;
        int data2 = 0;

        bool operator== (const Event& o) const
        {
            return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
        }
    };

    inline std::ostream& operator<< (std::ostream& out, const Event& e)
    {
        return out << "@" << e.sample << " " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2;
    }

    inline Event toEvent (const juce::MidiMessage& m, juce::int64 sample)
    {
        const auto* raw = m.getRawData();
        const auto size = m.getRawDataSize();
        return { sample, raw[0], size > 1 ? raw[1] : 0, size > 2 ? raw[2] : 0 };
    }

    class Driver
    {
    public:
        explicit Driver (TempelloPluginAudioProcessor& p, double rate = 48000.0, int maxBlock = 512)
            : processor (p), sampleRate (rate), maximumBlock (maxBlock)
        {
            processor.setPlayHead (&head);
            processor.prepareToPlay (sampleRate, maximumBlock);
        }

        ~Driver() { processor.setPlayHead (nullptr); }

        // One block of the given length; the host plays from `start` at bpm
        // (position = start in beats at that tempo) unless the play head was
        // scripted otherwise beforehand (scripted = true).
        std::vector<Event> block (int length, juce::int64 start, double bpm = 120.0, bool scripted = false)
        {
            if (! scripted)
                head.play (start, (double) start / sampleRate * bpm / 60.0, bpm);

            juce::AudioBuffer<float> audio (juce::jmax (processor.getTotalNumInputChannels(),
                                                        processor.getTotalNumOutputChannels()), length);
            audio.clear();
            midi.swapWith (input);
            input.clear();
            processor.processBlock (audio, midi);

            std::vector<Event> events;

            for (const auto metadata : midi)
            {
                EXPECT_GE (metadata.samplePosition, 0);
                EXPECT_LT (metadata.samplePosition, length);
                events.push_back (toEvent (metadata.getMessage(), start + metadata.samplePosition));
            }

            midi.clear();
            return events;
        }

        // Plays from the start at bpm until totalSamples, in blocks of the given
        // lengths (cycled).
        std::vector<Event> playFromStart (juce::int64 totalSamples, std::vector<int> lengths = { 512 }, double bpm = 120.0)
        {
            std::vector<Event> all;
            juce::int64 start = 0;

            for (size_t i = 0; start < totalSamples; ++i)
            {
                const auto length = (int) juce::jmin ((juce::int64) lengths[i % lengths.size()], totalSamples - start);
                const auto events = block (length, start, bpm);
                all.insert (all.end(), events.begin(), events.end());
                start += length;
            }

            return all;
        }

        TempelloPluginAudioProcessor& processor;
        ScriptedPlayHead head;
        juce::MidiBuffer input;     // MIDI for the next block
        juce::MidiBuffer midi;
        double sampleRate;
        int maximumBlock;
    };

    // The new document's notes (key 36 at beats 0, 2, 4, 6 of an 8-beat loop,
    // 1/8 beat long, velocity byte 90) as a host playing from the start at bpm
    // receives them.
    inline std::vector<Event> expectedInitialSet (double bpm, double sampleRate, juce::int64 totalSamples, int channel = 1)
    {
        const auto samplesPerBeat = 60.0 / bpm * sampleRate;
        std::vector<Event> events;

        for (int loop = 0; loop * 8.0 * samplesPerBeat < (double) totalSamples; ++loop)
        {
            for (const double beat : { 0.0, 2.0, 4.0, 6.0 })
            {
                const auto start = (loop * 8.0 + beat) * samplesPerBeat;
                const auto on = (juce::int64) std::nearbyint (start);
                const auto off = (juce::int64) std::nearbyint (start + 0.125 * samplesPerBeat);

                if (on < totalSamples)
                    events.push_back ({ on, 0x90 + channel - 1, 36, 90 });

                if (off < totalSamples)
                    events.push_back ({ off, 0x80 + channel - 1, 36, 0 });
            }
        }

        std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });
        return events;
    }

    inline Track& firstTrack (TempelloDocument& document)
    {
        return *document.patterns.front()->tracks.front();
    }

    // Counts the notifications a document sends, by category bit.
    class CategoryCounter : public DocInfoUpdateListener
    {
    public:
        explicit CategoryCounter (TempelloDocument& d) : document (d) { document.addListener (this); }
        ~CategoryCounter() override { document.removeListener (this); }

        void onDocInfoUpdate (UpdateCategory category) override
        {
            received.push_back ((int) category);
            onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }

        int count (int category) const
        {
            return (int) std::count (received.begin(), received.end(), category);
        }

        TempelloDocument& document;
        std::vector<int> received;
        std::vector<bool> onMessageThread;
    };

    inline void dispatchMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}
