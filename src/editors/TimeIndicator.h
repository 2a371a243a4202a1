#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"

class CommonRulerView;
class TempelloDocument;

// The play cursor: a 1 px white line from the top of the step ruler down through
// the track panels. Every 41 ms it moves to the displayed play position of the
// selected pattern and records where it went in the document's
// timeIndicatorParameter, from which the ruler, the piano rolls and the level lanes
// repaint only the strip it swept.
//
// Those views let their timers sleep while the cursor stands still and nothing
// else needs them; this timer, which always runs, wakes them on each tick that
// finds work for them (the cursor moved, the transport runs, a piano roll's
// modulation display is due).
//
// It ticks every 41 ms, and every 250 ms once the transport has been stopped
// and the cursor still for a second: a change of the transport, the zoom, the
// pattern, the view or the header width, or a scroll (wake), brings the 41 ms
// ticks back at once, and whatever else moves the cursor does on the next slow
// tick.
class TimeIndicator : public juce::Component,
                      public juce::Timer,
                      private DocInfoUpdateListener
{
public:
    static constexpr int fastIntervalMs = 41;
    static constexpr int slowIntervalMs = 250;
    static constexpr int stillTicksBeforeSlow = 25;

    explicit TimeIndicator (TempelloDocument& document);
    ~TimeIndicator() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Back to the 41 ms ticks (something the cursor depends on changed).
    void wake();

    TempelloDocument& document;

    // The step ruler it wakes with the document's piano rolls and level lanes
    // (set by the editor root, which owns both; none in a view without one).
    CommonRulerView* stepRuler = nullptr;

protected:
    // The wall clock the history is kept with, in milliseconds.
    virtual juce::int64 currentTimeMillis() const;

private:
    void onDocInfoUpdate (UpdateCategory category) override;
    void wakeFollowers();
    void settleRate (bool still);

    int stillTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeIndicator)
};
