// Pictures of the pattern editors as a user sees them (scripts/pictures.sh writes
// them out): a busy modulated track in both views with its three level lanes, and
// the step ruler with the play cursor.

#include "EditorTestSupport.h"

#include "editors/CommonRulerView.h"
#include "editors/LevelView.h"
#include "editors/TimeIndicator.h"
#include "engine/Modulator.h"
#include "model/Tempello.h"

using namespace editortest;

namespace
{
    // Returns the first of the track's modulators whose dynamic type is Kind, or nullptr if there
    // is none.
    template <typename Kind>
    Kind* findModulator (Track& track)
    {
        for (auto& m : track.modulators)
            if (auto* k = dynamic_cast<Kind*> (m.get()))
                return k;

        return nullptr;
    }

    // Chords on the beats, a bass line, a melody with divided and muted notes, velocities
    // across the whole range.
    void writeSong (Track& track)
    {
        // Puts one note. Probability is 0.4 + 0.15 × (step % 5), ranging from 0.4 to 1.0. Sub-step
        // k gets a relative velocity of 0.3 × k − 0.25, so a 4-way note has −0.25, 0.05, 0.35 and
        // 0.65.
        auto put = [&] (int step, int note, float velocity, int ticks, int division = 1, bool muted = false,
                        bool selected = false)
        {
            auto e = noteEvent (velocity, ticks, selected);
            e.substepDiv = division;
            e.muted = muted;
            e.probability = 0.4f + 0.15f * (float) (step % 5);
            for (int k = 0; k < division; ++k)
                e.deltaVelRelAdditive[(size_t) k] = 0.3f * (float) k - 0.25f;
            track.setNote (step, note, e, false);
        };

        // Three-note chords on steps 0, 8, 16 and 24, each 720 ticks long, with velocities 0.55,
        // 0.65 and 0.75.
        const int chords[][3] = { { 60, 64, 67 }, { 57, 60, 64 }, { 53, 57, 60 }, { 55, 59, 62 } };

        for (int bar = 0; bar < 4; ++bar)
            for (int i = 0; i < 3; ++i)
                put (bar * 8, chords[bar][i], 0.55f + 0.1f * (float) i, 720);

        // A bass note on every second step: note 48 on steps 0 to 7, 46 on steps 8 to 15, and so
        // on alternately. Velocity climbs 0.15, 0.25, 0.35, 0.45 within each eight steps.
        for (int s = 0; s < 32; s += 2)
            put (s, 48 - 2 * ((s / 8) % 2), 0.15f + 0.05f * (float) (s % 8), 200);

        // Melody notes with sub-step divisions from 1 to 4; the note on step 5 is selected and the
        // one on step 14 is muted.
        put (3, 72, 1.0f, 240, 3);
        put (5, 71, 0.8f, 120, 2, false, true);
        put (11, 69, 0.35f, 480);
        put (14, 67, 0.9f, 120, 1, true);
        put (19, 74, 0.65f, 240, 2);
        put (22, 76, 0.05f, 120);
        put (27, 72, 0.75f, 360, 4);
    }

    // Sets four modulators' intensities and applies the chain. Each findModulator result is
    // dereferenced, so the track must already hold all four kinds.
    void modulate (Track& track)
    {
        findModulator<SwingModulator> (track)->setIntensity (0.6);
        findModulator<AccentModulator> (track)->setIntensity (0.7);
        findModulator<HumanizeVelocity> (track)->setIntensity (0.3);
        findModulator<ProbabilityGate> (track)->setIntensity (0.25);
        track.applyAllModulation (true);
    }

    // The piano roll with its three lanes below it, as a track panel stacks them.
    struct TrackView : public juce::Component
    {
        TrackView (TempelloDocument& doc, const std::shared_ptr<Pattern>& pattern, const std::shared_ptr<Track>& track)
            : roll (doc, pattern, track),
              velocity (doc, pattern, track, &roll, LevelView::velocity),
              delta (doc, pattern, track, &roll, LevelView::deltaVelocity),
              probability (doc, pattern, track, &roll, LevelView::probability)
        {
            for (auto* c : std::initializer_list<juce::Component*> { &roll, &velocity, &delta, &probability })
                addAndMakeVisible (c);

            // The lanes are 51 px tall, stacked under the 200 px roll at y 201, 254 and 307, 53 px
            // apart. The lane checks in the first test rely on this spacing.
            setSize (760, 360);
            roll.setBounds (0, 0, 760, 200);
            velocity.setBounds (0, 201, 760, 51);
            delta.setBounds (0, 254, 760, 51);
            probability.setBounds (0, 307, 760, 51);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (gCommonBG)); }

        TestPianoRoll roll;
        LevelView velocity, delta, probability;
    };

    // Keeps the editor cursors set up for every picture test.
    struct PicturesFixture : public DocumentFixture
    {
        ScopedEditorCursors cursors;
    };
}

using Pictures = PicturesFixture;

TEST_F (Pictures, ModulatedTrackInThePianoRollViewWithItsLanes)
{
    track().clearAll (0, -1);
    writeSong (track());
    modulate (track());
    track().viewType = false;
    track().verticalZoom = 0.6;

    TrackView view (*doc, patternPtr(), trackPtr());
    // 0.6 zoom gives 12 px rows, so (127 − 78) rows of 12 px put note 78 at the top of the roll.
    view.roll.scrollY = (127 - 78) * 12.0f;
    const auto image = guitest::render (view, "editors_piano_roll_modulated_with_lanes");

    // The chain moved the off-beat notes and thinned some out; their cells say so,
    // and the picture shows the notes and the bars of all three lanes.
    int shifted = 0, dropped = 0;
    // Counts the cells the modulation chain moved in time or dropped, across each step's note set.
    for (int s = 0; s < track().getNumSteps(); ++s)
        for (auto n : track().stepNoteSets[(size_t) s])
        {
            shifted += track().grid[(size_t) s][(size_t) n].modShift != 0.0 ? 1 : 0;
            dropped += track().grid[(size_t) s][(size_t) n].modDropped ? 1 : 0;
        }

    EXPECT_GT (shifted, 0);
    EXPECT_GT (dropped, 0);
    // Many pixels near the velocity-0.5 colour, with a wide tolerance of 60, in the grid area
    // right of the key strip.
    EXPECT_GT (countPixels (image, { 20, 0, 720, 200 }, juce::Colour (0xFF50D24C), 60), 100);
    // Each lane must show bars in that exact colour within its own 51 px strip.
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_GT (countPixels (image, { 20, 201 + 53 * lane, 720, 51 }, juce::Colour (0xFF29A3CC), 0), 50) << lane;
}

TEST_F (Pictures, StepViewWithSubStepsAndScaleLock)
{
    track().clearAll (0, -1);
    writeSong (track());
    modulate (track());
    // Key 0 with the major scale locks the rows; rows outside the scale are drawn in the dark
    // shade checked below.
    track().lockedScaleKey = 0;
    track().lockedScale = std::make_unique<Scale> (*ScaleMananger::getInstance().findScale ("Major/Ionian"));

    TrackView view (*doc, patternPtr(), trackPtr());
    view.roll.scrollY = (127 - 76) * 20.0f;
    // Hovering note 72 highlights its key in the 20 px strip on the left.
    view.roll.hoverRow = 72;
    const auto image = guitest::render (view, "editors_piano_roll_step_view_scale_lock");

    EXPECT_GT (countPixels (image, { 20, 0, 720, 200 }, juce::Colour (0xFF050505), 0), 1000) << "out-of-scale rows";
    EXPECT_GT (countPixels (image, { 0, 0, 20, 200 }, juce::Colour (0xFF9F9F9F), 0), 100) << "hovered key";
}

TEST_F (Pictures, RulerAndPlayCursorOverThePanels)
{
    track().selected = true;
    addTrack (3, true);

    juce::Component editor;
    editor.setSize (1000, 180);
    CommonRulerView ruler (*doc);
    TimeIndicator cursor (*doc);
    // Stopped so that the only tick is the explicit one below.
    cursor.stopTimer();
    TestPianoRoll roll (*doc, patternPtr(), trackPtr());
    editor.addAndMakeVisible (ruler);
    editor.addAndMakeVisible (roll);
    editor.addAndMakeVisible (cursor);
    ruler.setBounds (384, 0, 616, 20);
    roll.setBounds (385, 25, 614, 150);
    cursor.setBounds (0, 0, 1, 180);

    // At 2.5 beats the grid x is 19.5 + 2.5 × 80 = 219.5. With the ruler at x 384, the cursor
    // lands at 603.
    doc->displayPpq = 2.5;
    cursor.timerCallback();
    const auto image = guitest::render (editor, "editors_ruler_and_cursor", juce::Colour (gLeftPanelBG));

    EXPECT_EQ (cursor.getX(), 384 + 219);
    // The cursor is added last, so its white line covers the roll at y 100.
    EXPECT_TRUE (colourNear (image.getPixelAt (cursor.getX(), 100), juce::Colours::white, 0));
}

TEST_F (Pictures, SelectionBeingMovedInThePianoRoll)
{
    track().clearAll (0, -1);
    writeSong (track());
    track().viewType = false;
    track().verticalZoom = 0.6;
    track().unselectAll();
    // Selects the chord on step 8 (notes 57, 60 and 64) as the group to drag.
    for (auto note : { 57, 60, 64 })
        track().grid[8][(size_t) note].core.selected = true;

    TrackView view (*doc, patternPtr(), trackPtr());
    auto& roll = view.roll;
    roll.scrollY = (127 - 72) * 12.0f;    // rows 72 down to 56: the chord and its copies

    // Grab the chord on step 8 (note 64) and hold it three steps later, two rows up.
    const auto rowY = [&] (int note) { return (float) roll.getGeometry().rowTop (note) + 6.0f; };
    // x is the 20 px key strip plus 8 × 20 plus 5, which falls inside step 8; y is the middle of
    // note 64's 12 px row.
    const juce::Point<float> from (20.0f + 8 * 20.0f + 5.0f, rowY (64));
    // +60 px is three 20 px steps and −24 px is two 12 px rows up, so note 64 goes to 66 on step
    // 11.
    const auto to = from + juce::Point<float> (60.0f, -24.0f);
    const auto held = guitest::leftButton();
    roll.mouseDown (guitest::mouseEvent (roll, from, from, 1, held));
    roll.mouseDrag (guitest::mouseEvent (roll, to, from, 1, held, true));
    ASSERT_TRUE (track().isMoving);
    ASSERT_NE (track().getDraggingEvent (11, 66), nullptr);

    const auto image = guitest::render (view, "editors_piano_roll_moving_selection");

    // The moved copies are outlined in white at their target cells, 66 on step 11.
    const auto copyTop = (int) roll.getGeometry().rowTop (66);
    // The copy's cell on step 11 starts at x 20 + 11 × 20 = 240.
    EXPECT_GT (countPixels (image, { 20 + 11 * 20, copyTop, 20, 12 }, juce::Colours::white, 0), 10);

    // Releasing commits the move, so the target cell now holds a note.
    roll.mouseUp (guitest::mouseEvent (roll, to, from, 1, {}, true));
    EXPECT_TRUE (track().grid[11][66].exists);
}

TEST_F (Pictures, RubberBandInThePianoRoll)
{
    track().clearAll (0, -1);
    writeSong (track());
    track().unselectAll();

    TrackView view (*doc, patternPtr(), trackPtr());
    auto& roll = view.roll;
    // Note 76 is in the top row with 20 px rows.
    roll.scrollY = (127 - 76) * 20.0f;

    // From an empty cell (step 1, the top row) to the middle of step 6, four rows down.
    const juce::Point<float> from (50.0f, 10.0f);
    const juce::Point<float> to (150.0f, 90.0f);
    const auto held = guitest::leftButton();
    roll.mouseDown (guitest::mouseEvent (roll, from, from, 1, held));
    roll.mouseDrag (guitest::mouseEvent (roll, to, from, 1, held, true));
    ASSERT_TRUE (roll.isRubberBanding);

    const auto image = guitest::render (view, "editors_piano_roll_rubber_band");

    // Half-transparent green over the band, nothing of it outside.
    const auto bandColour = juce::Colour (gCommonBG).interpolatedWith (juce::Colour (0xFF008000), 128.0f / 255.0f);
    // The first area lies inside the band, 2 px in from its edges at x 50..150 and y 10..90. The
    // second area starts to the right of x 150.
    EXPECT_GT (countPixels (image, { 52, 12, 96, 76 }, bandColour, 12), 2000);
    EXPECT_EQ (countPixels (image, { 160, 12, 200, 76 }, bandColour, 12), 0);

    roll.mouseUp (guitest::mouseEvent (roll, to, from, 1, {}, true));
    EXPECT_FALSE (roll.isRubberBanding);
}
