#pragma once

#include <JuceHeader.h>

#include <vector>

#include "model/Track.h"

class TempelloDocument;

// The MIDI file that the upper bar's drag handle offers, without any component:
// what goes into it, its bytes, and where it is written.
namespace mididragout
{
    constexpr int ticksPerQuarterNote = 960;
    // Drop targets show the file's name, so it is always the same.
    inline const char* const fileName = "file.mid";
    inline const char* const trackName = "Pulsewright";

    // Whether a track sounds: soloed, or unmuted while nothing of its pattern is soloed.
    bool isAudible (const Track& track);

    // What is audible, under trackLock: in pattern view the selected tracks of
    // the selected pattern, in song view every entry of the song at its start.
    std::vector<Track::ExportedNote> collectNotes (TempelloDocument& document);

    // The Standard MIDI File (format 0, one track, 960 ticks a quarter note)
    // holding the track name and the notes. Notes that would start before the
    // file does move later by whole beats, all by the same amount. Notes of
    // velocity 0 are left out: every reader takes such a note-on for a
    // note-off. At one tick, note-offs come before note-ons, so a note that
    // ends where the next one of its key starts does not cut that one short;
    // a note shorter than half a tick is written one tick long.
    juce::MemoryBlock buildFile (const std::vector<Track::ExportedNote>& notes);

    // A folder of the user's own in the temporary folder, for drag-out files:
    // the shared temporary folder is open to every local user.
    juce::File defaultFolder();

    // Writes the bytes as the named file inside the folder and returns it, or
    // returns no file (with the reason in `why`). The folder is made, open to
    // its owner alone (mode 0700), when it is missing; an existing one must be
    // a real folder (not a link) of this user, and is closed to everyone else.
    // An existing file of that name must be a plain file of this user with no
    // other name: a link is refused, never followed. A file that could not be
    // written whole is removed.
    juce::File writePrivately (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes,
                               juce::String* why = nullptr);
}
