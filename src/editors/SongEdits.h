#pragma once

#include <JuceHeader.h>

#include <functional>

class TempelloDocument;

// The song edits of the song timeline and the song keys. Each change of the
// entries is one undo step holding the song's XML before and after; the entry
// list changes under trackLock, because the real-time side walks it.
// Message thread only.
namespace songedits
{
    // Runs the change between the song's "before" and "after" snapshots and
    // pushes them as one step, whether or not anything changed.
    void pushSongChange (TempelloDocument& document, const std::function<void()>& change);

    // A pattern tile dropped on the lane: a new entry of that pattern, before the
    // entry at insertIndex (at the end for -1), becomes the only selected entry.
    // False, and nothing changes, when no pattern has that uuid, or when the
    // document's budget refuses the entry (the user is told).
    bool dropPattern (TempelloDocument& document, const juce::String& patternUuid, int insertIndex);

    // Moves the first selected entry before the entry at insertIndex (to the end
    // when insertIndex is the number of entries). True when an undo step was
    // pushed: nothing happens without a selected entry or when the entry would
    // land on its own place.
    bool moveSelectedEntry (TempelloDocument& document, int insertIndex);

    // "Delete" and "Duplicate" of the selected entries, each always one undo step,
    // but for a duplication the document's budget refuses (the user is told).
    void removeSelectedEntries (TempelloDocument& document);
    void duplicateSelectedEntries (TempelloDocument& document);

    // Playback moves to that beat of the song, unsnapped; past the song's end it
    // goes to the end (to 0 in an empty song). False, and nothing moves, before
    // the song's start.
    bool locate (TempelloDocument& document, double beat);
}
