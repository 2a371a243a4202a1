#pragma once

#include <JuceHeader.h>
#include <memory>

class TempelloDocument;
class SongStructureView;
class SongUpperBar;

// The song frame along the editor's bottom edge, shown in song view only: the
// song bar, the timeline and the scroll bar that scrolls it. It also handles
// the song's keys, delete and duplicate, which reach it from the timeline.
class SongView : public juce::Component
{
public:
    explicit SongView (TempelloDocument& document);
    ~SongView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int barHeight = 30;
    static constexpr int gap = 2;
    static constexpr int scrollBarHeight = 10;

    TempelloDocument& document;
    juce::ScrollBar scrollBar { false };
    std::unique_ptr<SongStructureView> structureView;
    std::unique_ptr<SongUpperBar> upperBar;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongView)
};
