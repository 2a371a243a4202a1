// Counts heap allocations made on the calling thread while a check is armed, to
// show that the plug-in's block entry allocates nothing once it has warmed up.

#include "PluginTestSupport.h"

#include "common/CountingOperatorNew.h"

TEST (PluginRealtime, SteadyPlaybackWithThruAndAuditionAllocatesNothing)
{
    TempelloPluginAudioProcessor processor;
    plugintest::ScriptedPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 512);

    auto& track = plugintest::firstTrack (processor.document);   // armed: incoming MIDI goes thru

    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    long allocations = 0;
    juce::int64 start = 0;

    // Two loops of the pattern to warm up, two more counted.
    for (int loop = 0; loop < 4; ++loop)
    {
        const bool counted = loop >= 2;

        for (int block = 0; block < 375; ++block, start += 512)
        {
            head.play (start, (double) start / 24000.0, 120.0);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 7);

            if (block % 50 == 0)
                track.monitorOut ({ 60 + block % 7 });

            countingAllocations = counted;
            processor.processBlock (audio, midi);
            countingAllocations = false;

            if (counted)
                allocations += std::exchange (allocationCount, 0);
            else
                allocationCount = 0;
        }
    }

    EXPECT_EQ (allocations, 0);
    processor.setPlayHead (nullptr);
}
