#pragma once

#include <JuceHeader.h>

class TempelloDocument;
class PianoRoll;

// The 20 px step ruler above the track panels, right of the track-header column:
// a numbered tick per beat, shorter ticks for the steps of every resolution the
// selected tracks use, and beat shading. A click moves the play position to the
// nearest of those steps; the wheel scrolls and zooms like the first piano roll.
class CommonRulerView : public juce::Component,
                        public juce::Timer
{
public:
    explicit CommonRulerView (TempelloDocument& document);
    ~CommonRulerView() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent&) override   {}
    void mouseDrag (const juce::MouseEvent&) override   {}
    void mouseUp (const juce::MouseEvent&) override     {}
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Every 100 ms: repaints the strip the play cursor swept. The timer sleeps
    // while the cursor stands still; the cursor's tick wakes it (wakeTicksIfNeeded).
    void timerCallback() override;

    // When the timer sleeps and the cursor has swept something: wakes it and
    // repaints that at once.
    void wakeTicksIfNeeded();

    TempelloDocument& document;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommonRulerView)
};
