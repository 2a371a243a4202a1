// The framework's X11 declarations, for a look at the X library's queue (this
// file is built outside the unity batches so that the X headers come in with the
// framework's).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "mainwindow/ExternalDragWatch.h"

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    // When input waits in the X library's queue, sends the window an event of
    // its own: its arrival makes the connection readable, and the framework then
    // handles everything queued before it. True when it sent one.
    bool wakeForWaitingInput (juce::ComponentPeer& peer)
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        // Only what was read already: no reading, no flushing.
        if (x->xEventsQueued (display, QueuedAlready) <= 0)
            return false;

        // Asked for once: interning an atom waits for the server's reply.
        static const Atom wakeAtom = x->xInternAtom (display, "_PULSEWRIGHT_DRAG_WAKE", False);

        XClientMessageEvent wake {};
        wake.type = ClientMessage;
        wake.display = display;
        wake.window = (::Window) peer.getNativeHandle();
        wake.message_type = wakeAtom;
        wake.format = 32;

        x->xSendEvent (display, wake.window, False, NoEventMask, reinterpret_cast<XEvent*> (&wake));
        x->xFlush (display);
        return true;
    }
   #endif
}

ExternalDragWatch::~ExternalDragWatch()
{
    stopTimer();
}

void ExternalDragWatch::dragStarted (juce::Component& sourceComponent)
{
    source = &sourceComponent;
    startTimer (intervalMs);
}

void ExternalDragWatch::dragEnded()
{
    stopTimer();
    source = nullptr;
}

void ExternalDragWatch::timerCallback()
{
    check();
}

void ExternalDragWatch::check()
{
    auto* component = source.getComponent();
    auto* peer = component != nullptr ? component->getPeer() : nullptr;

    if (peer == nullptr)
    {
        dragEnded();
        return;
    }

   #if JUCE_LINUX || JUCE_BSD
    if (wakeForWaitingInput (*peer))
        return;
   #endif

    // The release has been handled, and the pointer let go with it: what the
    // drag still waits for (the drop's answer) is handled with the program's next
    // input at the latest.
    if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        dragEnded();
}
