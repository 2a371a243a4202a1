#pragma once

#include <JuceHeader.h>
#include <memory>

#include "widgets/ConitguousButton.h"

class TempelloDocument;

// The transport control of the upper bar: "Stop", "Play" and "Rec", one lit.
class PlayControlButtons : public ConitguousButton
{
public:
    PlayControlButtons();
    ~PlayControlButtons() override;

    juce::String getTooltipString (int col, int row) override;
    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    enum Cell
    {
        stopCell = 0,
        playCell = 1,
        recCell = 2
    };

    float iconMargin = 0.0f;
};

// The second bar of the editor, under the common bar: the document-level controls.
class UpperBar : public juce::Component
{
public:
    explicit UpperBar (TempelloDocument& document);
    ~UpperBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    TempelloDocument& doc;
    std::unique_ptr<PlayControlButtons> playControlButtons;

private:
    void transportCellChanged (int state, int col);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpperBar)
};

// The bar above the track list: the pattern's and the tracks' controls. It is
// laid out again for the current track-header width.
class PatternUpperBar : public juce::Component
{
public:
    explicit PatternUpperBar (TempelloDocument& document);
    ~PatternUpperBar() override;

    void paint (juce::Graphics& g) override;

    TempelloDocument& document;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternUpperBar)
};
