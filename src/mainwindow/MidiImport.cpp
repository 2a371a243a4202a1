/*
 * Turns MIDI files that have been read into new tracks of the selected pattern, in two passes.
 * First, planFiles reads each file, and addFile turns its content into PlannedTracks, one per
 * entry from planEntries, placing each note with stepFor, durationFor and velocityFor. Then apply
 * asks the document's budget once for everything, adds the tracks, pushes one ActionGroup of
 * ImportedTrackAddition steps and tells the new tracks' listeners. A file that fails or is refused
 * leaves a line in the plan and the other files go on. importFiles must describe the plan before
 * apply, because apply takes the plan and moves the notes out of it.
 */
#include "mainwindow/MidiImport.h"

#include "model/Action.h"
#include "model/AlertSeam.h"
#include "model/DocumentBudget.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <bitset>
#include <cmath>
#include <memory>

namespace midiimport
{
namespace
{
    int channelOrDefault (int channel) noexcept
    {
        // A settings file edited by hand may hold anything; the channel editors
        // show 1 for a value they do not take, and the import uses what they show.
        return channel >= 1 && channel <= 16 ? channel : 1;
    }

    // The undo step of one imported track. It keeps the new track's element
    // without its notes, and the notes as they were planned, rather than the
    // whole element with one child per note: redo brings back the same track,
    // and a large import costs neither the time nor the memory of an element
    // per note.
    class ImportedTrackAddition : public Action
    {
    public:
        // The track is stored as XML as it stands when the step is built, together with its uuid,
        // so undo can find it and redo can rebuild it.
        ImportedTrackAddition (TempelloDocument& doc, const juce::String& patternUuidIn, const Track& track,
                               std::vector<PlannedNote> notesIn)
            : document (doc),
              patternUuid (patternUuidIn),
              trackXml (track.exportToXML (true)),
              trackUuid (track.uuid),
              notes (std::move (notesIn))
        {
        }

        void undo() override
        {
            // Removes the track by its uuid; when the pattern has gone, undo does nothing.
            if (auto pattern = document.getPatternByUuid (patternUuid))
                pattern->removeTrack (trackUuid);
        }

        void redo() override
        {
            const auto pattern = document.getPatternByUuid (patternUuid);

            if (pattern == nullptr)
                return;

            // Rebuilds the track at the end of the pattern from the stored XML, then writes the
            // notes; a note whose step is not below the track's current step count is left out.
            pattern->insertTrack (trackXml.get(), "end");

            if (const auto track = pattern->getTrackByUuid (trackUuid))
            {
                for (const auto& note : notes)
                    if (note.step < track->getNumSteps())
                        track->setNoteWOApplyModulation (note.step, note.noteNumber, note.event);

                // Renders once after all the cells are written, as apply does, and tells listeners
                // of the notes as one change.
                track->applyAllModulation (true);
                track->notifyListeners (Track::NotesChanged);
            }
        }

    private:
        TempelloDocument& document;
        juce::String patternUuid;
        std::unique_ptr<juce::XmlElement> trackXml;
        juce::String trackUuid;
        std::vector<PlannedNote> notes;
    };
}

//==============================================================================
Options Options::fromDocument (const TempelloDocument& document)
{
    Options options;
    options.dissolveByChannel = document.dissolveByChannelOnImport;
    options.channelAssignment = document.channelAssignmentOnImport;
    // Both channels pass through channelOrDefault, so a stored 0 or 17 becomes 1;
    // channelAssignment is taken as stored, and channelFor maps any value other than 0..2 to 0.
    options.fixedChannel = channelOrDefault (document.fixedChannelOnImport);
    options.startChannel = channelOrDefault (document.startChannelOnImport);
    return options;
}

// Collects each track's channels in a bitset indexed 1..16 (bit 0 stays unused), then walks them
// from 1 up. When dissolving, it pushes one entry per used channel, filtered to that channel.
// Otherwise it pushes one whole-track entry carrying the lowest used channel, and the break stops
// the walk there. A track without notes sets no bit and yields no entry. Example: notes on
// channels 10 and 2 give entries for 2 and 10 when dissolving, or a single entry with channel 2
// otherwise.
std::vector<ImportTrackEntry> planEntries (const juce::File& file, const midifilereader::Content& content,
                                           bool dissolveByChannel)
{
    std::vector<ImportTrackEntry> entries;

    for (size_t t = 0; t < content.tracks.size(); ++t)
    {
        const auto& track = content.tracks[t];
        std::bitset<17> channels;

        for (const auto& note : track.notes)
            channels.set ((size_t) note.channel);

        ImportTrackEntry entry;
        entry.file = file;
        entry.trackIndex = (int) t;
        entry.name = track.name;

        for (int channel = 1; channel <= 16; ++channel)
        {
            if (! channels.test ((size_t) channel))
                continue;

            if (dissolveByChannel)
            {
                entry.channelFilter = channel;
                entry.channel = channel;
                entries.push_back (entry);
            }
            else
            {
                entry.channelFilter = 0;
                entry.channel = channel;
                entries.push_back (entry);
                break;
            }
        }
    }

    return entries;
}

// Example at 480 ticks a quarter and 4 steps a beat: tick 120 gives 1.0, step 1; tick 60 gives
// 0.5, rounded to step 1; tick 1920 with 16 steps gives 16.0, which lies outside, so the result is
// nothing.
std::optional<int> stepFor (juce::int64 tick, int ticksPerQuarterNote, int stepsPerBeat, int numSteps)
{
    if (ticksPerQuarterNote <= 0)
        return std::nullopt;

    // std::round takes halves away from zero.
    const auto step = std::round ((double) stepsPerBeat * ((double) tick / (double) ticksPerQuarterNote));

    // The range is written negated so that a NaN, for which both comparisons are false, also
    // yields nothing; negative steps are refused as well.
    if (! (step >= 0.0 && step < (double) numSteps))
        return std::nullopt;

    return (int) step;
}

// Rescales the length to 960 ticks a quarter: 240 ticks at 480 a quarter give 0.5 × 960 = 480. No
// division, no length or reversed ticks give 0.
int durationFor (juce::int64 onTick, juce::int64 offTick, int ticksPerQuarterNote)
{
    if (ticksPerQuarterNote <= 0 || offTick <= onTick)
        return 0;

    const auto ticks = std::trunc ((double) (offTick - onTick) / (double) ticksPerQuarterNote * 960.0);
    // Clamped while still a double, before the conversion, so a very long note cannot overflow
    // int; the result stops at maxDurationTicks, 3,932,160.
    return ticks >= (double) maxDurationTicks ? maxDurationTicks : (int) ticks;
}

// Maps bytes 1..127 to about 0.008..1.0, with 64 giving about 0.504; jmin keeps any larger byte at
// 1.0.
float velocityFor (int velocityByte)
{
    return juce::jmin (1.0f, (float) velocityByte / 127.0f);
}

// k counts the tracks already planned in the whole import, not only in this file, so sequential
// numbering runs on across files. Example with start 5: k 0 gives 5, k 11 gives 16, and k 12 wraps
// to 1. Mode 2 takes the entry's channel; any other mode returns 0, which apply reads as leaving
// the channel alone.
int channelFor (const Options& options, int k, const ImportTrackEntry& entry)
{
    switch (options.channelAssignment)
    {
        case 0:  return channelOrDefault (options.fixedChannel);
        case 1:  return ((k + channelOrDefault (options.startChannel) - 1) % 16) + 1;
        case 2:  return entry.channel;
        default: return 0;
    }
}

namespace
{
    // A file's name keeps the bytes it has on disk, which need not be UTF-8 (an
    // archive made on another system); where it names a track or a message it
    // is read as text, as a track's own name is.
    juce::String shownFileName (const juce::File& file)
    {
        const auto name = file.getFileName();
        return midifilereader::nameFromBytes (name.toRawUTF8(), name.getNumBytesAsUTF8());
    }
}

// A name from the file wins; otherwise the index is appended directly to the file name, so track 0
// of drums.mid becomes drums.mid0.
juce::String trackNameFor (const ImportTrackEntry& entry)
{
    if (entry.name.isNotEmpty())
        return entry.name;

    return shownFileName (entry.file) + juce::String (entry.trackIndex);
}

//==============================================================================
void addFile (Plan& plan, const juce::File& file, const midifilereader::Result& read,
              const Options& options, int numSteps, int stepsPerBeat)
{
    // Every line this file adds to the plan starts with its quoted name and a space, followed by
    // describe's phrase or the reason for the refusal.
    const auto quotedName = "\"" + shownFileName (file) + "\" ";

    if (read.problem != midifilereader::Problem::none)
    {
        plan.skipped.add (quotedName + midifilereader::describe (read.problem));
        return;
    }

    const auto entries = planEntries (file, read.content, options.dissolveByChannel);

    // The limit also counts tracks planned from earlier files. A file over it is refused whole,
    // before its damage is described, so it appears only among the skipped files.
    if (plan.tracks.size() + entries.size() > (size_t) maxTracksPerImport)
    {
        plan.skipped.add (quotedName + "would take the import past "
                          + juce::String (maxTracksPerImport) + " new tracks");
        return;
    }

    // Damage is reported for every accepted file, even one whose tracks yield no entries, and is
    // counted once per file for describeSkipped's wording.
    const auto damage = describeDamage (file, read.content);

    if (! damage.isEmpty())
    {
        plan.damaged.addArray (damage);
        ++plan.damagedFiles;
    }

    const auto tpq = read.content.ticksPerQuarterNote;

    for (const auto& entry : entries)
    {
        PlannedTrack planned;
        planned.entry = entry;
        planned.name = trackNameFor (entry);
        planned.channel = channelFor (options, (int) plan.tracks.size(), entry);

        for (const auto& note : read.content.tracks[(size_t) entry.trackIndex].notes)
        {
            // A channelFilter of 0 takes the notes of every channel.
            if (entry.channelFilter > 0 && note.channel != entry.channelFilter)
                continue;

            const auto step = stepFor (note.onTick, tpq, stepsPerBeat, numSteps);

            // Notes before the first step or past the last one are dropped without any report.
            if (! step.has_value())
                continue;

            PlannedNote plannedNote;
            plannedNote.step = *step;
            plannedNote.noteNumber = note.noteNumber;
            plannedNote.event.velocity = velocityFor (note.velocity);
            plannedNote.event.durationTick = durationFor (note.onTick, note.offTick, tpq);
            plannedNote.event.substepDiv = 1;
            plannedNote.event.ssDivMethod = false;
            plannedNote.event.probability = 1.0f;
            planned.notes.push_back (plannedNote);
        }

        plan.tracks.push_back (std::move (planned));
    }
}

Plan planFiles (const juce::Array<juce::File>& files, const Options& options, int numSteps, int stepsPerBeat)
{
    Plan plan;

    for (const auto& file : files)
    {
        // Nothing names a file here: there is nothing to read or to report.
        if (file == juce::File())
            continue;

        // Each file is read only here; a failed read becomes a skipped line inside addFile and
        // does not end the loop.
        addFile (plan, file, midifilereader::read (file), options, numSteps, stepsPerBeat);
    }

    return plan;
}

int apply (TempelloDocument& document, Plan plan)
{
    const auto pattern = document.selectedPattern;

    // With no selected pattern or an empty plan, nothing changes and the budget is not asked.
    if (plan.tracks.empty() || pattern == nullptr)
        return 0;

    // All of it or nothing: the new tracks with every planned note, asked of the
    // document's budget once.
    DocumentSize growth;

    for (const auto& planned : plan.tracks)
    {
        // Each new track is sized for the selected pattern's beats at 4 steps a beat, the same
        // step count importFiles plans with.
        growth += documentbudget::sizeOfNewTrack (Track::stepsFor ((int) pattern->numBeats, 4));

        for (const auto& note : planned.notes)
            growth += documentbudget::sizeOfNote (note.event);
    }

    // A refusal leaves the document untouched; the text given here is what mayGrow has for the
    // user.
    if (! document.mayGrow (growth, "The MIDI file can not be imported."))
        return 0;

    auto group = std::make_unique<ActionGroup>();
    std::vector<std::shared_ptr<Track>> created;

    for (auto& planned : plan.tracks)
    {
        const auto added = pattern->addBudgetedTrack (planned.name);
        const auto track = pattern->getTrackByUuid (added.first);

        // A track that cannot be found after adding gets no channel, notes or undo step.
        if (track == nullptr)
            continue;

        // A channel of 0 from channelFor, or one equal to the track's current channel, writes
        // nothing and does not touch the document.
        if (planned.channel >= 1 && planned.channel <= 16 && planned.channel != track->midiOutChannel.load())
        {
            track->midiOutChannel.store (planned.channel);
            document.touch();
        }

        // The cells first and one rendering after them: the same notes as
        // rendering after each, without a rendering per note.
        for (const auto& note : planned.notes)
            track->setNoteWOApplyModulation (note.step, note.noteNumber, note.event);

        track->applyAllModulation (true);

        // planned.notes is moved into the undo step, so the plan holds no notes after this; the
        // step keeps the track's XML as it stands here, after its notes were written.
        group->add (std::make_unique<ImportedTrackAddition> (document, pattern->uuid, *track, std::move (planned.notes)));
        created.push_back (track);
    }

    // When no track could be found, nothing is pushed and the document is not touched.
    if (created.empty())
        return 0;

    document.touch();
    // All the new tracks go in as one undo step; the unique_ptr releases the group to push.
    document.actionManager.push (group.release());

    for (const auto& track : created)
    {
        // The listener list is copied first, so a listener that adds or removes itself during the
        // call does not change the list being walked.
        const auto listeners = track->listeners;

        for (auto* listener : listeners)
            listener->onTrackInforUpdate (Track::SettingsChanged | Track::RangeChanged);
    }

    return (int) created.size();
}

// Example: a second track named Bass with 3 events left out and cut short gives "a.mid", track 2
// ("Bass"): 3 events left out; cut short by the end of the file.
juce::StringArray describeDamage (const juce::File& file, const midifilereader::Content& content)
{
    juce::StringArray lines;
    const auto quotedName = "\"" + shownFileName (file) + "\"";

    for (size_t t = 0; t < content.tracks.size(); ++t)
    {
        const auto& track = content.tracks[t];
        const auto& damage = track.damage;

        if (! damage.any())
            continue;

        juce::StringArray what;

        if (damage.eventsLeftOut > 0)
            what.add (juce::String (damage.eventsLeftOut) + (damage.eventsLeftOut == 1 ? " event" : " events")
                      + " left out");

        if (damage.unreadableFrom > 0)
            what.add ("unreadable from event " + juce::String (damage.unreadableFrom) + " on");

        if (damage.cutShort)
            what.add ("cut short by the end of the file");

        // Tracks counted from 1, as MIDI programs show them.
        lines.add (quotedName + ", track " + juce::String ((int) t + 1)
                   + (track.name.isNotEmpty() ? " (\"" + track.name + "\")" : juce::String())
                   + ": " + what.joinIntoString ("; "));
    }

    // Tracks that the header declares but the file never reaches get one line of their own, after
    // the per-track lines.
    if (const auto missing = content.missingTracks(); missing > 0)
        lines.add (quotedName + ": the file ends before " + juce::String (missing) + " of the "
                   + juce::String (content.declaredTracks) + " tracks it declares");

    return lines;
}

juce::String describeSkipped (const Plan& plan)
{
    juce::StringArray sections;

    // The singular or plural headings follow the number of skipped lines and of damaged files. The
    // two sections are split by a blank line; with neither, the result is empty and importFiles
    // shows nothing.
    if (! plan.skipped.isEmpty())
        sections.add ((plan.skipped.size() == 1 ? "This file was not imported:\n" : "These files were not imported:\n")
                      + plan.skipped.joinIntoString ("\n"));

    if (! plan.damaged.isEmpty())
        sections.add ((plan.damagedFiles == 1 ? "Part of this file could not be read:\n"
                                              : "Parts of these files could not be read:\n")
                      + plan.damaged.joinIntoString ("\n"));

    return sections.joinIntoString ("\n\n");
}

int importFiles (TempelloDocument& document, const juce::Array<juce::File>& files)
{
    const auto pattern = document.selectedPattern;

    if (pattern == nullptr)
        return 0;

    // Plans for the selected pattern's steps at 4 steps a beat; the message is built before apply,
    // because apply takes the plan by value and empties its notes.
    auto plan = planFiles (files, Options::fromDocument (document), Track::stepsFor ((int) pattern->numBeats, 4), 4);
    const auto message = describeSkipped (plan);
    const auto created = apply (document, std::move (plan));

    // The message is shown even when tracks were added, since it covers only the files and tracks
    // that were not read whole.
    if (message.isNotEmpty())
        alerts::showMessage ("MIDI file import", message);

    return created;
}
}
