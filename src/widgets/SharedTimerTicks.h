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

private:
    class Ticker;
    class Registry;
};
