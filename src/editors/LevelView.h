#pragma once

#include <JuceHeader.h>

#include "model/Track.h"

#include <memory>
#include <vector>

class TempelloDocument;
class Pattern;
class PianoRoll;
class NonRecoverableTrackContnetChangeAction;

// A lane under a track's piano roll showing one value per note as a vertical bar,
// edited with the mouse: the stored velocity, the per-sub-note velocity deltas, or
// the probability. It shares the piano roll's horizontal geometry, so a bar stands
// under its note. Every edit is one undo step of the track's content.
class LevelView : public juce::Component,
                  public juce::Timer,
                  public TrackInfoUpdateListener
{
public:
    enum ViewType
    {
        velocity = 0,
        deltaVelocity = 1,
        probability = 2
    };

    struct DragEntry
    {
        juce::int32 step = 0;
        juce::int32 subIndex = 0;
        juce::int32 noteNo = 0;
        float startValue = 0.0f;
    };

    LevelView (TempelloDocument& document, const std::shared_ptr<Pattern>& pattern,
               const std::shared_ptr<Track>& track, PianoRoll* pianoRoll, ViewType kind);
    ~LevelView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Every 100 ms: repaints the strip the play cursor swept. The timer sleeps
    // while the cursor stands still; the cursor's tick wakes it (wakeTicksIfNeeded).
    void timerCallback() override;

    // When the timer sleeps and the cursor has swept something: wakes it and
    // repaints that at once.
    void wakeTicksIfNeeded();

    void onTrackInforUpdate (int flags) override;

    // The right-click menu's items ("Clear", "Clear All"); position is the step
    // position of the press.
    void clearStep (float position);
    void clearAll();

    //==========================================================================
    // Geometry, shared with the piano roll above the lane.
    float getKeyStripWidth() const noexcept;
    float getStepWidth() const noexcept;
    double xOfStep (double q) const noexcept;
    double yOfValue (double v) const noexcept;
    float stepPositionAt (float pointerX) const noexcept;

    // The value a note shows in this lane (kind 1: the delta of one sub-note).
    float valueOf (const NoteEvent& cell, int subIndex = 0) const noexcept;

    TempelloDocument& document;
    std::shared_ptr<Pattern> pattern;
    std::shared_ptr<Track> track;
    PianoRoll* pianoRoll = nullptr;
    std::vector<DragEntry> dragList;
    ViewType kind;
    std::unique_ptr<NonRecoverableTrackContnetChangeAction> pendingAction;

private:
    void beginAction();
    void pushAction (std::unique_ptr<NonRecoverableTrackContnetChangeAction> action, bool onlyWhenChanged);
    void writeWithTool (const juce::MouseEvent& e);
    void dragRelative (const juce::MouseEvent& e);
    void showMenu (float position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelView)
};
