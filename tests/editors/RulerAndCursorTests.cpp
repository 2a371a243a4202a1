#include "EditorTestSupport.h"

#include "editors/CommonRulerView.h"
#include "editors/GridGeometry.h"
#include "editors/PianoRoll.h"
#include "editors/TimeIndicator.h"
#include "widgets/SharedTimerTicks.h"

using namespace editortest;

namespace
{
    class ClockedTimeIndicator : public TimeIndicator
    {
    public:
        ClockedTimeIndicator (TempelloDocument& d, FakeClock& c) : TimeIndicator (d), clock (c)
        {
            stopTimer();
            setBounds (0, 134, 1, 400);
        }

        juce::int64 currentTimeMillis() const override { return clock.now; }

        FakeClock& clock;
    };

    struct RulerAndCursor : public DocumentFixture
    {
        void SetUp() override
        {
            DocumentFixture::SetUp();
            track().selected = false;
        }

        void playAt (double beats)  { doc->displayPpq = beats; }

        // A song of a 4-beat pattern followed by the selected one, from beat 4.
        void songOfAnotherPatternThenTheSelectedOne()
        {
            other = std::make_shared<Pattern> (*doc, "Other");
            other->numBeats = 4;

            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->song->entries.push_back ({ other, "a", false, 0.0 });
            doc->song->entries.push_back ({ patternPtr(), "b", false, 0.0 });
            doc->song->reconstruct();
        }

        std::shared_ptr<Pattern> other;
    };
}

//==============================================================================
TEST (GridGeometry, GridXPlacesBeatsAfterTheKeyStrip)
{
    struct Case { double p; float pps; float scroll; float x; };
    const Case cases[] = {
        { 0.0, 20.0f, 0.0f, 19.5f },
        { 1.0, 20.0f, 0.0f, 99.5f },
        { 1.0, 20.0f, 100.0f, -0.5f },
        { 0.25, 2.0f, 0.0f, 21.5f },
        { -0.25, 20.0f, 0.0f, -0.5f },
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (GridGeometry::gridX (c.p, c.pps, c.scroll), c.x) << c.p << " " << c.pps << " " << c.scroll;
}

TEST (GridGeometry, ClickSnapsToTheNearestStepOfTheSelectedResolutions)
{
    struct Case { std::vector<int> resolutions; float position; double target; };
    const Case cases[] = {
        { { 4 }, 0.6f, 0.5 },               // no selection: quarter beats
        { { 4 }, 0.63f, 0.75 },
        { { 3, 4 }, 0.6f, 2.0 / 3.0 },      // 1.8 is nearer its step than 2.4
        { { 2, 6 }, 0.25f, 0.5 },           // a tie keeps the smaller resolution
        { { 4 }, -0.1f, 0.0 },
        { { 4 }, -0.2f, -0.25 },            // left of the grid: not clamped
        { { 1 }, 9.4f, 9.0 },               // beyond the pattern: not clamped
    };

    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (GridGeometry::snapToResolutions (c.position, c.resolutions), c.target) << c.position;

    EXPECT_FLOAT_EQ (GridGeometry::positionFromRulerX (99, 0.0f, 20.0f), 0.99375f);
    EXPECT_FLOAT_EQ (GridGeometry::positionFromRulerX (19, 0.5f, 20.0f), 0.0f);
}

TEST (GridGeometry, SweptStripCoversTheCursorsRecentMoves)
{
    TempelloDocument::TimeIndicatorParameter cursor;
    EXPECT_TRUE (GridGeometry::sweptStrip (cursor, 500, 20).whole) << "a new document repaints whole";

    cursor.wentBackwards = false;

    struct Case { double minX, maxX; int width, height; juce::Rectangle<int> area; };
    const Case cases[] = {
        { 100.7, 130.2, 500, 20, { 100, 0, 29, 20 } },
        { -20.0, 10.0, 500, 20, { 0, 0, 10, 20 } },
        { 480.0, 530.0, 500, 20, { 480, 0, 20, 20 } },
        { 100.0, 100.9, 500, 20, {} },         // no whole pixel swept
        { 600.0, 700.0, 500, 20, {} },         // right of the view
        { 100.0, 150.0, 500, 0, {} },
    };

    for (auto& c : cases)
    {
        cursor.minX = c.minX;
        cursor.maxX = c.maxX;
        const auto strip = GridGeometry::sweptStrip (cursor, c.width, c.height);
        EXPECT_FALSE (strip.whole);
        EXPECT_EQ (strip.area, c.area) << c.minX << ".." << c.maxX;
    }
}

TEST_F (RulerAndCursor, ResolutionSetComesFromTheSelectedTracks)
{
    EXPECT_EQ (GridGeometry::resolutionSet (&pattern()), std::vector<int> ({ 4 }));
    EXPECT_EQ (GridGeometry::resolutionSet (nullptr), std::vector<int> ({ 4 }));

    addTrack (3, true);
    addTrack (6, false);
    addTrack (3, true);
    track().subdiv = 8;
    track().selected = true;

    EXPECT_EQ (GridGeometry::resolutionSet (&pattern()), std::vector<int> ({ 3, 8 }));
}

//==============================================================================
TEST_F (RulerAndCursor, ClickMovesThePlayPositionToTheSnappedStep)
{
    CommonRulerView ruler (*doc);
    ruler.setBounds (384, 134, 600, 20);
    addTrack (3, true);
    track().selected = true;

    doc->restartRequested = false;
    guitest::click (ruler, 67.0f, 10.0f);    // 0.59 beat

    EXPECT_DOUBLE_EQ (doc->startPpq.load(), 2.0 / 3.0);
    EXPECT_TRUE (doc->restartRequested.load());
}

TEST_F (RulerAndCursor, ClickInSongViewGoesToTheSelectedPatternsEntry)
{
    CommonRulerView ruler (*doc);
    ruler.setBounds (384, 134, 600, 20);
    doc->patternMode = false;
    doc->restartRequested = false;
    doc->startPpq = 0.5;

    guitest::click (ruler, 99, 10);          // one beat
    EXPECT_DOUBLE_EQ (doc->startPpq.load(), 0.5) << "the pattern has no entry in the song";
    EXPECT_FALSE (doc->restartRequested.load());

    songOfAnotherPatternThenTheSelectedOne();

    guitest::click (ruler, 99, 10);
    EXPECT_DOUBLE_EQ (doc->startPpq.load(), 5.0) << "one beat into the entry at 4 beats";
    EXPECT_TRUE (doc->restartRequested.load());
}

//==============================================================================
TEST_F (RulerAndCursor, RulerShowsBeatsStepsAndShadingUpToThePatternEnd)
{
    CommonRulerView ruler (*doc);
    ruler.setBounds (0, 0, 800, 20);
    const auto image = guitest::render (ruler, "editors_ruler_no_selection");
    const auto white = juce::Colours::white;
    const auto dark = juce::Colour (gCommonBG);
    const auto light = juce::Colour (0xFF292929);

    // Beat ticks are 6 px long, step ticks 3 px; the grid starts at x = 19.5.
    EXPECT_TRUE (colourNear (image.getPixelAt (19, 15), white));
    EXPECT_TRUE (colourNear (image.getPixelAt (99, 15), white));
    EXPECT_TRUE (colourNear (image.getPixelAt (39, 18), white));
    EXPECT_TRUE (colourNear (image.getPixelAt (39, 15), dark));
    EXPECT_TRUE (colourNear (image.getPixelAt (59, 18), white));

    // The first beat dark, the second lighter; nothing after the eighth beat.
    EXPECT_TRUE (colourNear (image.getPixelAt (60, 12), dark));
    EXPECT_TRUE (colourNear (image.getPixelAt (140, 12), light));
    EXPECT_TRUE (colourNear (image.getPixelAt (620, 12), light));
    EXPECT_TRUE (colourNear (image.getPixelAt (700, 12), dark));
    EXPECT_EQ (countPixels (image, { 661, 0, 139, 20 }, white, 60), 0);

    // Beat numbers sit above their ticks.
    EXPECT_GT (countPixels (image, { 14, 2, 11, 10 }, white, 100), 3);
    EXPECT_GT (countPixels (image, { 574, 2, 11, 10 }, white, 100), 3);
}

TEST_F (RulerAndCursor, RulerDrawsTheStepsOfEverySelectedResolution)
{
    track().selected = true;
    addTrack (3, true);

    CommonRulerView ruler (*doc);
    ruler.setBounds (0, 0, 400, 20);
    const auto image = guitest::render (ruler, "editors_ruler_three_and_four");

    // Thirds of the first beat at 46.2 and 72.8, quarters at 39.5 and 59.5.
    for (int x : { 39, 46, 59, 72 })
        EXPECT_GT (image.getPixelAt (x, 18).getBrightness(), 0.35f) << x;

    EXPECT_LT (image.getPixelAt (52, 18).getBrightness(), 0.2f);
}

//==============================================================================
TEST_F (RulerAndCursor, CursorFollowsThePlayPositionAfterTheHeaderColumn)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);

    playAt (1.0);
    cursor.timerCallback();
    EXPECT_EQ (cursor.getX(), 483);              // trunc (384 + 99.5)
    EXPECT_EQ (cursor.getBounds().withX (0), juce::Rectangle<int> (0, 134, 1, 400));
    EXPECT_TRUE (cursor.isVisible());

    doc->shrinkModCtrl = true;
    playAt (9.0);                                // one beat into the second loop
    cursor.timerCallback();
    EXPECT_EQ (cursor.getX(), 233);

    auto image = guitest::render (cursor);
    EXPECT_TRUE (colourNear (image.getPixelAt (0, 200), juce::Colours::white));
}

TEST_F (RulerAndCursor, CursorScrolledOutOfViewIsHiddenButStillRecorded)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    doc->scrollX = 100.0f;

    playAt (1.0);
    cursor.timerCallback();
    EXPECT_FALSE (cursor.isVisible());
    ASSERT_EQ (doc->timeIndicatorParameter.history.size(), 1u);
    EXPECT_DOUBLE_EQ (doc->timeIndicatorParameter.history.back().x, -0.5);

    doc->scrollX = 80.0f;                        // exactly at the grid's start
    clock.now += 41;
    cursor.timerCallback();
    EXPECT_TRUE (cursor.isVisible());
}

TEST_F (RulerAndCursor, HistoryKeepsTheLast100MsAndSeesTheLoopWrap)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    auto& history = doc->timeIndicatorParameter;
    EXPECT_TRUE (history.wentBackwards) << "a new document starts as if the cursor jumped";

    auto tick = [&] (double beats)
    {
        playAt (beats);
        cursor.timerCallback();
        clock.now += 41;
    };

    tick (7.9);
    tick (7.95);
    EXPECT_FALSE (history.wentBackwards);
    EXPECT_FLOAT_EQ ((float) history.minX, GridGeometry::gridX (7.9, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ ((float) history.maxX, GridGeometry::gridX (7.95, 20.0f, 0.0f));

    tick (8.05);                                 // wraps to 0.05
    EXPECT_TRUE (history.wentBackwards);
    tick (8.1);                                  // the 7.9 entry leaves in this pass
    EXPECT_TRUE (history.wentBackwards);
    EXPECT_EQ (history.history.size(), 3u);
    tick (8.15);                                 // 7.95 counted once more, then gone
    EXPECT_TRUE (history.wentBackwards);
    tick (8.2);
    EXPECT_FALSE (history.wentBackwards);
    EXPECT_FLOAT_EQ ((float) history.minX, GridGeometry::gridX (0.05, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ ((float) history.maxX, GridGeometry::gridX (0.2, 20.0f, 0.0f));
}

TEST_F (RulerAndCursor, CursorHidesInSongViewOverAnotherPatternAndKeepsTheSummary)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);

    songOfAnotherPatternThenTheSelectedOne();
    doc->patternMode = false;

    playAt (5.0);                                // one beat into the selected pattern
    cursor.timerCallback();
    EXPECT_TRUE (cursor.isVisible());
    EXPECT_EQ (cursor.getX(), 483);

    const auto summary = doc->timeIndicatorParameter;
    clock.now += 41;
    playAt (1.0);                                // the other pattern plays
    cursor.timerCallback();
    EXPECT_FALSE (cursor.isVisible());
    EXPECT_EQ (cursor.getX(), 483);
    EXPECT_EQ (doc->timeIndicatorParameter.history.size(), summary.history.size());
    EXPECT_EQ (doc->timeIndicatorParameter.maxX, summary.maxX);
}

//==============================================================================
TEST_F (RulerAndCursor, CursorTicksSlowlyOnlyWhileStoppedAndStillAndSpeedsUpOnAnyChange)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    cursor.startTimer (TimeIndicator::fastIntervalMs);
    playAt (1.0);

    const auto tickFor = [&] (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            clock.now += TimeIndicator::fastIntervalMs;
            cursor.timerCallback();
        }
    };

    // Stopped and still: a second of ticks, then the slow rate.
    tickFor (TimeIndicator::stillTicksBeforeSlow - 1);
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs);
    tickFor (1);
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::slowIntervalMs);

    // Each change the cursor hears of brings the fast rate back at once.
    for (auto category : { DocInfoUpdateListener::TransportChanged, DocInfoUpdateListener::ZoomChanged,
                           DocInfoUpdateListener::PatternSelectionChanged, DocInfoUpdateListener::ViewModeChanged,
                           DocInfoUpdateListener::HeaderWidthChanged })
    {
        tickFor (TimeIndicator::stillTicksBeforeSlow);
        ASSERT_EQ (cursor.getTimerInterval(), TimeIndicator::slowIntervalMs);
        doc->notifyListeners (category);
        EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs) << (int) category;
    }

    // A scroll (the editor root wakes it).
    tickFor (TimeIndicator::stillTicksBeforeSlow);
    cursor.wake();
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs);

    // A position moved without a word (the next slow tick sees it).
    tickFor (TimeIndicator::stillTicksBeforeSlow);
    playAt (2.0);
    clock.now += TimeIndicator::slowIntervalMs;
    cursor.timerCallback();
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs);

    // Playing: never slow, whether it moves or not.
    doc->transportState = 1;
    tickFor (3 * TimeIndicator::stillTicksBeforeSlow);
    EXPECT_EQ (cursor.getTimerInterval(), TimeIndicator::fastIntervalMs);
    doc->transportState = 0;
}

TEST_F (RulerAndCursor, CursorWakesTheSleepingPianoRollsWhenThePlayPositionMoves)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    ScopedEditorCursors cursors;
    FakeEditorRoot root (*doc);
    root.setSize (1000, 600);
    TestPianoRoll piano (*doc, patternPtr(), trackPtr());
    piano.setSize (600, 200);
    root.addAndMakeVisible (piano);
    piano.clock.now = clock.now + 100000;       // long after any modulation display
    SharedTimerTicks::attach (piano, 10);
    playAt (1.0);

    // Stopped and still: every piano roll lets its ticks sleep.
    for (int i = 0; i < 5; ++i)
    {
        clock.now += TimeIndicator::fastIntervalMs;
        cursor.timerCallback();
    }

    ASSERT_EQ (doc->pianoRolls.size(), 1u);

    for (auto* roll : doc->pianoRolls)
    {
        roll->timerCallback();
        EXPECT_FALSE (SharedTimerTicks::isAwake (*roll));
    }

    playAt (3.0);
    clock.now += TimeIndicator::fastIntervalMs;
    cursor.timerCallback();

    for (auto* roll : doc->pianoRolls)
        EXPECT_TRUE (SharedTimerTicks::isAwake (*roll));

    // And the transport running keeps them awake even while the cursor stands.
    doc->transportState = 1;

    for (int i = 0; i < 5; ++i)
    {
        clock.now += TimeIndicator::fastIntervalMs;
        cursor.timerCallback();
    }

    for (auto* roll : doc->pianoRolls)
    {
        roll->timerCallback();
        EXPECT_TRUE (SharedTimerTicks::isAwake (*roll));
    }

    doc->transportState = 0;
    SharedTimerTicks::detach (piano);
}
