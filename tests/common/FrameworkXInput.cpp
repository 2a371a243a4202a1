// The framework's X11 declarations (this file is built on its own, outside the
// tests' unity batches, so that the X headers come in with the framework's).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "common/FrameworkXInput.h"

namespace frameworkx
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        ::Display* frameworkDisplay()
        {
            auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        }
    }

    bool available()
    {
        return frameworkDisplay() != nullptr;
    }

    bool sendRelease (juce::Component& component, juce::Point<int> local)
    {
        auto* display = frameworkDisplay();
        auto* peer = component.getPeer();

        if (display == nullptr || peer == nullptr)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        const auto window = (::Window) peer->getNativeHandle();
        const auto inWindow = peer->getComponent().getLocalPoint (&component, local);
        const auto onScreen = component.localPointToGlobal (local);
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        XEvent event {};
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

        // To the client that made the window: this process.
        x->xSendEvent (display, window, False, NoEventMask, &event);
        x->xFlush (display);
        return true;
    }

    bool sendExpose (juce::Component& component)
    {
        auto* display = frameworkDisplay();
        auto* peer = component.getPeer();

        if (display == nullptr || peer == nullptr)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        const auto window = (::Window) peer->getNativeHandle();
        const auto area = peer->getComponent().getLocalArea (&component, component.getLocalBounds());
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        XEvent event {};
        auto& expose = event.xexpose;
        expose.type = Expose;
        expose.display = display;
        expose.window = window;
        expose.x = area.getX();
        expose.y = area.getY();
        expose.width = area.getWidth();
        expose.height = area.getHeight();
        expose.count = 0;

        x->xSendEvent (display, window, False, NoEventMask, &event);
        x->xFlush (display);
        return true;
    }

    void roundTrip()
    {
        if (auto* display = frameworkDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock xLock;
            juce::X11Symbols::getInstance()->xSync (display, False);
        }
    }
   #else
    bool available()                                        { return false; }
    bool sendRelease (juce::Component&, juce::Point<int>)   { return false; }
    bool sendExpose (juce::Component&)                      { return false; }
    void roundTrip()                                        {}
   #endif
}
