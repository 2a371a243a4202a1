#pragma once

#include <JuceHeader.h>

class TempelloDocument;
class SongStructureView;

// The 10 px marker of where a dragged block or tile would land: white in its
// middle, fading out to both sides. A hidden child of the timeline until a
// drag is over its lane.
class PatternInsertIndicator : public juce::Component
{
public:
    PatternInsertIndicator();
    ~PatternInsertIndicator() override;

    void paint (juce::Graphics& g) override;

    static constexpr int width = 10;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternInsertIndicator)
};

// The song's play cursor: a white line 1 px wide that follows the transport
// every 41 ms, folded into the song while it loops.
class TimeIndicatorInSong : public juce::Component,
                            public juce::Timer
{
public:
    TimeIndicatorInSong (SongStructureView& owner, TempelloDocument& document);
    ~TimeIndicatorInSong() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    // The song position the cursor shows for a transport position: folded into
    // the song while it loops (0 for an empty looping song), as it is otherwise.
    static double shownPosition (double transportPosition, double songLength, bool loop);

    static constexpr int intervalMs = 41;

    SongStructureView& owner;
    TempelloDocument& document;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeIndicatorInSong)
};
