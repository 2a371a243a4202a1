// The recording stand-in for MIDI devices that end-to-end tests of the built
// program select: one output, and every message sent to it written to a file
// with its due time.

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "standalone/RecordingMidiBackend.h"

TEST (RecordingMidiBackend, ListsOneOutputAndWritesEachMessageWithItsDueTime)
{
    const juce::TemporaryFile record ("record.txt");
    RecordingMidiBackend recorder (record.getFile());

    EXPECT_TRUE (recorder.getAvailableDevices (true).isEmpty());
    const auto outputs = recorder.getAvailableDevices (false);
    ASSERT_EQ (outputs.size(), 1);
    EXPECT_EQ (outputs[0].name, RecordingMidiBackend::outputName);

    auto* device = recorder.openOutput (outputs[0].identifier);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (recorder.openOutput ("something else"), nullptr);

    juce::MidiBuffer block;
    block.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    block.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), 4800);
    recorder.sendBlockOfMessages (*device, block, 1000.0, 48000.0);
    recorder.flush();

    const auto lines = juce::StringArray::fromLines (record.getFile().loadFileAsString().trim());
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "1000.000 90 3c 5a");
    EXPECT_EQ (lines[1], "1100.000 80 3c 00");
    recorder.closeOutput (device);
}
