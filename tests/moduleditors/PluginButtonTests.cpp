// The modulator button: bypass square, label click, Command+wheel as one gesture,
// hover, and what its look draws for the modulator's intensities.

#include "ModEditorTestSupport.h"
#include "moduleditors/PluginButton.h"
#include "widgets/Palette.h"

using namespace modedit;

namespace
{
    // Records the wheel events that reach it: what the track list does with them.
    struct WheelCatcher : public juce::Component
    {
        // Counts the wheel events that the button passes up to its parent instead of using them.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    };

    class ButtonTest : public ::testing::Test
    {
    protected:
        // `rig` is declared before `modulator`, so the rig exists when the reference is bound.
        // Destruction runs in reverse: the recorder goes first, then the button, and the rig last.
        explicit ButtonTest (const char* kind = "ShiftModulator")
            : modulator (rig.byId (kind))
        {
            button = std::make_unique<PluginButton> (modulator.getShortName(), &modulator);
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));
            button->setSize (120, 24);
            // The button needs a parent so that the wheel events it does not use have somewhere to
            // go.
            parent.addAndMakeVisible (*button);
            // The manual clock drives the button's gesture timeouts, so `wait` decides when a
            // gesture ends rather than real time.
            clock.attach (button->getGestureTimeouter());
            // The recorder is made after the button, so it is the modulator's last listener.
            recorder = std::make_unique<Recorder> (modulator);
        }

        // Aims at (60, 12), the middle of the 120 × 24 button, with Command held.
        void commandWheel (float deltaY)
        {
            guitest::wheel (*button, 60.0f, 12.0f, deltaY, juce::ModifierKeys::commandModifier);
        }

        void wait (juce::int64 ms)  { clock.advance (button->getGestureTimeouter(), ms); }

        TrackRig rig;
        Modulator& modulator;
        WheelCatcher parent;
        std::unique_ptr<PluginButton> button;
        ManualClock clock;
        std::unique_ptr<Recorder> recorder;
    };
}

TEST_F (ButtonTest, ShowsTheShortNameAndTheModulatorsState)
{
    EXPECT_EQ (button->getButtonText(), "Shift");
    // A fresh Shift modulator shows a single intensity of 0.0 and no bypass. The button draws with
    // its own look.
    EXPECT_EQ (button->getLook().intensities, (std::vector<double> { 0.0 }));
    EXPECT_FALSE (button->getLook().bypassed);
    EXPECT_EQ (&button->getLookAndFeel(), &button->getLook());

    Recorder* last = recorder.get();
    EXPECT_EQ (modulator.listeners.back(), last);

    // Destroying the recorder and then the button must remove both of their listeners.
    recorder.reset();
    button.reset();
    EXPECT_EQ (modulator.listeners.size(), 1u);     // only the track is left
}

TEST_F (ButtonTest, CommandWheelStepsAreOneGestureAndOneUndoStep)
{
    modulator.setIntensity (0.2);

    // The steps come 100 ms apart, short of the timeout, so they form one gesture: one begin, then
    // three values. Each 0.1 of wheel moves the intensity by about 0.05, giving 0.2, 0.25, 0.3 and
    // 0.35.
    commandWheel (0.1f);
    wait (100);
    commandWheel (0.1f);
    wait (100);
    commandWheel (0.1f);

    ASSERT_EQ (recorder->changes(), (std::vector<int> { begin, value, value, value }));
    // The wheel's delta is a float: 0.1f is a little more than 0.1.
    EXPECT_NEAR (recorder->messages[1].intensity, 0.25, 1e-6);
    EXPECT_NEAR (recorder->messages[2].intensity, 0.3, 1e-6);
    EXPECT_NEAR (recorder->messages[3].intensity, 0.35, 1e-6);
    EXPECT_NEAR (button->getLook().intensities[0], 0.35, 1e-6);

    // After the last step, 500 ms of quiet still leaves the gesture open. It ends within the next
    // 100 ms, and the whole gesture makes one undo step.
    wait (500);
    EXPECT_EQ (recorder->changes().size(), 4u);
    wait (100);
    EXPECT_EQ (recorder->changes().back(), end);
    EXPECT_EQ (rig.undoSteps(), 1u);

    // The undo returns the intensity to 0.2, and the button's look follows it.
    rig.undoLast();
    EXPECT_DOUBLE_EQ (modulator.getIntensities()[0], 0.2);
    EXPECT_DOUBLE_EQ (button->getLook().intensities[0], 0.2);
}

TEST_F (ButtonTest, WheelStopsAtTheLimitsButStillReportsEachStep)
{
    // From 0.9, the first step clamps at 1.0 and the second changes nothing; -10 clamps at -1.0.
    // All three steps still report a value.
    modulator.setIntensity (0.9);
    commandWheel (1.0f);
    commandWheel (1.0f);
    EXPECT_EQ (modulator.getIntensities()[0], 1.0);

    commandWheel (-10.0f);
    EXPECT_EQ (modulator.getIntensities()[0], -1.0);
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, value, value, value }));
}

TEST_F (ButtonTest, APlainWheelScrollsTheParent)
{
    // Without Command the event reaches the parent and the modulator hears nothing.
    guitest::wheel (*button, 60.0f, 12.0f, 0.1f);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_TRUE (recorder->messages.empty());
}

// For Cycle and Strum even a Command wheel goes up to the parent. Entering the button sends
// nothing, unlike the Shift case in the test below. The look still holds one bar per intensity.
TEST (PluginButton, KindsWithDerivedIntensitiesIgnoreTheWheelAndAskForNoCurve)
{
    for (auto kind : { "Cycle", "Strum" })
    {
        SCOPED_TRACE (kind);
        TrackRig rig;
        auto& m = rig.byId (kind);
        WheelCatcher parent;
        PluginButton button (m.getShortName(), &m);
        button.setSize (120, 24);
        parent.addAndMakeVisible (button);
        Recorder recorder (m);

        guitest::wheel (button, 60.0f, 12.0f, 0.1f, juce::ModifierKeys::commandModifier);
        button.mouseEnter (guitest::mouseAt (button, 60.0f, 12.0f));

        EXPECT_EQ (parent.wheels, 1);
        EXPECT_TRUE (recorder.messages.empty());
        EXPECT_EQ (button.getLook().intensities.size(), (size_t) m.numIntensities);
    }
}

TEST_F (ButtonTest, EnteringAsksForTheModulatorsCurrentState)
{
    button->mouseEnter (guitest::mouseAt (*button, 60.0f, 12.0f));
    // Entering sends exactly one message to the modulator's listeners.
    EXPECT_EQ (recorder->messages, (std::vector<Message> { { 0, -1 } }));
    EXPECT_FALSE (button->isOver());
}

TEST_F (ButtonTest, AClickOnThePowerSquareTogglesTheBypassAsOneStep)
{
    // x = 10 lies inside the square at the left, since the bars start at 23.5.
    guitest::click (*button, 10.0f, 12.0f);

    EXPECT_TRUE (modulator.bypassed.load());
    EXPECT_TRUE (button->getLook().bypassed);
    // Begin is followed directly by end, with no value between them, which makes a single undo
    // step.
    EXPECT_EQ (recorder->changes(), (std::vector<int> { begin, end }));
    EXPECT_EQ (rig.undoSteps(), 1u);

    // A drag that ends over the square does nothing.
    guitest::dragThrough (*button, { 80.0f, 12.0f }, { { 10.0f, 12.0f } });
    EXPECT_TRUE (modulator.bypassed.load());
    EXPECT_EQ (rig.undoSteps(), 1u);

    rig.undoLast();
    EXPECT_FALSE (modulator.bypassed.load());
    EXPECT_FALSE (button->getLook().bypassed);
}

TEST_F (ButtonTest, AClickOnTheLabelOpensTheEditorButADragDoesNot)
{
    std::vector<juce::Point<float>> opened;
    // The callback gets the position of the mouse-up, so the editor can open where the click was.
    button->onOpenEditor = [&] (const juce::MouseEvent& e) { opened.push_back (e.position); };

    guitest::click (*button, 70.0f, 10.0f);
    EXPECT_EQ (opened, (std::vector<juce::Point<float>> { { 70.0f, 10.0f } }));

    // A drag from 30 to 90 stays on the label, yet it neither opens the editor nor touches the
    // modulator.
    guitest::dragThrough (*button, { 30.0f, 10.0f }, { { 90.0f, 10.0f } });
    EXPECT_EQ (opened.size(), 1u);
    EXPECT_FALSE (modulator.bypassed.load());
    EXPECT_TRUE (recorder->messages.empty());
}

TEST_F (ButtonTest, AGoneModulatorIsNeverTouched)
{
    // The intensity is 0.5, and one step opens a gesture at 0.55 that is still open when the track
    // goes.
    modulator.setIntensity (0.5);
    commandWheel (0.1f);

    // Destroying the track clears the button's modulator pointer, and every later input must then
    // leave the modulator alone.
    rig.destroyTrack();
    EXPECT_EQ (button->getModulator(), nullptr);

    int opened = 0;
    button->onOpenEditor = [&] (const juce::MouseEvent&) { ++opened; };

    wait (700);                                         // the open gesture's end
    commandWheel (0.1f);
    button->mouseEnter (guitest::mouseAt (*button, 60.0f, 12.0f));
    guitest::click (*button, 10.0f, 12.0f);             // the power square
    guitest::click (*button, 70.0f, 12.0f);             // the label still opens the (inert) editor

    EXPECT_EQ (opened, 1);
    EXPECT_NEAR (button->getLook().intensities[0], 0.55, 1e-6);    // the last values stay drawn
    // Rendering must also work without a modulator.
    guitest::render (*button);
    button.reset();
}

//==============================================================================
TEST (ButtonLook, BarsGrowRightFromTheSquareColouredBySign)
{
    // barEnd is the last pixel column the bar covers. It equals 23 + |intensity| × 95.5, rounded
    // down: -0.5 gives 71.25, so 71, and 1.0 gives 119.
    struct Case { double intensity; juce::Colour bar; int barEnd; };

    // 120 x 24: the bars start at 23.5 and are at most 95.5 long.
    const Case cases[] = {
        { 0.0, juce::Colour (gComponentDefaultBG), 23 },
        { -0.5, juce::Colour (0xFF800000), 71 },
        { 1.0, juce::Colour (0xFF1E90FF), 119 },
    };

    // Each case is checked at row 2. If there is a bar, its first and last columns show the bar
    // colour; if the bar does not fill the width, the column 2 past its end shows the base colour.
    // At 0.0 only the base check runs, and at 1.0 only the bar check.
    for (auto c : cases)
    {
        SCOPED_TRACE (c.intensity);
        ShiftModulator shift;
        shift.setIntensity (c.intensity);
        PluginButton button ("Shift", &shift);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (gComponentDefaultBG));
        button.setSize (120, 24);

        const auto image = guitest::render (button);
        // The empty part of the bar track is the default background with its saturation scaled by
        // 0.9.
        const auto base = juce::Colour (gComponentDefaultBG).withMultipliedSaturation (0.9f);

        if (c.barEnd > 24)
        {
            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (25, 2), c.bar));
            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (c.barEnd - 2, 2), c.bar));
        }

        if (c.barEnd < 117)
            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (c.barEnd + 2, 2), base));

        // The power symbol is turquoise while the modulator is active.
        EXPECT_GT (guitest::countPixels (image, { 0, 0, 24, 24 }, juce::Colour (0xFF40E0D0), 40), 10);
    }
}

TEST (ButtonLook, BypassDimsThePowerSymbolAndEachIntensityHasItsBar)
{
    ArbitralDrawModulator cycle;
    cycle.velocityCycle.assign (16, 1.0);
    cycle.durationCycle.assign (16, 0.5);
    // With velocity all 1.0 and duration all 0.5, updateIntensity yields three intensities: full,
    // none and half.
    cycle.updateIntensity();
    cycle.bypassed = true;

    PluginButton button ("Cycle", &cycle);
    button.setSize (120, 31);
    const auto image = guitest::render (button);

    // When bypassed, the power square shows no turquoise and shows grey instead.
    EXPECT_EQ (guitest::countPixels (image, { 0, 0, 30, 30 }, juce::Colour (0xFF40E0D0), 40), 0);
    EXPECT_GT (guitest::countPixels (image, { 0, 0, 30, 30 }, juce::Colour (0xFF6D6D6D), 40), 10);

    // Three bars of (30 - 2) / 3 pixels: full, none, half.
    const auto blue = juce::Colour (0xFF1E90FF);
    // Row 2 lies in the top bar, which is full and so reaches x = 110. Row 15 lies in the middle
    // bar, which is empty. Row 27 lies in the bottom half bar, which covers x = 50 but not x =
    // 100.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (110, 2), blue));
    EXPECT_FALSE (guitest::colourNear (image.getPixelAt (40, 15), blue));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (50, 27), blue));
    EXPECT_FALSE (guitest::colourNear (image.getPixelAt (100, 27), blue));
}

TEST (ButtonLook, FontFollowsTheHeightUpTo16)
{
    ButtonWithIntensityMarkerLookAndFeel look;
    juce::TextButton button;
    // A 10-pixel button gets an 8-pixel font, while a 30-pixel one stops at 16.
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 10).getHeight(), 8.0f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 16.0f);
}
