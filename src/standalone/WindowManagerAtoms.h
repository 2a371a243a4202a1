#pragma once

// Without a window manager (a bare virtual display, a kiosk session) the X server
// knows none of the window-manager property names until someone creates them. The
// framework looks several of them up without creating them and then asks the
// server about property "None", which the server answers with a BadAtom error that
// the framework prints, dozens of times a second. Creating the names first makes
// those requests valid: the properties are simply absent, as they are on any
// desktop whose window manager does not use them.
//
// A bare server also starts afresh, forgetting every name, when its last client
// leaves; so the connection that created the names stays open for as long as this
// object lives, which is until the framework has closed its own.
//
// Make one before the framework opens its display. Does nothing without a display
// or without the X library.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    void* library = nullptr;
    void* display = nullptr;
    int (*closeDisplay) (void*) = nullptr;
};
