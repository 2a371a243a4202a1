// The framework's X11 declarations (this file is built on its own, outside the
// tests' unity batches, so that the X headers come in with the framework's).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "common/FrameworkXInput.h"

#include <functional>

namespace frameworkx
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        ::Display* frameworkDisplay()
        {
            // Asks without creating: if the framework has not opened its window system yet, this
            // gives null, and nothing here opens an X connection of its own.
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }
    }

    // True only once the framework's window system exists and has a display; the stubs for other
    // platforms always return false.
    bool available()
    {
        return frameworkDisplay() != nullptr;
    }

    namespace
    {
        // Sends the event `fill` makes to the window of the component's peer, to
        // the client that made the window: this process.
        bool sendToPeerOf (juce::Component& component,
                           const std::function<void (XEvent&, ::Display*, ::Window, juce::ComponentPeer&)>& fill)
        {
            auto* display = frameworkDisplay();
            auto* peer = component.getPeer();

            // If either is missing there is no window to send to, so the caller gets false and no
            // event is built.
            if (display == nullptr || peer == nullptr)
                return false;

            auto* x = juce::X11Symbols::getInstance();
            // The framework's display lock is held while the event is filled, sent and flushed, so
            // the framework's own use of the connection cannot interleave with it.
            const juce::XWindowSystemUtilities::ScopedXLock xLock;

            XEvent event {};
            fill (event, display, (::Window) peer->getNativeHandle(), *peer);
            // With propagate False and an empty event mask, the event goes to the client that
            // created the window, which is this process. The flush pushes it to the server now
            // instead of with the next request.
            x->xSendEvent (display, event.xany.window, False, NoEventMask, &event);
            x->xFlush (display);
            return true;
        }
    }

    bool sendRelease (juce::Component& component, juce::Point<int> local)
    {
        return sendToPeerOf (component, [&] (XEvent& event, ::Display* display, ::Window window, juce::ComponentPeer& peer)
        {
            auto* x = juce::X11Symbols::getInstance();
            // x and y are relative to the peer's top-level component, and x_root and y_root are
            // relative to the screen. For example, with no transforms, the point (5, 5) in a
            // component at (10, 20) in the window gives (15, 25).
            const auto inWindow = peer.getComponent().getLocalPoint (&component, local);
            const auto onScreen = component.localPointToGlobal (local);

            auto& release = event.xbutton;
            release.type = ButtonRelease;
            release.display = display;
            release.window = window;
            release.root = x->xRootWindow (display, x->xDefaultScreen (display));
            release.x = inWindow.x;
            release.y = inWindow.y;
            release.x_root = onScreen.x;
            release.y_root = onScreen.y;
            // The state before the event: the button is still held.
            release.state = Button1Mask;
            release.button = Button1;
            release.same_screen = True;
        });
    }

    bool sendExpose (juce::Component& component)
    {
        return sendToPeerOf (component, [&] (XEvent& event, ::Display* display, ::Window window, juce::ComponentPeer& peer)
        {
            // The component's whole bounds, expressed in the peer component's coordinates, so the
            // expose covers exactly the component.
            const auto area = peer.getComponent().getLocalArea (&component, component.getLocalBounds());

            auto& expose = event.xexpose;
            expose.type = Expose;
            expose.display = display;
            expose.window = window;
            expose.x = area.getX();
            expose.y = area.getY();
            expose.width = area.getWidth();
            expose.height = area.getHeight();
            // A count of 0 marks this as the last expose in its series, so the receiver need not
            // wait for more.
            expose.count = 0;
        });
    }

    void roundTrip()
    {
        if (auto* display = frameworkDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            // With discard False, this waits for the server's reply and leaves earlier events
            // queued in Xlib for the framework to read later.
            juce::X11Symbols::getInstance()->xSync (display, False);
        }
    }
   #else
    // Without X, these keep the same interface: nothing is sent and each send reports false.
    bool available()                                        { return false; }
    bool sendRelease (juce::Component&, juce::Point<int>)   { return false; }
    bool sendExpose (juce::Component&)                      { return false; }
    void roundTrip()                                        {}
   #endif
}
