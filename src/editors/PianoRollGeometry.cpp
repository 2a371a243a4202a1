/*
 * Builds the mapping between pixels and rows and steps from one copy of the track's zoom, note
 * range or folded note set, and of the document's horizontal scroll and zoom. Every conversion
 * then works from those copies, and no method reads the track or the document again. A new
 * geometry is needed after any of these values changes.
 */
#include "editors/PianoRollGeometry.h"

#include "model/TempelloDocument.h"
#include "model/Track.h"

#include <algorithm>
#include <cmath>

PianoRollGeometry::PianoRollGeometry (const Track& track, const TempelloDocument& document,
                                      int w, int h, float scrollYIn)
    : width (w),
      height (h),
      keyWidth ((float) std::min (w, 20)),
      rowHeight ((float) (track.verticalZoom * 20.0)),
      numSteps (track.getNumSteps()),
      scrollX (document.scrollX),
      scrollY (scrollYIn),
      pixelsPerSixteenth (document.pixelsPerSixteenth),
      verticalZoom (track.verticalZoom),
      subdiv (track.subdiv),
      folded (track.foldMidiNote)
{
    const auto range = track.getNoteRange();
    rangeStart = range.rangeStart;

    if (folded)
    {
        usedNotes.assign (track.trackNoteSet.begin(), track.trackNoteSet.end());
        numRows = (int) usedNotes.size();
    }
    else
    {
        // A range of 0 to 127 gives 128 rows. A crossed range gives zero or fewer rows, which
        // findNoteAt and selectNotesInBand treat as no rows.
        numRows = range.rangeEnd - range.rangeStart + 1;
    }

    // Pixels per step: 20 pixels per sixteenth give 20 at subdiv 4 and 10 at subdiv 8.
    stepWidth = (float) ((double) pixelsPerSixteenth * 4.0 / (double) subdiv);
}

int PianoRollGeometry::rowAt (float y) const noexcept
{
    // The value is negative because rows count upward while y grows downward.
    const float perRow = (float) (-20.0 * verticalZoom);
    // With 128 rows, zoom 1, scrollY 1280 and y 10, this gives ceil (127 - 64.5) = 63, the row
    // whose top rowTop puts at 0.
    const float row = std::ceil ((float) (numRows - 1) + (y + scrollY) / perRow);

    // Far outside the rows the value is only ever compared against the range.
    if (! (row > -1.0e6f && row < 1.0e6f))
        return -1;

    return (int) row;
}

int PianoRollGeometry::noteOfRow (int row) const noexcept
{
    if (folded)
        return isValidRow (row) ? usedNotes[(size_t) row] : -1;

    return rangeStart + row;
}

int PianoRollGeometry::stepAt (float x) const noexcept
{
    const float step = (x + scrollX - 20.0f) / stepWidth;

    if (! (step > -1.0e9f && step < 1.0e9f))
        return -1;

    return (int) step;
}

double PianoRollGeometry::stepLeft (float q) const noexcept
{
    return (double) keyWidth + (double) (q * stepWidth - scrollX) - 0.5;
}

float PianoRollGeometry::rowTop (int row) const noexcept
{
    return (float) (numRows - 1 - row) * rowHeight - scrollY;
}

float PianoRollGeometry::maxScrollX() const noexcept
{
    // The grid plus a 200-pixel margin, less the view to the right of the 20-pixel key strip. For
    // example, 64 steps of 20 pixels in a 500-pixel view give 1000.
    return std::max (0.0f, (float) numSteps * stepWidth + 200.0f - (float) (width - 20));
}

float PianoRollGeometry::maxScrollY() const noexcept
{
    return maxScrollY (rowHeight);
}

float PianoRollGeometry::maxScrollY (float withRowHeight) const noexcept
{
    // For example, 128 rows of 20 pixels in a 300-pixel view give 2260.
    return std::max (0.0f, (float) numRows * withRowHeight - (float) height);
}
