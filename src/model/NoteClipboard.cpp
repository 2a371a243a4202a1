/*
 * Copies a track's selected notes into clipboard entries, maps each copied step to a target step,
 * and pastes them with modulation rendered once at the end. paste takes the earliest copied step
 * as anchor, places every entry through targetStep, then calls applyAllModulation a single time
 * after all notes are set.
 */
#include "model/NoteClipboard.h"

#include "model/Track.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Adding size after the first % keeps the result in [0, size) for negative values, since C++ %
    // takes the dividend's sign: wrap(-3, 16) = 13. size must be positive, which paste ensures.
    juce::int64 wrap (juce::int64 value, juce::int64 size) noexcept
    {
        return ((value % size) + size) % size;
    }
}

std::vector<NoteClipboard::Entry> NoteClipboard::copySelected (const Track& track)
{
    std::vector<Entry> entries;

    for (size_t s = 0; s < track.stepNoteSets.size(); ++s)
    {
        for (auto n : track.stepNoteSets[s])
        {
            const auto& cell = track.grid[s][(size_t) n];

            if (! cell.exists || ! cell.core.selected)
                continue;

            Entry entry;
            entry.step = (juce::int32) s;
            entry.noteNumber = n;
            entry.note = cell.core;
            entry.note.selected = true;
            entries.push_back (entry);
        }
    }

    return entries;
}

int NoteClipboard::targetStep (int copiedStep, int minStep, int numSteps, int subdiv, double displayPpq)
{
    const auto size = (juce::int64) numSteps;
    // Example: 16 steps, subdiv 4, displayPpq 5.6 gives anchor llround(22.4) = 22, wrapped to 6;
    // with minStep 2 the offset is 4, so copied step 14 lands at 18, wrapped to 2.
    const auto anchor = (juce::int64) std::llround ((double) subdiv * displayPpq);
    const auto offset = wrap (anchor, size) - minStep;
    return (int) wrap (copiedStep + offset, size);
}

void NoteClipboard::paste (Track& track, const std::vector<Entry>& clipboard, double displayPpq)
{
    const int numSteps = track.getNumSteps();

    if (clipboard.empty() || numSteps <= 0)
        return;

    int minStep = 100000;

    for (const auto& entry : clipboard)
        minStep = std::min (minStep, (int) entry.step);

    // Rendered once, after every note is in: the same result as rendering per note,
    // which for a large clipboard in a busy track took seconds.
    for (const auto& entry : clipboard)
        track.setNoteWOApplyModulation (targetStep (entry.step, minStep, numSteps, track.subdiv, displayPpq),
                                        entry.noteNumber, entry.note, false);

    track.applyAllModulation (true);
}

DocumentSize NoteClipboard::growthOfPaste (const std::vector<Entry>& clipboard)
{
    DocumentSize growth;

    // Every entry is counted as a new note, so a paste that replaces notes grows the document by
    // less.
    for (const auto& entry : clipboard)
        growth += documentbudget::sizeOfNote (entry.note);

    return growth;
}
