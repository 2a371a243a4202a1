/*
 * Finds the note under a point and selects the notes inside a rubber band for the piano roll's
 * mouse editing, with no component involved. Both functions walk the steps of the track's
 * stepNoteSets and read the matching cell of grid. Each cell is placed through PianoRollGeometry
 * at its step plus its modShift timing shift. findNoteAt only reads the track; selectNotesInBand
 * sets the selected flag of cells in place.
 */
#include "editors/PianoRollEditing.h"

#include "model/Tempello.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>

namespace PianoRollEditing
{

NoteHit findNoteAt (const Track& track, const PianoRollGeometry& geometry, bool stepView, int x, int y)
{
    if (geometry.numRows <= 0)
        return {};

    const int row = geometry.rowAt ((float) y);

    if (! geometry.isValidRow (row))
        return {};

    const int note = geometry.noteOfRow (row);
    const float w = geometry.stepWidth;
    // The pointer's position in steps as a float, so that the tolerance and the note extents
    // compare in fractions of a step. For example, x 50, scrollX 10 and W 20 give c = 2.0.
    const float c = ((float) x + geometry.scrollX - 20.0f) / w;

    // Points up to one step left of the grid are still tested, so a note shifted earlier than step
    // 0 can be found.
    if (! (c > -1.0f && c < (float) geometry.numSteps))
        return {};

    // Five pixels expressed in steps: W 20 gives 0.25.
    const float tolerance = 5.0f / w;
    const int subdiv = track.subdiv;

    for (size_t i = 0; i < track.stepNoteSets.size(); ++i)
    {
        if (track.stepNoteSets[i].count (note) == 0)
            continue;

        const auto& cell = track.grid[i][(size_t) note];
        const float start = (float) i + (float) cell.modShift;
        float end = start + 1.0f;

        if (! stepView)
        {
            const float stored = (float) subdiv * (float) cell.core.durationTick / (float) Track::ticksPerBeat;
            const float played = (float) subdiv * (float) cell.modLength / (float) Track::ticksPerBeat;

            // The end edge is checked before the extent. A point near a note's stored end
            // therefore resizes the note, even when its played length reaches further.
            if (std::abs (start + stored - c) <= tolerance)
                return { note, (int) i, true };

            // The note covers whichever is longer, its stored length or its modulated played
            // length.
            end = start + std::max (played, stored);
        }

        if (start <= c && c <= end)
            return { note, (int) i, false };
    }

    return {};
}

bool passesScaleLock (const Track& track, int note)
{
    if (track.lockedScaleKey < 0 || track.lockedScale == nullptr)
        return true;

    return track.lockedScale->fits (note, track.lockedScaleKey);
}

CoreNoteEvent newNote (float velocity, bool selected)
{
    CoreNoteEvent event;
    event.velocity = velocity;
    event.durationTick = 120;
    event.substepDiv = 1;
    event.ssDivMethod = false;
    event.muted = false;
    event.deltaVelRelAdditive.fill (0.0f);
    event.probability = 1.0f;
    event.selected = selected;
    return event;
}

void selectNotesInBand (Track& track, const PianoRollGeometry& geometry, bool stepView,
                        juce::Point<float> corner1, juce::Point<float> corner2)
{
    const int numRows = geometry.numRows;

    if (numRows <= 0)
        return;

    const float w = geometry.stepWidth;
    const float rowHeight = geometry.rowHeight;
    const float step1 = corner1.x / w, step2 = corner2.x / w;
    // Turns a content y into a row value counted from the bottom. With 10 rows of 20 pixels, y 50
    // gives 6.5, which lies in row 7, since row r spans the values (r - 1, r].
    const float row1 = (float) (numRows - 1) - corner1.y / rowHeight;
    const float row2 = (float) (numRows - 1) - corner2.y / rowHeight;
    const float minStep = std::min (step1, step2), maxStep = std::max (step1, step2);
    const float minRow = std::min (row1, row2), maxRow = std::max (row1, row2);
    const auto& rows = geometry.usedNotes;

    for (size_t i = 0; i < track.stepNoteSets.size(); ++i)
    {
        for (auto n : track.stepNoteSets[i])
        {
            int rowIndex;

            // In the folded view, the row is the note's position among usedNotes.
            if (geometry.folded)
                rowIndex = (int) (std::lower_bound (rows.begin(), rows.end(), n) - rows.begin());
            else
                rowIndex = n - geometry.rangeStart;

            // Keeps a row when its span (rowIndex - 1, rowIndex] meets [minRow, maxRow].
            if ((float) (rowIndex - 1) > maxRow || (float) rowIndex < minRow)
                continue;

            auto& cell = track.grid[i][(size_t) n];
            const float length = stepView ? 1.0f
                                          : (float) track.subdiv * (float) cell.core.durationTick
                                                / (float) Track::ticksPerBeat;
            const float start = (float) i + (float) cell.modShift;

            // Unlike findNoteAt, only the stored length counts here, not the played length.
            if (start + length < minStep || start > maxStep)
                continue;

            cell.core.selected = true;
        }
    }
}

}
