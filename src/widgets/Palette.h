#pragma once

#include <JuceHeader.h>

// The program's own colours, as ARGB values with the alpha in the top byte.
// Views wrap them in juce::Colour where they paint; they never change at run time.

constexpr juce::uint32 gCommonBG               = 0xFF1F1F1F;
constexpr juce::uint32 gCommonBGHighlighted    = 0xFF525252;
constexpr juce::uint32 gCommonBorder           = 0xFF3D3D3D;
constexpr juce::uint32 gLeftPanelBG            = 0xFF212121;

// Deliberately the same value as gCommonBGHighlighted, but a separate name: the
// track header and the panels may drift apart again.
constexpr juce::uint32 gLeftPanelBGHighlighted = 0xFF525252;

constexpr juce::uint32 gPatternSelBorder       = 0xFF6556D0;
constexpr juce::uint32 gComponentDefaultBG     = 0xFF333333;
