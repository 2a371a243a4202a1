#pragma once

#include <JuceHeader.h>

#include "widgets/ConitguousButton.h"

// The mute, solo and record switches of a track header: three toggle cells in one
// row, each lit in its own colour. The track panel wires them to the track.
class MuteSoloRecButtons : public ConitguousButton
{
public:
    MuteSoloRecButtons (bool isToggleMode, int numCols, int numRows, float radius);
    ~MuteSoloRecButtons() override;

    juce::String getTooltipString (int col, int row) override;
    void drawSubButton (int state, bool isEnabled, bool isHovered, bool isPressed,
                        int col, int row, juce::Graphics& g,
                        const juce::Path& cellShape,
                        const juce::Rectangle<float>& cellBounds) override;

    static constexpr juce::uint32 muteColour = 0xFF93191E;
    static constexpr juce::uint32 soloColour = 0xFFEDBB3E;
    static constexpr juce::uint32 recordColour = 0xFFFC424A;
};
