// The piano roll's mouse: hover feedback, the select, pencil and eraser gestures,
// the key strip's audition and selection, the rubber band and the move, copy and
// resize drags of selected notes. A gesture runs from button down to button up
// and leaves at most one undo step.

#include "editors/PianoRoll.h"
#include "widgets/SharedTimerTicks.h"

#include "model/Action.h"
#include "model/Pattern.h"
#include "model/TempelloDocument.h"

#include <algorithm>

namespace
{
    // Values compared with document.editTool. Any other value reaches the select-tool handling in
    // mouseDown and mouseDrag and the parent cursor in setCursorForTool.
    enum EditTool
    {
        selectTool = 0,
        pencilTool = 1,
        eraserTool = 2
    };

    // When low exceeds high, low wins. Examples: clampTo (-3, 0, 9) gives 0, and clampTo (12, 0,
    // 9) gives 9.
    template <typename T>
    T clampTo (T value, T low, T high) noexcept
    {
        return std::max (low, std::min (value, high));
    }
}

// The returned hit carries the step, the note and whether the point lies on the note's end edge;
// found() tells whether a note was under the point at all.
PianoRollEditing::NoteHit PianoRoll::getValidNoteFromPoint (int x, int y) const
{
    return PianoRollEditing::findNoteAt (*track, getGeometry(), isStepView(), x, y);
}

// A non-zero viewType means the step view; paintNotes reads its negation as the piano-roll view.
bool PianoRoll::isStepView() const
{
    return track->viewType;
}

// Turns a point in this component into content coordinates. It adds the document's horizontal
// scroll less the 20-pixel key strip, and the roll's own vertical scroll. Example: (120, 40) with
// scrollX 300 and scrollY 50 gives (400, 90). The rubber band paint reverses this.
juce::Point<float> PianoRoll::contentPosition (juce::Point<int> viewPoint) const
{
    return { (float) viewPoint.x + document.scrollX - 20.0f, (float) viewPoint.y + scrollY };
}

void PianoRoll::audition (int note)
{
    track->monitorOut ({ note });
}

// Snapshots the track before an edit. The caller either hands the result to finishTrackAction or,
// as in runRecorded and endGesture, registers the post state and pushes it itself.
std::unique_ptr<NonRecoverableTrackContnetChangeAction> PianoRoll::beginTrackAction() const
{
    auto action = std::make_unique<NonRecoverableTrackContnetChangeAction> (document, pattern->uuid);
    action->registerPreAction (track.get());
    return action;
}

// A null action is accepted, since pendingAction is null when no gesture began one. With
// onlyWhenChanged false the step is pushed even if the track is unchanged; the action manager
// receives ownership through release().
void PianoRoll::finishTrackAction (std::unique_ptr<NonRecoverableTrackContnetChangeAction> action,
                                   bool onlyWhenChanged)
{
    if (action == nullptr)
        return;

    action->registerPostAction (track.get());

    if (! onlyWhenChanged || action->isChanged())
        document.actionManager.push (action.release());
}

// Reaches everything listening to the track; paths that only need this view redrawn call repaint()
// instead.
void PianoRoll::notifyNotesChanged()
{
    track->notifyListeners (Track::NotesChanged);
}

// On a note's end edge the resize cursor shows unless the eraser is active. Without a loaded
// custom cursor each tool falls back to the plain cursors.
void PianoRoll::setCursorForTool (bool onEndEdge)
{
    const int tool = document.editTool;

    if (onEndEdge)
    {
        if (tool == eraserTool && eraserCursor != nullptr)
            setMouseCursor (*eraserCursor);
        else
            setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);

        return;
    }

    if (tool == eraserTool && eraserCursor != nullptr)
        setMouseCursor (*eraserCursor);
    else if (tool == pencilTool && pencilCursor != nullptr)
        setMouseCursor (*pencilCursor);
    else
        setMouseCursor (juce::MouseCursor::ParentCursor);
}

void PianoRoll::takeFocusAfterGesture()
{
    // So that the keys work after a click. A roll that is not on screen (being
    // built or taken down) cannot hold the focus.
    if (isShowing())
        grabKeyboardFocus();
}

//==============================================================================
void PianoRoll::mouseMove (const juce::MouseEvent& e)
{
    const auto geometry = getGeometry();

    // An empty or collapsed geometry has no rows to hover.
    if (geometry.numRows <= 0)
        return;

    const int row = geometry.rowAt ((float) e.y);

    // Below or above the rows, the previous hover row and step stay as they were.
    if (! geometry.isValidRow (row))
        return;

    const int previousRow = hoverRow;
    hoverRow = row;
    hoverStep = geometry.stepAt ((float) e.x);

    setCursorForTool (getValidNoteFromPoint (e.x, e.y).edge);

    // Only the key strip draws the hover highlight, so only its 20 pixels are repainted, and only
    // when the row changes. A step change alone repaints nothing.
    if (hoverRow != previousRow)
        repaint (0, 0, std::min (getWidth(), 20), getHeight());
}

void PianoRoll::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
}

void PianoRoll::mouseDown (const juce::MouseEvent& e)
{
    // A gesture held outside the view scrolls it on the timer's ticks.
    SharedTimerTicks::wake (*this);

    // Any press stops auto-scroll, even one that falls outside the rows and returns below.
    document.autoScroll = false;
    document.notifyListeners (DocInfoUpdateListener::AutoScrollChanged);

    const auto geometry = getGeometry();

    if (geometry.numRows <= 0)
        return;

    const int row = geometry.rowAt ((float) e.y);

    if (! geometry.isValidRow (row))
        return;

    const int note = geometry.noteOfRow (row);
    const int stepCol = geometry.stepAt ((float) e.x);
    hoverRow = row;
    hoverStep = stepCol;

    pattern->selectTrack (track.get(), false, false);

    const auto hit = getValidNoteFromPoint (e.x, e.y);
    const auto& mods = e.mods;

    // The key strip: audition the row, and with command select its notes.
    if (e.x <= 20)
    {
        // A right click on the strip opens its menu without auditioning.
        if (mods.isRightButtonDown())
        {
            showContextMenuOnKeyboardArea (note);
            return;
        }

        audition (note);

        if (mods.isCommandDown())
        {
            // With shift the row's notes are added to the current selection.
            if (! mods.isShiftDown())
                track->unselectAll();

            // Every step in the grid is covered, not just the visible ones.
            for (size_t s = 0; s < track->grid.size(); ++s)
                if (auto& cell = track->grid[s][(size_t) note]; cell.exists)
                    cell.core.selected = true;

            repaint();
        }

        // From here until mouseUp, mouseDrag only auditions the row under the pointer.
        isAuditioningKeys = true;
        return;
    }

    // A press to the right of the last step does nothing more.
    if (! geometry.isValidStep (stepCol))
        return;

    if (mods.isRightButtonDown())
    {
        // Right-clicking an unselected note makes it the only selection, so the menu acts on it.
        // Right-clicking a selected note keeps the whole selection.
        if (hit.found() && ! track->grid[(size_t) hit.step][(size_t) hit.note].core.selected)
        {
            track->unselectAll();
            track->grid[(size_t) hit.step][(size_t) hit.note].core.selected = true;
            repaint();
        }

        showContextMenuOnNote();
        return;
    }

    // Start and current drag points are both set to the press point, so the first drag measures
    // from zero.
    const auto startPositions = [this, &e]
    {
        lastMousePosition = e.getPosition();
        dragStart = dragCurrent = contentPosition (e.getPosition());
    };

    switch (document.editTool)
    {
        case eraserTool:
            // Begun even when nothing is hit. Every note erased during the drag joins this one
            // undo step, which mouseUp pushes only if the track changed.
            pendingAction = beginTrackAction();

            if (hit.found())
            {
                track->delNote (hit.step, hit.note, true);
                repaint();
            }

            return;

        case pencilTool:
            // The selection is cleared so that dragStartForSelected acts only on the note this
            // press creates or grabs.
            track->unselectAll();
            pendingAction = beginTrackAction();

            if (! hit.found())
            {
                if (PianoRollEditing::passesScaleLock (*track, note))
                {
                    track->setNote (stepCol, note, PianoRollEditing::newNote (document.defaultVelocity, true), true);
                    audition (note);

                    // In the piano-roll view the new note's length follows the drag.
                    if (! isStepView())
                    {
                        startPositions();
                        track->dragStartForSelected (true, note);
                    }
                }
            }
            else if (hit.edge)
            {
                // A press on a note's end edge selects it and resizes it by the drag.
                track->grid[(size_t) hit.step][(size_t) hit.note].core.selected = true;
                startPositions();
                track->dragStartForSelected (true, hit.note);
            }
            else if (PianoRollEditing::passesScaleLock (*track, note))
            {
                // A press on the body of an existing note deletes it, if the row passes the scale
                // lock.
                track->delNote (hit.step, hit.note, true);
            }

            repaint();
            return;

        default:
            break;
    }

    // The select tool.
    if (mods.isCommandDown())
    {
        // Toggles the cell as an undo step of its own, whatever the scale lock says.
        auto action = beginTrackAction();

        // A filled cell is emptied and an empty one filled.
        if (track->grid[(size_t) stepCol][(size_t) note].exists)
        {
            track->delNote (stepCol, note, true);
        }
        else
        {
            track->setNote (stepCol, note, PianoRollEditing::newNote (document.defaultVelocity, false), true);
            audition (note);
        }

        finishTrackAction (std::move (action), false);
        repaint();
        return;
    }

    if (mods.isAltDown())
    {
        if (! hit.found())
            return;

        auto action = beginTrackAction();
        // Alt-click acts only on a hit note. An empty cell under alt does nothing and records
        // nothing.
        track->nextDivison (hit.step, hit.note);
        finishTrackAction (std::move (action), false);
        repaint();
        return;
    }

    startPositions();

    if (! hit.found())
    {
        // An empty press starts a rubber band; shift keeps the existing selection, which the band
        // then adds to.
        if (! mods.isShiftDown())
            track->unselectAll();

        isRubberBanding = true;
        repaint();
        return;
    }

    auto& cell = track->grid[(size_t) hit.step][(size_t) hit.note];

    // Pressing an already selected note keeps the whole selection, so the drag moves all of it.
    if (! cell.core.selected)
    {
        if (! mods.isShiftDown())
            track->unselectAll();

        cell.core.selected = true;
    }

    audition (hit.note);
    // The snapshot is taken before dragStartForSelected, so the undo step covers the whole move or
    // resize.
    pendingAction = beginTrackAction();
    track->dragStartForSelected (hit.edge, hit.note);
    repaint();
}

void PianoRoll::mouseDrag (const juce::MouseEvent& e)
{
    SharedTimerTicks::wake (*this);

    // Right-button drags are ignored; the right press has already opened a menu.
    if (e.mods.isRightButtonDown())
        return;

    const auto geometry = getGeometry();
    const int numRows = geometry.numRows;

    if (numRows <= 0)
        return;

    // Clamped so that a drag past the grid keeps tracking the edge row and step. std::max keeps
    // the upper bound at 0 or more when there are no steps.
    const int row = clampTo (geometry.rowAt ((float) e.y), 0, numRows - 1);
    const int note = geometry.noteOfRow (row);
    const int col = clampTo (geometry.stepAt ((float) e.x), 0, std::max (0, geometry.numSteps - 1));

    // Compared with the previous event's cell, which lets the eraser and pencil act once per cell
    // entered.
    const bool movedToAnotherCell = (row != hoverRow || col != hoverStep);
    hoverRow = row;
    hoverStep = col;
    lastMousePosition = e.getPosition();
    dragCurrent = contentPosition (e.getPosition());

    // Offsets in steps and rows from the press, with upward counted positive because y grows
    // downward. Example: 30 pixels right at a step width of 15 gives dx 2, and 20 pixels up at a
    // row height of 10 gives dy 2.
    const float dx = (dragCurrent.x - dragStart.x) / geometry.stepWidth;
    const float dy = -(dragCurrent.y - dragStart.y) / geometry.rowHeight;
    const bool snap = e.mods.isShiftDown();

    // A press on the key strip only auditions, whatever the tool: the pencil and
    // the eraser edit only inside a gesture that began on the grid, since only
    // such a gesture holds the undo step that its edits go into.
    if (isAuditioningKeys)
    {
        audition (note);
        return;
    }

    switch (document.editTool)
    {
        case eraserTool:
            // pendingAction is null unless the press began on the grid, so the erasing belongs to
            // this gesture's undo step.
            if (pendingAction != nullptr && movedToAnotherCell)
            {
                const auto hit = getValidNoteFromPoint (e.x, e.y);

                if (hit.found())
                {
                    track->delNote (hit.step, hit.note, true);
                    repaint();
                }
            }

            return;

        case pencilTool:
            if (pendingAction == nullptr || geometry.numSteps <= 0)
                return;

            if (isStepView())
            {
                // Dragging the pencil paints a line of notes.
                if (movedToAnotherCell)
                {
                    // Only empty cells are filled; notes already in the line's path stay as they
                    // are.
                    if (! track->grid[(size_t) col][(size_t) note].exists
                        && PianoRollEditing::passesScaleLock (*track, note))
                    {
                        track->setNote (col, note, PianoRollEditing::newNote (document.defaultVelocity, false), true);
                        audition (note);
                    }

                    repaint();
                }
            }
            else if (track->isResizing && track->dragSelected (dx, dy, snap))
            {
                repaint();
            }

            return;

        default:
            break;
    }

    // Folded rows do not hold consecutive note numbers, so the vertical part of a move or resize
    // is zeroed.
    const float rows = geometry.folded ? 0.0f : dy;

    if (track->isMoving)
    {
        // The cursor shows copying while alt is held. The alt state at release decides whether
        // copies are written.
        setMouseCursor (e.mods.isAltDown() ? juce::MouseCursor::CopyingCursor : juce::MouseCursor::NormalCursor);

        if (track->dragSelected (dx, rows, snap))
            repaint();
    }
    else if (track->isResizing)
    {
        if (track->dragSelected (dx, rows, snap))
            repaint();
    }
    else if (isRubberBanding)
    {
        // The band is only drawn while dragging; notes are selected at release.
        repaint();
    }
}

void PianoRoll::mouseUp (const juce::MouseEvent& e)
{
    setCursorForTool (false);
    endGesture (e);
    takeFocusAfterGesture();
}

void PianoRoll::endGesture (const juce::MouseEvent& e)
{
    isAuditioningKeys = false;
    // The key-strip flag and the monitor output are cleared at the end of every gesture.
    track->resetMonitorOut();

    if (track->isMoving || track->isResizing)
    {
        // With alt held a move leaves the selected notes where they were and
        // writes copies at the target.
        const bool changed = track->dragEndForSelected (e.mods.isAltDown());
        // Moving the action out leaves pendingAction null for the next gesture.
        auto action = std::move (pendingAction);

        if (action != nullptr)
        {
            action->registerPostAction (track.get());

            // The step is pushed if either the drag reports a change or the snapshots differ.
            if (changed || action->isChanged())
                document.actionManager.push (action.release());
        }

        notifyNotesChanged();
        return;
    }

    if (isRubberBanding)
    {
        // The selection is taken from the release point, not from the last drag event.
        dragCurrent = contentPosition (e.getPosition());
        PianoRollEditing::selectNotesInBand (*track, getGeometry(), isStepView(), dragStart, dragCurrent);
        isRubberBanding = false;
        notifyNotesChanged();
        return;
    }

    // Covers the eraser, the pencil and presses with no drag. The step is pushed only if the track
    // changed, and a null pendingAction is ignored.
    finishTrackAction (std::move (pendingAction), true);
}
