// The cycle editor: the row geometry (pure), then drawing, relative drawing, the end
// marker, the menu's clearing, the hover read-out and the three rows' layout.

#include "ModEditorTestSupport.h"
#include "moduleditors/CycleGeometry.h"
#include "moduleditors/PluginButton.h"

using namespace modedit;

//==============================================================================
TEST (CycleGeometry, StepsValuesAndTheZeroLineOfARow)
{
    // Worked example for a 380 by 80 row with 16 values. The step width is 380 / 16 = 23.75. The
    // drawing area is 80 - 12 = 68 pixels high, below a 12-pixel header strip. The zero line sits
    // at 12 + 68 / 2 = 46.
    const CycleRowGeometry g (380, 80, 16);
    EXPECT_FLOAT_EQ (g.stepWidth, 23.75f);
    EXPECT_EQ (g.headerStrip, 12);
    EXPECT_EQ (g.drawHeight, 68);
    EXPECT_EQ (g.zeroY, 46);

    // Steps are x / 23.75 with the fraction dropped: 23.7 gives 0, 23.75 gives 1, and 380 gives
    // 16, one past the last step. To the left, -10 still gives 0 and -30 gives -1. Far-off x stays
    // at -1 or 16.
    const std::pair<float, int> steps[] = { { 0.0f, 0 }, { 23.7f, 0 }, { 23.75f, 1 }, { 379.9f, 15 },
                                            { 380.0f, 16 }, { -10.0f, 0 }, { -30.0f, -1 }, { -1.0e12f, -1 },
                                            { 1.0e12f, 16 } };
    for (auto [x, step] : steps)
        EXPECT_EQ (g.stepAt (x), step) << x;

    // A quarter of the drawing area from its top is +0.5; beyond the area the value sticks.
    const std::pair<float, double> values[] = { { 29.0f, 0.5 }, { 46.0f, 0.0 }, { 12.0f, 1.0 }, { 80.0f, -1.0 },
                                                { -50.0f, 1.0 }, { 500.0f, -1.0 } };
    for (auto [y, v] : values)
        EXPECT_DOUBLE_EQ (g.valueAt (y), v) << y;

    // yOf reverses valueAt: 46 - 0.5 × 34 = 29. xOf(8) is the left edge of step 8, which is 8 ×
    // 23.75 = 190.
    EXPECT_FLOAT_EQ (g.yOf (0.5), 29.0f);
    EXPECT_FLOAT_EQ (g.xOf (8), 190.0f);
}

TEST (CycleGeometry, ARowWithoutValuesOrRoomHasNoStepsAndNoValues)
{
    // No values means no steps, and stepAt answers -1 for any x.
    const CycleRowGeometry empty (380, 80, 0);
    EXPECT_FALSE (empty.hasSteps());
    EXPECT_EQ (empty.stepAt (100.0f), -1);

    const CycleRowGeometry narrow (0, 80, 16);
    EXPECT_FALSE (narrow.hasSteps());

    // The height of 10 is less than the 12-pixel header, so the drawing area is 0 rather than
    // negative, and every y reads as 0.
    const CycleRowGeometry flat (380, 10, 16);
    EXPECT_EQ (flat.drawHeight, 0);
    EXPECT_EQ (flat.valueAt (5.0f), 0.0);
}

TEST (CycleGeometry, EndMarkerDragsByWholeStepsBetweenStartAndTheCycleEnd)
{
    struct Case { int pressEnd; float dxInSteps; int start; int expected; };

    // Worked examples at a step width of 23.75. A drag of 2.9 steps moves the end by 2, from 8 to
    // 10. A drag of -1.02 steps moves it by 1, to 7. Results are kept between start + 1 and 16.
    const Case cases[] = {
        { 8, 2.9f, 0, 10 },      // whole steps toward zero
        { 8, 0.4f, 0, 8 },
        { 8, -0.4f, 0, 8 },
        { 8, -1.02f, 0, 7 },
        { 8, -100.0f, 0, 1 },    // never onto or before the start
        { 8, -100.0f, 3, 4 },
        { 8, 100.0f, 0, 16 },    // never past the cycle
        { 8, 1.0e9f, 0, 16 },
    };

    for (auto c : cases)
        EXPECT_EQ (CycleGeometry::draggedEnd (c.pressEnd, c.dxInSteps * 23.75f, 23.75f, c.start, 16), c.expected)
            << c.dxInSteps;

    // A cycle length of 0 leaves the pressed end at 8, whatever the drag.
    EXPECT_EQ (CycleGeometry::draggedEnd (8, 100.0f, 23.75f, 0, 0), 8);
}

TEST (CycleGeometry, RelativeDragIsFiveTimesFinerThanDrawing)
{
    // A drag of 34 pixels, half of the 68-pixel area, changes the value by 0.2. Drawing would span
    // 1.0 over the same distance, so this is one fifth. Moving up raises the value, the result is
    // clamped to ±1, and an area of 0 leaves the value unchanged.
    EXPECT_DOUBLE_EQ (CycleGeometry::relativelyDraggedValue (0.5, -34.0f, 68), 0.7);
    EXPECT_DOUBLE_EQ (CycleGeometry::relativelyDraggedValue (0.5, 34.0f, 68), 0.3);
    EXPECT_DOUBLE_EQ (CycleGeometry::relativelyDraggedValue (0.9, -500.0f, 68), 1.0);
    EXPECT_DOUBLE_EQ (CycleGeometry::relativelyDraggedValue (-0.9, 500.0f, 68), -1.0);
    EXPECT_DOUBLE_EQ (CycleGeometry::relativelyDraggedValue (0.5, -34.0f, 0), 0.5);
}

TEST (CycleGeometry, TheReadOutTruncatesTowardZero)
{
    // The value × 100 with the fraction dropped: 0.999 gives 99 and -0.004 gives 0.
    const std::pair<double, int> cases[] = { { 0.999, 99 }, { -0.25, -25 }, { 0.5, 50 }, { -0.999, -99 },
                                              { -0.004, 0 }, { 1.0, 100 }, { -1.0, -100 } };

    for (auto [value, percent] : cases)
        EXPECT_EQ (CycleGeometry::readOutPercent (value), percent) << value;
}

//==============================================================================
namespace
{
    // Members are destroyed in reverse order, so the recorder and the editor go before the rig
    // they were taken from.
    class CycleEditor : public ::testing::Test
    {
    protected:
        CycleEditor()
        {
            // The fixture takes ownership of the editor the modulator hands out and uses it as an
            // ArbitralDrawModulatorEditor.
            editor.reset (dynamic_cast<ArbitralDrawModulator::ArbitralDrawModulatorEditor*> (cycle().getEditor()));
            recorder = std::make_unique<Recorder> (cycle());
        }

        ArbitralDrawModulator& cycle()  { return rig.find<ArbitralDrawModulator>(); }
        ArbitralDrawModulator::ModComp& velocityRow()  { return *editor->velocityComp; }

        // The x of a step's middle and the y of a value, in a default row (380 x 80).
        static float xOfStep (int step)     { return ((float) step + 0.5f) * 23.75f; }
        // Mirrors CycleRowGeometry::yOf for a default row, for example yOfValue(0.5) = 29.
        static float yOfValue (double v)    { return 46.0f - (float) (v * 34.0); }

        juce::MouseEvent at (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
        {
            return guitest::mouseAt (c, x, y, mods);
        }

        TrackRig rig;
        std::unique_ptr<ArbitralDrawModulator::ArbitralDrawModulatorEditor> editor;
        std::unique_ptr<Recorder> recorder;
    };
}

// The three rows stack from y 10, each a 22-pixel header over an 80-pixel area, with 5 pixels
// between groups: 10 + 22 = 32, then 32 + 80 + 5 = 117.
TEST_F (CycleEditor, ThreeEqualRowsAndAHeaderClickExpandsOne)
{
    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 341);

    const auto rowsAre = [this] (std::vector<juce::Rectangle<int>> expected)
    {
        std::vector<juce::Rectangle<int>> actual {
            editor->velocityButton.getBounds(), editor->velocityComp->getBounds(),
            editor->timingButton.getBounds(), editor->timingComp->getBounds(),
            editor->durationButton.getBounds(), editor->durationComp->getBounds()
        };
        return actual == expected;
    };

    EXPECT_TRUE (rowsAre ({ { 10, 10, 380, 22 }, { 10, 32, 380, 80 },
                            { 10, 117, 380, 22 }, { 10, 139, 380, 80 },
                            { 10, 224, 380, 22 }, { 10, 246, 380, 80 } }));

    for (auto* b : { &editor->velocityButton, &editor->timingButton, &editor->durationButton })
        EXPECT_EQ (b->getTooltip(), "Click to switch expand/shrink");

    // Expanding one row closes the gaps and gives it the rest of the height. Its area becomes 250
    // = 3 × 80 + 2 × 5, while the other two areas drop to height 0.
    guitest::click (editor->timingButton, 5.0f, 5.0f);
    EXPECT_EQ (editor->getExpandedRow(), 1);
    EXPECT_TRUE (rowsAre ({ { 10, 10, 380, 22 }, { 10, 32, 380, 0 },
                            { 10, 32, 380, 22 }, { 10, 54, 380, 250 },
                            { 10, 309, 380, 22 }, { 10, 331, 380, 0 } }));

    guitest::click (editor->durationButton, 5.0f, 5.0f);
    EXPECT_EQ (editor->getExpandedRow(), 2);
    EXPECT_EQ (editor->durationComp->getHeight(), 250);
    EXPECT_EQ (editor->timingComp->getHeight(), 0);

    // Clicking the header of the expanded row again returns to three equal rows (-1).
    guitest::click (editor->durationButton, 5.0f, 5.0f);
    EXPECT_EQ (editor->getExpandedRow(), -1);
    EXPECT_EQ (editor->timingComp->getHeight(), 80);

    // The knob is no part of this editor.
    EXPECT_EQ (editor->getIntensityKnob().getParentComponent(), nullptr);
}

TEST_F (CycleEditor, AClickSetsTheStepUnderItAsOneUndoStep)
{
    // A click at y 29 sets step 2 to 0.5. The result is a single undo step, and the first
    // intensity becomes the mean of the 16 velocity values, 0.5 / 16.
    guitest::click (velocityRow(), xOfStep (2), 29.0f);

    EXPECT_DOUBLE_EQ (cycle().velocityCycle[2], 0.5);
    EXPECT_EQ (recorder->messages, (std::vector<Message> {
        { 2, begin }, { 0, -2, 2, 8 }, { 0, -1 }, { 2, value }, { 2, end } }));
    EXPECT_EQ (rig.undoSteps(), 1u);
    EXPECT_DOUBLE_EQ (cycle().getIntensities()[0], 0.5 / 16.0);

    rig.undoLast();
    EXPECT_EQ (cycle().velocityCycle[2], 0.0);
}

TEST_F (CycleEditor, DrawingFollowsTheMouseAndSticksAtTheLimits)
{
    auto& row = *editor->timingComp;
    // The points above the row (-40) and below it (200) clamp to 1.0 and -1.0. The points left and
    // right of the row (x 600 and x -60) fall outside every step, so they change nothing.
    guitest::dragThrough (row, { xOfStep (0), 29.0f },
                          { { xOfStep (1), -40.0f }, { xOfStep (2), 200.0f }, { 600.0f, 29.0f }, { -60.0f, 29.0f } });

    EXPECT_DOUBLE_EQ (cycle().timingCycle[0], 0.5);
    EXPECT_DOUBLE_EQ (cycle().timingCycle[1], 1.0);
    EXPECT_DOUBLE_EQ (cycle().timingCycle[2], -1.0);
    EXPECT_EQ (cycle().timingCycle[15], 0.0);

    // Outside the row to the left or right: no value changed and nothing was sent.
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, value, value, end }));
    for (auto& m : recorder->messages)
        if (m.change >= 0)
            EXPECT_EQ (m.type, 1);

    EXPECT_EQ (rig.undoSteps(), 1u);
}

TEST_F (CycleEditor, ShiftDragMovesOneValueFinelyAsOneUndoStep)
{
    cycle().durationCycle[3] = 0.5;
    auto& row = *editor->durationComp;
    const auto y = yOfValue (0.5);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Up by half the drawing area's height (34 pixels), drifting sideways too.
    guitest::dragThrough (row, { xOfStep (3), y }, { { xOfStep (3), y - 10.0f }, { xOfStep (7), y - 34.0f } }, shift);

    EXPECT_DOUBLE_EQ (cycle().durationCycle[3], 0.7);
    EXPECT_EQ (cycle().durationCycle[7], 0.0);
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, value, end }));
    EXPECT_EQ (recorder->messages.front().type, 4);
    EXPECT_EQ (rig.undoSteps(), 1u);

    // Without Shift the step takes the value under the mouse.
    guitest::dragThrough (row, { xOfStep (3), y }, { { xOfStep (3), y - 34.0f } });
    EXPECT_DOUBLE_EQ (cycle().durationCycle[3], 1.0);
}

TEST_F (CycleEditor, TheEndMarkerDragsBetweenStartAndCycleEnd)
{
    const auto marker = 8 * 23.75f;

    // The end marker sits at 8 × 23.75 = 190. A press 3 pixels to its left, inside the 12-pixel
    // header, picks it up. Dragging 2.9 steps then moves it by 2.
    guitest::dragThrough (velocityRow(), { marker - 3.0f, 5.0f }, { { marker - 3.0f + 2.9f * 23.75f, 5.0f } });
    EXPECT_EQ (cycle().velocityEnd, 10);
    EXPECT_EQ (rig.undoSteps(), 1u);

    // The press itself runs a step: indicator of the last active step, current state, value.
    EXPECT_EQ (recorder->messages[1], (Message { 0, -2, 7, 8 }));

    // This press lands on the marker's new place at 237.5. Dragging far left stops at start + 1,
    // which is 1.
    guitest::dragThrough (velocityRow(), { 10 * 23.75f, 5.0f }, { { -500.0f, 5.0f } });
    EXPECT_EQ (cycle().velocityEnd, 1);

    // This press is 5 pixels right of the marker at 23.75 and still picks it up. Dragging far
    // right stops at the cycle length of 16.
    guitest::dragThrough (velocityRow(), { 1 * 23.75f + 5.0f, 5.0f }, { { 5000.0f, 5.0f } });
    EXPECT_EQ (cycle().velocityEnd, 16);
    EXPECT_EQ (rig.undoSteps(), 3u);

    rig.undoLast();
    EXPECT_EQ (cycle().velocityEnd, 1);
}

TEST_F (CycleEditor, APressInTheHeaderAwayFromTheMarkerDoesNothing)
{
    // Step 3 spans 71.25..95, so the end point at x 80 is over it. Because the press in the header
    // was away from the marker, the drag draws nothing there.
    guitest::dragThrough (velocityRow(), { 40.0f, 5.0f }, { { 80.0f, 50.0f } });

    EXPECT_TRUE (recorder->messages.empty());
    EXPECT_EQ (rig.undoSteps(), 0u);
    EXPECT_EQ (cycle().velocityCycle[3], 0.0);
}

TEST_F (CycleEditor, ClearAndClearAllAreUndoableAndTheButtonFollowsAtOnce)
{
    for (size_t i = 0; i < 16; ++i)
        cycle().velocityCycle[i] = 0.5;
    cycle().updateIntensity();

    PluginButton button (cycle().getShortName(), &cycle());
    ASSERT_DOUBLE_EQ (button.getLook().intensities[0], 0.5);

    // The menu is built for step 4.
    auto menu = velocityRow().createContextMenu (4);
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.push_back (it.getItem().text);
    EXPECT_EQ (texts, (std::vector<juce::String> { "Clear", "Clear All" }));

    juce::PopupMenu::MenuItemIterator first (menu);
    ASSERT_TRUE (first.next());
    // Only step 4 is cleared. The button's intensity becomes the mean of the 15 remaining values
    // of 0.5, which is 0.46875, without a message loop running.
    first.getItem().action();                  // "Clear"

    EXPECT_EQ (cycle().velocityCycle[4], 0.0);
    EXPECT_EQ (cycle().velocityCycle[5], 0.5);
    EXPECT_DOUBLE_EQ (button.getLook().intensities[0], 0.5 * 15.0 / 16.0);
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, end }));

    velocityRow().clearAll();
    for (auto v : cycle().velocityCycle)
        EXPECT_EQ (v, 0.0);
    EXPECT_EQ (button.getLook().intensities[0], 0.0);
    EXPECT_EQ (rig.undoSteps(), 2u);

    // Undoing Clear All restores the state after Clear, so step 4 stays 0 while the other steps
    // return to 0.5.
    rig.undoLast();
    EXPECT_DOUBLE_EQ (cycle().velocityCycle[5], 0.5);
    EXPECT_EQ (cycle().velocityCycle[4], 0.0);
    EXPECT_DOUBLE_EQ (button.getLook().intensities[0], 0.5 * 15.0 / 16.0);
}

TEST_F (CycleEditor, HoverShowsTheValueWithoutTouchingTheDocument)
{
    cycle().velocityCycle[3] = -0.25;
    cycle().velocityCycle[5] = 0.999;
    const auto rendersBefore = rig.track->renderGeneration;
    const auto touchesBefore = rig.doc.touches;

    auto& row = velocityRow();
    // Hovering sends one message, but neither renderGeneration nor the document's touches counter
    // changes.
    row.mouseMove (at (row, xOfStep (3), 50.0f));

    EXPECT_EQ (row.getHoverIndex(), 3);
    EXPECT_EQ (recorder->messages, (std::vector<Message> { { 0, -2, 3, 8 } }));
    EXPECT_EQ (rig.track->renderGeneration, rendersBefore);
    EXPECT_EQ (rig.doc.touches, touchesBefore);

    // "-25%" sits above the zero line (the bar goes down), centred on the step.
    auto image = guitest::render (row);
    // A 40 by 14 box centred on step 3's middle (x ≈ 83), ending 10 pixels above the zero line at
    // 46.
    const juce::Rectangle<int> above ((int) xOfStep (3) - 20, 46 - 10 - 7, 40, 14);
    EXPECT_GT (guitest::countPixels (image, above, juce::Colours::white, 60), 8);

    row.mouseMove (at (row, xOfStep (5), 50.0f));
    EXPECT_EQ (row.getHoverIndex(), 5);

    // Leaving the row resets the hover index to -1, and the read-out disappears from the next
    // render.
    row.mouseExit (at (row, 500.0f, 50.0f));
    EXPECT_EQ (row.getHoverIndex(), -1);
    image = guitest::render (row);
    EXPECT_EQ (guitest::countPixels (image, above, juce::Colours::white, 60), 0);
    EXPECT_EQ (rig.doc.touches, touchesBefore);
}

TEST_F (CycleEditor, StepsAfterTheEndAreGreyUnderTheShade)
{
    for (auto& v : cycle().velocityCycle)
        v = 1.0;

    const auto image = guitest::render (velocityRow());
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt ((int) xOfStep (2), 20), juce::Colours::white));
    // Step 12 lies past the end marker at step 8, so its full bar is drawn in the shade colour
    // instead of white.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt ((int) xOfStep (12), 20), juce::Colour (0xFF333333)));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt ((int) xOfStep (2), 60), juce::Colour (0xFF2A2A2A)));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (30, 5), juce::Colour (0xFF404040)));
    // The marker's triangle hangs from the top at the end.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (8 * 23 + 5, 2), juce::Colours::white));
}

TEST_F (CycleEditor, ACycleWithoutValuesIsNeverRead)
{
    cycle().velocityCycle.clear();
    auto& row = velocityRow();

    row.mouseMove (at (row, 100.0f, 40.0f));
    guitest::click (row, 100.0f, 40.0f);
    guitest::dragThrough (row, { 190.0f, 5.0f }, { { 300.0f, 5.0f } });
    guitest::dragThrough (row, { 100.0f, 40.0f }, { { 100.0f, 10.0f } }, juce::ModifierKeys::shiftModifier);
    row.clearStep (0);
    row.clearAll();
    guitest::render (row);

    EXPECT_TRUE (recorder->messages.empty());
    EXPECT_EQ (rig.undoSteps(), 0u);
    EXPECT_EQ (row.getHoverIndex(), -1);
}

TEST_F (CycleEditor, RowsOfAGoneModulatorIgnoreTheMouse)
{
    auto& row = velocityRow();
    // The press starts before the track is destroyed, so the calls that follow arrive in the
    // middle of a drag.
    row.mouseDown (at (row, xOfStep (2), 29.0f, guitest::leftButton()));

    rig.destroyTrack();
    ASSERT_EQ (editor->getModulator(), nullptr);

    row.mouseDrag (at (row, xOfStep (4), 29.0f, guitest::leftButton()));
    row.mouseUp (at (row, xOfStep (4), 29.0f));
    row.mouseMove (at (row, xOfStep (4), 29.0f));
    guitest::click (row, xOfStep (1), 29.0f);
    row.clearStep (1);
    row.clearAll();
    guitest::render (*editor);

    // There are no expectations after the track is destroyed: the test passes when every call
    // returns. The editor is then destroyed while the rig still exists.
    editor.reset();
}
