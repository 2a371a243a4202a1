// The editor base: the "Intensity" knob in percent, and how its changes become
// edit messages, gestures bounded by time and undo steps.

#include "ModEditorTestSupport.h"

using namespace modedit;

namespace
{
    // Fixture for one ShiftModulator editor whose gesture timer moves only when the test waits,
    // with a recorder registered after the editor.
    class KnobGesture : public ::testing::Test
    {
    protected:
        KnobGesture()
        {
            // The fixture takes ownership of the editor getEditor returns.
            editor.reset (rig.find<ShiftModulator>().getEditor());
            clock.attach (editor->getGestureTimeouter());
            // Created after the editor so it registers last and sees what the track and the editor
            // sent.
            recorder = std::make_unique<Recorder> (rig.find<ShiftModulator>());
        }

        juce::Slider& knob()    { return *editor->getIntensityKnob().getSlider(); }

        // A user's change of the knob at the current time.
        void turnTo (double percent)    { knob().setValue (percent, juce::sendNotificationSync); }

        void wait (juce::int64 ms)      { clock.advance (editor->getGestureTimeouter(), ms); }

        // Members are destroyed in reverse order: recorder, clock, editor, then the rig, so the
        // editor goes before the modulator it edits.
        TrackRig rig;
        std::unique_ptr<ModulatorComponent> editor;
        ManualClock clock;
        std::unique_ptr<Recorder> recorder;
    };
}

TEST (ModulatorComponent, KnobShowsPercentWithASignAboveZero)
{
    ShiftModulator shift;
    std::unique_ptr<ModulatorComponent> editor (shift.getEditor());
    auto& knob = *editor->getIntensityKnob().getSlider();

    const std::pair<double, const char*> cases[] = {
        { 25.0, "+25 %" }, { 0.0, "0 %" }, { -25.0, "-25 %" }, { -40.0, "-40 %" }, { 100.0, "+100 %" }
    };

    for (auto [value, text] : cases)
        EXPECT_EQ (knob.getTextFromValue (value), text) << value;

    // The text form parses back to the same number.
    EXPECT_EQ (knob.getValueFromText ("+25 %"), 25.0);
    EXPECT_EQ (editor->getIntensityKnob().getTitleLabel()->getText(), "Intensity");
}

TEST (ModulatorComponent, KnobStartsAtTheStoredIntensityWithoutSendingAnything)
{
    HumanizeTiming humanize;
    // Intensity is stored as a fraction and shown in percent: 0.37 becomes 37.
    humanize.setIntensity (0.37);
    Recorder recorder (humanize);

    std::unique_ptr<ModulatorComponent> editor (humanize.getEditor());
    EXPECT_EQ (editor->getIntensityKnob().getSlider()->getValue(), 37.0);
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (KnobGesture, ALongDragThatNeverRestsIsOneGestureAndOneUndoStep)
{
    // Two seconds of turning, a change every 200 ms.
    for (int i = 1; i <= 10; ++i)
    {
        turnTo (i * 5.0);
        wait (200);
    }

    // The last turn, 10 * 5 = 50 percent, is stored as 0.5.
    EXPECT_DOUBLE_EQ (rig.find<ShiftModulator>().getIntensities()[0], 0.5);

    wait (300);     // 500 ms after the last change: not over yet
    // One begin, then one value message per turn; no end while changes keep arriving within the
    // timeout.
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, value, value, value, value,
                                                         value, value, value, value, value }));
    wait (100);     // by 600 ms it is
    EXPECT_EQ (recorder->changes().back(), end);
    EXPECT_EQ (rig.undoSteps(), 1u);

    rig.undoLast();
    // The single undo step restores the intensity from before the gesture.
    EXPECT_DOUBLE_EQ (rig.find<ShiftModulator>().getIntensities()[0], 0.0);
}

TEST (ModulatorComponent, GesturesAreBoundedByTimeNotByTheMouseButton)
{
    struct Case { juce::int64 pause; size_t steps; };

    // Held still for more than 600 ms: two steps; less than 500 ms: one.
    for (auto c : { Case { 700, 2 }, Case { 400, 1 } })
    {
        TrackRig freshRig;
        std::unique_ptr<ModulatorComponent> ed (freshRig.find<SwingModulator>().getEditor());
        ManualClock manual;
        manual.attach (ed->getGestureTimeouter());
        auto& slider = *ed->getIntensityKnob().getSlider();

        slider.setValue (10.0, juce::sendNotificationSync);
        manual.advance (ed->getGestureTimeouter(), c.pause);
        slider.setValue (20.0, juce::sendNotificationSync);
        // 700 ms after the last change closes whatever gesture is still open.
        manual.advance (ed->getGestureTimeouter(), 700);

        // A 700 ms pause exceeds the 600 ms timeout and splits the two changes; 400 ms stays under
        // 500 ms and keeps them in one gesture.
        EXPECT_EQ (freshRig.undoSteps(), c.steps) << "pause " << c.pause;
    }
}

TEST_F (KnobGesture, DoubleClickAndAltClickReturnToZero)
{
    rig.find<ShiftModulator>().setIntensity (0.6);
    // Tells the editor about the stored change so the knob shows 60.
    editor->modulatorStateChanged (&rig.find<ShiftModulator>(), ModulationType::Timing,
                                   ModulationStateChangeType::ValueChanged);
    ASSERT_EQ (knob().getValue(), 60.0);

    knob().mouseDoubleClick (guitest::mouseAt (knob(), 20.0f, 20.0f));
    EXPECT_EQ (knob().getValue(), 0.0);
    EXPECT_EQ (rig.find<ShiftModulator>().getIntensities()[0], 0.0);
    wait (600);
    // The reset is a complete gesture of its own: begin, value, end.
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, end }));

    rig.find<ShiftModulator>().setIntensity (-0.3);
    editor->modulatorStateChanged (&rig.find<ShiftModulator>(), ModulationType::Timing,
                                   ModulationStateChangeType::ValueChanged);
    recorder->clear();

    const auto altClick = guitest::leftButton (juce::ModifierKeys::altModifier);
    knob().mouseDown (guitest::mouseEvent (knob(), { 20.0f, 20.0f }, { 20.0f, 20.0f }, 1, altClick));
    knob().mouseUp (guitest::mouseEvent (knob(), { 20.0f, 20.0f }, { 20.0f, 20.0f }, 1, juce::ModifierKeys::altModifier));
    wait (600);

    EXPECT_EQ (rig.find<ShiftModulator>().getIntensities()[0], 0.0);
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, end }));
    // Double click and Alt click each left one undo step.
    EXPECT_EQ (rig.undoSteps(), 2u);
}

TEST_F (KnobGesture, UndoMovesTheKnobBackWithoutTheEditorSendingAnything)
{
    turnTo (-45.0);
    wait (600);
    recorder->clear();

    rig.undoLast();

    // Undo restores the value from before the turn, and the knob follows.
    EXPECT_EQ (knob().getValue(), 0.0);
    // Only the track's own refresh message; nothing from the editor follows it.
    EXPECT_EQ (recorder->changes(), (std::vector<int> { value }));
    wait (1000);
    EXPECT_EQ (recorder->changes(), (std::vector<int> { value }));
    // Undo removes no step; the turn's step is still counted.
    EXPECT_EQ (rig.undoSteps(), 1u);
}

TEST_F (KnobGesture, TheModulatorGoingMidGestureLeavesTheEditorInert)
{
    turnTo (30.0);
    ASSERT_EQ (recorder->changes(), (std::vector<int> { begin, value }));

    rig.destroyTrack();
    // The editor drops its modulator once the track and its modulators are gone.
    EXPECT_EQ (editor->getModulator(), nullptr);

    // The burst's end fires later, and the user keeps turning: nothing reaches the
    // destroyed modulator (the sanitizer build would see it).
    wait (700);
    turnTo (50.0);
    wait (700);
    // Destroying the editor last must also leave the destroyed modulator untouched.
    editor.reset();
}

TEST_F (KnobGesture, AnEditorClosedMidGestureSendsNoEnd)
{
    turnTo (30.0);
    editor.reset();

    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value }));
    // Closing mid-gesture leaves the burst unfinished, so no undo step is recorded.
    EXPECT_EQ (rig.undoSteps(), 0u);
}

TEST (ModulatorComponent, PaintsTheCommonBackgroundAndHidesWhenAskedToClose)
{
    GainVelocity gain;
    std::unique_ptr<ModulatorComponent> editor (gain.getEditor());
    editor->setVisible (true);

    const auto image = guitest::render (*editor);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (1, 1), juce::Colour (0xFF1F1F1F)));
    EXPECT_TRUE (editor->isOpaque());

    // Closing only hides the editor; it is still alive afterwards.
    editor->userTriedToCloseWindow();
    EXPECT_FALSE (editor->isVisible());
}
