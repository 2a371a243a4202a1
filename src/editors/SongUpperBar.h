#pragma once

#include <JuceHeader.h>

#include "model/DocumentInterfaces.h"
#include "widgets/SVGButton.h"

class TempelloDocument;

// The song view's bar: the title "Song" and the loop toggle. Toggling the loop
// is no edit: no undo step, and the document does not count as modified.
class SongUpperBar : public juce::Component,
                     public DocInfoUpdateListener
{
public:
    explicit SongUpperBar (TempelloDocument& document);
    ~SongUpperBar() override;

    void onDocInfoUpdate (UpdateCategory category) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int titleWidth = 50;

    TempelloDocument& document;
    SVGButton loopButton;

private:
    const juce::Component::SafePointer<SongUpperBar> messageThreadSelf { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongUpperBar)
};
