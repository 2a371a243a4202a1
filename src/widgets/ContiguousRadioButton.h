#pragma once

#include "widgets/ConitguousButton.h"

#include <memory>
#include <vector>

// A row (or grid) of cells of which exactly one is lit, unless toggling off is
// allowed. The first cell starts lit.
class ContiguousRadioButton : public ConitguousButton
{
public:
    // The two unnamed integers are accepted for the callers' sake and change
    // nothing: the first cell always starts lit.
    ContiguousRadioButton (int numCols, int numRows, int, int, float radius, bool canToggleOff);
    ~ContiguousRadioButton() override = default;

    void mouseDown (const juce::MouseEvent& e) override;

    // Applies the radio rule to a cell without any callback; owners use it to
    // show a selection made elsewhere.
    void selectCell (int col, int row);

    bool allowToggleOff;
};

// A radio row whose cells are captions.
class ContiguousTextRadioButton : public ContiguousRadioButton
{
public:
    ContiguousTextRadioButton (int numCols, int numRows, const std::vector<juce::String>& cellLabels,
                               int, int, float radius, bool canToggleOff);
    ~ContiguousTextRadioButton() override = default;

    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    // Never shown: it only lets the look choose fonts and colours for a cell as
    // it would for a text button of the same size.
    juce::TextButton lookupButton;
    std::vector<juce::String> labels;
};

// A radio row whose cells are icons given as serialised path data.
class ContiguousSVGRadioButton : public ContiguousRadioButton
{
public:
    struct SVGSet
    {
        const void* pathData = nullptr;
        int pathDataSize = 0;
        float scale = 1.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };

    struct DrawProp
    {
        juce::Colour backgroundOff;
        juce::Colour backgroundOn;
        juce::Colour iconOff;
        juce::Colour iconOn;
    };

    ContiguousSVGRadioButton (int numCols, int numRows, const std::vector<SVGSet>& sets,
                              int, int, float radius, bool canToggleOff, const DrawProp& colours);
    ~ContiguousSVGRadioButton() override = default;

    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    std::vector<SVGSet> svgSets;
    std::vector<std::unique_ptr<juce::DrawablePath>> icons;
    DrawProp drawProp;
};
