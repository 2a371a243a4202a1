#pragma once

#include <JuceHeader.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the notes of a Standard MIDI File for the import.
//
// MIDI files come from anywhere, so this reader trusts nothing in them: every
// length is checked against the bytes that are really there, the work a file
// can ask for (its size, its tracks, its note events) is bounded before
// anything is allocated for it, and the events are ordered with a comparison of
// our own that is a true ordering. (The framework's reader of this version sorts
// with one that is not, which is undefined behaviour on a crafted file, and
// pairs notes in quadratic time.) A file that breaks off or turns malformed is
// read as far as it is sound, and each track says what of it was not read.
//
// A track is read on past a fault only where the bytes leave no doubt about
// where the next event starts: a byte with its top bit set where a data byte
// belongs is a status byte (MIDI's own rule), so the event it breaks is left out
// and the byte starts the next event, at the same time. Where the bytes give no
// such hold (data without any status, a time of more than four bytes) the rest
// of the track is not read.
//
// Notes pair the way MIDI players hear them: a note-on (a velocity above 0)
// ends at the next note-off of its key and channel (status 8n, or 9n with
// velocity 0), or where the next note-on of that key and channel starts,
// whichever comes first; events at one tick are taken note-offs first. A
// note-on that nothing ends is left out.
namespace midifilereader
{
    // What one file may ask for. A real file lies far below each of them.
    namespace limits
    {
        constexpr juce::int64 maxFileBytes = (juce::int64) 16 << 20;
        constexpr int maxTracks = 1024;                           // track chunks of one file
        constexpr size_t maxNoteEvents = (size_t) 1 << 21;        // note-ons and note-offs of one file
        constexpr int maxNameCharacters = 256;                    // longer track names are cut
    }

    // One paired note. Ticks count from the start of its track.
    struct Note
    {
        juce::int64 onTick = 0;
        juce::int64 offTick = 0;
        int channel = 1;            // 1..16
        int noteNumber = 0;         // 0..127
        int velocity = 1;           // 1..127
    };

    // What of a track could not be read.
    struct Damage
    {
        int eventsLeftOut = 0;      // events dropped so that the ones after them could be read
        int unreadableFrom = 0;     // the event (counted from 1) from which on nothing more could be
                                    // read; 0 when the track was read to its end
        bool cutShort = false;      // the file ends inside the track: what it held past that is missing

        bool any() const noexcept   { return eventsLeftOut > 0 || unreadableFrom > 0 || cutShort; }
    };

    struct Track
    {
        juce::String name;          // the first track-name event's text; empty when none
        std::vector<Note> notes;    // in the order of their note-ons
        Damage damage;
    };

    enum class Problem
    {
        none,
        cannotOpen,                 // missing, a folder, or unreadable
        tooLarge,                   // more bytes than limits::maxFileBytes
        notMidi,                    // no Standard MIDI File header
        smpteTime,                  // times in SMPTE frames, not in beats
        noDivision,                 // 0 ticks per quarter note
        tooManyTracks,
        tooManyEvents
    };

    struct Content
    {
        int ticksPerQuarterNote = 0;
        std::vector<Track> tracks;  // every track chunk, in file order
        int declaredTracks = 0;     // as the header gives them; more than there are when the file
                                    // ends before some of them
        int missingTracks() const noexcept  { return std::max (0, declaredTracks - (int) tracks.size()); }
    };

    struct Result
    {
        Problem problem = Problem::none;
        Content content;            // empty unless problem is none
    };

    Result read (const void* data, size_t numBytes);
    Result read (const juce::File& file);

    // Why a file was not read, as a phrase to follow its name.
    juce::String describe (Problem problem);

    // The text of a name given as bytes (a track's name event, or a file's name
    // as another system wrote it), up to its first zero byte and at most
    // limits::maxNameCharacters characters: strict UTF-8 as it stands, anything
    // else read in a single-byte code page, so that it is always text.
    juce::String nameFromBytes (const void* bytes, size_t numBytes);
}
