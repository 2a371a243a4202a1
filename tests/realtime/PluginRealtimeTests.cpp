// The plug-in's block entry allocates and releases nothing once it has warmed
// up, with thru and audition at work (see CountingAllocator.h).

#include "CountingAllocator.h"

#include "plugin/PluginTestSupport.h"

TEST (PluginRealtime, SteadyPlaybackWithThruAndAuditionAllocatesAndReleasesNothing)
{
    PULSEWRIGHT_SKIP_WITHOUT_ALLOCATION_COUNTING();

    TempelloPluginAudioProcessor processor;
    plugintest::ScriptedPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 512);

    auto& track = plugintest::firstTrack (processor.document);   // armed: incoming MIDI goes thru

    juce::AudioBuffer<float> audio (0, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    long allocations = 0, releases = 0, scheduledNotes = 0;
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

            if (counted)
            {
                alloctest::CountingScope counting;
                processor.processBlock (audio, midi);
                allocations += counting.allocations();
                releases += counting.releases();

                // The document's own notes (note 36), apart from the thru copies
                // and the audition notes.
                for (const auto metadata : midi)
                    scheduledNotes += metadata.getMessage().getNoteNumber() == 36 ? 1 : 0;
            }
            else
            {
                processor.processBlock (audio, midi);
            }
        }
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);
    EXPECT_EQ (scheduledNotes, 2 * 8) << "two loops of four notes, each on and off";
    processor.setPlayHead (nullptr);
}
