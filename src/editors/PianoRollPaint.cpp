// Painting of the piano roll: beat shading, scale lock, grid, notes coloured by
// velocity (with the copies of notes being moved), rubber band, the modulation
// display a modulator editor asked for, and the key strip.

#include "editors/PianoRoll.h"

#include "editors/GridGeometry.h"

#include "model/TempelloDocument.h"
#include "model/Tempello.h"
#include "widgets/FittedText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    // NaN and values at or below zero give 0, values at or above high give high, and others are
    // truncated. Examples with high 9: -0.3 gives 0, 4.7 gives 4, 12 gives 9.
    int clampIndex (float value, int high) noexcept
    {
        if (! (value > 0.0f))
            return 0;

        return value >= (float) high ? high : (int) value;
    }

    // Velocity colour stops at 0, 0.25, 0.5, 0.75 and 1.
    constexpr juce::uint32 velocityStops[] = { 0xFF7274DC, 0xFF58A2D5, 0xFF50D24C, 0xFFD19A48, 0xFFD86664 };

    // Ends are clamped before scaling. Example: 0.5 scales to 127.5, which rounds to 128.
    juce::uint8 toByte (float fraction) noexcept
    {
        if (fraction <= 0.0f)
            return 0;

        if (fraction >= 1.0f)
            return 255;

        // Nearest, halves to even.
        return (juce::uint8) std::nearbyint (fraction * 255.0f);
    }

    // Callers pass a pitch class from 0 to 11; paintKeyStrip folds negative note numbers into that
    // range first.
    bool isBlackKey (int pitchClass) noexcept
    {
        return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
    }

    // The end of a note (in steps) as drawn: its timing shift and the longer of its
    // stored and played lengths included.
    double noteEnd (const NoteEvent& cell, int step, int subdiv) noexcept
    {
        // The cell's stored ticks are converted into steps through subdiv. Example: durationTick
        // 480, modLength 0, subdiv 4, step 3 and modShift 0.25 give 3 + 0.25 + 0.5 × 4 = 5.25.
        const int ticks = std::max (cell.core.durationTick, cell.modLength);
        return step + cell.modShift + ticks / 960.0 * subdiv;
    }
}

// Blends linearly between neighbouring stops. Example: velocity 0.6 gives v 2.4, so the colour is
// 40 percent of the way from stop 2 to stop 3. At velocity 1, i is 4 and f is 0, so stop 4 is
// returned as it is; the modulo keeps the second index in range.
juce::Colour PianoRoll::getVelocityColour (float velocity)
{
    const float v = clampWithin (velocity, 0.0f, 1.0f) * 4.0f;
    const int i = (int) v;
    const float f = v - (float) i;
    const juce::Colour low (velocityStops[i]);
    const juce::Colour high (velocityStops[(i + 1) % 5]);

    auto channel = [f] (juce::uint8 a, juce::uint8 b)
    {
        const float from = (float) a / 255.0f;
        const float to = (float) b / 255.0f;
        return toByte (from + (to - from) * f);
    };

    return juce::Colour (channel (low.getRed(), high.getRed()),
                         channel (low.getGreen(), high.getGreen()),
                         channel (low.getBlue(), high.getBlue()));
}

void PianoRoll::paint (juce::Graphics& g)
{
    // Filled before the early return, so a roll without rows is still cleared.
    g.fillAll (juce::Colour (gCommonBG));

    const auto geometry = getGeometry();
    const int numRows = geometry.numRows;

    if (numRows <= 0)
        return;

    const float rowHeight = geometry.rowHeight;
    const float w = geometry.stepWidth;
    const float kw = geometry.keyWidth;
    const float scrollX = geometry.scrollX;
    const int numSteps = geometry.numSteps;
    const int h = getHeight();

    // Rows count from the bottom, so row r's top is at (numRows - 1 - r) × rowHeight - scrollY.
    // Example: 128 rows of height 10, no scroll and a height of 200 give topRow 127 and bottomRow
    // 107.
    const int topRow = clampIndex (std::ceil ((float) (numRows - 1) - scrollY / rowHeight), numRows - 1);
    const int bottomRow = clampIndex (std::floor ((float) (numRows - 1) - (scrollY + (float) h) / rowHeight),
                                      numRows - 1);

    if (numSteps > 0)
    {
        const auto steps = GridGeometry::visibleSteps (g.getClipBounds(), scrollX, w, numSteps - 1);
        const int firstStep = steps.first;
        const int lastStep = steps.last;

        // Vertical extent of the visible rows and horizontal extent of the visible steps; the
        // later fills and lines stay inside them.
        const float yTop = (float) (numRows - 1 - topRow) * rowHeight - scrollY;
        const float yBottom = (float) (numRows - bottomRow) * rowHeight - scrollY;
        const float xFirst = kw + (float) firstStep * w - scrollX;
        const float xEnd = kw + (float) (lastStep + 1) * w - scrollX;
        const int subdiv = track->subdiv;

        // Beats alternate plain and lighter.
        const auto plain = juce::Colour (gCommonBG);
        const auto lighter = plain.brighter (0.05f);

        for (int s = firstStep; s <= lastStep; ++s)
        {
            // Alternates every subdiv steps. With subdiv 4, steps 0 to 3 are plain, 4 to 7
            // lighter, and 8 to 11 plain again. A subdiv of 0 makes every step lighter and avoids
            // a modulo by zero.
            g.setColour (subdiv > 0 && s % (2 * subdiv) < subdiv ? plain : lighter);
            g.fillRect (juce::Rectangle<float> (kw + (float) s * w - scrollX - 0.5f, yTop, w, yBottom - yTop));
        }

        // Rows outside the locked scale; the test is on each row's note number, so
        // folding does not change it.
        if (track->lockedScaleKey >= 0 && track->lockedScale != nullptr)
        {
            const int key = track->lockedScaleKey;
            g.setColour (juce::Colour (0xFF050505));

            for (int r = bottomRow; r <= topRow; ++r)
            {
                const int n = geometry.noteOfRow (r);
                // Pitch class relative to the locked key; adding 12 keeps it non-negative when n %
                // 12 is below the key. Example: note 62 in key 5 gives (2 - 5 + 12) % 12 = 9.
                const int pitchClass = ((n % 12) - key + 12) % 12;

                if (pitchClass >= 0 && pitchClass < 12 && ! track->lockedScale->pitchClasses[(size_t) pitchClass])
                    g.fillRect (juce::Rectangle<float> (xFirst - 0.5f, (float) (numRows - 1 - r) * rowHeight - scrollY - 0.5f,
                                                        xEnd - xFirst, rowHeight));
            }
        }

        g.setColour (juce::Colour (gCommonBorder));

        // One horizontal line per row boundary, from bottomRow's lower edge to topRow's upper
        // edge. The int cast puts each 1-pixel line on a whole pixel.
        if (xEnd > xFirst)
            for (int b = bottomRow; b <= topRow + 1; ++b)
                g.fillRect (juce::Rectangle<float> (xFirst, (float) (int) ((float) (numRows - b) * rowHeight - scrollY - 0.5f),
                                                    xEnd - xFirst, 1.0f));

        if (yBottom > yTop)
            for (int s = firstStep; s <= lastStep + 1; ++s)
                g.fillRect (juce::Rectangle<float> ((float) (int) (kw + (float) s * w - scrollX - 0.5f), yTop,
                                                    1.0f, yBottom - yTop));

        // Drawing order: notes over the grid, the band over the notes, the modulation display over
        // those, and the key strip last at the left.
        paintNotes (g, geometry, firstStep, lastStep, topRow, bottomRow);

        if (isRubberBanding)
        {
            // The inverse of contentPosition. Building the rectangle from two corners covers a
            // drag in any direction.
            const juce::Point<float> a (dragStart.x - scrollX + 20.0f, dragStart.y - scrollY);
            const juce::Point<float> b (dragCurrent.x - scrollX + 20.0f, dragCurrent.y - scrollY);
            g.setColour (juce::Colour (0x80008000));
            g.fillRect (juce::Rectangle<float> (a, b));
        }

        paintModulationDisplay (g, geometry, xFirst, xEnd, firstStep, lastStep);
    }

    paintKeyStrip (g, geometry, topRow, bottomRow);
}

void PianoRoll::paintNotes (juce::Graphics& g, const PianoRollGeometry& geometry, int firstStep, int lastStep,
                            int topRow, int bottomRow)
{
    const int subdiv = track->subdiv;
    const bool pianoRollView = ! track->viewType;
    const bool moving = track->isMoving;
    // Read only: an empty cell of the writable grid is a scratch cell cleared on every look.
    const auto& grid = std::as_const (track->grid);

    std::vector<int> rowNotes;
    rowNotes.reserve ((size_t) std::max (0, topRow - bottomRow + 1));

    for (int r = bottomRow; r <= topRow; ++r)
        rowNotes.push_back (geometry.noteOfRow (r));

    // Null-safe, since getDraggingEvent can return null; a note counts if its drawn end reaches
    // the first visible step.
    auto reaches = [&] (const NoteEvent* cell, int s)
    {
        return cell != nullptr && cell->exists && noteEnd (*cell, s, subdiv) >= firstStep;
    };

    // In the piano-roll view a note that starts left of the visible steps may reach
    // into them: start from the first step holding such a note.
    int startStep = firstStep;

    // The scan runs from step 0 and stops at the first step holding a reaching note, in either the
    // grid or the dragged copies. The step view needs no scan, since its notes never leave their
    // cell.
    if (pianoRollView && firstStep > 0)
    {
        for (int s = 0; s < firstStep && startStep == firstStep; ++s)
        {
            for (auto n : rowNotes)
            {
                if (n < 0 || n >= Track::numNoteNumbers)
                    continue;

                if (reaches (&grid[(size_t) s][(size_t) n], s)
                    || (moving && reaches (track->getDraggingEvent (s, n), s)))
                {
                    startStep = s;
                    break;
                }
            }
        }
    }

    auto paintCell = [&] (const NoteEvent* cell, int r, int s)
    {
        if (! reaches (cell, s))
            return;

        // Each sub-note up to the cap is painted separately, so paintNote decides per index what
        // to draw.
        const int division = std::min (cell->core.substepDiv, CoreNoteEvent::maxSubNotes);

        for (int k = 0; k < division; ++k)
            paintNote (g, geometry, *cell, r, s, k);
    };

    for (int r = bottomRow; r <= topRow; ++r)
    {
        const int n = rowNotes[(size_t) (r - bottomRow)];

        if (n < 0 || n >= Track::numNoteNumbers)
            continue;

        for (int s = startStep; s <= lastStep; ++s)
        {
            paintCell (&grid[(size_t) s][(size_t) n], r, s);

            // While moving, the dragged copies are drawn on top of the originals, which stay in
            // place until the drag ends.
            if (moving)
                paintCell (track->getDraggingEvent (s, n), r, s);
        }
    }
}

void PianoRoll::paintNote (juce::Graphics& g, const PianoRollGeometry& geometry, const NoteEvent& cell,
                           int row, int step, int subNote)
{
    const auto& core = cell.core;
    const float w = geometry.stepWidth;
    const float kw = geometry.keyWidth;
    const float scrollX = geometry.scrollX;
    const int division = std::min (core.substepDiv, CoreNoteEvent::maxSubNotes);

    // Top of the row, with the same half-pixel offset as the grid lines.
    const float y = (float) (geometry.numRows - 1 - row) * geometry.rowHeight - scrollY - 0.5f;
    float pad = noteInset;
    const float noteHeight = geometry.rowHeight - 2.0f * noteInset;

    auto colourOf = [&] (int k)
    {
        if (core.muted)
            return juce::Colour (0xFF808080);

        // Each sub-note gets its own velocity offset on top of the modulated velocity. A dropped
        // note is drawn translucent and a muted one grey.
        const auto c = getVelocityColour (cell.modVelocity + core.deltaVelRelAdditive[(size_t) k]);
        return c.withAlpha ((juce::uint8) (cell.modDropped ? 0x40 : 0xFF));
    };

    const auto colour = colourOf (subNote);
    // The timing shift is in steps, so it scales with the step width.
    const float xShift = (float) (w * cell.modShift);
    const float y0 = y + noteInset;

    // Filled mode draws the stored length in the note colour, a darker extension where the played
    // length is longer, or a brighter stretch where it is cut short. Outline mode, used for
    // divided notes, frames the played length and dashes the stored end.
    auto body = [&] (float x0, float playedWidth, float storedWidth, bool outline)
    {
        if (! outline)
        {
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (x0, y0, storedWidth, noteHeight));

            if (playedWidth > storedWidth)
            {
                g.setColour (colour.darker (0.3f));
                g.fillRect (juce::Rectangle<float> (x0 + storedWidth, y0, playedWidth - storedWidth, noteHeight));
            }
            else if (playedWidth < storedWidth)
            {
                g.setColour (colour.brighter (0.3f));
                g.fillRect (juce::Rectangle<float> (x0 + playedWidth, y0, storedWidth - playedWidth, noteHeight));
            }

            return;
        }

        g.setColour (colour);
        g.drawRect (juce::Rectangle<float> (x0, y0, playedWidth, noteHeight), 1.0f);

        if (playedWidth == storedWidth)
            return;

        juce::Path edge;

        if (playedWidth > storedWidth)
        {
            edge.startNewSubPath (x0 + storedWidth, y0);
            edge.lineTo (x0 + storedWidth, y0 + noteHeight);
        }
        else
        {
            edge.startNewSubPath (x0 + playedWidth, y0);
            edge.lineTo (x0 + storedWidth, y0);
            edge.lineTo (x0 + storedWidth, y0 + noteHeight);
            edge.lineTo (x0 + playedWidth, y0 + noteHeight);
        }

        const float dashes[] = { 2.0f, 2.0f };
        juce::Path dashed;
        juce::PathStrokeType (0.5f).createDashedStroke (dashed, edge, dashes, 2);
        g.fillPath (dashed);
    };

    auto selectionOutline = [&] (float x0, float storedWidth)
    {
        if (! core.selected)
            return;

        g.setColour (juce::Colours::white);
        g.drawRect (juce::Rectangle<float> (x0, y0, storedWidth, noteHeight), 3.0f);
    };

    if (track->viewType)
    {
        // Step view: every sub-note fills its own share of the cell.
        const float x = kw + (((float) subNote / (float) division + (float) step) * w - scrollX - 0.5f);

        // The inset is dropped when it would take more than an eighth of a step. Example: a step 8
        // pixels wide drops any inset over 0.5.
        if (w * 0.125f - 2.0f * pad < 0.0f)
            pad = 0.0f;

        // The cell is shared evenly among the sub-notes.
        const float width = w / (float) division - 2.0f * pad;
        const float x0 = x + pad + xShift;
        body (x0, width, width, false);
        selectionOutline (x0, width);
        return;
    }

    // Piano-roll view: a bar as long as the stored duration, the played length shown
    // by the shade of the excess or of the part cut off.
    const float x = kw + ((float) step * w - scrollX - 0.5f);
    // Four sixteenths make beatWidth, and tick counts are scaled against 960. Example: 480 ticks
    // at 5 pixels per sixteenth give 10 pixels before the inset.
    const float beatWidth = 4.0f * geometry.pixelsPerSixteenth;
    float playedWidth = beatWidth * (float) cell.modLength / 960.0f - 2.0f * pad;
    float storedWidth = beatWidth * (float) core.durationTick / 960.0f - 2.0f * pad;

    // If the inset would make either width negative, it is dropped for both so that their
    // difference stays true.
    if (playedWidth < 0.0f || storedWidth < 0.0f)
    {
        pad = 0.0f;
        playedWidth = beatWidth * (float) cell.modLength / 960.0f;
        storedWidth = beatWidth * (float) core.durationTick / 960.0f;
    }

    const float x0 = x + pad + xShift;

    // The bar is drawn once per note, on the first sub-note; a divided note gets only its outline,
    // and the sub-notes fill it below.
    if (subNote == 0)
        body (x0, playedWidth, storedWidth, division >= 2);

    if (division >= 2)
    {
        float start, width;

        // Sub-notes are spread over the played length or over one step. Example with the step
        // spread: division 2 at step 3 puts sub-note 1 at 3.5.
        if (core.ssDivMethod)
        {
            start = (float) step + (float) subNote * ((float) cell.modLength / 960.0f / (float) division) * (float) track->subdiv;
            width = beatWidth * (float) cell.modLength / 960.0f / (float) division - 2.0f * pad;
        }
        else
        {
            start = (float) step + (float) subNote / (float) division;
            width = w / (float) division - 2.0f * pad;
        }

        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (kw + (start * w - scrollX - 0.5f) + pad + xShift, y0, width, noteHeight));
    }

    // Drawn with the last sub-note so that the outline lies over all of them.
    if (subNote == division - 1)
        selectionOutline (x0, storedWidth);
}

void PianoRoll::paintModulationDisplay (juce::Graphics& g, const PianoRollGeometry& geometry, float xFirst, float xEnd,
                                        int firstStep, int lastStep)
{
    // The hint's end must be positive because it is used below as a modulo divisor.
    const bool indicator = track->indexHintActive && track->indexHintEnd > 0;
    const bool curve = track->modulationHintActive;

    if (! indicator && ! curve)
        return;

    const juce::Rectangle<float> area (xFirst, 5.0f, xEnd - xFirst, (float) std::max (0, getHeight() - 10));
    // The area spans exactly the visible steps, so X maps step positions linearly onto it.
    const double span = (double) (lastStep + 1 - firstStep);
    const int numSteps = geometry.numSteps;
    const int lastShown = std::min (numSteps - 1, lastStep + 1);

    auto X = [&] (double q) { return (double) area.getX() + (double) area.getWidth() * (q - firstStep) / span; };

    if (indicator)
    {
        const int offset = track->indexHintIndex;
        const int period = track->indexHintEnd;
        g.setColour (juce::Colours::white.withAlpha (0.5f));

        // A triangle marks each step whose distance from the hint index is a multiple of the
        // period. Example: index 1 and period 4 mark steps 1, 5 and 9. Size and centre follow the
        // step width.
        for (int i = 0; i <= lastShown; ++i)
        {
            if ((i - offset) % period != 0)
                continue;

            const double w = X (i + 1) - X (i);
            const juce::Point<double> c (X (i) + w / 2.0, area.getY() + w / 2.0);
            const double r = w / 3.0;

            juce::Path triangle;
            triangle.addTriangle ((float) (c.x + 0.866 * r), (float) (c.y - 0.5 * r),
                                  (float) c.x, (float) (c.y + r),
                                  (float) (c.x - 0.866 * r), (float) (c.y - 0.5 * r));
            g.fillPath (triangle);
        }
    }

    if (curve)
    {
        const int kind = track->modulationHintKind;
        const double top = area.getY();
        const double height = area.getHeight();

        // Kind 0 maps 0 to the bottom and 1 to the top. Kind 1 centres zero and reaches the edges
        // at ±2. Any other kind centres zero and reaches the edges at ±1.
        auto Y = [&] (double v)
        {
            switch (kind)
            {
                case 0:  return top + height - height * v;
                case 1:  return top + height / 2.0 - height * v / 4.0;
                default: return top + height / 2.0 - (height / 2.0) * v;
            }
        };

        juce::Path path;
        path.startNewSubPath (area.getX(), (float) Y (0.0));

        ModulatorMetaInfo info;
        const int subdiv = track->subdiv;

        // Every step from 0 is evaluated, but only visible steps add points to the path. One info
        // object is filled anew with setMetaInfo before each step.
        for (int s = 0; s <= lastShown; ++s)
        {
            track->setMetaInfo (s, info);
            const auto& notes = track->stepNoteSets[(size_t) s];
            // The step's first note is used, or 0 if the step has none.
            const int note = notes.empty() ? 0 : *notes.begin();
            float velocity = document.defaultVelocity;
            int length = 960;
            double shiftSum = 0.0;

            // Active modulators run in order, each taking the velocity and length the previous one
            // produced. Their timing shifts add up in shiftSum.
            for (auto& modulator : track->modulators)
            {
                const auto type = modulator->getType();

                if (modulator->bypassed.load()
                    || (type == ModulationType::Velocity && track->bypassVelMod)
                    || (type == ModulationType::Timing && track->bypassTimMod)
                    || (type == ModulationType::Generic && track->bypassGenMod))
                    continue;

                double shift = 0.0;
                bool mute = false;
                modulator->modulate (shiftSum + s, s, subdiv, numSteps, note, velocity, length,
                                     shift, velocity, length, mute, &info);
                shiftSum += shift;
            }

            // The length is shown as its deviation from 960 ticks. Example: 1920 gives 1.0 and 480
            // gives -0.5.
            const double value = kind == 0 ? (double) velocity
                               : kind == 1 ? shiftSum
                                           : (length - 960) / 960.0;

            if (s >= firstStep)
            {
                path.lineTo ((float) X (s), (float) Y (value));
                path.lineTo ((float) X (s + 1), (float) Y (value));
            }

            // The path starts and ends on the zero line, so closing it encloses the area between
            // the curve and zero.
            if (s == lastShown)
                path.lineTo ((float) X (s + 1), (float) Y (0.0));
        }

        path.closeSubPath();

        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillPath (path);
    }
}

void PianoRoll::paintKeyStrip (juce::Graphics& g, const PianoRollGeometry& geometry, int topRow, int bottomRow)
{
    const float rowHeight = geometry.rowHeight;
    // Below 10 pixels per row, hover darkening is skipped and labels are thinned out.
    const bool tall = rowHeight >= 10.0f;

    for (int r = bottomRow; r <= topRow; ++r)
    {
        const int n = geometry.noteOfRow (r);
        const float y = geometry.rowTop (r);
        // The pitch class is folded into 0 to 11 even for negative note numbers.
        auto colour = juce::Colour (isBlackKey (((n % 12) + 12) % 12) ? 0xFF808080 : 0xFFD3D3D3).brighter (0.4f);

        if (r == hoverRow && tall)
            colour = colour.darker (0.4f);

        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (0.0f, y, 20.0f, rowHeight));
    }

    for (int r = bottomRow; r <= topRow; ++r)
    {
        const int n = geometry.noteOfRow (r);
        const float y = geometry.rowTop (r);
        bool whiteKey = false;
        const auto label = getNoteString (n, &whiteKey);
        const int labelHeight = juce::roundToInt (std::max (0.0f, rowHeight - 4.0f));

        if (tall)
        {
            g.setColour (r == hoverRow ? juce::Colours::white : juce::Colours::black);
            FittedText::draw (g, label, juce::Rectangle<int> (2, juce::roundToInt (y + 2.0f), 16, labelHeight),
                              juce::Justification::centred, 1, 0.2f);
            continue;
        }

        // Low rows: only every twelfth row and the hovered one, never a neighbour of it.
        if ((r % 12 != 0 && r != hoverRow) || std::abs (r - hoverRow) == 1)
            continue;

        g.setColour (juce::Colours::black);
        FittedText::draw (g, label, juce::Rectangle<int> (2, juce::roundToInt (y + 4.0f), 16, labelHeight),
                          juce::Justification::bottom, 1, 0.2f);
        // A line under each label marks the row's lower edge.
        g.drawLine (0.0f, y + rowHeight, 20.0f, y + rowHeight, 1.0f);
    }
}
