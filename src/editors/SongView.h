#pragma once

#include <JuceHeader.h>

class TempelloDocument;

// The song frame along the editor's bottom edge, shown in song view only.
class SongView : public juce::Component
{
public:
    explicit SongView (TempelloDocument& document);
    ~SongView() override;

    void paint (juce::Graphics& g) override;

    TempelloDocument& document;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongView)
};
