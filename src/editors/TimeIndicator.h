#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The play cursor: a 1 px white line from the top of the step ruler down through
// the track panels. Every 41 ms it moves to the displayed play position of the
// selected pattern and records where it went in the document's
// timeIndicatorParameter, from which the ruler, the piano rolls and the level lanes
// repaint only the strip it swept.
class TimeIndicator : public juce::Component,
                      public juce::Timer
{
public:
    explicit TimeIndicator (TempelloDocument& document);
    ~TimeIndicator() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    TempelloDocument& document;

protected:
    // The wall clock the history is kept with, in milliseconds.
    virtual juce::int64 currentTimeMillis() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeIndicator)
};
