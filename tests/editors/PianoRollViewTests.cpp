/*
 * Checks the piano roll editor through a fixture that builds one over the fixture document's
 * pattern and track, optionally inside a fake editor root, and then calls its methods directly:
 * geometry maths, button layout, scrolling, zooming, timer ticks and clicks. Most tests call
 * makeRoll first. Only a roll placed in the root and ticked once has found the root's shared
 * horizontal scroll bar; before that, a horizontal wheel leaves scrollX unchanged. Document state
 * such as scrollX, pixelsPerSixteenth, autoScroll, modified and the notifications sent is read
 * back after pumpMessages, so posted updates have been handled. Defaults are a 600 × 200 px view
 * with a 20 px key strip, 20 px rows and 20 px steps over a 32-step pattern.
 */
#include "EditorTestSupport.h"

#include "common/GuiTestSupport.h"
#include "editors/CommonRulerView.h"
#include "editors/GridGeometry.h"

using namespace editortest;

namespace
{
    struct PianoRollView : public DocumentFixture
    {
        // Each test starts from an empty track with centre note 36. The modified flag is cleared
        // after pending messages are handled, so a test that expects modified to be set sees only
        // its own change.
        void SetUp() override
        {
            DocumentFixture::SetUp();
            track().clearAll (0, -1);
            doc->centreNoteNo = 36;
            pumpMessages();
            doc->modified = false;
        }

        // Restores the centre note, then destroys the roll and the root before the base fixture
        // tears the document down, since both were built with a reference to it. The roll goes
        // first because it is a child of the root.
        void TearDown() override
        {
            doc->centreNoteNo = 36;     // the settings file keeps it for the next document
            roll.reset();
            root.reset();
            DocumentFixture::TearDown();
        }

        // A piano roll inside a stand-in editor root, its timer run once so that it
        // has found the common scroll bar.
        TestPianoRoll& makeRoll (int width = 600, int height = 200, bool inRoot = true)
        {
            // Reassigning the pointer destroys any roll from an earlier call, which also removes
            // it from the document and the track.
            roll = std::make_unique<TestPianoRoll> (*doc, patternPtr(), trackPtr());
            roll->setSize (width, height);

            // With inRoot false the roll has no parent and no tick. Tests pass false when only
            // layout or geometry matters, or when they wire the root themselves.
            if (inRoot)
            {
                root = std::make_unique<FakeEditorRoot> (*doc);
                root->setSize (1000, 600);
                root->addAndMakeVisible (*roll);
                roll->timerCallback();
            }

            return *roll;
        }

        // Kept for the fixture's lifetime; the registration test expects the static pencilCursor
        // and eraserCursor to be set while a roll exists.
        ScopedEditorCursors cursors;
        std::unique_ptr<FakeEditorRoot> root;
        std::unique_ptr<TestPianoRoll> roll;
    };

    // Builds the geometry for a track and document at a given size and vertical scroll. Horizontal
    // scroll comes from the document, as the subdiv case shows by setting doc->scrollX.
    PianoRollGeometry geometryOf (Track& t, TempelloDocument& d, int w = 600, int h = 200, float scrollY = 0.0f)
    {
        return PianoRollGeometry (t, d, w, h, scrollY);
    }
}

//==============================================================================
TEST_F (PianoRollView, GeometryMapsRowsAndStepsBothWays)
{
    // Scrolled 1300 px down so that note 60 lands near the top of the 200 px view.
    auto g = geometryOf (track(), *doc, 600, 200, 1300.0f);
    EXPECT_EQ (g.numRows, 128);
    EXPECT_FLOAT_EQ (g.rowHeight, 20.0f);
    EXPECT_FLOAT_EQ (g.stepWidth, 20.0f);
    EXPECT_FLOAT_EQ (g.keyWidth, 20.0f);

    // Row 67 from the top is note 60: content y 1340..1360, on screen 40..60.
    EXPECT_EQ (g.rowAt (40.5f), 60);
    // Row bounds are half-open: y 59.5 is still note 60, and y 60.5 is already the row below, note
    // 59.
    EXPECT_EQ (g.rowAt (59.5f), 60);
    EXPECT_EQ (g.rowAt (60.5f), 59);
    EXPECT_FLOAT_EQ (g.rowTop (60), 40.0f);
    EXPECT_EQ (g.noteOfRow (60), 60);

    // Steps start after the 20 px key strip, so x 20 up to 40 is step 0 and x 40 starts step 1.
    EXPECT_EQ (g.stepAt (20.0f), 0);
    EXPECT_EQ (g.stepAt (39.9f), 0);
    EXPECT_EQ (g.stepAt (40.0f), 1);
    // stepLeft takes a fractional step and returns the grid line at 20 + step × 20 − 0.5: 39.5 for
    // step 1.0 and 29.5 for step 0.5.
    EXPECT_DOUBLE_EQ (g.stepLeft (1.0f), 39.5);
    EXPECT_DOUBLE_EQ (g.stepLeft (0.5f), 29.5);

    // 32 steps of 20 px, 200 px of slack, the view 580 px wide after the strip.
    EXPECT_FLOAT_EQ (g.maxScrollX(), 260.0f);
    // Vertically the limit is the full 128 × 20 = 2560 px minus the 200 px view, with no slack
    // added.
    EXPECT_FLOAT_EQ (g.maxScrollY(), 128.0f * 20.0f - 200.0f);

    // Three steps per beat widen each step to 80 / 3 px, a beat being four sixteenths of 20 px.
    // Half vertical zoom halves the rows to 10 px.
    track().subdiv = 3;
    track().verticalZoom = 0.5;
    doc->scrollX = 10.0f;
    g = geometryOf (track(), *doc);
    EXPECT_FLOAT_EQ (g.stepWidth, (float) (20.0 * 4.0 / 3.0));
    EXPECT_FLOAT_EQ (g.rowHeight, 10.0f);
    // With scrollX 10, x 10 maps to content x 10 − 20 + 10 = 0, still step 0. Step 0's left edge
    // moves to 20 − 10 − 0.5 = 9.5.
    EXPECT_EQ (g.stepAt (10.0f), 0);
    EXPECT_DOUBLE_EQ (g.stepLeft (0.0f), 20.0 - 10.0 - 0.5);
}

TEST_F (PianoRollView, FoldedAndNarrowRangesHaveTheirOwnRows)
{
    // Two notes far apart. Folding keeps only rows that hold notes, ordered from the lowest note
    // up, and an index past them maps to −1.
    track().setNote (0, 64, noteEvent (0.5f), false);
    track().setNote (3, 40, noteEvent (0.5f), false);
    track().foldMidiNote = true;

    auto g = geometryOf (track(), *doc);
    EXPECT_EQ (g.numRows, 2);
    EXPECT_EQ (g.noteOfRow (0), 40);
    EXPECT_EQ (g.noteOfRow (1), 64);
    EXPECT_EQ (g.noteOfRow (2), -1);

    track().foldMidiNote = false;
    // A one-note range {50, 50} gives exactly one row.
    track().setNoteRange ({ 50, 50 });
    g = geometryOf (track(), *doc);
    EXPECT_EQ (g.numRows, 1);
    EXPECT_EQ (g.noteOfRow (0), 50);

    // The range is not reordered: {60, 50} gives a row count of 50 − 60 + 1 = −9.
    track().setNoteRange ({ 60, 50 });
    EXPECT_EQ (geometryOf (track(), *doc).numRows, -9);
}

TEST (PianoRollColours, VelocityStopsAndBlends)
{
    // Five stops a quarter apart from 0 to 1. Velocities outside that range take the nearest end
    // colour, as −0.2 and 1.5 show.
    struct Case { float velocity; juce::uint32 argb; };
    const Case cases[] = {
        { 0.0f, 0xFF7274DC }, { 0.25f, 0xFF58A2D5 }, { 0.5f, 0xFF50D24C }, { 0.75f, 0xFFD19A48 },
        { 1.0f, 0xFFD86664 }, { 1.5f, 0xFFD86664 }, { -0.2f, 0xFF7274DC },
        { 0.1f, 0xFF6886D9 },      // 40 % of the way from the first stop to the second
    };

    for (auto& c : cases)
        EXPECT_EQ (PianoRoll::getVelocityColour (c.velocity).getARGB(), c.argb) << c.velocity;
}

//==============================================================================
TEST_F (PianoRollView, RegistersWithTheDocumentAndTrackForItsLifetime)
{
    // Constructing a roll adds it to the document's pianoRolls and to the track's listeners, and
    // destroying it removes it from both. After the reset, r is only compared as an address.
    auto& r = makeRoll();
    EXPECT_EQ (doc->pianoRolls, std::vector<PianoRoll*> ({ &r }));
    EXPECT_NE (std::find (track().listeners.begin(), track().listeners.end(), &r), track().listeners.end());
    EXPECT_NE (PianoRoll::pencilCursor, nullptr);
    EXPECT_NE (PianoRoll::eraserCursor, nullptr);

    roll.reset();
    EXPECT_TRUE (doc->pianoRolls.empty());
    EXPECT_EQ (std::find (track().listeners.begin(), track().listeners.end(), &r), track().listeners.end());
}

TEST_F (PianoRollView, ButtonsFollowTheHeight)
{
    // The 20 px button column sits at x = width − 20, or at 0 and narrowed to the width when the
    // roll is narrower. The detail button sits at height − 20 and is cut to the height when
    // shorter. The fold button needs 42 + 20 + 20 = 82 px and the 40 px selector needs 40 + 20 =
    // 60 px; below that they get empty bounds.
    struct Case { int width, height; juce::Rectangle<int> selector, fold, detail; };
    const Case cases[] = {
        { 600, 108, { 580, 0, 20, 40 }, { 580, 42, 20, 20 }, { 580, 88, 20, 20 } },
        { 600, 82,  { 580, 0, 20, 40 }, { 580, 42, 20, 20 }, { 580, 62, 20, 20 } },
        { 600, 81,  { 580, 0, 20, 40 }, {},                  { 580, 61, 20, 20 } },
        { 600, 60,  { 580, 0, 20, 40 }, {},                  { 580, 40, 20, 20 } },
        { 600, 59,  {},                 {},                  { 580, 39, 20, 20 } },
        { 600, 12,  {},                 {},                  { 580, 0, 20, 12 } },
        { 10, 108,  { 0, 0, 10, 40 },   { 0, 42, 10, 20 },   { 0, 88, 10, 20 } },
    };

    // Not placed in a root, because only the layout set by setSize matters here.
    auto& r = makeRoll (600, 108, false);

    for (auto& c : cases)
    {
        r.setSize (c.width, c.height);
        EXPECT_EQ (r.viewSelector->getBounds(), c.selector) << c.width << " x " << c.height;
        EXPECT_EQ (r.foldButton.getBounds(), c.fold) << c.width << " x " << c.height;
        EXPECT_EQ (r.detailEditButton.getBounds(), c.detail) << c.width << " x " << c.height;
    }
}

//==============================================================================
TEST_F (PianoRollView, DecentPlaceCentresTheNotesOrTheCentreNote)
{
    // scrollY is set so that the chosen row's centre sits mid-view, row × 20 + 10 − 100 for a 200
    // px view. Note 36 is row 127 − 36 = 91.
    auto& r = makeRoll (600, 200, false);

    // No notes: the centre note 36 sits in the middle (row 91 from the top).
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, 91.0f * 20.0f + 10.0f - 100.0f);

    doc->centreNoteNo = 60;
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, 67.0f * 20.0f + 10.0f - 100.0f);

    // With notes: their mean row.
    track().setNote (0, 60, noteEvent (0.5f), false);
    // Four notes, 60, 64, 64 and 62, average 62.5, which is row 64.5 and a scroll of 1200. Two
    // notes on the same step both count.
    track().setNote (1, 64, noteEvent (0.5f), false);
    track().setNote (2, 64, noteEvent (0.5f), false);
    track().setNote (2, 62, noteEvent (0.5f), false);
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, (float) ((127.0 - 62.5) * 20.0 + 10.0 - 100.0));

    // The lowest notes cannot scroll above the top.
    track().clearAll (0, -1);
    // Note 127 is row 0, whose centred scroll would be 10 − 100 = −90; it is clamped to 0.
    track().setNote (0, 127, noteEvent (0.5f), false);
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, 0.0f);

    // Folded: the middle of the used rows, here all in view.
    track().setNote (0, 10, noteEvent (0.5f), false);
    // Notes 127 and 10 fold into two 20 px rows. The 40 px of content fits in the view, so the
    // scroll stays 0.
    track().foldMidiNote = true;
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, 0.0f);

    // Folded without notes there are no rows: nothing moves.
    track().clearAll (0, -1);
    // A distinctive start value shows that the call leaves scrollY alone rather than resetting it.
    r.scrollY = 33.0f;
    r.autoScrollToDecentPlace();
    EXPECT_FLOAT_EQ (r.scrollY, 33.0f);
}

TEST_F (PianoRollView, EveryResizePlacesTheViewAgain)
{
    auto& r = makeRoll (600, 200, false);
    r.scrollY = 5.0f;
    // Growing to 300 px centres note 36 again, now against half the height, 150 px, and overwrites
    // the manual scroll of 5.
    r.setSize (600, 300);
    EXPECT_FLOAT_EQ (r.scrollY, 91.0f * 20.0f + 10.0f - 150.0f);
}

//==============================================================================
TEST_F (PianoRollView, WheelScrollsOnlyOnceTheScrollBarIsFound)
{
    auto& r = makeRoll (600, 200, false);
    // The root is attached without a timer tick, so the roll has not yet looked up the shared
    // scroll bar.
    root = std::make_unique<FakeEditorRoot> (*doc);
    root->addAndMakeVisible (r);
    const float startY = r.scrollY;

    // Before the first tick: the vertical scroll moves, the shared one cannot.
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100, juce::ModifierKeys::shiftModifier), wheelDetails (0.0f, -1.0f));
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 0.0f);

    // A wheel delta of −0.5 scrolls 50 px down: 100 px per unit of delta, with the sign reversed.
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100), wheelDetails (0.0f, -0.5f));
    EXPECT_FLOAT_EQ (r.scrollY, startY + 50.0f);

    // The first tick finds the root's scroll bar and hooks it up as the roll's horizontal scroll
    // bar.
    r.timerCallback();
    EXPECT_EQ (r.horizontalScrollBar.getComponent(), &root->scrollBar);
}

TEST_F (PianoRollView, WheelScrollMovesTheSharedOffsetAndStopsFollowingThePlayPosition)
{
    auto& r = makeRoll();
    // Records every notification category the document sends from here on.
    RecordingDocListener listener (*doc);

    // A plain vertical wheel leaves the shared offset where it is: repaint only.
    const float y0 = r.scrollY;
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100), wheelDetails (0.0f, 0.3f));
    pumpMessages();
    // A delta of 0.3 moves 30 px up. Vertical scroll is the roll's own state, so autoScroll stays
    // on and no notification is sent.
    EXPECT_FLOAT_EQ (r.scrollY, y0 - 30.0f);
    EXPECT_TRUE (doc->autoScroll);
    EXPECT_TRUE (listener.received.empty());

    // Shift turns the wheel horizontal.
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100, juce::ModifierKeys::shiftModifier), wheelDetails (0.0f, -1.0f));
    pumpMessages();
    // Shift with a delta of −1 moves scrollX by 100 px. It also switches following off and
    // announces that with exactly one AutoScrollChanged.
    EXPECT_FLOAT_EQ (doc->scrollX, 100.0f);
    EXPECT_FLOAT_EQ (r.scrollY, y0 - 30.0f);
    EXPECT_FALSE (doc->autoScroll);
    EXPECT_EQ (listener.received, std::vector<int> ({ DocInfoUpdateListener::AutoScrollChanged }));

    // Clamped to the scroll limit: 32 steps of 20 px + 200 - 580.
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100), wheelDetails (-5.0f, 0.0f));
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 260.0f);

    // A delta of 10 asks for −1000 px and is clamped at 0.
    r.mouseWheelMove (guitest::mouseAt (r, 100, 100), wheelDetails (10.0f, 0.0f));
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 0.0f);
}

TEST_F (PianoRollView, ZoomKeepsTheBeatAndRowUnderThePointerAndIsClamped)
{
    auto& r = makeRoll();
    RecordingDocListener listener (*doc);
    // Scrolled down so that the row-keeping check runs away from the top limit.
    r.scrollY = 1000.0f;
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto commandShift = command.withFlags (juce::ModifierKeys::shiftModifier);

    // Command+shift zooms horizontally with the primary delta; 1.0 counts as 0.04.
    const float beatBefore = GridGeometry::positionFromRulerX (219, doc->scrollX, doc->pixelsPerSixteenth);
    r.mouseWheelMove (guitest::mouseAt (r, 219, 100, commandShift), wheelDetails (0.0f, 1.0f));
    pumpMessages();
    // Here 20 becomes 24, a factor of 1.2. In the command case below, 0.02 gives 1.1 and −0.02
    // gives 0.9, so the factor is 1 + 5 × delta. The shift form leaves verticalZoom at 1.0 and,
    // unlike scrolling, keeps autoScroll on while sending ZoomChanged.
    EXPECT_FLOAT_EQ (doc->pixelsPerSixteenth, 24.0f);
    EXPECT_DOUBLE_EQ (track().verticalZoom, 1.0);
    EXPECT_NEAR (GridGeometry::positionFromRulerX (219, doc->scrollX, doc->pixelsPerSixteenth), beatBefore, 1.0e-5);
    EXPECT_EQ (listener.received, std::vector<int> ({ DocInfoUpdateListener::ZoomChanged }));
    EXPECT_TRUE (doc->autoScroll);

    // Command alone: the vertical zoom with the primary delta, the horizontal one
    // with the secondary; the row under the pointer stays.
    const float contentYBefore = (r.scrollY + 100.0f) / 20.0f;
    r.mouseWheelMove (guitest::mouseAt (r, 219, 100, command), wheelDetails (-0.02f, 0.02f));
    EXPECT_DOUBLE_EQ (track().verticalZoom, (double) (float) (1.1f * 1.0));
    EXPECT_FLOAT_EQ (doc->pixelsPerSixteenth, 24.0f * 0.9f);
    EXPECT_NEAR ((r.scrollY + 100.0f) / r.getGeometry().rowHeight, contentYBefore, 1.0e-4);

    // Inertial events never zoom.
    r.mouseWheelMove (guitest::mouseAt (r, 219, 100, command), wheelDetails (0.0f, 1.0f, true));
    EXPECT_DOUBLE_EQ (track().verticalZoom, (double) (float) (1.1f * 1.0));

    // A hundred full-strength steps in each direction reach the limits: 2 to 200 px per sixteenth,
    // and 0.25 to 2.0 vertical zoom.
    for (int i = 0; i < 100; ++i)
        r.mouseWheelMove (guitest::mouseAt (r, 219, 100, command), wheelDetails (1.0f, 1.0f));

    EXPECT_FLOAT_EQ (doc->pixelsPerSixteenth, 200.0f);
    EXPECT_DOUBLE_EQ (track().verticalZoom, 2.0);

    for (int i = 0; i < 100; ++i)
        r.mouseWheelMove (guitest::mouseAt (r, 219, 100, command), wheelDetails (-1.0f, -1.0f));

    EXPECT_FLOAT_EQ (doc->pixelsPerSixteenth, 2.0f);
    EXPECT_DOUBLE_EQ (track().verticalZoom, 0.25);
}

TEST_F (PianoRollView, RulerWheelGoesToTheTopPanelsPianoRoll)
{
    // A stand-in pattern view in the root's viewport: two panels, the second child
    // placed on top. Their piano rolls differ in width, so their scroll limits differ.
    root = std::make_unique<FakeEditorRoot> (*doc);
    root->setSize (1000, 600);

    juce::Component patternView, lower, upper;
    juce::Viewport viewport;
    patternView.setSize (1000, 400);
    viewport.setViewedComponent (&patternView, false);
    root->addAndMakeVisible (viewport);
    lower.setBounds (0, 200, 1000, 200);
    upper.setBounds (0, 0, 1000, 200);
    patternView.addAndMakeVisible (lower);
    patternView.addAndMakeVisible (upper);

    TestPianoRoll lowerRoll (*doc, patternPtr(), trackPtr());
    TestPianoRoll upperRoll (*doc, patternPtr(), trackPtr());
    lowerRoll.setBounds (0, 0, 200, 200);
    // The upper roll is 600 px wide, so its limit is 32 × 20 + 200 − 580 = 260. The 200 px lower
    // roll would allow 640 + 200 − 180 = 660.
    upperRoll.setBounds (0, 0, 600, 200);
    lower.addAndMakeVisible (lowerRoll);
    upper.addAndMakeVisible (upperRoll);
    // One tick each lets both rolls find the root's scroll bar.
    lowerRoll.timerCallback();
    upperRoll.timerCallback();

    CommonRulerView ruler (*doc);
    root->addAndMakeVisible (ruler);
    ruler.setBounds (384, 134, 600, 20);

    const float upperY = upperRoll.scrollY;
    // A delta of −10 with shift asks for 1000 px, which the roll in the top panel clamps.
    ruler.mouseWheelMove (guitest::mouseAt (ruler, 100, 10, juce::ModifierKeys::shiftModifier), wheelDetails (0.0f, -10.0f));
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 260.0f) << "the 600 px roll's limit";
    EXPECT_FLOAT_EQ (upperRoll.scrollY, upperY) << "the ruler never scrolls vertically";

    // Unhooks the pattern view, a local that the viewport does not own, before the locals are
    // destroyed.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
TEST_F (PianoRollView, FollowsThePlayPositionFiftyPixelsFromTheLeft)
{
    // A 16-beat pattern makes the content wider than the view, so following has room to scroll.
    pattern().numBeats = 16;
    track().setLength (16);
    auto& r = makeRoll();

    // Playing, with autoScroll on from the start; both are needed for the view to follow.
    doc->transportState = 1;
    doc->displayPpq = 1.0;
    r.timerCallback();
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 0.0f) << "in view";

    doc->displayPpq = 7.0;                       // 579.5 px: within 50 px of the right edge
    r.timerCallback();
    pumpMessages();
    // The view jumps so that the play position lands 50 px from the left: 579.5 − 529.5 = 50.
    EXPECT_FLOAT_EQ (doc->scrollX, 529.5f);
    EXPECT_FLOAT_EQ (GridGeometry::gridX (7.0, 20.0f, doc->scrollX), 50.0f);

    doc->autoScroll = false;
    doc->displayPpq = 1.0;
    r.timerCallback();
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 529.5f) << "automatic scrolling off";

    doc->autoScroll = true;
    doc->transportState = 0;
    r.timerCallback();
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 529.5f) << "stopped";
}

TEST_F (PianoRollView, GestureHeldOutsideScrollsOnePixelPerTick)
{
    auto& r = makeRoll();
    // The document offset and the scroll bar are both set to 100, so the test starts from a
    // consistent state.
    doc->scrollX = 100.0f;
    root->scrollBar.setCurrentRangeStart (100.0);
    r.scrollY = 500.0f;

    // A rubber band is in progress and the pointer is at (650, −5), past the 600 px right edge and
    // above the top. One tick scrolls one pixel right and one pixel up.
    r.isRubberBanding = true;
    r.lastMousePosition = { 650, -5 };
    r.timerCallback();
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 101.0f);
    EXPECT_FLOAT_EQ (r.scrollY, 499.0f);
    // The drag end is kept in content coordinates. Its x is the pointer x plus the 100 px offset
    // minus the 20 px key strip; its y is the pointer y plus the new 499 px scroll.
    EXPECT_EQ (r.dragCurrent, juce::Point<float> (650.0f + 100.0f - 20.0f, -5.0f + 499.0f));

    // Back inside the view, the tick scrolls nothing.
    r.lastMousePosition = { 300, 100 };
    r.timerCallback();
    pumpMessages();
    EXPECT_FLOAT_EQ (doc->scrollX, 101.0f);
    EXPECT_FLOAT_EQ (r.scrollY, 499.0f);
}

TEST_F (PianoRollView, ModulationDisplayTimesOutAfterTheDisplayTime)
{
    auto& r = makeRoll();
    // Both hints were posted 10 ms ago, so both should be shown at first.
    track().modulationHintTime = r.clock.now - 10;
    track().indexHintTime = r.clock.now - 10;

    r.timerCallback();
    EXPECT_TRUE (track().modulationHintActive);
    EXPECT_FALSE (track().indexHintActive) << "one flag per tick";
    r.timerCallback();
    EXPECT_TRUE (track().indexHintActive);

    // 2000 ms after the hint it is still active; one more millisecond turns it off.
    r.clock.now += 1990;
    r.timerCallback();
    EXPECT_TRUE (track().modulationHintActive);

    r.clock.now += 1;
    r.timerCallback();
    EXPECT_FALSE (track().modulationHintActive);
    // The index flag lags one tick behind, as it did when it turned on.
    r.timerCallback();
    EXPECT_FALSE (track().indexHintActive);
}

//==============================================================================
TEST_F (PianoRollView, ViewSelectorFoldAndDetailButtonsChangeTheTrackWithoutUndo)
{
    // 108 px high, so all three buttons have bounds and can be clicked.
    auto& r = makeRoll (600, 108);
    track().setNote (0, 60, noteEvent (0.5f), false);
    // Counted before the clicks, to show that none of them adds an undo step.
    const auto undoSteps = doc->actionManager.getNumActions();

    ASSERT_TRUE (track().viewType);
    // One state per selector button: the first lights when viewType is true. The click at y 30
    // falls in the second, switching viewType off.
    EXPECT_EQ (r.viewSelector->states, std::vector<int> ({ 1, 0 }));
    guitest::click (*r.viewSelector, 10, 30);
    EXPECT_FALSE (track().viewType);
    EXPECT_TRUE (doc->modified);

    doc->modified = false;
    guitest::click (r.foldButton, 10, 10);
    EXPECT_TRUE (track().foldMidiNote);
    EXPECT_TRUE (doc->modified);
    // With one note, folding leaves a single row.
    EXPECT_EQ (r.getGeometry().numRows, 1);

    // The track's settings notification brings the toggle in line.
    track().foldMidiNote = false;
    // The flag is changed without the button's knowledge; only the SettingsChanged notification
    // brings the toggle in line.
    r.onTrackInforUpdate (Track::SettingsChanged);
    EXPECT_FALSE (r.foldButton.getToggleState());

    int switched = 0;
    // The callback runs once per click, after showDetailView has already been set.
    r.onDetailViewSwitched = [&] { ++switched; EXPECT_TRUE (track().showDetailView); };
    doc->modified = false;
    guitest::click (r.detailEditButton, 10, 10);
    EXPECT_TRUE (track().showDetailView);
    EXPECT_EQ (switched, 1);
    EXPECT_TRUE (doc->modified);

    EXPECT_EQ (doc->actionManager.getNumActions(), undoSteps);
}

TEST_F (PianoRollView, StartsWithTheTracksViewFoldAndLaneState)
{
    // Track state set before construction shows up in the controls, with no root and no tick.
    track().viewType = false;
    track().foldMidiNote = true;
    track().showDetailView = true;
    auto& r = makeRoll (600, 108, false);

    EXPECT_EQ (r.viewSelector->states, std::vector<int> ({ 0, 1 }));
    EXPECT_TRUE (r.foldButton.getToggleState());
    EXPECT_EQ (r.detailEditButton.states, std::vector<int> ({ 1 }));
}
