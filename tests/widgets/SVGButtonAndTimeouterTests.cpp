/*
 * Tests how SVGButton draws, calls its callbacks and handles empty path data, then tests how
 * ManipulationTimeouter detects bursts of touches. Buttons are built from a juce::Path written
 * into a memory stream, put into a chosen ButtonState, painted onto black and probed by pixel.
 * WithDefaultLook installs the program's look for each button test. The timeouter tests replace
 * the clock with one the test moves by hand and deliver ticks by calling timerCallback. As the
 * tests pin it, a burst begins on the first touch and ends on the first tick more than 500 ms
 * after the last touch. One test lets the real timer end a burst.
 */
#include "WidgetTestUtils.h"

#include "widgets/KelmComponents.h"
#include "widgets/ManipulationTimeouter.h"
#include "widgets/SVGButton.h"
#include "widgets/SharedTimerTicks.h"

using namespace widgettest;

namespace
{
    // A square icon outline in the serialised path format the buttons take.
    struct IconData
    {
        // The 100 x 100 square is serialised once; the button scales it to fit, so its size only
        // sets the proportions.
        IconData()
        {
            juce::Path square;
            square.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
            square.writePathToStream (stream);
        }

        // Points into the stream's own buffer, so it is valid only while this IconData lives and
        // is not written to again.
        const void* data() const   { return stream.getData(); }
        int size() const           { return (int) stream.getDataSize(); }

        juce::MemoryOutputStream stream;
    };

    const juce::Colour iconColour (0xFFC0C0C0);

    juce::Image renderButton (SVGButton& button, juce::Button::ButtonState state, const juce::String& name)
    {
        // The state is set directly rather than through mouse events, and the render that follows
        // paints that state.
        button.setState (state);
        return render (button, name, juce::Colours::black);
    }
}

class SVGButtonTest : public WithDefaultLook
{
protected:
    // Each test gets a fresh icon, which lives as long as the fixture and so outlives the buttons
    // that read it.
    IconData icon;
};

TEST_F (SVGButtonTest, IconIsDrawnInItsColourAtRestAndHoverAndInTheOnColourWhilePressed)
{
    // A transparent background and border leave only the icon to be drawn.
    SVGButton button ("Play", icon.data(), icon.size(), juce::Colour (0x00000000), juce::Colour (0x00000000), iconColour);
    button.setSize (40, 40);
    button.setVisible (true);

    // The 4-pixel edge indent and the fitted style place the icon inside the margin checked below.
    EXPECT_EQ (button.getEdgeIndent(), 4);
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_EQ (button.getName(), "Play");
    EXPECT_EQ (button.getButtonText(), "Play");

    const auto rest = renderButton (button, juce::Button::buttonNormal, "svg_button_rest");
    EXPECT_TRUE (colourNear (rest.getPixelAt (20, 20), iconColour));
    // The image is fitted inside a 4-pixel margin.
    EXPECT_EQ (boundsOfColour (rest, iconColour, 4), juce::Rectangle<int> (4, 4, 32, 32));

    const auto over = renderButton (button, juce::Button::buttonOver, "svg_button_over");
    EXPECT_TRUE (colourNear (over.getPixelAt (20, 20), iconColour));

    const auto down = renderButton (button, juce::Button::buttonDown, "svg_button_down");
    // While pressed, the icon is drawn in kelmOnColor instead of its normal colour.
    EXPECT_TRUE (colourNear (down.getPixelAt (20, 20), juce::Colour (kelmOnColor)));

    // Toggled on there is no pressed image of its own: the icon colour shows.
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggledDown = renderButton (button, juce::Button::buttonDown, "svg_button_toggled_down");
    EXPECT_TRUE (colourNear (toggledDown.getPixelAt (20, 20), iconColour));
}

TEST_F (SVGButtonTest, BackgroundAndBorderAreDrawnUnlessExactlyZero)
{
    juce::Path dot;
    dot.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    juce::MemoryOutputStream tiny;
    // The 1 x 1 square is scaled up to fill the area inside the margin, leaving the margin itself
    // free to probe.
    dot.writePathToStream (tiny);

    {
        SVGButton plain ("p", tiny.getData(), (int) tiny.getDataSize(),
                         juce::Colour (0x00000000), juce::Colour (0x00000000), iconColour);
        plain.setSize (30, 30);
        plain.setVisible (true);
        const auto image = renderButton (plain, juce::Button::buttonNormal, "svg_button_plain");
        // Pixel (2, 15) lies in the 4-pixel margin left of the icon, so only a background could
        // colour it.
        EXPECT_TRUE (colourNear (image.getPixelAt (2, 15), juce::Colours::black));
        EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), juce::Colours::black));
    }

    {
        SVGButton framed ("f", tiny.getData(), (int) tiny.getDataSize(),
                          juce::Colour (0xFF203040), juce::Colour (0xFFFF0000), iconColour);
        framed.setSize (30, 30);
        framed.setVisible (true);
        const auto image = renderButton (framed, juce::Button::buttonNormal, "svg_button_framed");
        EXPECT_TRUE (colourNear (image.getPixelAt (2, 15), juce::Colour (0xFF203040)));
        // The border shows on all four edges, including the top-left corner.
        for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (29, 15), juce::Point<int> (15, 29), juce::Point<int> (0, 15) })
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), juce::Colours::red)) << p.toString();
        // The border is exactly one pixel wide: the pixel just inside the left edge already shows
        // the background.
        EXPECT_FALSE (colourNear (image.getPixelAt (1, 15), juce::Colours::red));
    }
}

TEST_F (SVGButtonTest, OverlayIsPaintedLastWithTheButtonFlags)
{
    SVGButton button ("o", icon.data(), icon.size(), juce::Colour (0xFF000080), juce::Colour (0x00000000), iconColour);
    button.setSize (30, 30);
    button.setVisible (true);

    std::vector<std::pair<bool, bool>> flags;
    // The overlay receives the highlight and pressed flags and paints with the same Graphics
    // object after everything else.
    button.onPaintOverlay = [&] (juce::Graphics& g, bool highlighted, bool down)
    {
        flags.emplace_back (highlighted, down);
        g.setColour (juce::Colours::green);
        g.fillRect (0, 0, 3, 3);
    };

    auto image = renderButton (button, juce::Button::buttonDown, "svg_button_overlay");
    // The green square sits over the filled background, which shows it was painted last.
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 1), juce::Colours::green));
    ASSERT_EQ (flags.size(), 1u);
    EXPECT_TRUE (flags[0].first);   // a pressed button counts as highlighted too
    EXPECT_TRUE (flags[0].second);

    flags.clear();
    image = renderButton (button, juce::Button::buttonNormal, "svg_button_overlay_rest");
    ASSERT_EQ (flags.size(), 1u);
    EXPECT_FALSE (flags[0].first);
    EXPECT_FALSE (flags[0].second);
    // The overlay is drawn at rest too, not only while the button is pressed.
    EXPECT_TRUE (colourNear (image.getPixelAt (1, 1), juce::Colours::green));
}

TEST_F (SVGButtonTest, ClickPassesItsModifiersBeforeThePlainCallback)
{
    SVGButton button ("c", icon.data(), icon.size(), juce::Colour (0x00000000), juce::Colour (0x00000000), iconColour);
    button.setSize (30, 30);
    button.setVisible (true);

    juce::StringArray log;
    button.onClickedWithModifiers = [&] (const juce::ModifierKeys& mods)
    {
        log.add (mods.isCommandDown() ? "mods+cmd" : "mods");
    };
    button.onClick = [&] { log.add ("click"); };

    const auto cmd = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
    // Calling through the Component base still reaches the button's own handlers, by virtual
    // dispatch.
    juce::Component& target = button;
    target.mouseDown (mouseAt (button, 10, 10, cmd));
    target.mouseUp (mouseAt (button, 10, 10, cmd));

    // A press followed by a release at the same point counts as a click. The modifier callback
    // gets the command flag and runs before onClick.
    EXPECT_EQ (log.joinIntoString (","), "mods+cmd,click");
}

TEST_F (SVGButtonTest, EmptyPathDataGivesAnEmptyIcon)
{
    // No path data gives an icon with no pixels, while the rest of the button is still painted.
    SVGButton button ("n", nullptr, 0, juce::Colour (0x00000000), juce::Colour (0x00000000), iconColour);
    button.setSize (20, 20);
    button.setVisible (true);
    const auto image = renderButton (button, juce::Button::buttonNormal, "svg_button_empty");
    EXPECT_EQ (countPixels (image, image.getBounds(), iconColour, 4), 0);
}

//==============================================================================
namespace
{
    // A timeouter on a clock the test moves by hand; its timer ticks are
    // delivered by calling timerCallback directly.
    struct ManualClockTimeouter : public ManipulationTimeouter
    {
        // The clock starts well above zero so that no test relies on time zero.
        juce::int64 now = 1'000'000;

        // Every time the timeouter reads goes through this override, so only the test moves the
        // clock.
        juce::int64 currentTimeMillis() const override { return now; }

        // Moves the clock in 100 ms ticks as the real timer would.
        void runTicks (int count)
        {
            for (int i = 0; i < count; ++i)
            {
                now += 100;
                // Each tick first advances the clock by 100 ms, then runs the check.
                timerCallback();
            }
        }
    };
}

TEST (ManipulationTimeouter, TicksEveryHundredMillisecondsFromConstruction)
{
    // On the ticks every burst timer shares, not on a framework timer of its own.
    ManipulationTimeouter timeouter;
    // The timeouter starts ticking at 100 ms as soon as it is constructed.
    EXPECT_EQ (SharedTimerTicks::intervalOf (timeouter), 100);
    // Being attached to the shared ticks, it has no framework timer running of its own.
    EXPECT_FALSE (timeouter.isTimerRunning());
    EXPECT_FALSE (timeouter.isInBurst());

    // stopTicking detaches it, so its interval reads as 0.
    timeouter.stopTicking();
    EXPECT_EQ (SharedTimerTicks::intervalOf (timeouter), 0);
}

TEST (ManipulationTimeouter, BurstOfTouchesGivesOneBeginAndOneEndAfterTheLastTouch)
{
    ManualClockTimeouter t;
    juce::int64 beginAt = -1, endAt = -1;
    int begins = 0, ends = 0;
    t.onBegin = [&] { ++begins; beginAt = t.now; };
    t.onEnd = [&] { ++ends; endAt = t.now; };

    const auto firstTouch = t.now;
    juce::int64 lastTouch = 0;

    // A touch every 400 ms for three seconds, ticks every 100 ms in between.
    for (int i = 0; i <= 7; ++i)
    {
        lastTouch = t.now;
        t.touch();
        t.runTicks (4);
    }

    // 400 ms after the last touch the burst still runs.
    EXPECT_EQ (ends, 0);
    EXPECT_TRUE (t.isInBurst());

    // The last touch is at 2800 ms and the clock stands at 3200. The ticks at 3300 and 3400
    // follow, and the burst ends at 3400, 600 ms after the last touch.
    t.runTicks (10);

    EXPECT_EQ (begins, 1);
    EXPECT_EQ (beginAt, firstTouch);
    EXPECT_EQ (ends, 1);
    EXPECT_GT (endAt - lastTouch, 500);
    EXPECT_LE (endAt - lastTouch, 600);
    EXPECT_FALSE (t.isInBurst());
}

TEST (ManipulationTimeouter, ExactlyFiveHundredMillisecondsDoesNotEndTheBurst)
{
    ManualClockTimeouter t;
    int ends = 0;
    t.onEnd = [&] { ++ends; };

    t.touch();
    // A gap of exactly 500 ms does not end the burst; the gap must be greater than 500.
    t.now += 500;
    t.timerCallback();
    EXPECT_EQ (ends, 0);

    // At 501 ms the burst ends, and onEnd runs once.
    t.now += 1;
    t.timerCallback();
    EXPECT_EQ (ends, 1);

    // Idle ticks do nothing more.
    t.runTicks (20);
    EXPECT_EQ (ends, 1);
}

TEST (ManipulationTimeouter, BeginSeesTheStateFromBeforeTheBurst)
{
    ManualClockTimeouter t;
    int knob = 10;
    std::vector<int> snapshots;
    t.onBegin = [&] { snapshots.push_back (knob); };

    // The owner touches first, then applies its change.
    t.touch();
    knob = 11;
    t.touch();
    knob = 12;

    // onBegin runs inside the first touch, before the owner's change. The second touch, within the
    // same burst, calls nothing.
    EXPECT_EQ (snapshots, (std::vector<int> { 10 }));
}

TEST (ManipulationTimeouter, TouchAfterTheEndStartsANewBurst)
{
    ManualClockTimeouter t;
    juce::StringArray log;
    t.onBegin = [&] { log.add ("begin"); };
    t.onEnd = [&] { log.add ("end"); };

    t.touch();
    // Six ticks give 600 ms without a touch, enough to end the burst before the next touch starts
    // another.
    t.runTicks (6);
    t.touch();
    t.runTicks (6);

    EXPECT_EQ (log.joinIntoString (","), "begin,end,begin,end");
}

TEST (ManipulationTimeouter, WorksWithoutCallbacksAndDestructionMidBurstCallsNothing)
{
    int calls = 0;

    {
        // Without callbacks set, a whole burst still runs and ends.
        ManualClockTimeouter silent;
        silent.touch();
        silent.runTicks (6);
        EXPECT_FALSE (silent.isInBurst());
    }

    {
        auto t = std::make_unique<ManualClockTimeouter>();
        t->onBegin = [&] { ++calls; };
        t->onEnd = [&] { calls += 100; };
        t->touch();
        // Destroying the timeouter mid-burst calls neither callback; only the begin from touch
        // counts.
        t.reset();
    }

    EXPECT_EQ (calls, 1);
}

TEST (ManipulationTimeouter, RealTimerEndsABurstOnItsOwn)
{
    ManipulationTimeouter t;
    bool ended = false;
    t.onEnd = [&] { ended = true; };
    t.touch();

    // Deliver timer messages until the burst ends; only the outcome is checked.
    for (int i = 0; i < 300 && ! ended; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_TRUE (ended);
}
