#pragma once

// Shared by the host test programs, which load the plug-in as a host would and
// so do not use the framework's test main.

#include <string>
#include <vector>

namespace hosttest
{
    // Points HOME and the XDG folders at a new temporary folder before the
    // plug-in is loaded (it writes its settings, log and backups there). The
    // folder is removed when the program ends, unless PULSEWRIGHT_KEEP_TEST_HOME
    // is set.
    std::string usePrivateHome();

    // The plug-in's folder inside that home.
    std::string programFolder();

    // Names of the regular files directly inside a folder.
    std::vector<std::string> listFiles (const std::string& folder);

    // One MIDI message as the host received it, at its sample position counted
    // from the start of the run.
    struct MidiEvent
    {
        long long sample = 0;
        int status = 0;
        int data1 = 0;
        int data2 = 0;

        bool operator== (const MidiEvent& other) const
        {
            return sample == other.sample && status == other.status
                && data1 == other.data1 && data2 == other.data2;
        }
    };

    // What a new document plays from its start while a host plays at bpm for
    // totalSamples samples: the pattern of 8 beats with notes of key 36 at beats
    // 0, 2, 4 and 6, each 120 ticks (1/8 beat) long, at the velocity byte 90, on
    // the given channel. Positions are rounded to the nearest sample.
    std::vector<MidiEvent> expectedInitialSet (double bpm, double sampleRate, long long totalSamples, int channel = 1);

    std::string describe (const std::vector<MidiEvent>& events);
}
