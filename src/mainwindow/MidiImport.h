#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

#include "mainwindow/MidiFileReader.h"
#include "model/NoteEvent.h"

class TempelloDocument;

// One new track that an import plans: a MIDI track of a file, whole or only the
// notes of one channel.
struct ImportTrackEntry
{
    juce::File file;
    int trackIndex = 0;         // the MIDI track's index in the file, from 0
    int channelFilter = 0;      // 0: the notes of every channel; 1..16: only this channel's
    int channel = 1;            // what "Use channel in the files" gives: the filtered channel,
                                // or the lowest channel the MIDI track's notes use
    juce::String name;          // the MIDI track's name; empty when it has none
};

// MIDI file import without any component: files are read and planned first,
// and only a plan that holds something touches the document, in one place and
// as one undo step. A file that cannot be read is named in a message and
// changes nothing; the other files are imported all the same.
namespace midiimport
{
    // The document's import settings, as the import reads them.
    struct Options
    {
        bool dissolveByChannel = false;
        int channelAssignment = 0;      // 0 fixed, 1 sequential, 2 from the file
        int fixedChannel = 1;
        int startChannel = 1;

        static Options fromDocument (const TempelloDocument& document);
    };

    // New tracks one import may add, whatever its files ask for.
    constexpr int maxTracksPerImport = 1024;
    // The longest note the import writes: the longest track.
    constexpr int maxDurationTicks = 4096 * 960;

    // The tracks a file's content yields, in order: one per MIDI track with a
    // complete note, or one per channel of such a track when dissolving.
    std::vector<ImportTrackEntry> planEntries (const juce::File& file, const midifilereader::Content& content,
                                               bool dissolveByChannel);

    // The step of a note starting at the tick, rounded to the nearest step
    // (halves away from zero); nothing when it lies outside the track's steps.
    std::optional<int> stepFor (juce::int64 tick, int ticksPerQuarterNote, int stepsPerBeat, int numSteps);
    // A note's length at 960 ticks a beat, truncated, at most maxDurationTicks.
    int durationFor (juce::int64 onTick, juce::int64 offTick, int ticksPerQuarterNote);
    float velocityFor (int velocityByte);
    // The channel of the k-th created track; 0 leaves the new track's channel as it is.
    int channelFor (const Options& options, int k, const ImportTrackEntry& entry);
    // The entry's name, or the file's name followed by the track's index.
    juce::String trackNameFor (const ImportTrackEntry& entry);

    struct PlannedNote
    {
        int step = 0;
        int noteNumber = 0;
        CoreNoteEvent event;
    };

    struct PlannedTrack
    {
        ImportTrackEntry entry;
        juce::String name;
        int channel = 0;                    // 0: left as the new track has it
        std::vector<PlannedNote> notes;     // in the file's order; a later one replaces an earlier one's cell
    };

    struct Plan
    {
        std::vector<PlannedTrack> tracks;
        juce::StringArray skipped;          // one line per file that is not imported, naming it
        juce::StringArray damaged;          // one line per damaged track (or missing tracks) of the files
                                            // that are imported, naming the file, the track and what was lost
        int damagedFiles = 0;
    };

    // Plans one file that has been read (or failed to be) into the plan, for
    // tracks of numSteps steps at stepsPerBeat.
    void addFile (Plan& plan, const juce::File& file, const midifilereader::Result& read,
                  const Options& options, int numSteps, int stepsPerBeat);

    // Reads and plans the files in order, for new tracks of the pattern.
    Plan planFiles (const juce::Array<juce::File>& files, const Options& options, int numSteps, int stepsPerBeat);

    // Adds the planned tracks to the document's selected pattern, as one undo
    // step, and tells each new track's listeners; returns how many were added.
    // A plan without tracks changes nothing, nor does one that would take the
    // document past its budget (the user is told). The undo step keeps the plan's
    // notes.
    int apply (TempelloDocument& document, Plan plan);

    // What of a file's content could not be read, one line per damaged track
    // and one for tracks the file ends before; nothing for a sound file.
    juce::StringArray describeDamage (const juce::File& file, const midifilereader::Content& content);

    // What the user is told about the files that were not imported, and about
    // what could not be read of the others; empty when every file was read whole.
    juce::String describeSkipped (const Plan& plan);

    // The import as the options dialog's "Import" runs it: plans the files with
    // the document's settings for its selected pattern, applies the plan and
    // shows one message naming every file that was skipped or not read whole.
    int importFiles (TempelloDocument& document, const juce::Array<juce::File>& files);
}
