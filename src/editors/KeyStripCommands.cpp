/*
 * Carries out the key-strip menu's row edits directly on a track's step grid. These cover writing
 * a note across steps, at a period or at random, selecting, deleting, setting a row's velocity,
 * and setting or clearing the scale lock. Each write first asks the document's budget for room for
 * the whole batch and does nothing when refused. Deletes and velocity changes mark the document
 * modified once after their loop, and only when a note was touched.
 */
#include "editors/KeyStripCommands.h"

#include "model/DocumentBudget.h"
#include "model/Tempello.h"
#include "model/Track.h"
#include "model/TrackDocument.h"

juce::String getKeyString (int pitchClass)
{
    static const char* const names[] = { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };

    // A class outside 0..11 gives an empty string instead of reading past the 12 names.
    if (pitchClass < 0 || pitchClass >= 12)
        return {};

    return names[pitchClass];
}

namespace KeyStripCommands
{
    CoreNoteEvent makeDefaultNote (float velocity)
    {
        CoreNoteEvent event;
        event.velocity = velocity;
        event.durationTick = 120;
        event.selected = true;
        event.substepDiv = 1;
        event.ssDivMethod = false;
        event.muted = false;
        // Every sub-note's relative velocity delta starts at zero.
        event.deltaVelRelAdditive.fill (0.0f);
        event.probability = 1.0f;
        return event;
    }

    void addNotes (Track& track, int note, int period, int offset, const CoreNoteEvent& event)
    {
        if (period < 1 || note < 0 || note >= Track::numNoteNumbers)
            return;

        // The budget is asked for steps / period + 1 notes, an upper bound on the matches: 16
        // steps with period 4 ask for 5 and write at most 4. An offset outside 0 .. period - 1
        // matches no step, so nothing is written.
        if (! track.document.mayGrow (documentbudget::sizeOfNote (event) * (juce::int64) (track.getNumSteps() / period + 1),
                                      "The notes can not be added."))
            return;

        for (int step = 0; step < track.getNumSteps(); ++step)
            if (step % period == offset)
                track.setNote (step, note, event, true);
    }

    void addRandomNotes (Track& track, int note, const CoreNoteEvent& event, juce::Random& random)
    {
        if (note < 0 || note >= Track::numNoteNumbers)
            return;

        // Asks for room for a note at every step, the most the draws can write.
        if (! track.document.mayGrow (documentbudget::sizeOfNote (event) * (juce::int64) track.getNumSteps(),
                                      "The notes can not be added."))
            return;

        for (int step = 0; step < track.getNumSteps(); ++step)
            if (random.nextDouble() < 0.5)
                track.setNote (step, note, event, true);
    }

    void selectNotes (Track& track, int note, int period, int offset)
    {
        if (period < 1 || note < 0 || note >= Track::numNoteNumbers)
            return;

        for (int step = 0; step < track.getNumSteps(); ++step)
            if (step % period == offset)
                if (auto& cell = track.grid[(size_t) step][(size_t) note]; cell.exists)
                    cell.core.selected = true;
    }

    bool removeRow (Track& track, int note)
    {
        if (note < 0 || note >= Track::numNoteNumbers)
            return false;

        bool removed = false;

        for (int step = 0; step < track.getNumSteps(); ++step)
        {
            if (track.grid[(size_t) step][(size_t) note].exists)
            {
                track.delNote (step, note, false);
                removed = true;
            }
        }

        // The document is touched once after the loop, not once per deleted note.
        if (removed)
            track.document.touch();

        return removed;
    }

    bool setRowVelocity (Track& track, int note, float velocity)
    {
        if (note < 0 || note >= Track::numNoteNumbers)
            return false;

        bool any = false;

        for (int step = 0; step < track.getNumSteps(); ++step)
        {
            if (auto& cell = track.grid[(size_t) step][(size_t) note]; cell.exists)
            {
                cell.core.velocity = velocity;
                any = true;
            }
        }

        if (any)
        {
            // Runs once, only when some note changed, after all velocities are stored.
            track.applyAllModulation (false);
            track.document.touch();
        }

        return any;
    }

    void setVelocityOfAllRows (Track& track, float velocity)
    {
        // Each row marks the document modified on its own when it held a note.
        for (int note = 0; note < Track::numNoteNumbers; ++note)
            setRowVelocity (track, note, velocity);
    }

    bool lockScale (Track& track, int key, const Scale& scale)
    {
        if (key < 0 || key >= 12)
            return false;

        track.lockedScaleKey = key;
        // The track gets its own copy of the scale, so later changes to the caller's Scale do not
        // reach it.
        track.lockedScale = std::make_unique<Scale> (scale);
        return true;
    }

    bool unlockScale (Track& track)
    {
        // -1 is the unlocked state, so a second unlock reports no change.
        if (track.lockedScaleKey == -1)
            return false;

        track.lockedScaleKey = -1;
        return true;
    }
}
