/*
 * Tests the step ruler, the play cursor and the grid maths they share, and how the cursor's timer
 * rate and the piano rolls' shared ticks follow playback. A ClockedTimeIndicator replaces the wall
 * clock with a FakeClock and stops its own timer, so each test advances time and calls
 * timerCallback by hand. Each tick reads the document's displayPpq, places or hides the cursor and
 * records its x in the document's history. The fixture builds songs from the selected pattern and
 * a 4-beat one for song view, where the cursor shows only over the selected pattern's entry.
 * CursorAndFollowers ticks the cursor and each awake follower in passes, to check when they sleep
 * and wake.
 */
#include "EditorTestSupport.h"

#include "editors/CommonRulerView.h"
#include "editors/GridGeometry.h"
#include "editors/LevelView.h"
#include "editors/PianoRoll.h"
#include "editors/TimeIndicator.h"
#include "widgets/SharedTimerTicks.h"

using namespace editortest;

namespace
{
    class ClockedTimeIndicator : public TimeIndicator
    {
    public:
        // Stops its timer so that only explicit timerCallback calls move it. It is placed 1 px
        // wide and 400 px tall at y 134.
        ClockedTimeIndicator (TempelloDocument& d, FakeClock& c) : TimeIndicator (d), clock (c)
        {
            stopTimer();
            setBounds (0, 134, 1, 400);
        }

        // The cursor's notion of time comes from the fake clock, so history ageing and the
        // slow-rate countdown follow clock.now.
        juce::int64 currentTimeMillis() const override { return clock.now; }

        FakeClock& clock;
    };

    struct RulerAndCursor : public DocumentFixture
    {
        void SetUp() override
        {
            DocumentFixture::SetUp();
            // No track is selected, so the resolution set falls back to quarter steps, {4}, until
            // a test selects some.
            track().selected = false;
        }

        void playAt (double beats)  { doc->displayPpq = beats; }

        // A song of a 4-beat pattern followed by the selected one, from beat 4.
        void songOfAnotherPatternThenTheSelectedOne()   { songOf (makeOther(), patternPtr()); }

        // The selected pattern (8 beats), then a 4-beat one from beat 8.
        void songOfTheSelectedPatternThenAnother()      { songOf (patternPtr(), makeOther()); }

        std::shared_ptr<Pattern> other;

    private:
        // Stored in other so tests can reach the second pattern; it is 4 beats long.
        std::shared_ptr<Pattern> makeOther()
        {
            other = std::make_shared<Pattern> (*doc, "Other");
            other->numBeats = 4;
            return other;
        }

        void songOf (const std::shared_ptr<Pattern>& first, const std::shared_ptr<Pattern>& second)
        {
            // The song entries are changed under the track lock, then reconstruct rebuilds the
            // song from them.
            std::lock_guard<RecursivePriorityMutex> lock (trackLock);
            doc->song->entries.push_back ({ first, "a", false, 0.0 });
            doc->song->entries.push_back ({ second, "b", false, 0.0 });
            doc->song->reconstruct();
        }
    };

    // The play cursor with the views that follow it (a piano roll, a level lane,
    // the step ruler), their shared ticks driven by hand: a pass ticks the cursor
    // once, then each follower that is awake, as the framework timers of their
    // rates would.
    struct CursorAndFollowers
    {
        // clock is declared before cursor, which takes it by reference, and root before piano,
        // which holds it as a child. The piano's own clock starts 100 s ahead so that no
        // modulation hint keeps it awake, and the piano joins the 10 ms shared ticks.
        CursorAndFollowers (TempelloDocument& d, const std::shared_ptr<Pattern>& pattern, const std::shared_ptr<Track>& track)
            : doc (d), cursor (d, clock), root (d), piano (d, pattern, track),
              lane (d, pattern, track, &piano, LevelView::velocity), ruler (d)
        {
            root.setSize (1000, 600);
            piano.setSize (600, 200);
            root.addAndMakeVisible (piano);
            piano.clock.now = clock.now + 100000;       // long after any modulation display
            SharedTimerTicks::attach (piano, 10);
            lane.setSize (600, 40);
            ruler.setBounds (384, 134, 600, 20);
            // Links the ruler to the cursor; the song-view test expects the ruler to wake when the
            // cursor moves.
            cursor.stepRuler = &ruler;
        }

        // Undoes the constructor's attach before the piano is destroyed.
        ~CursorAndFollowers() { SharedTimerTicks::detach (piano); }

        // Each pass advances one fast interval of fake time. The cursor ticks first, so a follower
        // it wakes is ticked in the same pass.
        void pass (double beats)
        {
            doc.displayPpq = beats;
            clock.now += TimeIndicator::fastIntervalMs;
            cursor.timerCallback();

            for (auto* follower : followers())
                if (SharedTimerTicks::isAwake (*follower))
                    follower->timerCallback();
        }

        // A second and more of passes at the same position.
        void standAt (double beats)
        {
            // 2 × stillTicksBeforeSlow passes: enough for the cursor to reach its slow rate and
            // for the followers to go to sleep after it.
            for (int i = 0; i < 2 * TimeIndicator::stillTicksBeforeSlow; ++i)
                pass (beats);
        }

        std::vector<juce::Timer*> followers() { return { &piano, &lane, &ruler }; }

        // Every follower asleep, and no framework timer left running for their rates.
        void expectAtRest (const char* when)
        {
            EXPECT_FALSE (SharedTimerTicks::isAwake (piano)) << when;
            EXPECT_FALSE (SharedTimerTicks::isAwake (lane)) << when;
            EXPECT_FALSE (SharedTimerTicks::isAwake (ruler)) << when;
            EXPECT_FALSE (SharedTimerTicks::isTicking (10)) << when;
            EXPECT_FALSE (SharedTimerTicks::isTicking (100)) << when;
        }

        TempelloDocument& doc;
        FakeClock clock;
        ClockedTimeIndicator cursor;
        ScopedEditorCursors cursors;
        FakeEditorRoot root;
        TestPianoRoll piano;
        LevelView lane;
        CommonRulerView ruler;
    };
}

//==============================================================================
TEST (GridGeometry, GridXPlacesBeatsAfterTheKeyStrip)
{
    // gridX = 19.5 + p × 4 × pps − scroll, a beat being four sixteenths. So 1.0 at 20 gives 99.5,
    // scrolled by 100 gives −0.5, and 0.25 at 2 gives 21.5.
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
    // Nearness is measured in each resolution's own steps: 0.6 is 1.8 thirds (0.2 off) but 2.4
    // quarters (0.4 off). 0.25 is half a step at both 2 and 6; the tie goes to 2, whose half step
    // rounds up to 0.5 beat.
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

    // positionFromRulerX = (x + scroll − 19.5) / (4 × pps). So (99 − 19.5) / 80 = 0.99375, and (19
    // + 0.5 − 19.5) / 80 = 0.
    EXPECT_FLOAT_EQ (GridGeometry::positionFromRulerX (99, 0.0f, 20.0f), 0.99375f);
    EXPECT_FLOAT_EQ (GridGeometry::positionFromRulerX (19, 0.5f, 20.0f), 0.0f);
}

TEST (GridGeometry, SweptStripCoversTheCursorsRecentMoves)
{
    TempelloDocument::TimeIndicatorParameter cursor;
    // A default cursor record reports a backwards move, so the whole ruler is repainted.
    EXPECT_TRUE (GridGeometry::sweptStrip (cursor, 500, 20).whole) << "a new document repaints whole";

    cursor.wentBackwards = false;

    // The cases fit a full-height strip starting at trunc(minX) with width trunc(maxX − minX),
    // clipped to the view. So 100.7..130.2 gives x 100 and width 29, −20..10 is cut to 0..10, and
    // a zero-height view gives nothing.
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
    // With nothing selected, and with no pattern at all, the set is the default {4}.
    EXPECT_EQ (GridGeometry::resolutionSet (&pattern()), std::vector<int> ({ 4 }));
    EXPECT_EQ (GridGeometry::resolutionSet (nullptr), std::vector<int> ({ 4 }));

    // Three added tracks plus the fixture's own track, set to 8. The two selected 3s count once,
    // the unselected 6 not at all, and the result comes out sorted.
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
    // The same placement as the editor's ruler: x 384, 600 px wide.
    ruler.setBounds (384, 134, 600, 20);
    addTrack (3, true);
    track().selected = true;

    doc->restartRequested = false;
    guitest::click (ruler, 67.0f, 10.0f);    // 0.59 beat

    // With resolutions {3, 4}, 0.59375 is 1.78 thirds (0.22 off) and 2.375 quarters (0.375 off).
    // It snaps to 2/3, and a restart is requested.
    EXPECT_DOUBLE_EQ (doc->startPpq.load(), 2.0 / 3.0);
    EXPECT_TRUE (doc->restartRequested.load());
}

TEST_F (RulerAndCursor, ClickInSongViewGoesToTheSelectedPatternsEntry)
{
    CommonRulerView ruler (*doc);
    ruler.setBounds (384, 134, 600, 20);
    // Song view, with a start position already set, to show that an unmatched click leaves it
    // unchanged.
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
    // Beat 7 spans 579.5..659.5 and is light like beat 1. x 700 lies past the pattern end at 19.5
    // + 8 × 80 = 659.5.
    EXPECT_TRUE (colourNear (image.getPixelAt (620, 12), light));
    EXPECT_TRUE (colourNear (image.getPixelAt (700, 12), dark));
    EXPECT_EQ (countPixels (image, { 661, 0, 139, 20 }, white, 60), 0);

    // Beat numbers sit above their ticks.
    EXPECT_GT (countPixels (image, { 14, 2, 11, 10 }, white, 100), 3);
    // Boxes 11 px wide around beat 0 at x 19.5 and beat 7 at x 579.5.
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

    // x 52 lies between the third at 46.2 and the quarter at 59.5, where no tick is drawn.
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

    // The same 99.5 px into the pattern now lands 250 px further left, at 233 instead of 483; 9.0
    // wraps to 1.0 in the 8-beat pattern.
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
    // Scrolled 100 px, beat 1.0 sits at 99.5 − 100 = −0.5, left of the grid. The cursor hides, but
    // the history still gets the entry.
    doc->scrollX = 100.0f;

    playAt (1.0);
    cursor.timerCallback();
    EXPECT_FALSE (cursor.isVisible());
    ASSERT_EQ (doc->timeIndicatorParameter.history.size(), 1u);
    EXPECT_DOUBLE_EQ (doc->timeIndicatorParameter.history.back().x, -0.5);

    doc->scrollX = 80.0f;                        // exactly at the grid's start
    // 41 ms per tick here, so an entry leaves the 100 ms window three ticks after it was made.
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

    // Each tick plays at a position, ticks the cursor, then advances 41 ms, so entries are stamped
    // 41 ms apart.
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
    // 7.95, 8.05 and 8.1 remain. The wrap from 7.95 back to 0.05 keeps wentBackwards set while
    // both ends are in the window.
    EXPECT_EQ (history.history.size(), 3u);
    tick (8.15);                                 // 7.95 counted once more, then gone
    EXPECT_TRUE (history.wentBackwards);
    tick (8.2);
    // Only wrapped positions remain, so the swept range spans 0.05 to 0.2 beat again.
    EXPECT_FALSE (history.wentBackwards);
    EXPECT_FLOAT_EQ ((float) history.minX, GridGeometry::gridX (0.05, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ ((float) history.maxX, GridGeometry::gridX (0.2, 20.0f, 0.0f));
}

TEST_F (RulerAndCursor, CursorHidesInSongViewOverAnotherPatternAndComesToRestWhereItWasLastDrawn)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    const auto& history = doc->timeIndicatorParameter;

    // Song view over a song in which the selected pattern starts at beat 4.
    songOfAnotherPatternThenTheSelectedOne();
    doc->patternMode = false;

    playAt (4.9);
    cursor.timerCallback();
    clock.now += 41;
    playAt (5.0);                                // one beat into the selected pattern
    cursor.timerCallback();
    EXPECT_TRUE (cursor.isVisible());
    EXPECT_EQ (cursor.getX(), 483);

    // The other pattern plays: hidden where it was, what it last swept still to
    // be repainted.
    const auto summary = history;
    clock.now += 41;
    playAt (1.0);
    cursor.timerCallback();
    EXPECT_FALSE (cursor.isVisible());
    EXPECT_EQ (cursor.getX(), 483);
    EXPECT_EQ (history.minX, summary.minX);
    EXPECT_EQ (history.maxX, summary.maxX);
    EXPECT_FALSE (history.wentBackwards);
    EXPECT_FALSE (GridGeometry::sweepsNothing (history));

    // Once its moves are older than 100 ms it has swept nothing.
    for (int i = 0; i < 3; ++i)
    {
        clock.now += 41;
        playAt (1.5 + i);
        cursor.timerCallback();
    }

    // Three 41 ms ticks age the last visible moves past 100 ms; maxX is left as it was.
    EXPECT_TRUE (GridGeometry::sweepsNothing (history));
    EXPECT_EQ (history.maxX, summary.maxX);
}

//==============================================================================
TEST_F (RulerAndCursor, CursorTicksSlowlyOnlyWhileStoppedAndStillAndSpeedsUpOnAnyChange)
{
    FakeClock clock;
    ClockedTimeIndicator cursor (*doc, clock);
    // Started at the fast rate so the test can watch its interval change.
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
        // Each round first lets the cursor fall back to the slow rate, so each category is tested
        // starting from slow.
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
    // Joins the 10 ms shared ticks, which the roll may put to sleep.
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
        // The roll decides to sleep on its own tick, not on the cursor's.
        roll->timerCallback();
        EXPECT_FALSE (SharedTimerTicks::isAwake (*roll));
    }

    // Moving the position wakes every roll in the document's list on the cursor's next tick.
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
    // Detached by hand before piano goes out of scope.
    SharedTimerTicks::detach (piano);
}

TEST_F (RulerAndCursor, FollowersSleepOnceStoppedAfterTheSongPlayedOnFromTheShownPattern)
{
    CursorAndFollowers views (*doc, patternPtr(), trackPtr());
    songOfTheSelectedPatternThenAnother();
    doc->patternMode = false;

    views.standAt (0.0);
    views.expectAtRest ("stopped before Play, the shown pattern's entry at the position");

    // Play through the shown pattern's entry into the next one, and stop there.
    doc->transportState = 1;

    // Quarter-beat passes from 0 to 9.25 cross the entry boundary at beat 8 while playing.
    for (double beats = 0.0; beats < 9.5; beats += 0.25)
        views.pass (beats);

    EXPECT_TRUE (SharedTimerTicks::isAwake (views.piano)) << "playing";
    EXPECT_FALSE (views.cursor.isVisible()) << "the other pattern plays";

    doc->transportState = 0;
    // 9.5 lies in the other pattern's entry, so the cursor stays hidden and the followers still
    // fall asleep.
    views.standAt (9.5);
    views.expectAtRest ("stopped in the other pattern's entry");

    // Where the shown pattern plays again, the cursor moves and wakes them.
    views.pass (2.0);
    EXPECT_TRUE (views.cursor.isVisible());
    EXPECT_TRUE (SharedTimerTicks::isAwake (views.ruler));
    views.standAt (2.0);
    views.expectAtRest ("stopped in the shown pattern's entry");
}

TEST_F (RulerAndCursor, FollowersSleepInSongViewOverAPatternNotPlayedSinceTheCursorCameUp)
{
    CursorAndFollowers views (*doc, patternPtr(), trackPtr());
    songOfAnotherPatternThenTheSelectedOne();
    doc->patternMode = false;

    // In this song, 1.0 lies in the other pattern's entry, so the cursor is never shown and
    // nothing wakes.
    views.standAt (1.0);
    EXPECT_FALSE (views.cursor.isVisible());
    views.expectAtRest ("never shown");
}
