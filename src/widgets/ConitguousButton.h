#pragma once

#include <JuceHeader.h>

#include <functional>
#include <utility>
#include <vector>

// A grid of equal cells drawn edge to edge as one control: only the four outer
// corners of the whole grid are rounded. Every cell has an integer state and an
// enabled flag; subclasses draw the cells, owners listen through the callbacks.
class ConitguousButton : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    ConitguousButton (bool isToggleMode, int numCols, int numRows, float radius);
    ~ConitguousButton() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    virtual juce::String getTooltipString (int col, int row);
    virtual std::pair<int, int> getBtnIndexFromPoint (const juce::Point<int>& point);
    virtual void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                                int col, int row, juce::Graphics& g,
                                const juce::Path& cellShape,
                                const juce::Rectangle<float>& cellBounds) = 0;
    virtual void setState (int col, int row, int value, bool notify);

    // Presses one cell as a mouse-down would; owners use it to press from code.
    void mouseDownImpl (int col, int row);

    // A complete press and release made from code (shortcut keys, linked buttons).
    void clickCell (int col, int row);

    bool isValidCell (int col, int row) const noexcept;
    int getCellIndex (int col, int row) const noexcept     { return col + row * cols; }

    std::function<juce::String (int col, int row)> tooltipProvider;
    std::function<void (bool inside, int col, int row)> onHoverChanged;

    bool toggleMode;
    const int cols;
    const int rows;
    float cornerRadius;
    std::vector<int> states;
    std::vector<bool> enabled;
    bool hovered = false;
    bool pressed = false;
    int currentCol = 0;
    int currentRow = 0;

    std::function<void (int state, int col, int row)> onStateChanged;
    std::function<void (int col, int row)> onCellClicked;
    std::function<void (int col, int row)> onCellPressed;
    std::function<void (int col, int row)> onCellReleased;

protected:
    // The outline of one cell in grid coordinates; only corners of the whole grid
    // are rounded.
    juce::Path makeCellShape (int col, int row, float cellW, float cellH) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConitguousButton)
};

// The pair of arrows beside the numeric editors: row 0 steps up, row 1 down.
class UpDownButtons : public ConitguousButton
{
public:
    explicit UpDownButtons (float arrowInset);
    ~UpDownButtons() override = default;

    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    static constexpr juce::uint32 pressedArrowColour = 0xFF2DB2D6;

    float inset;
    std::function<void()> onUp;
    std::function<void()> onDown;
};
