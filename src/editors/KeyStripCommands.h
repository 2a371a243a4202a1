#pragma once

#include <JuceHeader.h>

#include "model/NoteEvent.h"

class Track;
class Scale;

// The name of a pitch class 0..11 ("C", "C#/Db", ... "B"), as the key-strip menu
// shows the keys of the scale lock; empty outside 0..11 (a key read from a
// damaged file).
juce::String getKeyString (int pitchClass);

// What the items of the piano roll's key-strip menu do to one row (note number) of
// a track, without the menu: the menu adds the undo steps and notifications.
namespace KeyStripCommands
{
    // The note the "Add" items write: the default velocity, 120 ticks, selected,
    // one sub-note, full probability.
    CoreNoteEvent makeDefaultNote (float velocity);

    // Writes the note on the row at every step s with s mod period = offset
    // (period 1: every step), replacing what is there; marks the document modified.
    void addNotes (Track& track, int note, int period, int offset, const CoreNoteEvent& event);

    // Writes the note at each step where the random draw falls below one half.
    void addRandomNotes (Track& track, int note, const CoreNoteEvent& event, juce::Random& random);

    // Selects the existing notes of the row at the steps s with s mod period = offset.
    void selectNotes (Track& track, int note, int period, int offset);

    // Deletes every note of the row; returns whether there was one. Marks the
    // document modified when it removed a note.
    bool removeRow (Track& track, int note);

    // Gives every existing note of the row the stored velocity and refreshes the
    // rendered velocities; returns whether the row held a note (the document is
    // then marked modified).
    bool setRowVelocity (Track& track, int note, float velocity);

    // The same for every row of the track in turn.
    void setVelocityOfAllRows (Track& track, float velocity);

    // Locks the track to a copy of the scale on the key, or unlocks it (key -1,
    // the copy kept and ignored). Returns whether anything changed.
    bool lockScale (Track& track, int key, const Scale& scale);
    bool unlockScale (Track& track);

    // The menu's velocity choices, applied as value / 127.
    constexpr int velocityChoices[] = { 0, 20, 40, 60, 80, 100, 120, 127 };
}
