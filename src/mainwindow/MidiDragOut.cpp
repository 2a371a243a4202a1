#include "mainwindow/MidiDragOut.h"

#include "model/FileDescriptor.h"
#include "model/Pattern.h"
#include "model/RegularFile.h"
#include "model/Song.h"
#include "model/TempelloDocument.h"
#include "model/TrackLock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mididragout
{
namespace
{
    // Events at one tick: the name first, then the note-offs, then the
    // note-ons, so that a note ending where the next of its key starts ends
    // before that one begins.
    enum DragOutEventRank
    {
        nameRank,
        offRank,
        onRank
    };

    struct DragOutEvent
    {
        int tick = 0;
        int rank = 0;
        size_t order = 0;
        juce::MidiMessage message;
    };

    bool dragOutEventBefore (const DragOutEvent& a, const DragOutEvent& b) noexcept
    {
        if (a.tick != b.tick)   return a.tick < b.tick;
        if (a.rank != b.rank)   return a.rank < b.rank;
        return a.order < b.order;
    }

    juce::File refuseDragOut (juce::String* why, const juce::String& reason)
    {
        if (why != nullptr)
            *why = reason;

        return {};
    }
}

//==============================================================================
bool isAudible (const Track& track)
{
    return track.solo.load() == 1 || (track.soloActive.load() != 1 && track.mute.load() == 0);
}

std::vector<Track::ExportedNote> collectNotes (TempelloDocument& document)
{
    std::vector<Track::ExportedNote> notes;
    std::lock_guard<RecursivePriorityMutex> lock (trackLock);

    if (document.patternMode.load())
    {
        if (const auto pattern = document.selectedPattern)
            for (const auto& track : pattern->tracks)
                if (track->selected && isAudible (*track))
                    track->exportNotes (notes, 0.0);
    }
    else if (document.song != nullptr)
    {
        for (const auto& entry : document.song->entries)
            if (entry.pattern != nullptr)
                for (const auto& track : entry.pattern->tracks)
                    if (isAudible (*track))
                        track->exportNotes (notes, entry.start);
    }

    return notes;
}

juce::MemoryBlock buildFile (const std::vector<Track::ExportedNote>& allNotes)
{
    std::vector<Track::ExportedNote> notes;
    notes.reserve (allNotes.size());

    for (const auto& note : allNotes)
        if (note.velocity > 0 && std::isfinite (note.onTick) && std::isfinite (note.offTick))
            notes.push_back (note);

    // The whole number of beats that brings the earliest event, the name at
    // tick 0 included, to tick 0 or later.
    double earliest = 0.0;

    for (const auto& note : notes)
        earliest = std::min ({ earliest, note.onTick, note.offTick });

    const auto shift = earliest < 0.0 ? ticksPerQuarterNote * std::ceil (-earliest / ticksPerQuarterNote) : 0.0;

    std::vector<DragOutEvent> events;
    events.reserve (notes.size() * 2 + 1);

    // The framework's writer rounds each time to the nearest tick the same way.
    events.push_back ({ juce::roundToInt (shift), nameRank, 0,
                        juce::MidiMessage::textMetaEvent (3, trackName) });

    for (const auto& note : notes)
    {
        const auto on = juce::roundToInt (note.onTick + shift);
        // A note shorter than half a tick keeps one tick: ended at the tick it
        // starts, readers that take note-offs first would leave it sounding.
        const auto off = std::max (on + 1, juce::roundToInt (note.offTick + shift));

        events.push_back ({ on, onRank, events.size(),
                            juce::MidiMessage::noteOn (note.channel, note.note, (juce::uint8) note.velocity) });
        events.push_back ({ off, offRank, events.size(), juce::MidiMessage (0x80 + note.channel - 1, note.note, 0) });
    }

    std::sort (events.begin(), events.end(), dragOutEventBefore);

    juce::MidiMessageSequence sequence;

    for (auto& event : events)
    {
        event.message.setTimeStamp ((double) event.tick);
        sequence.addEvent (event.message);
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (sequence);

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        file.writeTo (out, 0);
    }
    return bytes;
}

juce::File defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("Pulsewright-" + juce::String ((juce::int64) ::geteuid()));
}

juce::File writePrivately (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes,
                           juce::String* why)
{
    if (! juce::File::isAbsolutePath (folder.getFullPathName()) || name.isEmpty() || name.containsChar ('/'))
        return refuseDragOut (why, "no folder or file name to write to");

    const auto folderPath = folder.getFullPathName().toStdString();
    const auto me = ::geteuid();

    if (::mkdir (folderPath.c_str(), 0700) != 0 && errno != EEXIST)
        return refuseDragOut (why, "the folder could not be made: " + juce::String (std::strerror (errno)));

    // Opened without following a link, then checked and used through the
    // descriptor only: nothing can swap it for something else in between.
    const FileDescriptor directory (::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    if (! directory.isOpen())
        return refuseDragOut (why, "the folder is a link or cannot be opened");

    struct stat folderState {};

    if (::fstat (directory.get(), &folderState) != 0 || ! S_ISDIR (folderState.st_mode) || folderState.st_uid != me)
        return refuseDragOut (why, "the folder belongs to someone else");

    if ((folderState.st_mode & 077) != 0 && ::fchmod (directory.get(), 0700) != 0)
        return refuseDragOut (why, "the folder cannot be closed to other users");

    // Opened without waiting for a reader: a FIFO put in the file's place is
    // refused rather than blocking the drag.
    const auto fileNameText = name.toStdString();
    const FileDescriptor output (regularfile::openAt (directory.get(), fileNameText.c_str(), O_WRONLY | O_CREAT,
                                                         regularfile::Links::refuse, 0600));

    if (! output.isOpen())
        return refuseDragOut (why, "the file is a link or cannot be opened");

    struct stat fileState {};

    if (::fstat (output.get(), &fileState) != 0 || ! S_ISREG (fileState.st_mode) || fileState.st_uid != me
        || fileState.st_nlink != 1)
        return refuseDragOut (why, "the file is not a plain file of this user alone");

    if (::ftruncate (output.get(), 0) != 0 || ! filedescriptor::writeAll (output.get(), bytes.getData(), bytes.getSize()))
    {
        ::unlinkat (directory.get(), fileNameText.c_str(), 0);
        return refuseDragOut (why, "the file could not be written");
    }

    return folder.getChildFile (name);
}
}
