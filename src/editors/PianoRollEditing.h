#pragma once

#include <JuceHeader.h>

#include "editors/PianoRollGeometry.h"
#include "model/NoteEvent.h"

class Track;

// The rules behind the piano roll's mouse editing, apart from any component: which
// note a point finds, which notes may be written, which notes a rubber band takes.
namespace PianoRollEditing
{
    // What a point finds: a note and its step, and whether the point lies on the
    // note's end edge (where a drag resizes it). Nothing found is note -1, step -1.
    struct NoteHit
    {
        int note = -1;
        int step = -1;
        bool edge = false;

        bool found() const noexcept { return note >= 0; }
        bool operator== (const NoteHit& other) const noexcept
        {
            return note == other.note && step == other.step && edge == other.edge;
        }
    };

    // The note drawn under the view point (x, y). A note is found by its drawn
    // extent, timing shift included, so a point right of a note's own step can
    // find it; the earliest step wins. Only the piano-roll view (stepView false)
    // has end edges: 5 pixels either side of the stored end.
    NoteHit findNoteAt (const Track& track, const PianoRollGeometry& geometry, bool stepView, int x, int y);

    // Whether the track's scale lock lets note n be written (always without a lock).
    bool passesScaleLock (const Track& track, int note);

    // A note as the mouse writes it: the given velocity, 120 ticks, one sub-note,
    // probability 1.
    CoreNoteEvent newNote (float velocity, bool selected);

    // Selects every note that touches the band between two content positions (x from
    // the grid's left edge, y from the content top), judged by its start (timing
    // shift included) and its stored length (one step in the step view). Never
    // deselects.
    void selectNotesInBand (Track& track, const PianoRollGeometry& geometry, bool stepView,
                            juce::Point<float> corner1, juce::Point<float> corner2);
}
