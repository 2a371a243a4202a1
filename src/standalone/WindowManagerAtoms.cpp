// Message thread, once, before the framework starts.

#include "standalone/WindowManagerAtoms.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{
    // The framework loads the X library at run time too; so does this, so the app
    // gains no link-time dependency on it.
    using OpenDisplayFn  = void* (*) (const char*);
    using InternAtomsFn  = int (*) (void*, char**, int, int, unsigned long*);
    using CloseDisplayFn = int (*) (void*);

    // The names the framework's window code asks for without creating them.
    const char* const windowManagerAtomNames[] =
    {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
        "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
        "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
        "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS",
        "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_STATE_ABOVE"
    };
}

// Interns the listed atoms on a connection of its own; with only_if_exists 0 the server creates
// any that do not exist yet, so the framework's later lookups find them.
WindowManagerAtoms::WindowManagerAtoms()
{
    const auto* displayName = std::getenv ("DISPLAY");

    // No DISPLAY means no X server to reach; the object then does nothing.
    if (displayName == nullptr || *displayName == 0)
        return;

    // RTLD_LOCAL keeps the library's symbols out of the global lookup.
    library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        return;

    auto openDisplay = reinterpret_cast<OpenDisplayFn> (dlsym (library, "XOpenDisplay"));
    auto internAtoms = reinterpret_cast<InternAtomsFn> (dlsym (library, "XInternAtoms"));
    // Kept for the destructor; display is only set after all three were found, so a non-null
    // display always has it.
    closeDisplay = reinterpret_cast<CloseDisplayFn> (dlsym (library, "XCloseDisplay"));

    if (openDisplay == nullptr || internAtoms == nullptr || closeDisplay == nullptr)
        return;

    // A null name makes XOpenDisplay use DISPLAY.
    display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    constexpr int count = (int) (sizeof (windowManagerAtomNames) / sizeof (windowManagerAtomNames[0]));
    char* names[count];
    unsigned long atoms[count];

    // XInternAtoms takes non-const names; it does not change them.
    for (int i = 0; i < count; ++i)
        names[i] = const_cast<char*> (windowManagerAtomNames[i]);

    internAtoms (display, names, count, 0, atoms);
}

// Atoms on an X server outlive the connection that made them, so closing it here keeps them.
WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        closeDisplay (display);

    if (library != nullptr)
        dlclose (library);
}
