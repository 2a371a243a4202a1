#pragma once

#include <JuceHeader.h>

#include <optional>
#include <vector>

// Draws the app's windows. Message thread.
//
// On Linux the framework draws each window from a timer of its own at the
// display's refresh rate (100 Hz where the display reports none), whether
// anything waits to be drawn or not: an app showing a document and doing nothing
// wakes a hundred times a second for it. While a pump exists those timers are off
// (windows made from then on get none) and this one timer draws every window
// instead: at the refresh rate while the main window is asked to repaint (and for
// a while after) or another window is shown, and a few times a second otherwise.
// The slow ticks still draw what reaches a window without going through its
// components (an expose after it was uncovered) and a window opened while the
// pump was slow, so nothing waits longer than one slow tick.
//
// A display list the framework reads again (the screens changed) brings the
// framework's timers back for windows placed after that: they then draw twice as
// often as needed, never less.
class RepaintPump : private juce::Timer
{
public:
    static constexpr int slowIntervalMs = 250;
    static constexpr int fastHoldMs = 1000;

    // Turns the framework's frame timers off for windows made from now on.
    RepaintPump();

    // Gives the displays their refresh rates back.
    ~RepaintPump() override;

    // Watches the main window's repaint requests (any of its components'). The
    // window may go before the pump.
    void watch (juce::Component& mainWindow);

    // The interval the pump ticks at now.
    int currentIntervalMs() const noexcept { return getTimerInterval(); }

    // The interval at the display's refresh rate.
    int fastIntervalMs() const noexcept { return fastMs; }

    // What watching does on each repaint request; public for the tests.
    void repaintRequested();

    // One tick: draws what every window has waiting and picks the next interval.
    void tick();

private:
    class Hook;

    void timerCallback() override;
    bool anotherWindowShown() const;
    void setInterval (int intervalMs);

    std::vector<std::optional<double>> savedRates;
    int fastMs = 10;
    juce::uint32 lastRequestMs = 0;
    juce::Component::SafePointer<juce::Component> watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintPump)
};
