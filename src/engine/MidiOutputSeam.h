#pragma once

#include <JuceHeader.h>

// The one place through which the engine hands messages straight to a MIDI
// output device of the standalone (audition and MIDI thru). Tests put their own
// recorder in place of the devices; the program always uses the devices.
class MidiOutputSeam
{
public:
    virtual ~MidiOutputSeam() = default;

    virtual void sendMessageNow (juce::MidiOutput& device, const juce::MidiMessage& message) = 0;
    virtual void sendBlockOfMessages (juce::MidiOutput& device, const juce::MidiBuffer& buffer,
                                      double millisecondCounterToStartAt, double samplesPerSecond) = 0;

    // The seam in use: the devices themselves unless a test replaced them.
    static MidiOutputSeam& get() noexcept;

    // Replaces the seam (null restores the devices). The replacement is not owned
    // and must outlive its use.
    static void setReplacement (MidiOutputSeam* replacement) noexcept;
};
