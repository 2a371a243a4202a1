#pragma once

#include <JuceHeader.h>
#include <memory>

class TempelloDocument;
class Pattern;
class Track;
class PianoRoll;

// One track's strip in the pattern view: the track header on the left, the
// track's piano roll to its right.
class TrackPanel : public juce::Component
{
public:
    TrackPanel (TempelloDocument& document, std::shared_ptr<Pattern> pattern, std::shared_ptr<Track> track);
    ~TrackPanel() override;

    // Applies the track's showDetailView to the panel's height.
    void switchLevelView();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getHeaderWidth() const;

    static constexpr int levelAreaHeight = 160;

    TempelloDocument& document;
    std::shared_ptr<Pattern> pattern;
    std::shared_ptr<Track> track;
    std::unique_ptr<PianoRoll> pianoRoll;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPanel)
};
