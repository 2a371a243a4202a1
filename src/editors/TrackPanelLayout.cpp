/*
 * Computes the bounds of every part of a track panel from its size and options: handle strips
 * along the edges, a left column of name and setting rows, three category columns beside it, the
 * optional lanes at the bottom and the piano roll right of the header. A collapsed panel places
 * only the name and the toggles beside it; every other header control keeps empty bounds.
 */
#include "editors/TrackPanelLayout.h"

namespace
{
    using Rect = juce::Rectangle<int>;

    // One control row from the top of the area, reduced by a pixel on every side; a
    // row that does not fit whole leaves its control with empty bounds.
    Rect takeRow (Rect& area)
    {
        if (area.getHeight() < TrackPanelLayout::rowHeight)
            return {};

        return area.removeFromTop (TrackPanelLayout::rowHeight).reduced (1);
    }
}

TrackPanelLayout TrackPanelLayout::compute (const Input& in)
{
    TrackPanelLayout layout;

    const int w = juce::jmax (0, in.width);
    const int h = juce::jmax (0, in.height);
    const int minimumHeight = in.showLanes ? collapsedHeightWithLanes : collapsedHeight;
    // With lanes shown, a panel 188 px high or less (28 + 160) counts as collapsed.
    layout.collapsed = h <= minimumHeight;

    layout.bottomHandle = { 0, h - edgeHandleHeight, w, edgeHandleHeight };
    // A handle-high strip stays free at the top as well as the bottom: at h = 108 the content runs
    // from y 4 for 100 px.
    Rect content (0, edgeHandleHeight, w, juce::jmax (0, h - 2 * edgeHandleHeight));

    const int H = juce::jmin (in.headerWidth, w);
    layout.header = H;

    Rect laneArea;
    if (in.showLanes)
        laneArea = content.removeFromBottom (laneAreaHeight);

    const int contentHeight = content.getHeight();
    layout.headerHandle = { H - edgeHandleHeight, edgeHandleHeight, edgeHandleHeight, contentHeight };

    // Clamped so that a header narrower than the colour strip plus one column gives a narrow or
    // empty column, never a negative width.
    Rect column (colourStripWidth, edgeHandleHeight, juce::jlimit (0, columnWidth, H - colourStripWidth), contentHeight);
    layout.name = column.removeFromTop (rowHeight).reduced (1);

    const int sectionX = colourStripWidth + columnWidth;
    // At the default header width of 384 this leaves 384 - 130 - 4 = 250 px for the three category
    // columns.
    const int sectionWidth = juce::jmax (0, H - sectionX - edgeHandleHeight);
    Rect section (sectionX, edgeHandleHeight, sectionWidth, contentHeight);

    layout.modulatorButtons.assign ((size_t) juce::jmax (0, in.numModulatorButtons), Rect());

    if (layout.collapsed)
    {
        layout.toggles = { sectionX + 1, layout.name.getY(), juce::jmax (0, juce::jmin (columnWidth, sectionWidth) - 2),
                           layout.name.getHeight() };
    }
    else
    {
        layout.toggles = takeRow (column);

        if (in.hasOutputDevice)
            layout.outputDevice = takeRow (column);

        layout.channel = takeRow (column);
        layout.division = takeRow (column);

        // The last column takes the remainder: 250 px splits into 83, 83 and 84.
        const int third = sectionWidth / 3;
        std::array<Rect, 3> columns;
        columns[0] = section.removeFromLeft (third);
        columns[1] = section.removeFromLeft (third);
        columns[2] = section;

        for (size_t c = 0; c < columns.size(); ++c)
        {
            auto head = takeRow (columns[c]);
            layout.bypass[c] = head.removeFromLeft (18);
            layout.categoryCaptions[c] = head.translated (0, -1);
        }

        for (size_t i = 0; i < layout.modulatorButtons.size(); ++i)
        {
            // Four buttons per column: button 5 lands in the second column; from button 12 on, all
            // go to the third, where they get empty bounds once its rows run out.
            auto& area = columns[juce::jmin ((size_t) 2, i / (size_t) buttonsPerColumn)];
            layout.modulatorButtons[i] = takeRow (area);
        }
    }

    if (in.showLanes)
    {
        for (size_t row = 0; row < layout.lanes.size(); ++row)
        {
            // Three lanes of 53 px use 159 of the 160 px lane area.
            const int y = laneArea.getY() + (int) row * laneHeight;
            layout.laneCaptions[row] = { colourStripWidth, y, juce::jmax (0, H - colourStripWidth), laneHeight };
            layout.lanes[row] = Rect (H, y, w - H, laneHeight).reduced (1);
        }
    }

    layout.pianoRoll = Rect (H, edgeHandleHeight, w - H, contentHeight).reduced (1);
    return layout;
}
