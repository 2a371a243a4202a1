// The app's own drawing of its windows in place of the framework's per-window
// frame timers: what a repaint request does to the pump's rate, that windows are
// still drawn (the watched one and any other), that a tick hands over the X
// events nobody else would, and that the displays get their refresh rates back. Real windows: run under a display (xvfb-run -a).

#include <gtest/gtest.h>

#include "common/FrameworkXInput.h"
#include "common/GuiTestSupport.h"
#include "mainwindow/WindowEventBacklog.h"
#include "standalone/RepaintPump.h"

namespace
{
    class PumpCountingWindow : public juce::Component
    {
    public:
        PumpCountingWindow()
        {
            setOpaque (true);
            addAndMakeVisible (child);
            setBounds (100, 100, 300, 200);
            child.setBounds (10, 10, 50, 50);
        }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::darkgrey);
        }

        juce::Component child;
        int paints = 0;
    };

    void pumpRunFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    template <typename Condition>
    bool pumpRunUntil (Condition&& condition)
    {
        return guitest::runUntil (condition, 3000);
    }

    std::vector<std::optional<double>> pumpDisplayRates()
    {
        std::vector<std::optional<double>> rates;

        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            rates.push_back (display.verticalFrequencyHz);

        return rates;
    }
}

TEST (RepaintPump, DrawsTheWatchedWindowOnRequestFastThenSlowsDownAndGivesTheRatesBack)
{
    GUI_TEST_REQUIRES_DISPLAY();

    const auto ratesBefore = pumpDisplayRates();

    {
        RepaintPump pump;

        for (const auto& rate : pumpDisplayRates())
            EXPECT_EQ (rate, std::optional<double> (-1.0));

        PumpCountingWindow window;
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        pump.watch (window);
        window.setVisible (true);

        // Shown: drawn without the framework's frame timer.
        ASSERT_TRUE (pumpRunUntil ([&] { return window.paints > 0; }));
        EXPECT_EQ (pump.currentIntervalMs(), pump.fastIntervalMs());

        // Nothing asked for a second: the slow ticks.
        ASSERT_TRUE (pumpRunUntil ([&] { return pump.currentIntervalMs() == RepaintPump::slowIntervalMs; }));

        // A child's repaint reaches the pump: the fast ticks again, and it is drawn.
        const auto paintsBefore = window.paints;
        window.child.repaint();
        EXPECT_EQ (pump.currentIntervalMs(), pump.fastIntervalMs());
        ASSERT_TRUE (pumpRunUntil ([&] { return window.paints > paintsBefore; }));

        // Another window shown keeps the fast ticks and is drawn too.
        ASSERT_TRUE (pumpRunUntil ([&] { return pump.currentIntervalMs() == RepaintPump::slowIntervalMs; }));
        PumpCountingWindow other;
        other.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        other.setVisible (true);
        ASSERT_TRUE (pumpRunUntil ([&] { return other.paints > 0; }));
        pumpRunFor (RepaintPump::fastHoldMs + 300);
        EXPECT_EQ (pump.currentIntervalMs(), pump.fastIntervalMs());

        other.setVisible (false);
        ASSERT_TRUE (pumpRunUntil ([&] { return pump.currentIntervalMs() == RepaintPump::slowIntervalMs; }));

        // The window going first leaves the pump working.
        window.removeFromDesktop();
    }

    EXPECT_EQ (pumpDisplayRates(), ratesBefore);
}

TEST (RepaintPump, APumpThatGoesFirstTakesItsHookOffTheWindow)
{
    GUI_TEST_REQUIRES_DISPLAY();

    PumpCountingWindow window;

    {
        RepaintPump pump;
        pump.watch (window);
        EXPECT_NE (window.getCachedComponentImage(), nullptr);
    }

    EXPECT_EQ (window.getCachedComponentImage(), nullptr);
    window.repaint();       // nothing left to call
}

// An expose that the X library read off the connection along with the reply to a
// request of the program's own waits in the library's queue, the connection
// idle: the framework sees nothing to read, and with no window going and no focus
// moving nothing else hands it over. Each tick does, before it draws, so the
// uncovered part is drawn in that same tick.
TEST (RepaintPump, ATickHandsOverAnExposeWaitingInTheXLibrarysQueueAndDrawsIt)
{
    GUI_TEST_REQUIRES_DISPLAY();

    RepaintPump pump;
    PumpCountingWindow window;
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    pump.watch (window);
    window.setVisible (true);

    if (! frameworkx::available())
        GTEST_SKIP() << "the framework has no X display here";

    ASSERT_TRUE (pumpRunUntil ([&] { return window.paints > 0; }));
    ASSERT_TRUE (pumpRunUntil ([&] { return pump.currentIntervalMs() == RepaintPump::slowIntervalMs; }));

    const auto paintsBefore = window.paints;
    ASSERT_TRUE (frameworkx::sendExpose (window));
    frameworkx::roundTrip();
    ASSERT_GT (WindowEventBacklog::numQueued(), 0) << "the expose waits in the queue";

    pump.tick();
    EXPECT_GT (window.paints, paintsBefore) << "the tick handed the expose over and drew what it uncovered";

    // Nothing of this test left waiting for the next one.
    WindowEventBacklog::dispatchQueued();
    window.removeFromDesktop();
}
