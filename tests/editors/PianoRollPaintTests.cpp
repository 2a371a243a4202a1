#include "EditorTestSupport.h"

#include "model/Tempello.h"

using namespace editortest;

namespace
{
    // A 400 x 200 roll scrolled so that note 62 fills y 0..20, 61 y 20..40, 60 y 40..60
    // and 59 y 60..80; steps are 20 px wide from x = 19.5. The chain is bypassed, so
    // the rendered velocity and length are the stored ones unless a test sets them.
    struct PianoRollPaint : public DocumentFixture
    {
        void SetUp() override
        {
            DocumentFixture::SetUp();
            doc->bypassAllMod = true;
            track().clearAll (0, -1);
            pumpMessages();

            roll = std::make_unique<TestPianoRoll> (*doc, patternPtr(), trackPtr());
            roll->setSize (400, 200);
            roll->scrollY = 1300.0f;
        }

        void TearDown() override
        {
            roll.reset();
            DocumentFixture::TearDown();
        }

        NoteEvent& put (int step, int note, float velocity, int durationTicks = 120)
        {
            track().setNote (step, note, noteEvent (velocity, durationTicks), false);
            return track().grid[(size_t) step][(size_t) note];
        }

        juce::Image paint (const juce::String& name = {})
        {
            return guitest::render (*roll, name.isEmpty() ? juce::String() : "editors_" + name);
        }

        // The middle of a step-view note: 20.5 + 20 s .. 38.5 + 20 s wide, the row's
        // y + 0.5 .. y + 18.5 high.
        static juce::Point<int> centreOf (int step, int note)  { return { 29 + 20 * step, 49 - 20 * (note - 60) }; }

        ScopedEditorCursors cursors;
        std::unique_ptr<TestPianoRoll> roll;
    };

    const juce::Colour plain (gCommonBG);
    const juce::Colour lighter (0xFF292929);
}

//==============================================================================
TEST_F (PianoRollPaint, BackgroundAlternatesByBeatWithGridLines)
{
    const auto image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (50, 110), plain));
    EXPECT_TRUE (colourNear (image.getPixelAt (110, 110), lighter));       // step 4: the second beat
    EXPECT_TRUE (colourNear (image.getPixelAt (190, 110), plain));
    EXPECT_TRUE (colourNear (image.getPixelAt (39, 110), juce::Colour (gCommonBorder)));
    EXPECT_TRUE (colourNear (image.getPixelAt (50, 59), juce::Colour (gCommonBorder)));
}

TEST_F (PianoRollPaint, NotesTakeTheirVelocityColourMutedGreyDroppedFaint)
{
    const juce::uint32 stops[] = { 0xFF7274DC, 0xFF58A2D5, 0xFF50D24C, 0xFFD19A48, 0xFFD86664 };

    for (int i = 0; i < 5; ++i)
        put (i, 60, (float) i * 0.25f);

    auto muted = noteEvent (1.0f);
    muted.muted = true;
    track().setNote (5, 60, muted, false);
    put (6, 60, 1.0f).modDropped = true;

    const auto image = paint ("piano_roll_velocities");

    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (i, 60).x, centreOf (i, 60).y), juce::Colour (stops[i]), 0)) << i;

    EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (5, 60).x, 49), juce::Colour (0xFF808080), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (6, 60).x, 49),
                             lighter.overlaidWith (juce::Colour (0x40D86664)), 1));

    // One pixel of inset around every note, clear of the grid lines.
    EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (1, 60).x, 39), juce::Colour (gCommonBorder)));
    EXPECT_FALSE (colourNear (image.getPixelAt (38, 49), juce::Colour (stops[0]), 30));
}

TEST_F (PianoRollPaint, SubStepDivisionsFillThirdsInTheirOwnColours)
{
    auto& cell = put (2, 60, 0.5f);
    track().grid[2][60].core.substepDiv = 3;
    track().grid[2][60].core.deltaVelRelAdditive[1] = 0.25f;
    track().grid[2][60].core.deltaVelRelAdditive[2] = 0.5f;
    (void) cell;

    const auto image = paint ("piano_roll_sub_steps");

    // Sub-notes at 60.5, 67.2 and 73.8, each 20/3 - 2 px wide.
    EXPECT_TRUE (colourNear (image.getPixelAt (62, 49), juce::Colour (0xFF50D24C), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (69, 49), juce::Colour (0xFFD19A48), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (76, 49), juce::Colour (0xFFD86664), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (66, 49), plain, 20));
}

TEST_F (PianoRollPaint, StepsNarrowerThanSixteenPixelsLoseTheInset)
{
    for (int s = 0; s < 4; ++s)
        put (s, 60, 0.0f);

    doc->pixelsPerSixteenth = 3.0f;        // 3 px steps from 19.5: the notes touch
    auto image = paint();
    for (int x : { 20, 21, 23, 24, 26, 27 })
        EXPECT_TRUE (colourNear (image.getPixelAt (x, 49), juce::Colour (0xFF7274DC), 0)) << x;

    // Where two notes meet, each covers half the pixel: no grid line shows through.
    for (int x : { 22, 25, 28 })
        EXPECT_GT (image.getPixelAt (x, 49).getBlue(), 0xA0) << x;

    doc->pixelsPerSixteenth = 16.0f;       // 16 px steps keep one pixel each side
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (28, 49), juce::Colour (0xFF7274DC), 0));
    EXPECT_FALSE (colourNear (image.getPixelAt (35, 49), juce::Colour (0xFF7274DC), 40));
}

TEST_F (PianoRollPaint, PianoRollViewShadesTheLengthTheChainAddedOrCut)
{
    track().viewType = false;
    put (1, 60, 0.0f, 240);
    put (1, 62, 0.0f, 240);
    track().grid[1][60].modLength = 480;        // stored 20 px, played 40 px
    track().grid[1][62].modLength = 120;        // stored 20 px, played 10 px

    const auto image = paint ("piano_roll_lengths");
    const juce::Colour colour (0xFF7274DC);

    EXPECT_TRUE (colourNear (image.getPixelAt (50, 49), colour, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (68, 49), colour.darker (0.3f), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (44, 9), colour, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (54, 9), colour.brighter (0.3f), 0));
    EXPECT_FALSE (colourNear (image.getPixelAt (68, 9), colour, 60));
}

TEST_F (PianoRollPaint, RenderedTimingShiftMovesTheNote)
{
    put (2, 60, 1.0f).modShift = 0.5;

    const auto image = paint();
    EXPECT_FALSE (colourNear (image.getPixelAt (65, 49), juce::Colour (0xFFD86664), 30));
    EXPECT_TRUE (colourNear (image.getPixelAt (80, 49), juce::Colour (0xFFD86664), 0));
}

TEST_F (PianoRollPaint, LongNoteFromLeftOfTheViewIsDrawnInThePianoRollView)
{
    put (5, 60, 1.0f, 1920);                     // two beats long
    doc->scrollX = 200.0f;                       // the first visible step is 7

    auto image = paint();
    EXPECT_FALSE (colourNear (image.getPixelAt (60, 49), juce::Colour (0xFFD86664), 30)) << "step view";

    track().viewType = false;
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 49), juce::Colour (0xFFD86664), 0));
    EXPECT_FALSE (colourNear (image.getPixelAt (85, 49), juce::Colour (0xFFD86664), 30));
}

TEST_F (PianoRollPaint, DividedNoteInThePianoRollViewOutlinesItsPlayedLength)
{
    track().viewType = false;
    auto& cell = put (1, 60, 0.5f, 480);         // 40 px long, divided in two
    cell.core.substepDiv = 2;
    cell.core.deltaVelRelAdditive[1] = 0.5f;

    const auto image = paint ("piano_roll_divided_note");

    // Two blocks of half a step each (division of the step), the rest outlined only.
    EXPECT_TRUE (colourNear (image.getPixelAt (44, 49), juce::Colour (0xFF50D24C), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (54, 49), juce::Colour (0xFFD86664), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (70, 49), plain, 30));
    const auto outline = image.getPixelAt (70, 41);      // half of the 1 px line at y 40.5
    EXPECT_GT (outline.getGreen(), 0x60);
    EXPECT_GT (outline.getGreen(), outline.getRed() + 0x30);
}

//==============================================================================
TEST_F (PianoRollPaint, ScaleLockDarkensRowsOutsideTheScale)
{
    const auto* major = ScaleMananger::getInstance().findScale ("Major/Ionian");
    ASSERT_NE (major, nullptr);
    const juce::Colour outside (0xFF050505);

    auto image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 30), plain)) << "no lock, no darkening";

    track().lockedScaleKey = 0;
    track().lockedScale = std::make_unique<Scale> (*major);
    image = paint ("piano_roll_scale_lock");
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 30), outside, 0));      // C#
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 50), plain, 0));        // C
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 10), plain, 0));        // D

    track().lockedScaleKey = 2;                                             // D major
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 30), plain, 0));        // C# is its seventh
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 50), outside, 0));      // C is not in it

    // Folded, the test is still made on each row's note number.
    put (0, 61, 1.0f);
    put (0, 62, 1.0f);
    track().foldMidiNote = true;
    roll->scrollY = 0.0f;                                                   // 62 at y 0..20, 61 at 20..40
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 30), plain, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 10), plain, 0));
    track().lockedScaleKey = 0;
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (210, 30), outside, 0));
}

TEST_F (PianoRollPaint, KeyStripShowsBlackAndWhiteKeysAndTheHoveredRow)
{
    auto image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 30), juce::Colour (0xFFA4A4A4), 0));     // C#3
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 50), juce::Colour (0xFFDFDFDF), 0));     // C3
    EXPECT_GT (countPixels (image, { 2, 42, 16, 16 }, juce::Colours::black, 90), 5) << "the label";

    roll->hoverRow = 60;
    image = paint ("piano_roll_key_hover");
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 50), juce::Colour (0xFF9F9F9F), 0));
    EXPECT_GT (countPixels (image, { 2, 42, 16, 16 }, juce::Colours::white, 60), 5) << "white label";
    EXPECT_EQ (countPixels (image, { 2, 42, 16, 16 }, juce::Colours::black, 60), 0);

    roll->hoverRow = 61;
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 30), juce::Colour (0xFF757575), 0));
}

TEST_F (PianoRollPaint, LowRowsLabelOnlyEveryTwelfthRowAndTheHoveredOne)
{
    track().verticalZoom = 0.25;                 // 5 px rows
    roll->scrollY = 300.0f;                      // row 60 at y 35..40, 61 at 30..35, 65 at 10..15

    // A labelled row ends in a black line at its bottom edge.
    auto lineUnder = [] (const juce::Image& image, int y)
    {
        return image.getPixelAt (0, y).getBrightness() < 0.6f && image.getPixelAt (0, y - 1).getBrightness() < 0.6f;
    };

    auto image = paint ("piano_roll_small_rows");
    EXPECT_TRUE (lineUnder (image, 40));
    EXPECT_FALSE (lineUnder (image, 35));
    EXPECT_FALSE (lineUnder (image, 15));
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 32), juce::Colour (0xFFA4A4A4), 0));

    roll->hoverRow = 61;                         // 60 is its neighbour: no label there
    image = paint();
    EXPECT_TRUE (lineUnder (image, 35));
    EXPECT_FALSE (lineUnder (image, 40));
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 32), juce::Colour (0xFFA4A4A4), 0)) << "no hover shade";

    roll->hoverRow = 65;
    image = paint();
    EXPECT_TRUE (lineUnder (image, 15));
    EXPECT_TRUE (lineUnder (image, 40));
}

//==============================================================================
TEST_F (PianoRollPaint, SelectionRubberBandAndMovedCopies)
{
    auto event = noteEvent (0.0f);
    event.selected = true;
    track().setNote (2, 60, event, false);

    auto image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (61, 49), juce::Colours::white, 0)) << "3 px outline";
    EXPECT_TRUE (colourNear (image.getPixelAt (69, 49), juce::Colour (0xFF7274DC), 0));

    // A move drag shows the copy at its target over the grid; the source stays.
    track().dragStartForSelected (false, 60);
    track().dragSelected (3.0f, -1.0f, false);
    image = paint ("piano_roll_moving_copy");
    EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (5, 59).x, centreOf (5, 59).y), juce::Colour (0xFF7274DC), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (centreOf (2, 60).x, centreOf (2, 60).y), juce::Colour (0xFF7274DC), 0));
    track().dragEndForSelected (false);

    roll->isRubberBanding = true;
    roll->dragStart = { 250.0f, 1300.0f + 150.0f };
    roll->dragCurrent = { 200.0f, 1300.0f + 120.0f };
    image = paint();
    EXPECT_TRUE (colourNear (image.getPixelAt (240, 135), plain.overlaidWith (juce::Colour (0x80008000)), 1));
    EXPECT_TRUE (colourNear (image.getPixelAt (280, 135), lighter, 0));
}

TEST_F (PianoRollPaint, ModulationDisplayShowsStepMarkersAndTheReferenceCurve)
{
    // Visible steps 0..20 over x 20..440: 20 px per step in the display band.
    track().indexHintActive = true;
    track().indexHintIndex = 0;
    track().indexHintEnd = 4;
    auto image = paint ("piano_roll_index_indicator");
    EXPECT_GT (image.getPixelAt (30, 15).getBrightness(), 0.4f);
    EXPECT_GT (image.getPixelAt (110, 15).getBrightness(), 0.4f);
    EXPECT_LT (image.getPixelAt (50, 15).getBrightness(), 0.2f);

    // The velocity curve of a chain whose categories are bypassed: the default
    // velocity over the whole band, filled below the line.
    track().indexHintActive = false;
    track().modulationHintActive = true;
    track().modulationHintKind = 0;
    track().bypassVelMod = track().bypassTimMod = track().bypassGenMod = true;
    image = paint ("piano_roll_reference_curve");

    const double lineY = 5.0 + 190.0 - 190.0 * doc->defaultVelocity;
    const auto below = image.getPixelAt (210, (int) lineY + 20);
    const auto above = image.getPixelAt (210, (int) lineY - 20);
    EXPECT_TRUE (colourNear (above, plain, 0));
    EXPECT_TRUE (colourNear (below, plain.overlaidWith (juce::Colours::white.withAlpha (0.1f)), 1));
}
