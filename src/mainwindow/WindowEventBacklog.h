#pragma once

#include <JuceHeader.h>

// Events for the program's windows that the X library has already taken from the
// server but that nobody dispatches. The framework dispatches X events when the
// connection to the server becomes readable. Any request that waits for the
// server's answer (the sync that follows a window's destruction, a query of the
// pointer, the look for finished shared-memory draws) reads every event that came
// before the answer into the library's own queue, and the connection then shows
// nothing to read: those events wait for the next one the server sends. Without a
// compositing window manager the expose that uncovers the editor when a dialog,
// menu or chooser closes is one of them, so the closed window's picture stays
// until the pointer moves.
//
// Each window of the program that goes is followed, a moment later, by the
// desktop's focus callback (the framework calls it whenever a window's peer is
// deleted, and whenever the focus moves); this object then dispatches whatever
// waits. dispatchQueued() does the same on request, for a timer that already
// ticks. Nothing here polls. Message thread.
class WindowEventBacklog : private juce::FocusChangeListener,
                           private juce::AsyncUpdater
{
public:
    WindowEventBacklog();
    ~WindowEventBacklog() override;

    // The number of events the X library holds already; 0 without a display.
    static int numQueued();

    // Dispatches those events as the framework does when the connection becomes
    // readable; whether there were any.
    static bool dispatchQueued();

private:
    void globalFocusChanged (juce::Component*) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowEventBacklog)
};
