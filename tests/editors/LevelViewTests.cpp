/*
 * Tests LevelView, the lane that shows and edits the velocity, probability or delta velocity of
 * one track's notes. The Lanes fixture starts from an empty, unmodified track and places notes
 * with put. makeLane builds a lane of the chosen kind, detaches it from the shared timer and gives
 * it the geometry described below. Each test then sends it synthetic mouse events or calls it
 * directly, and reads the results back through the pattern. The tests choose edit tools by number:
 * 1 writes the value under the pointer, 2 erases, and 0 drags values relative to where they
 * started. One press-to-release gesture is expected to leave exactly one undo action, and the
 * render tests check single pixels of the drawn lane.
 */
#include "EditorTestSupport.h"

#include "editors/LevelView.h"

using namespace editortest;

namespace
{
    // Lanes 600 px wide: velocity and probability 40 px high (values 0..1 between
    // y 35 and 5), the delta lane 50 px (-1..1 between y 45 and 5). Steps are 20 px
    // wide from x = 19.5.
    struct Lanes : public DocumentFixture
    {
        // Clearing the modified flag last means a test sees only what its own lane changed;
        // pumpMessages first delivers anything the setup queued.
        void SetUp() override
        {
            DocumentFixture::SetUp();
            doc->bypassAllMod = true;
            track().clearAll (0, -1);
            pumpMessages();
            doc->modified = false;
        }

        void TearDown() override
        {
            // The lane was built from the fixture's document, pattern and track, so it is
            // destroyed before the fixture tears them down.
            lane.reset();
            DocumentFixture::TearDown();
        }

        LevelView& makeLane (LevelView::ViewType kind, PianoRoll* roll = nullptr)
        {
            // Each call replaces the previous lane. Detaching it from the shared timer leaves the
            // test's own calls as the only thing acting on it.
            lane = std::make_unique<LevelView> (*doc, patternPtr(), trackPtr(), roll, kind);
            SharedTimerTicks::detach (*lane);
            // A 5 px margin at top and bottom gives value lanes a 30 px range (y 35 down to 5).
            // The 50 px delta lane gets 40 px, which is 20 px per unit around its middle at y 25.
            lane->setSize (600, kind == LevelView::deltaVelocity ? 50 : 40);
            return *lane;
        }

        CoreNoteEvent& put (int step, int note, float velocity, bool selected = false)
        {
            // The reference returned points into the current track object. An undo replaces that
            // object, so later reads must go through noteAt.
            track().setNote (step, note, noteEvent (velocity, 120, selected), false);
            return track().grid[(size_t) step][(size_t) note].core;
        }

        // The track as the pattern holds it now (undo replaces the track object).
        CoreNoteEvent& noteAt (int step, int note)
        {
            return pattern().tracks[0]->grid[(size_t) step][(size_t) note].core;
        }

        // The x of a point inside a step. The default is the centre: step 2 gives 19.5 + 20 * 2.5
        // = 69.5, and step 2 with within 0.45 gives 68.5.
        static float stepX (int step, float within = 0.5f) { return 19.5f + 20.0f * ((float) step + within); }

        void press (float x, float y)
        {
            // The pointer and the mouse-down position are the same point: one click, left button.
            lane->mouseDown (guitest::mouseEvent (*lane, { x, y }, { x, y }, 1, guitest::leftButton()));
        }

        void dragTo (float x0, float y0, float x, float y)
        {
            // The event sits at the new point while keeping the original press point, which lets
            // the lane measure a relative drag from where it started.
            lane->mouseDrag (guitest::mouseEvent (*lane, { x, y }, { x0, y0 }, 1, guitest::leftButton(), true));
        }

        void release (float x0, float y0, float x, float y)
        {
            // The release carries no button modifiers.
            lane->mouseUp (guitest::mouseEvent (*lane, { x, y }, { x0, y0 }, 1, {}, true));
        }

        // Any lane other than velocity is read as probability, so only velocity and probability
        // lanes may be passed here.
        float value (LevelView::ViewType kind, int step, int note)
        {
            const auto& core = noteAt (step, note);
            return kind == LevelView::velocity ? core.velocity : core.probability;
        }

        ScopedEditorCursors cursors;
        std::unique_ptr<LevelView> lane;
    };
}

//==============================================================================
TEST_F (Lanes, ValuesAndStepsMapToTheLane)
{
    auto& velocity = makeLane (LevelView::velocity);
    // y = 35 - 30 * value, so 0.5 lands at 20. x = 19.5 + 20 * step, so 1.5 lands at 49.5, and
    // stepPositionAt inverts it (39.5 gives 1.0).
    EXPECT_DOUBLE_EQ (velocity.yOfValue (0.0), 35.0);
    EXPECT_DOUBLE_EQ (velocity.yOfValue (1.0), 5.0);
    EXPECT_DOUBLE_EQ (velocity.yOfValue (0.5), 20.0);
    EXPECT_DOUBLE_EQ (velocity.xOfStep (0.0), 19.5);
    EXPECT_DOUBLE_EQ (velocity.xOfStep (1.5), 49.5);
    EXPECT_FLOAT_EQ (velocity.stepPositionAt (39.5f), 1.0f);

    // With scroll 10 and a subdivision of 2, a step is 40 px wide: step 1 is at 20 + 40 - 10 - 0.5
    // = 49.5, and 49.5 maps back to step 1.
    doc->scrollX = 10.0f;
    track().subdiv = 2;
    EXPECT_DOUBLE_EQ (velocity.xOfStep (1.0), 20.0 + 40.0 - 10.0 - 0.5);
    EXPECT_FLOAT_EQ (velocity.stepPositionAt (49.5f), 1.0f);

    auto& delta = makeLane (LevelView::deltaVelocity);
    // The delta lane puts zero in its middle and takes 20 px per unit: +1 at 5, -1 at 45.
    EXPECT_DOUBLE_EQ (delta.yOfValue (0.0), 25.0);
    EXPECT_DOUBLE_EQ (delta.yOfValue (1.0), 5.0);
    EXPECT_DOUBLE_EQ (delta.yOfValue (-1.0), 45.0);
}

TEST_F (Lanes, PencilWritesTheValueUnderThePointerAsOneUndoStep)
{
    // Each kind starts from a fresh track and an empty undo history, so the single-action count
    // below covers only this pass.
    for (auto kind : { LevelView::velocity, LevelView::probability })
    {
        SCOPED_TRACE (kind);
        track().clearAll (0, -1);
        put (2, 60, 0.7f).probability = 0.7f;
        put (2, 64, 0.7f).probability = 0.7f;
        doc->actionManager.clear();
        makeLane (kind);
        doc->editTool = 1;
        const float x = stepX (2);

        // Neither note in step 2 is selected, so the pencil writes both. y 5 is the top of the
        // lane, which is value 1.
        press (x, 5);
        EXPECT_FLOAT_EQ (value (kind, 2, 60), 1.0f);
        EXPECT_FLOAT_EQ (value (kind, 2, 64), 1.0f);

        // Every drag position is written again: y 35 gives 0 and y 20 gives 0.5. A point above the
        // lane is clamped to 1.
        dragTo (x, 5, x, 35);
        EXPECT_FLOAT_EQ (value (kind, 2, 60), 0.0f);
        dragTo (x, 5, x, 20);
        EXPECT_FLOAT_EQ (value (kind, 2, 60), 0.5f);
        dragTo (x, 5, x, -10);
        EXPECT_FLOAT_EQ (value (kind, 2, 64), 1.0f) << "above the lane keeps writing the top";
        release (x, 5, x, -10);

        // The whole gesture is one action, and undoing it restores both notes' starting 0.7.
        EXPECT_TRUE (doc->modified);
        ASSERT_EQ (doc->actionManager.getNumActions(), 1u);
        doc->actionManager.undo();
        EXPECT_FLOAT_EQ (value (kind, 2, 60), 0.7f);
    }
}

TEST_F (Lanes, ToolsTouchOnlyTheSelectedNotesOfAStepThatHasSome)
{
    // Step 1 has a selected note, so the pencil writes only that one; step 2 has no selection, so
    // the eraser later takes all of its notes.
    put (1, 60, 0.7f, true);
    put (1, 64, 0.7f);
    put (2, 60, 0.7f);
    put (2, 64, 0.7f);
    makeLane (LevelView::velocity);

    doc->editTool = 1;
    press (stepX (1), 5);
    release (stepX (1), 5, stepX (1), 5);
    EXPECT_FLOAT_EQ (noteAt (1, 60).velocity, 1.0f);
    EXPECT_FLOAT_EQ (noteAt (1, 64).velocity, 0.7f);

    // The eraser swept over two steps deletes the selected note of the first and
    // every note of the second, as one undo step.
    doc->editTool = 2;
    doc->actionManager.clear();
    press (stepX (1), 20);
    dragTo (stepX (1), 20, stepX (2), 20);
    release (stepX (1), 20, stepX (2), 20);

    EXPECT_FALSE (track().grid[1][60].exists);
    EXPECT_TRUE (track().grid[1][64].exists);
    EXPECT_FALSE (track().grid[2][60].exists);
    EXPECT_FALSE (track().grid[2][64].exists);
    ASSERT_EQ (doc->actionManager.getNumActions(), 1u);
    doc->actionManager.undo();
    // The undo replaced the track, so the check reads through the pattern, not through track().
    EXPECT_TRUE (pattern().tracks[0]->grid[2][60].exists);
    EXPECT_TRUE (pattern().tracks[0]->grid[1][60].exists);
}

TEST_F (Lanes, DeltaLaneToolsWriteTheSubNoteUnderThePointer)
{
    // With three sub-notes, step 2 spans x 59.5 to 79.5 and its thirds split at about 66.2 and
    // 72.8. x 68.5 falls in the second third, index 1.
    put (2, 60, 0.5f).substepDiv = 3;
    makeLane (LevelView::deltaVelocity);
    doc->editTool = 1;

    const float secondThird = stepX (2, 0.45f);
    press (secondThird, 5);
    // In the delta lane, y 35 is (25 - 35) / 20 = -0.5, and only the sub-note under the pointer
    // changes.
    dragTo (secondThird, 5, secondThird, 35);
    release (secondThird, 5, secondThird, 35);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[1], -0.5f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[0], 0.0f);
    EXPECT_TRUE (doc->modified);

    // The eraser sets that sub-note back to 0 and records a second action of its own.
    doc->editTool = 2;
    press (secondThird, 5);
    release (secondThird, 5, secondThird, 5);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[1], 0.0f);
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);
}

//==============================================================================
TEST_F (Lanes, RelativeDragMovesEverySelectedNoteFromItsOwnStartAsOneUndoStep)
{
    // Three notes are selected across steps 0, 3 and 5. The unselected note at step 3 must stay
    // put even though the press is on its step.
    put (0, 60, 0.8f, true);
    put (3, 60, 0.3f, true);
    put (3, 50, 0.9f);
    put (5, 62, 0.6f, true);
    makeLane (LevelView::velocity);
    doc->editTool = 0;

    const float x = stepX (3);
    press (x, 20);
    // Each selected note moves from its own start: 0.8 to 0.3, 0.6 to 0.1, and 0.3 to 0 after
    // clamping.
    dragTo (x, 20, x, 35);                       // (h - 10) / 2 down: minus 0.5
    EXPECT_FLOAT_EQ (noteAt (0, 60).velocity, 0.3f);
    EXPECT_FLOAT_EQ (noteAt (3, 60).velocity, 0.0f);
    EXPECT_FLOAT_EQ (noteAt (5, 62).velocity, 0.1f);
    EXPECT_FLOAT_EQ (noteAt (3, 50).velocity, 0.9f);

    // The note clamped to 0 comes back to exactly 0.3, so every drag event is computed from the
    // values at the press, not added to the last result.
    dragTo (x, 20, x, 20.4f);                    // back where it started
    EXPECT_FLOAT_EQ (noteAt (3, 60).velocity, 0.3f);

    dragTo (x, 20, x, 35);
    release (x, 20, x, 35);
    // All the drag moves add up to one action, and undoing it restores every note's start value.
    ASSERT_EQ (doc->actionManager.getNumActions(), 1u);
    doc->actionManager.undo();
    EXPECT_FLOAT_EQ (noteAt (0, 60).velocity, 0.8f);
    EXPECT_FLOAT_EQ (noteAt (3, 60).velocity, 0.3f);
    EXPECT_FLOAT_EQ (noteAt (5, 62).velocity, 0.6f);
}

TEST_F (Lanes, RelativeDragMarksTheDocumentModified)
{
    for (auto kind : { LevelView::velocity, LevelView::probability })
    {
        SCOPED_TRACE (kind);
        track().clearAll (0, -1);
        put (3, 60, 0.3f, true);
        makeLane (kind);
        doc->editTool = 0;
        // Cleared after makeLane, so the flag checked below can only come from the drag.
        doc->modified = false;

        press (stepX (3), 20);
        dragTo (stepX (3), 20, stepX (3), 26);
        release (stepX (3), 20, stepX (3), 26);

        // A 6 px drag down lowers the value. put leaves probability at the value noteEvent gives
        // it, which is expected to be below 1 afterwards.
        EXPECT_LT (value (kind, 3, 60), kind == LevelView::velocity ? 0.3f : 1.0f);
        EXPECT_TRUE (doc->modified) << "a change that is saved must not be dropped without a question";
    }
}

TEST_F (Lanes, RelativeDragOnAStepWithoutSelectionChangesOnlyItsLowestNote)
{
    // Step 4 has no selected note, so only its lowest note, 48, moves: 0.7 + 0.5 is clamped to
    // 1.0. The selected note on step 6 stays, because the press was not on its step.
    put (4, 48, 0.7f);
    put (4, 60, 0.2f);
    put (6, 60, 0.2f, true);
    makeLane (LevelView::velocity);
    doc->editTool = 0;

    press (stepX (4), 20);
    dragTo (stepX (4), 20, stepX (4), 5);        // up by half the range
    release (stepX (4), 20, stepX (4), 5);

    EXPECT_FLOAT_EQ (noteAt (4, 48).velocity, 1.0f);
    EXPECT_FLOAT_EQ (noteAt (4, 60).velocity, 0.2f);
    EXPECT_FLOAT_EQ (noteAt (6, 60).velocity, 0.2f);

    // A press on an empty step starts nothing.
    doc->actionManager.clear();
    // Step 8 holds no notes, so neither the press nor the drag records anything.
    press (stepX (8), 20);
    dragTo (stepX (8), 20, stepX (8), 35);
    release (stepX (8), 20, stepX (8), 35);
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (Lanes, RelativeDragInTheDeltaLaneMovesEverySubNote)
{
    // A relative drag in the delta lane moves every sub-note of each selected note by the same
    // amount.
    auto& core = put (2, 60, 0.5f, true);
    core.substepDiv = 2;
    core.deltaVelRelAdditive[0] = 0.2f;
    core.deltaVelRelAdditive[1] = -0.4f;
    makeLane (LevelView::deltaVelocity);
    doc->editTool = 0;

    press (stepX (2), 25);
    // 10 px up at 20 px per unit is +0.5: 0.2 becomes 0.7 and -0.4 becomes 0.1.
    dragTo (stepX (2), 25, stepX (2), 15);       // up by half of (h - 10) / 2
    release (stepX (2), 25, stepX (2), 15);

    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[0], 0.7f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[1], 0.1f);
    EXPECT_EQ (doc->actionManager.getNumActions(), 1u);
}

TEST_F (Lanes, PressOutsideTheStepsOnlyStopsFollowingThePlayPosition)
{
    put (0, 60, 0.5f);
    makeLane (LevelView::velocity);
    doc->editTool = 1;
    RecordingDocListener listener (*doc);

    // x 810 lies past the last step, which ends at 19.5 + 32 * 20 = 659.5.
    press (10.0f + 20.0f * 40.0f, 5);            // right of the 32 steps
    release (10.0f + 20.0f * 40.0f, 5, 10.0f + 20.0f * 40.0f, 5);

    // The press only switches off following the play position, announced once, and leaves notes
    // and undo history alone.
    EXPECT_FALSE (doc->autoScroll);
    EXPECT_EQ (listener.received, std::vector<int> ({ DocInfoUpdateListener::AutoScrollChanged }));
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
    EXPECT_FLOAT_EQ (noteAt (0, 60).velocity, 0.5f);
}

//==============================================================================
TEST_F (Lanes, ClearAndClearAllResetValuesAsUndoSteps)
{
    // clearStep takes a step position whose fraction, here .4, still points at step 1. It resets
    // the probability of each note in that step to 1.0 and leaves step 2 alone.
    put (1, 60, 0.5f).probability = 0.3f;
    put (1, 62, 0.5f).probability = 0.4f;
    put (2, 60, 0.5f).probability = 0.5f;
    auto& lane = makeLane (LevelView::probability);

    lane.clearStep (1.4f);
    EXPECT_FLOAT_EQ (noteAt (1, 60).probability, 1.0f);
    EXPECT_FLOAT_EQ (noteAt (1, 62).probability, 1.0f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).probability, 0.5f);
    ASSERT_EQ (doc->actionManager.getNumActions(), 1u);

    lane.clearStep (1.4f);                       // nothing left to reset: still a step
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);
    lane.clearStep (5.0f);                       // an empty step: nothing
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);

    // Two undos: the first removes the empty second step, the second restores 0.3.
    doc->actionManager.undo();
    doc->actionManager.undo();
    EXPECT_FLOAT_EQ (noteAt (1, 60).probability, 0.3f);

    // The undo replaced the track: a lane of the new track clears everything.
    auto& all = makeLane (LevelView::probability);
    // clearAll resets the probability of every note on the track in one action.
    all.clearAll();
    EXPECT_FLOAT_EQ (noteAt (1, 62).probability, 1.0f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).probability, 1.0f);
    EXPECT_EQ (doc->actionManager.getNumActions(), 1u);
    doc->actionManager.undo();
    EXPECT_FLOAT_EQ (noteAt (2, 60).probability, 0.5f);

    // Without notes "Clear All" records nothing.
    pattern().tracks[0]->clearAll (0, -1);
    doc->actionManager.clear();
    makeLane (LevelView::probability).clearAll();
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

TEST_F (Lanes, DeltaLaneClearsTheSubNoteUnderThePressOrEverySubNote)
{
    auto& core = put (2, 60, 0.5f);
    core.substepDiv = 3;
    core.deltaVelRelAdditive = { 0.1f, 0.2f, 0.3f };
    auto& lane = makeLane (LevelView::deltaVelocity);

    // Position 2.5 is the middle of step 2, which lands in its second third, so only index 1 goes
    // back to 0. clearAll then zeroes every sub-note.
    lane.clearStep (2.5f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[0], 0.1f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[1], 0.0f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[2], 0.3f);

    lane.clearAll();
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[0], 0.0f);
    EXPECT_FLOAT_EQ (noteAt (2, 60).deltaVelRelAdditive[2], 0.0f);
    EXPECT_EQ (doc->actionManager.getNumActions(), 2u);
}

TEST_F (Lanes, RightClickOpensTheMenuExceptOnTheVelocityLane)
{
    // Needs a real display, because the popup menu is a desktop window.
    GUI_TEST_REQUIRES_DISPLAY();
    put (1, 60, 0.5f);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    for (auto kind : { LevelView::velocity, LevelView::deltaVelocity, LevelView::probability })
    {
        SCOPED_TRACE (kind);
        auto& lane = makeLane (kind);
        juce::Component window;
        window.setBounds (100, 100, 600, 60);
        window.addAndMakeVisible (lane);
        // The lane must sit in a window on the desktop before a menu can open from it.
        window.addToDesktop (0);

        // The menu opens at once; asked right away, before its own timer may close it
        // for want of keyboard focus on the virtual display.
        lane.mouseDown (guitest::mouseEvent (lane, { stepX (1), 20.0f }, { stepX (1), 20.0f }, 1, right));
        // dismissAllActiveMenus reports whether a menu was open: expected for the delta and
        // probability lanes, not for velocity.
        EXPECT_EQ (juce::PopupMenu::dismissAllActiveMenus(), kind != LevelView::velocity);
        pumpMessages();
        window.removeFromDesktop();
        // The fixture's unique_ptr owns the lane, so it is taken out before the stack window that
        // holds it is destroyed.
        window.removeChildComponent (&lane);
    }

    // Opening the menus must not have recorded anything.
    EXPECT_EQ (doc->actionManager.getNumActions(), 0u);
}

//==============================================================================
TEST_F (Lanes, BarsCapsAndSelectedNotesOnTop)
{
    // Step 1 holds a high unselected bar (0.8) and a low selected one (0.3); step 3 holds a muted
    // note.
    put (1, 60, 0.8f);
    put (1, 62, 0.3f, true);
    auto muted = noteEvent (0.5f);
    muted.muted = true;
    track().setNote (3, 60, muted, false);

    makeLane (LevelView::velocity);
    const auto image = guitest::render (*lane, "editors_velocity_lane");
    const juce::Colour bar (0xFF29A3CC);

    // At step 1 (centre x 49.5), the 0.8 bar tops out at y 35 - 24 = 11 and its cap sits just
    // above, at y 10. The selected 0.3 bar starts at y 26, so y 31 is inside it.
    EXPECT_TRUE (colourNear (image.getPixelAt (49, 20), bar, 0)) << "the high bar";
    EXPECT_TRUE (colourNear (image.getPixelAt (49, 10), bar.darker (0.4f), 0)) << "its cap";
    EXPECT_TRUE (colourNear (image.getPixelAt (49, 31), bar, 0)) << "inside the selected bar";
    // x 41 is at the left edge of the step, where the selected bar's white outline is drawn over
    // the high bar.
    EXPECT_TRUE (colourNear (image.getPixelAt (41, 31), juce::Colours::white, 0)) << "selected outline over the high bar";
    // x 89 is the centre of step 3, which holds the muted note.
    EXPECT_TRUE (colourNear (image.getPixelAt (89, 30), juce::Colour (0xFF808080), 0)) << "muted";

    // Zero line and step lines in the border colour, the label box at the left.
    EXPECT_TRUE (colourNear (image.getPixelAt (130, 35), juce::Colour (gCommonBorder), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (139, 20), juce::Colour (gCommonBorder), 0));
    // The text labels at the left edge need more than three near-white pixels in the top box and
    // the bottom box.
    EXPECT_GT (countPixels (image, { 0, 0, 20, 11 }, juce::Colours::white, 90), 3) << "127";
    EXPECT_GT (countPixels (image, { 0, 30, 20, 10 }, juce::Colours::white, 90), 3) << "0";
}

TEST_F (Lanes, DeltaLaneDrawsOneBarPerSubNote)
{
    auto& core = put (2, 60, 0.5f);
    core.substepDiv = 3;
    core.deltaVelRelAdditive = { 0.5f, -0.5f, 1.0f };

    makeLane (LevelView::deltaVelocity);
    const auto image = guitest::render (*lane, "editors_delta_lane");
    const juce::Colour bar (0xFF29A3CC);

    // Thirds of the step at 60.5, 67.2 and 73.8, each 20 / 3 - 2 px wide.
    EXPECT_TRUE (colourNear (image.getPixelAt (62, 20), bar, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (69, 30), bar, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (76, 10), bar, 0));
    // x 66 falls in the gap between the first two bars, and y 20 at x 69 is above the second,
    // downward bar.
    EXPECT_FALSE (colourNear (image.getPixelAt (66, 20), bar, 40));
    EXPECT_FALSE (colourNear (image.getPixelAt (69, 20), bar, 40));
}

TEST_F (Lanes, WheelScrollsThePianoRollHorizontallyOnly)
{
    FakeEditorRoot root (*doc);
    TestPianoRoll roll (*doc, patternPtr(), trackPtr());
    roll.setSize (600, 200);
    root.addAndMakeVisible (roll);
    // One timer tick settles the roll before its vertical scroll is recorded for comparison.
    roll.timerCallback();
    const float rollY = roll.scrollY;

    makeLane (LevelView::velocity, &roll);
    // The lane is given the roll, so its wheel input reaches the document's horizontal scroll,
    // here to 100, and switches off following the play position.
    lane->mouseWheelMove (guitest::mouseAt (*lane, 100, 20), wheelDetails (-1.0f, 1.0f));
    pumpMessages();

    EXPECT_FLOAT_EQ (doc->scrollX, 100.0f);
    EXPECT_FLOAT_EQ (roll.scrollY, rollY);
    EXPECT_FALSE (doc->autoScroll);
}
