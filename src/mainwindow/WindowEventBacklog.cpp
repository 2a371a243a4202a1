// The framework's X11 declarations (this file is built outside the batches of
// sources so that the X headers come in with the framework's and nowhere else).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "mainwindow/WindowEventBacklog.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's display connection, if it has one; never opens one.
    ::Display* windowEventBacklogDisplay()
    {
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            return windowSystem->getDisplay();

        return nullptr;
    }
   #endif
}

WindowEventBacklog::WindowEventBacklog()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WindowEventBacklog::~WindowEventBacklog()
{
    cancelPendingUpdate();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

int WindowEventBacklog::numQueued()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* display = windowEventBacklogDisplay())
    {
        // Only what the library holds: this neither flushes nor reads.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }
   #endif

    return 0;
}

bool WindowEventBacklog::dispatchQueued()
{
   #if JUCE_LINUX || JUCE_BSD
    if (numQueued() == 0)
        return false;

    if (auto* display = windowEventBacklogDisplay())
    {
        // The framework's own handler of the connection, which dispatches every
        // event it finds (in a plug-in, the copy of the framework in the plug-in).
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
        return true;
    }
   #endif

    return false;
}

void WindowEventBacklog::globalFocusChanged (juce::Component*)
{
    // Dispatched from a message of its own rather than inside the desktop's
    // round of focus listeners.
    if (numQueued() > 0)
        triggerAsyncUpdate();
}

void WindowEventBacklog::handleAsyncUpdate()
{
    dispatchQueued();
}
