/*
 * Checks TrackPanelLayout::compute, which turns the panel size, header width and a few flags into
 * the rectangles for every header control, the piano roll, the lanes and both drag handles.
 * layoutOf fills an Input with defaults so that each test names only what it varies. The tests pin
 * exact pixels for the expanded and collapsed forms, the optional output-device row, the lane
 * area, narrow headers and panels, and how modulator buttons spread over columns.
 */
#include <gtest/gtest.h>

#include "editors/TrackPanelLayout.h"

namespace
{
    using Rect = juce::Rectangle<int>;

    // The defaults are a plugin panel (no output device) without lanes, with 8 modulator buttons
    // and a header 384 pixels wide.
    TrackPanelLayout layoutOf (int w, int h, bool lanes = false, bool standalone = false, int buttons = 8,
                               int header = 384)
    {
        TrackPanelLayout::Input in;
        in.width = w;
        in.height = h;
        in.headerWidth = header;
        in.showLanes = lanes;
        in.hasOutputDevice = standalone;
        in.numModulatorButtons = buttons;
        return TrackPanelLayout::compute (in);
    }
}

TEST (TrackPanelLayout, WideHeaderPluginPanelWithoutLanes)
{
    // At 108 pixels the 4-pixel bottom handle starts at y 104. Rows are 18 high on a 20-pixel
    // pitch from y 5, giving y 5, 25, 45 and 65.
    const auto l = layoutOf (1000, 108);

    EXPECT_FALSE (l.collapsed);
    EXPECT_EQ (l.bottomHandle, Rect (0, 104, 1000, 4));
    // The handle takes the header's last 4 pixels (380 to 383). The piano roll starts at 385 and
    // ends at 999, one pixel short of the panel edge.
    EXPECT_EQ (l.headerHandle, Rect (380, 4, 4, 100));
    EXPECT_EQ (l.name, Rect (11, 5, 118, 18));
    EXPECT_EQ (l.toggles, Rect (11, 25, 118, 18));
    EXPECT_TRUE (l.outputDevice.isEmpty());
    EXPECT_EQ (l.channel, Rect (11, 45, 118, 18));
    EXPECT_EQ (l.division, Rect (11, 65, 118, 18));
    EXPECT_EQ (l.pianoRoll, Rect (385, 5, 614, 98));

    // The first row holds the bypass toggles and captions, so the modulator buttons start at y 25,
    // four to a column, 81 wide in the 83-pixel columns.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (l.modulatorButtons[(size_t) k], Rect (131, 25 + 20 * k, 81, 18)) << k;
        EXPECT_EQ (l.modulatorButtons[(size_t) k + 4], Rect (214, 25 + 20 * k, 81, 18)) << k;
    }

    // Columns of 83, 83 and 84 pixels, each headed by its bypass toggle and caption.
    EXPECT_EQ (l.bypass[0], Rect (131, 5, 18, 18));
    // Each caption starts right after its 18-pixel toggle (131 + 18 = 149) and is the column width
    // less the toggle and a 2-pixel gap: 83 - 18 - 2 = 63.
    EXPECT_EQ (l.categoryCaptions[0], Rect (149, 4, 63, 18));
    EXPECT_EQ (l.bypass[1], Rect (214, 5, 18, 18));
    EXPECT_EQ (l.categoryCaptions[1], Rect (232, 4, 63, 18));
    EXPECT_EQ (l.bypass[2], Rect (297, 5, 18, 18));
    // In the third, 84-pixel column the caption is 84 - 18 - 2 = 64 wide.
    EXPECT_EQ (l.categoryCaptions[2], Rect (315, 4, 64, 18));
}

TEST (TrackPanelLayout, StandalonePutsTheOutputDeviceAboveTheChannel)
{
    // The output-device row takes y 45, so channel and division each move down one 20-pixel row.
    const auto l = layoutOf (1000, 108, false, true);

    EXPECT_EQ (l.outputDevice, Rect (11, 45, 118, 18));
    EXPECT_EQ (l.channel, Rect (11, 65, 118, 18));
    EXPECT_EQ (l.division, Rect (11, 85, 118, 18));
}

TEST (TrackPanelLayout, LanesTakeTheBottom160PixelsUnderHeaderAndPianoRoll)
{
    for (bool standalone : { false, true })
    {
        // 268 is the 108 pixels of the first test plus the 160-pixel lane area, so the header and
        // piano roll keep their places.
        const auto l = layoutOf (1000, 268, true, standalone);

        EXPECT_EQ (l.pianoRoll, Rect (385, 5, 614, 98));
        EXPECT_EQ (l.headerHandle, Rect (380, 4, 4, 100));
        EXPECT_EQ (l.bottomHandle, Rect (0, 264, 1000, 4));

        // The three lane rows start at y 104 on a 53-pixel pitch and end at 263, just above the
        // bottom handle at 264.
        const int ys[] = { 104, 157, 210 };

        for (size_t row = 0; row < 3; ++row)
        {
            // Each lane is inset by one pixel at the top and is 51 high. Its caption spans the
            // header from x 10 to 383 and is the full 53 pixels high.
            EXPECT_EQ (l.lanes[row], Rect (385, ys[row] + 1, 614, 51)) << row;
            EXPECT_EQ (l.laneCaptions[row], Rect (10, ys[row], 374, 53)) << row;
        }

        // The header rows are not moved by the lanes: division ends at 65 + 18 = 83, or at 85 + 18
        // = 103 when the output-device row is shown.
        EXPECT_EQ (l.division.getBottom(), standalone ? 103 : 83);
    }
}

TEST (TrackPanelLayout, CollapsedAtTheMinimumHeightExpandedOnePixelAbove)
{
    // At the 28-pixel minimum the header collapses to one row, with name and toggles side by side
    // and the piano roll 18 pixels high.
    const auto collapsed = layoutOf (1000, 28);

    EXPECT_TRUE (collapsed.collapsed);
    EXPECT_EQ (collapsed.name, Rect (11, 5, 118, 18));
    EXPECT_EQ (collapsed.toggles, Rect (131, 5, 118, 18));
    EXPECT_EQ (collapsed.pianoRoll, Rect (385, 5, 614, 18));

    for (const auto& r : { collapsed.outputDevice, collapsed.channel, collapsed.division })
        EXPECT_EQ (r, Rect());

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (collapsed.bypass[i], Rect());
        EXPECT_EQ (collapsed.categoryCaptions[i], Rect());
    }

    for (const auto& r : collapsed.modulatorButtons)
        EXPECT_EQ (r, Rect());

    // 29 pixels: expanded, but the content area (21 px) holds the name row only.
    const auto expanded = layoutOf (1000, 29, false, true);

    // One pixel above the minimum the layout expands: the first row still carries the bypass
    // toggles, but no second row fits.
    EXPECT_FALSE (expanded.collapsed);
    EXPECT_EQ (expanded.name, Rect (11, 5, 118, 18));
    EXPECT_EQ (expanded.toggles, Rect());
    EXPECT_EQ (expanded.outputDevice, Rect());
    EXPECT_EQ (expanded.channel, Rect());
    EXPECT_EQ (expanded.bypass[0], Rect (131, 5, 18, 18));
    EXPECT_EQ (expanded.modulatorButtons[0], Rect());

    // With lanes the threshold moves up by the lane area.
    EXPECT_TRUE (layoutOf (1000, 188, true).collapsed);
    EXPECT_FALSE (layoutOf (1000, 189, true).collapsed);
}

TEST (TrackPanelLayout, TheRowsThatFitGetTheirControlsTheOthersEmptyBounds)
{
    // 68 pixels: content 60 holds name, toggles, channel; the division row does not fit.
    const auto l = layoutOf (1000, 68);

    EXPECT_EQ (l.channel, Rect (11, 45, 118, 18));
    EXPECT_EQ (l.division, Rect());
    // Button index 1 is the second in the first column and shares the channel row at y 45. Index 2
    // would need y 65, which does not fit.
    EXPECT_EQ (l.modulatorButtons[1], Rect (131, 45, 81, 18));
    EXPECT_EQ (l.modulatorButtons[2], Rect());
}

TEST (TrackPanelLayout, NarrowHeaderLeavesNoRoomRightOfTheColumn)
{
    // With a header 134 wide, the name column (x 11 to 128) leaves only the handle at 130 to 133
    // and nothing for the modulator columns.
    const auto l = layoutOf (1000, 108, false, false, 8, 134);

    EXPECT_EQ (l.header, 134);
    EXPECT_EQ (l.headerHandle, Rect (130, 4, 4, 100));
    EXPECT_EQ (l.pianoRoll, Rect (135, 5, 864, 98));
    EXPECT_EQ (l.channel, Rect (11, 45, 118, 18));

    for (size_t i = 0; i < 3; ++i)
    {
        // Here the rectangles keep zero width rather than becoming default Rects, so only the
        // width is checked.
        EXPECT_EQ (l.bypass[i].getWidth(), 0);
        EXPECT_EQ (l.categoryCaptions[i].getWidth(), 0);
    }

    for (const auto& r : l.modulatorButtons)
        EXPECT_EQ (r.getWidth(), 0);

    // Collapsed and narrow: the toggles have no room either.
    EXPECT_EQ (layoutOf (1000, 28, false, false, 0, 134).toggles.getWidth(), 0);
}

TEST (TrackPanelLayout, ModulatorButtonsFillFourPerColumnAndTheRestGoToTheThird)
{
    // The first eight buttons fill columns one and two. The ninth starts the third column at its
    // top, 82 wide there (its 84-pixel column less 2).
    const auto nine = layoutOf (1000, 108, false, false, 9);
    EXPECT_EQ (nine.modulatorButtons[3], Rect (131, 85, 81, 18));
    EXPECT_EQ (nine.modulatorButtons[7], Rect (214, 85, 81, 18));
    EXPECT_EQ (nine.modulatorButtons[8], Rect (297, 25, 82, 18));

    const auto thirteen = layoutOf (1000, 108, false, false, 13);

    for (int k = 8; k < 12; ++k)
        EXPECT_EQ (thirteen.modulatorButtons[(size_t) k], Rect (297, 25 + 20 * (k - 8), 82, 18)) << k;

    // The third column takes four buttons at y 25 to 85. A fifth would need y 105, past the
    // content, which ends at 103 in a 108-pixel panel.
    EXPECT_EQ (thirteen.modulatorButtons[12], Rect());

    // A taller panel has room for the thirteenth.
    EXPECT_EQ (layoutOf (1000, 128, false, false, 13).modulatorButtons[12], Rect (297, 105, 82, 18));
}

TEST (TrackPanelLayout, APanelNarrowerThanTheHeaderGivesThePianoRollNothing)
{
    // The header is clamped to the 300-pixel panel, which puts the handle at 300 - 4 = 296 and
    // leaves the piano roll no width.
    const auto l = layoutOf (300, 108);

    EXPECT_EQ (l.header, 300);
    EXPECT_EQ (l.pianoRoll.getWidth(), 0);
    EXPECT_EQ (l.headerHandle.getX(), 296);
}
