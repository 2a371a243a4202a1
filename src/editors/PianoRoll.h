#pragma once

#include <JuceHeader.h>

#include "editors/PianoRollEditing.h"
#include "editors/PianoRollGeometry.h"
#include "model/Track.h"
#include "widgets/ConitguousButton.h"
#include "widgets/ContiguousRadioButton.h"
#include "widgets/Palette.h"
#include "widgets/SVGButton.h"

#include <functional>
#include <memory>

class TempelloDocument;
class Pattern;
class NonRecoverableTrackContnetChangeAction;

// The choice between the step view (row 0) and the piano-roll view (row 1) at the
// piano roll's right edge.
class ViewSelectorButton : public ContiguousRadioButton
{
public:
    ViewSelectorButton();

    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    juce::Colour backgroundColour { gCommonBG };
};

// Shows (triangle up) or hides (triangle down) the track's level lanes.
class DetailEditButton : public ConitguousButton
{
public:
    DetailEditButton();

    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    juce::Colour backgroundColour { gCommonBG };
};

// The note editor of one track, to the right of its track header: the note grid in
// the step view or the piano-roll view, the key strip naming the rows, and the
// buttons at its right edge. The horizontal scroll and zoom are the document's and
// move every piano roll together; the vertical ones belong to this view (scrollY)
// and its track (verticalZoom).
//
// This file and PianoRoll.cpp hold the view, its geometry, scrolling and timer;
// PianoRollPaint.cpp paints it; PianoRollMouse.cpp holds the mouse gestures,
// PianoRollKeys.cpp the keys and PianoRollNoteMenu.cpp the note menu and the
// commands that the keys and the menu share.
class PianoRoll : public juce::Component,
                  public juce::Timer,
                  public TrackInfoUpdateListener
{
public:
    PianoRoll (TempelloDocument& document, const std::shared_ptr<Pattern>& pattern,
               const std::shared_ptr<Track>& track);
    ~PianoRoll() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Every 10 ms: finds the common scroll bar, times out the modulation display,
    // follows the play position, scrolls while a gesture is held outside the view,
    // and repaints what the play cursor swept. Every piano roll ticks on the same
    // shared ticks (SharedTimerTicks).
    void timerCallback() override;

    void onTrackInforUpdate (int flags) override;

    // ---- mouse editing ------------------------------------------------------
    // Hover feedback and the gestures of the edit tool chosen on the pattern bar
    // (TempelloDocument::editTool: 0 select, 1 pencil, 2 eraser). A gesture runs
    // from button down to button up and leaves at most one undo step.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // The note drawn under a view point, as the gestures find it.
    PianoRollEditing::NoteHit getValidNoteFromPoint (int x, int y) const;

    // The right-click menu of the selected notes: built anew for every opening and
    // shown at the mouse. Its items act after the menu has closed.
    juce::PopupMenu createNoteMenu();
    virtual void showContextMenuOnNote();

    // The right-click menu of the key strip for the note of the clicked row: fill,
    // select, remove or re-velocity the row's notes, lock the track to a scale,
    // set its note range. Built anew for every opening; its items act after it
    // has closed.
    juce::PopupMenu createKeyStripMenu (int note);
    virtual void showContextMenuOnKeyboardArea (int note);

    // ---- keys ---------------------------------------------------------------
    // The piano roll's shortcuts and the arrow keys. Every other key is left to the
    // components above (undo, redo and the transport keys belong to the editor root).
    bool keyPressed (const juce::KeyPress& key) override;

    // ---- commands of the keys and the note menu ----------------------------
    // Each acts on the selected notes of the track and records its own undo step.
    void muteSwitchSelected();
    void repeatSelected();
    void combineSelected();
    // The note menu's "Delete" records a step even when nothing was selected; the
    // Delete key only when it removed a note.
    void deleteSelected (bool recordOnlyWhenDeleted);
    void setDivisionMethodOfSelected (bool divideNoteDuration);

    // Places the track's notes (or the centre note) in the middle of the view.
    void autoScrollToDecentPlace();

    // Wheel scrolling, and zooming with the command key. The step ruler and the level
    // lanes hand their wheel events here with vertical = false.
    void applyScrollAndZoom (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, bool vertical);

    // The mapping of pixels to rows and steps at the view's current size and scroll.
    PianoRollGeometry getGeometry() const;

    // A note's colour: five stops from blue (0) over green (0.5) to red (1).
    static juce::Colour getVelocityColour (float velocity);

    TempelloDocument& document;
    std::shared_ptr<Pattern> pattern;
    std::shared_ptr<Track> track;
    juce::Component::SafePointer<juce::ScrollBar> horizontalScrollBar;    // the editor root's, not owned
    float noteInset = 1.0f;
    float scrollY = 1280.0f;
    bool isRubberBanding = false;
    bool isAuditioningKeys = false;
    int hoverRow = -1;
    int hoverStep = -1;
    juce::Point<float> dragStart;
    juce::Point<float> dragCurrent;
    juce::Point<int> lastMousePosition;
    std::unique_ptr<ViewSelectorButton> viewSelector;
    SVGButton foldButton;
    DetailEditButton detailEditButton;
    std::unique_ptr<NonRecoverableTrackContnetChangeAction> pendingAction;

    // Shared by every piano roll and level lane; the first piano roll creates them,
    // the editor root deletes them when it goes.
    static std::unique_ptr<juce::MouseCursor> pencilCursor;
    static std::unique_ptr<juce::MouseCursor> eraserCursor;

    // After the detail button switched the lanes: the track panel applies the new
    // height and the pattern view its new total height.
    std::function<void()> onDetailViewSwitched;

protected:
    // The wall clock of the modulation display, in milliseconds.
    virtual juce::int64 currentTimeMillis() const;

private:
    // An undo step of the track's content with its before snapshot taken.
    std::unique_ptr<NonRecoverableTrackContnetChangeAction> beginTrackAction() const;
    // Takes the after snapshot and pushes the step, unconditionally or only when the
    // snapshots differ; a step that is not pushed is dropped.
    void finishTrackAction (std::unique_ptr<NonRecoverableTrackContnetChangeAction> action, bool onlyWhenChanged);
    // Runs a track operation that reports whether it changed anything as one undo
    // step, recorded only when it did.
    bool runRecorded (const std::function<bool()>& operation);
    bool deleteSelectedCells();
    void notifyNotesChanged();
    // The common run of the key-strip items that change notes: one undo step of the
    // track's content (always, or only when the change reports one), then the
    // track's views are told and the keys come back to the roll.
    void runKeyStripEdit (const std::function<bool (Track&)>& change, bool recordAlways);
    void setNoteRangeFromMenu (NoteRange range);
    void showArpeggiatorAtMouse (int note);
    void showNoteRangeDialog();
    juce::Point<float> contentPosition (juce::Point<int> viewPoint) const;
    bool isStepView() const;
    void audition (int note);
    void setCursorForTool (bool onEndEdge);
    void takeFocusAfterGesture();
    void endGesture (const juce::MouseEvent& e);

    void copySelectedToClipboard();
    void cutSelected();
    void pasteFromClipboard();
    void selectAllNotes();
    void moveSelectedByKey (int steps, int semitones, bool copy);

    void findHorizontalScrollBar();
    void moveScrollBarTo (float start);
    void paintNotes (juce::Graphics& g, const PianoRollGeometry& geometry, int firstStep, int lastStep,
                     int topRow, int bottomRow);
    void paintNote (juce::Graphics& g, const PianoRollGeometry& geometry, const NoteEvent& cell,
                    int row, int step, int subNote);
    void paintModulationDisplay (juce::Graphics& g, const PianoRollGeometry& geometry, float xFirst, float xEnd,
                                 int firstStep, int lastStep);
    void paintKeyStrip (juce::Graphics& g, const PianoRollGeometry& geometry, int topRow, int bottomRow);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
};
