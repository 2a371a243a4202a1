#pragma once

#include <JuceHeader.h>

// Message thread, or a thread holding the message manager's lock.
//
// Many components of one kind tick at the same rate: every piano roll every
// 10 ms, every edit-burst timer (one per modulator button) and level lane every
// 100 ms. A pattern view of 16 tracks holds a few hundred of them.
// As framework timers of their own each would run at a phase of its own, and the
// framework's timer thread (and with it the message thread) would wake up for
// each of them: over 600 times a second with nothing to do, several percent of
// a core in an app that shows a document and does nothing else.
//
// Timers attached here share one framework timer per rate instead, which calls
// their callbacks one after another, in the order they were attached. A timer
// that is attached is not running as a framework timer of its own.
//
// Most of them have nothing to do most of the time (the transport stopped, no
// gesture under way). Such a timer can sleep: it keeps its rate and its place but
// is not called until it is woken, and a rate whose timers all sleep stops its
// framework timer, so an app that shows a document and does nothing does not
// wake up for it.
class SharedTimerTicks
{
public:
    // From now on the timer's callback runs every intervalMs (at least 1), on
    // the ticks of that rate, until it is detached; a timer attached again moves
    // to the new rate.
    static void attach (juce::Timer& timer, int intervalMs);

    // Before the timer goes; nothing happens for a timer that is not attached. A
    // callback may detach (or delete) any attached timer, itself included.
    static void detach (juce::Timer& timer) noexcept;

    // The rate the timer ticks at, or 0 when it is not attached.
    static int intervalOf (const juce::Timer& timer) noexcept;

    // An attached timer stops being called until it is woken. Nothing happens for
    // a timer that is not attached. A callback may put any timer to sleep, itself
    // included.
    static void sleep (juce::Timer& timer) noexcept;

    // A sleeping timer is called again from the next tick of its rate on (which
    // comes a whole interval later when every timer of the rate was asleep).
    // Nothing happens for a timer that is awake or not attached.
    static void wake (juce::Timer& timer);

    // Attached and not asleep. A timer is awake when it is attached.
    static bool isAwake (const juce::Timer& timer) noexcept;

    // Whether the framework timer of this rate runs: some timer of it is awake.
    static bool isTicking (int intervalMs) noexcept;

private:
    static void setAwake (juce::Timer& timer, bool awake);

    class Ticker;
    class Registry;
};
