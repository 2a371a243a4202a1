#pragma once

// A plain connection to an X server for the tests that drive the built program
// from outside: which windows are on the screen, what the screen shows, and the
// close request a window manager sends for a window's close button. Kept apart
// from the framework (its source includes the X headers, whose macros would clash
// with other code), so it speaks in standard types only.

#include <cstdint>
#include <string>
#include <vector>

namespace xserver
{
    struct WindowInfo
    {
        unsigned long id = 0;
        std::string name;               // the window's title, UTF-8
        int x = 0, y = 0, width = 0, height = 0;
        bool overrideRedirect = false;  // menus and tooltips: windows a manager never frames
    };

    class Connection
    {
    public:
        // Opens the display of that name (e.g. ":3"); isOpen() tells whether it worked.
        explicit Connection (const std::string& displayName);
        ~Connection();

        Connection (const Connection&) = delete;
        Connection& operator= (const Connection&) = delete;

        bool isOpen() const noexcept    { return display != nullptr; }

        // The mapped windows directly below the root, bottom to top of the stack.
        std::vector<WindowInfo> mappedTopLevelWindows();

        // The screen's pixels in that area as 0xffRRGGBB, row by row; false when the
        // area is not on the screen.
        bool grab (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);

        // Asks the window to close, as a window manager does for its close button
        // (WM_DELETE_WINDOW); false when the window does not take that request.
        bool requestClose (unsigned long window);

        // Creates and destroys a tiny window of this connection's own: every client
        // that watches the root window's children (the framework's programs do)
        // receives events, without the pointer moving.
        void stirRoot();

    private:
        void* display = nullptr;
    };
}
