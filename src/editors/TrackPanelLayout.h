#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>

// Where every part of a track panel goes, for a panel of w x h pixels. Controls that
// do not fit get empty bounds.
struct TrackPanelLayout
{
    static constexpr int edgeHandleHeight = 4;
    static constexpr int colourStripWidth = 10;
    static constexpr int columnWidth = 120;
    static constexpr int rowHeight = 20;
    static constexpr int laneAreaHeight = 160;
    static constexpr int laneHeight = 53;
    static constexpr int collapsedHeight = 28;
    static constexpr int collapsedHeightWithLanes = collapsedHeight + laneAreaHeight;
    static constexpr int buttonsPerColumn = 4;

    struct Input
    {
        int width = 0;
        int height = 0;
        int headerWidth = 384;          // before limiting to the panel's width
        bool showLanes = false;
        bool hasOutputDevice = false;   // the standalone's output-device chooser
        int numModulatorButtons = 0;
    };

    bool collapsed = false;
    int header = 0;                     // the header's width, at most the panel's

    juce::Rectangle<int> bottomHandle, headerHandle;
    juce::Rectangle<int> name, toggles, outputDevice, channel, division;
    std::array<juce::Rectangle<int>, 3> bypass, categoryCaptions;    // velocity, timing, generic
    std::array<juce::Rectangle<int>, 3> lanes, laneCaptions;         // velocity, delta velocity, probability
    std::vector<juce::Rectangle<int>> modulatorButtons;
    juce::Rectangle<int> pianoRoll;

    static TrackPanelLayout compute (const Input& input);
};
