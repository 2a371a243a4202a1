// The editor root's bands, in both views and both header widths, and what it paints.

#include "MainWindowTestSupport.h"

#include "editors/SongView.h"
#include "widgets/Palette.h"

using namespace mainwindowtest;
using Rect = juce::Rectangle<int>;

namespace
{
    // One expected layout per row: the window size, header width and view go into computeLayout,
    // and each rectangle is the band it must return.
    struct LayoutCase
    {
        const char* what;
        int width, height, headerWidth;
        bool songView;
        // songFrame stays empty in pattern view. playCursor spans the step ruler and the track
        // viewport together: in the first case that is 20 + 436 = 456 pixels from y 134.
        Rect commonBar, upperBar, patternStrip, patternBar, stepRuler, songFrame, trackViewport, scrollBar, playCursor;
    };

    // The bars stack 24 + 30 + 50 + 30 = 134 pixels. The ruler then starts at the header width,
    // e.g. 880 - 384 = 496 wide. Song view takes 100 pixels off the bottom, so the viewport ends
    // at 490 instead of 590. A low window cuts the lowest bands to zero height: 100 - 54 leaves
    // the pattern strip 46. In song view at 200 high, the song frame gets 200 - 154 = 46 before
    // the viewport.
    const LayoutCase layoutCases[] = {
        { "pattern view, wide header", 880, 600, 384, false,
          { 0, 0, 880, 24 }, { 0, 24, 880, 30 }, { 0, 54, 880, 50 }, { 0, 104, 880, 30 }, { 384, 134, 496, 20 },
          {}, { 0, 154, 880, 436 }, { 384, 590, 496, 10 }, { 0, 134, 1, 456 } },
        { "song view, wide header", 880, 600, 384, true,
          { 0, 0, 880, 24 }, { 0, 24, 880, 30 }, { 0, 54, 880, 50 }, { 0, 104, 880, 30 }, { 384, 134, 496, 20 },
          { 0, 500, 880, 100 }, { 0, 154, 880, 336 }, { 384, 490, 496, 10 }, { 0, 134, 1, 356 } },
        { "pattern view, narrow header", 880, 600, 134, false,
          { 0, 0, 880, 24 }, { 0, 24, 880, 30 }, { 0, 54, 880, 50 }, { 0, 104, 880, 30 }, { 134, 134, 746, 20 },
          {}, { 0, 154, 880, 436 }, { 134, 590, 746, 10 }, { 0, 134, 1, 456 } },
        { "a window lower than the bars squeezes the lowest bands first", 880, 100, 384, false,
          { 0, 0, 880, 24 }, { 0, 24, 880, 30 }, { 0, 54, 880, 46 }, { 0, 100, 880, 0 }, { 384, 100, 496, 0 },
          {}, { 0, 100, 880, 0 }, { 384, 100, 496, 0 }, { 0, 100, 1, 0 } },
        { "song view in a low window: the song frame takes what is left first", 880, 200, 384, true,
          { 0, 0, 880, 24 }, { 0, 24, 880, 30 }, { 0, 54, 880, 50 }, { 0, 104, 880, 30 }, { 384, 134, 496, 20 },
          { 0, 154, 880, 46 }, { 0, 154, 880, 0 }, { 384, 154, 496, 0 }, { 0, 134, 1, 20 } },
        { "narrower than the header: ruler and scroll bar start at the right edge", 300, 600, 384, false,
          { 0, 0, 300, 24 }, { 0, 24, 300, 30 }, { 0, 54, 300, 50 }, { 0, 104, 300, 30 }, { 300, 134, 0, 20 },
          {}, { 0, 154, 300, 436 }, { 300, 590, 0, 10 }, { 0, 134, 1, 456 } },
    };
}

TEST (MainComponentLayout, BandsFollowTheWindowSizeViewAndHeaderWidth)
{
    for (const auto& c : layoutCases)
    {
        // The case's text appears in every failure reported inside this iteration, so a mismatch
        // names its case.
        SCOPED_TRACE (c.what);
        // computeLayout works from plain numbers, so every case is checked without building a
        // component.
        const auto layout = TempelloMainComponent::computeLayout (c.width, c.height, c.headerWidth, c.songView);

        EXPECT_EQ (layout.commonBar, c.commonBar);
        EXPECT_EQ (layout.upperBar, c.upperBar);
        EXPECT_EQ (layout.patternStrip, c.patternStrip);
        EXPECT_EQ (layout.patternBar, c.patternBar);
        EXPECT_EQ (layout.stepRuler, c.stepRuler);
        EXPECT_EQ (layout.songView, c.songFrame);
        EXPECT_EQ (layout.trackViewport, c.trackViewport);
        EXPECT_EQ (layout.commonScrollBar, c.scrollBar);
        EXPECT_EQ (layout.playCursor, c.playCursor);
    }
}

TEST (MainComponentLayout, TheRootTakesTheDocumentSizeAndPlacesItsChildren)
{
    TempelloDocument doc (false);
    doc.mainWindowWidth = 880;
    doc.mainWindowHeight = 600;
    auto root = makeRoot (doc);

    EXPECT_EQ (root->getName(), "TempelloMainComponent");
    EXPECT_EQ (root->getBounds(), Rect (0, 0, 880, 600));
    EXPECT_EQ (root->commonBar->getBounds(), Rect (0, 0, 880, 24));
    EXPECT_EQ (root->upperBar->getBounds(), Rect (0, 24, 880, 30));
    EXPECT_EQ (root->patternStrip->getBounds(), Rect (0, 54, 880, 50));
    EXPECT_EQ (root->patternBar->getBounds(), Rect (0, 104, 880, 30));
    EXPECT_EQ (root->stepRuler->getBounds(), Rect (384, 134, 496, 20));
    EXPECT_EQ (root->trackViewport->getBounds(), Rect (0, 154, 880, 436));
    EXPECT_EQ (root->commonScrollBar->getBounds(), Rect (384, 590, 496, 10));
    // Only the cursor's x is ignored, since its timer moves it sideways; its top and height must
    // still match the first layout case.
    EXPECT_EQ (root->playCursor->getBounds().withX (0), Rect (0, 134, 1, 456));
    EXPECT_FALSE (root->songView->isVisible());

    // The stacking order, bottom to top, with the play cursor brought to the front
    // (its timer moves it sideways and shows or hides it).
    const juce::Component* order[] = { root->commonBar.get(), root->upperBar.get(), root->patternBar.get(),
                                       root->stepRuler.get(), root->patternStrip.get(), root->trackViewport.get(),
                                       root->commonScrollBar.get(), root->playCursor.get() };
    // Compares each neighbouring pair of child indices, so the whole listed order must increase.
    // The streamed index names the pair that fails.
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LT (root->getIndexOfChildComponent (order[i - 1]), root->getIndexOfChildComponent (order[i])) << i;

    EXPECT_FALSE (root->chordWindow->isVisible());
    ASSERT_NE (root->generatorWindow, nullptr);
    EXPECT_FALSE (root->generatorWindow->isVisible());
    EXPECT_EQ (root->generatorWindow->getName(), "Arpeggiator");
    EXPECT_EQ (root->generatorWindow->getContentComponent()->getBounds().getWidth(), 220);
    EXPECT_EQ (root->generatorWindow->getContentComponent()->getBounds().getHeight(), 420);
    // The colour picker belongs to no parent yet it already has its 300 by 300 size.
    EXPECT_EQ (root->colorPicker.getParentComponent(), nullptr);
    EXPECT_EQ (root->colorPicker.getBounds(), Rect (0, 0, 300, 300));
    EXPECT_TRUE (root->getWantsKeyboardFocus());
}

TEST (MainComponentLayout, SwitchingViewsMovesTheSongFrameScrollBarViewportAndCursorBy100)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);

    // Both the document flag and the notification are needed; changing the flag alone is not
    // enough for the root to lay out again.
    doc.patternMode = false;
    root->onDocInfoUpdate (DocInfoUpdateListener::ViewModeChanged);

    EXPECT_TRUE (root->songView->isVisible());
    // The song frame's 100 pixels come off the bottom. The viewport, scroll bar and cursor
    // therefore end at 490 and return to 590 when pattern view comes back.
    EXPECT_EQ (root->songView->getBounds(), Rect (0, 500, 880, 100));
    EXPECT_EQ (root->trackViewport->getBottom(), 490);
    EXPECT_EQ (root->commonScrollBar->getY(), 490);
    EXPECT_EQ (root->playCursor->getBottom(), 490);

    doc.patternMode = true;
    root->onDocInfoUpdate (DocInfoUpdateListener::ViewModeChanged);

    EXPECT_FALSE (root->songView->isVisible());
    EXPECT_EQ (root->trackViewport->getBottom(), 590);
    EXPECT_EQ (root->commonScrollBar->getY(), 590);
    EXPECT_EQ (root->playCursor->getBottom(), 590);
}

TEST (MainComponentLayout, TheHeaderWidthNotificationLaysTheRulerAndScrollBarOutAgain)
{
    TempelloDocument doc (true);
    auto root = makeRoot (doc);

    // With shrinkModCtrl set, the header is 134 wide, so the ruler becomes 880 - 134 = 746 wide.
    doc.shrinkModCtrl = true;
    root->onDocInfoUpdate (DocInfoUpdateListener::HeaderWidthChanged);
    EXPECT_EQ (root->stepRuler->getBounds(), Rect (134, 134, 746, 20));
    EXPECT_EQ (root->commonScrollBar->getX(), 134);

    // Other categories leave the layout alone.
    doc.shrinkModCtrl = false;
    // The flag was reset but this category triggers no layout, so the ruler keeps x 134.
    root->onDocInfoUpdate (DocInfoUpdateListener::PatternListChanged);
    EXPECT_EQ (root->stepRuler->getX(), 134);
}

TEST (MainComponentLayout, PaintsTheBackgroundAndTheHeaderColumnUnderTheTopBars)
{
    TempelloDocument doc (true);
    // With no tracks, the viewport draws nothing over the header column. The pixels then come from
    // paint alone.
    doc.selectedPattern->tracks.clear();    // nothing drawn over the column
    auto root = makeRoot (doc);

    // The image starts cleared, so only what paint draws lands on it.
    juce::Image image (juce::Image::ARGB, 880, 600, true);
    {
        // The inner scope ends the Graphics before any pixel is read.
        juce::Graphics g (image);
        root->paint (g);
    }

    // Tolerance 0 demands exact colours. (10, 40) lies in the upper bar (24..54) and must show the
    // common background. (10, 54) and (383, 599) are the top-left and bottom-right corners of the
    // header column, which starts under the bars. (384, 300) is the first column past the 384-wide
    // header.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (10, 40), juce::Colour (gCommonBG), 0));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (10, 54), juce::Colour (gLeftPanelBG), 0));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (383, 599), juce::Colour (gLeftPanelBG), 0));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (384, 300), juce::Colour (gCommonBG), 0));
}
