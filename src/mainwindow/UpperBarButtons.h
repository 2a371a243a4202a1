#pragma once

#include <JuceHeader.h>

#include "widgets/ConitguousButton.h"
#include "widgets/FocusedCaretTextEditor.h"
#include "widgets/TempelloDefaultLaF.h"

class TempelloDocument;

// The transport control of the upper bar: "Stop", "Play" and "Rec". The bar
// lights the cells; each cell draws its icon, coloured while lit.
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

    static constexpr juce::uint32 litColours[3] = { 0xFF2DB2D6, 0xFF90EE90, 0xFFFFB6C1 };
    static constexpr juce::uint32 unlitColour = 0xFFD3D3D3;

    // Taken off the side of every icon.
    float iconMargin = 0.0f;
};

// The new-document button: a page with a folded corner instead of its text.
class NewButton : public juce::TextButton
{
public:
    NewButton();
    ~NewButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    // The page outline for a button of that size, in the button's coordinates.
    static juce::Path makePageIcon (int width, int height);
};

// The content of the "Information" dialog: the document's memo, written to the
// document at every keystroke.
class InfoView : public juce::Component
{
public:
    explicit InfoView (TempelloDocument& document);
    ~InfoView() override;

    void resized() override;

    juce::Label memoLabel { "Memo", "Memo : " };
    FocusedCaretTextEditor memoEditor;
    TempelloDocument& doc;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoView)
};

// The look of the upper bar's pattern/song switch.
class TempelloModeBtnLaF : public TempelloDefaultLaF
{
public:
    TempelloModeBtnLaF();
    ~TempelloModeBtnLaF() override;
};
