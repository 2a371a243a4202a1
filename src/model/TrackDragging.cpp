/*
 * Moves, copies and resizes a track's selected notes. dragStartForSelected records every selected
 * note in dragOriginals, keyed by its own cell in draggingNotes. Each dragSelected call then
 * either stretches the durations in the grid directly (resize) or rekeys draggingNotes under new
 * target cells (move). dragEndForSelected writes the result and renders once. moveSelected and
 * repeatSelected run a whole drag in one call and return at once while isMoving or isResizing is
 * set.
 */
#include "model/Track.h"

#include "model/DocumentBudget.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One integer per cell, for example 2 * numNoteNumbers + 60 for step 2, note 60. It stays
    // unique while the note is below numNoteNumbers, and writeDraggedNotes splits it back with /
    // and %.
    int cellKey (int step, int note) { return step * Track::numNoteNumbers + note; }

    int wrapStep (int step, int numSteps)
    {
        // Wraps both ways: with 16 steps, step 17 gives 1 and step -1 gives 15. A track without
        // steps gives 0.
        return numSteps > 0 ? ((step % numSteps) + numSteps) % numSteps : 0;
    }
}

void Track::dragStartForSelected (bool resize, int anchorNote)
{
    isMoving = ! resize;
    isResizing = resize;
    draggingNotes.clear();
    dragOriginals.clear();
    dragStepOffset = 0;
    dragNoteOffset = 0;
    dragAnchorNote = anchorNote;

    for (size_t s = 0; s < stepNoteSets.size(); ++s)
    {
        for (auto n : stepNoteSets[s])
        {
            const auto* cell = grid.find (s, n);

            if (cell == nullptr || ! cell->core.selected)
                continue;

            DraggingTempNote entry;
            entry.step = (int32_t) s;
            entry.noteNo = n;
            entry.event = cell->core;
            entry.event.selected = true;

            dragOriginals.push_back (entry);
            draggingNotes.emplace (cellKey ((int) s, n), entry);
        }
    }
}

bool Track::dragSelected (float steps, float semitones, bool snap)
{
    if (isResizing)
    {
        if (draggingNotes.empty())
            return true;

        // Pointer travel in steps, as ticks: with 960 ticks per beat and 4 steps per beat, 1.5
        // steps is 360 ticks. It is added to the length recorded at the start, so repeated calls
        // do not accumulate.
        const float delta = steps / (float) subdiv * (float) ticksPerBeat;
        const double stepTicks = (double) ticksPerBeat / subdiv;

        for (const auto& item : draggingNotes)
        {
            const auto& entry = item.second;
            auto length = (int) ((float) entry.event.durationTick + delta);

            // Zero and negative lengths become 1 too, so a note never shrinks away.
            if (length < 2)
                length = 1;

            if (snap)
            {
                // Nearest whole number of steps: with 240-tick steps, 300 ticks gives round(1.25)
                // = 1, so 240.
                const double k = std::round (length / stepTicks);
                length = (int) (k * stepTicks);

                if (length < 2)
                    length = 1;
            }

            // The preview goes straight into the note's cell at its origin, where
            // dragEndForSelected reads it back.
            if (auto* cell = grid.find ((size_t) entry.step, entry.noteNo))
                cell->core.durationTick = length;
        }

        return true;
    }

    // Nearest whole steps and semitones, halves to even.
    const int stepOffset = (int) std::nearbyint (steps);
    const int noteOffset = (int) std::nearbyint (semitones);

    // Same rounded offsets as the last call: draggingNotes is left as it is.
    if (stepOffset == dragStepOffset && noteOffset == dragNoteOffset)
        return false;

    if (noteOffset != dragNoteOffset)
        monitorOut ({ juce::jlimit (0, numNoteNumbers - 1, dragAnchorNote + noteOffset) });

    dragStepOffset = stepOffset;
    dragNoteOffset = noteOffset;

    // Rebuilt from the notes as they were at the start, so notes that meet on one cell
    // and part again later are all still there.
    const int numSteps = getNumSteps();
    draggingNotes.clear();

    for (const auto& entry : dragOriginals)
    {
        // Steps wrap around the track, while note numbers stop at the range ends, so notes pushed
        // past the top or bottom gather on the edge row.
        const int targetStep = wrapStep (entry.step + stepOffset, numSteps);
        const int targetNote = juce::jlimit (0, numNoteNumbers - 1, (int) entry.noteNo + noteOffset);
        draggingNotes.emplace (cellKey (targetStep, targetNote), entry);
    }

    return true;
}

NoteEvent* Track::getDraggingEvent (int step, int note)
{
    // The key is the cell the note is shown on during the drag; the event returned is the one
    // still stored at its origin.
    auto found = draggingNotes.find (cellKey (step, note));

    if (found == draggingNotes.end())
        return nullptr;

    // Null once the note the entry came from is gone (the drag that took it has ended).
    return grid.find ((size_t) found->second.step, found->second.noteNo);
}

bool Track::dragEndForSelected (bool copy)
{
    if (isResizing)
    {
        isResizing = false;

        if (draggingNotes.empty())
            return false;

        bool changed = false;

        for (const auto& item : draggingNotes)
        {
            const auto& entry = item.second;
            const auto* cell = grid.find ((size_t) entry.step, entry.noteNo);

            if (cell == nullptr)
                continue;

            const auto core = cell->core;
            // Counts as a change only if some duration differs from the one recorded at the start;
            // the track is still rendered and the document touched either way.
            changed = changed || core.durationTick != entry.event.durationTick;
            writeCell (entry.step, entry.noteNo, core);
        }

        applyAllModulation (true);
        document.touch();
        return changed;
    }

    isMoving = false;
    return writeDraggedNotes (copy);
}

bool Track::writeDraggedNotes (bool copy)
{
    const int numSteps = getNumSteps();

    auto targetOf = [&] (const DraggingTempNote& entry)
    {
        return cellKey (wrapStep (entry.step + dragStepOffset, numSteps),
                        juce::jlimit (0, numNoteNumbers - 1, (int) entry.noteNo + dragNoteOffset));
    };

    // Copies add notes: not one is written when the document would grow too
    // large to open again.
    if (copy)
    {
        // Only notes whose target differs from their own cell add a copy.
        DocumentSize growth;

        for (const auto& item : draggingNotes)
            if (item.first != cellKey (item.second.step, item.second.noteNo))
                growth += documentbudget::sizeOfNote (item.second.event);

        if (! document.mayGrow (growth, "The notes can not be copied."))
            return false;
    }

    bool moved = false;

    // Every origin goes first, so notes may land on cells that other moved notes leave.
    // All dragged notes count here, also one that met another on its target cell: a move
    // never leaves a note of the selection behind.
    if (! copy)
    {
        for (const auto& entry : dragOriginals)
        {
            if (targetOf (entry) != cellKey (entry.step, entry.noteNo))
            {
                removeCell (entry.step, entry.noteNo);
                moved = true;
            }
        }
    }

    for (const auto& item : draggingNotes)
    {
        const auto& entry = item.second;

        if (item.first != cellKey (entry.step, entry.noteNo))
        {
            writeCell (item.first / numNoteNumbers, item.first % numNoteNumbers, entry.event);
            moved = true;
        }
    }

    if (! moved)
        return false;

    // One rendering for the whole move: the same result as one per note written.
    applyAllModulation (true);
    document.touch();
    return true;
}

void Track::moveSelected (int steps, int semitones, bool copy)
{
    // The drag state would be shared with an open pointer drag.
    if (isMoving || isResizing)
        return;

    bool anySelected = false;

    for (size_t s = 0; s < stepNoteSets.size() && ! anySelected; ++s)
        for (auto n : stepNoteSets[s])
            if (const auto* cell = grid.find (s, n); cell != nullptr && cell->core.selected)
                anySelected = true;

    if (! anySelected)
        return;

    dragStartForSelected (false, 0);
    dragSelected ((float) steps, (float) semitones, false);
    dragEndForSelected (copy);
}

bool Track::repeatSelected()
{
    if (isMoving || isResizing)
        return false;

    // The anchor is the note number of the first selected note in step order; -1 means none was
    // found yet.
    int anchor = -1;
    int firstStep = -1;
    int endStep = 0;

    for (size_t s = 0; s < stepNoteSets.size(); ++s)
    {
        for (auto n : stepNoteSets[s])
        {
            const auto* found = grid.find (s, n);

            if (found == nullptr || ! found->core.selected)
                continue;

            const auto& cell = *found;

            if (anchor < 0)
            {
                anchor = n;
                firstStep = (int) s;
                endStep = (int) s;
            }

            // The step the note ends on, truncated: with 4 steps per beat, a one-beat note at step
            // 2 ends at 6.
            const float end = (float) s + (float) subdiv * (float) cell.core.durationTick / (float) ticksPerBeat;
            endStep = std::max (endStep, (int) end);
        }
    }

    if (anchor < 0)
        return false;

    // Asked before the selection moves to the copies, so that a refusal leaves
    // everything as it was.
    DocumentSize growth;

    for (size_t s = 0; s < stepNoteSets.size(); ++s)
        for (auto n : stepNoteSets[s])
            if (const auto* cell = grid.find (s, n); cell != nullptr && cell->core.selected)
                growth += documentbudget::sizeOfNote (cell->core);

    if (! document.mayGrow (growth, "The notes can not be copied."))
        return false;

    // Notes at steps 0 and 2, each one step long, give endStep 3 and span 4, so the copies land on
    // steps 4 and 6, wrapping past the track's end.
    const int span = endStep - firstStep + 1;

    dragStartForSelected (false, anchor);
    // dragStartForSelected has already copied the events with their selected flag, so unselecting
    // the originals leaves only the copies selected.
    unselectAll();
    dragSelected ((float) span, 0.0f, false);
    dragEndForSelected (true);
    return true;
}
