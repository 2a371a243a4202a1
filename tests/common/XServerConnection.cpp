// Xlib directly; compiled on its own, never in a batch with framework code.

#include "XServerConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace xserver
{
    namespace
    {
        // A window can vanish between listing and asking about it; the reply is
        // then an error, which must not end the process.
        int ignoreXProtocolErrors (Display*, XErrorEvent*) { return 0; }

        // The stored display is untyped, and every Xlib call casts it back here.
        Display* asDisplay (void* d) { return static_cast<Display*> (d); }

        // The title as the framework sets it: WM_NAME, as UTF-8 or Latin-1 text;
        // _NET_WM_NAME when WM_NAME is missing.
        std::string readWindowTitle (Display* d, Window w)
        {
            // WM_NAME is tried first, then _NET_WM_NAME; the first non-empty 8-bit text is
            // returned.
            for (const auto property : { (Atom) XA_WM_NAME, XInternAtom (d, "_NET_WM_NAME", False) })
            {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;

                // Reads up to 1024 32-bit units (4096 bytes) without deleting the property. A
                // failed read moves on to the next property.
                if (XGetWindowProperty (d, w, property, 0, 1024, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data) != Success)
                    continue;

                std::string title;

                if (data != nullptr)
                {
                    // Only 8-bit data is taken as text. Any other format leaves the title empty,
                    // and the next property is tried.
                    if (format == 8)
                        title.assign (reinterpret_cast<const char*> (data), count);

                    XFree (data);
                }

                if (! title.empty())
                    return title;
            }

            return {};
        }
    }

    Connection::Connection (const std::string& displayName)
    {
        // Xlib's error handler is process-wide. Setting it before opening covers every later
        // request, from this connection and any other.
        XSetErrorHandler (ignoreXProtocolErrors);
        // If opening fails, display stays null, and every method then returns early with an empty
        // or false result.
        display = XOpenDisplay (displayName.c_str());
    }

    Connection::~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (asDisplay (display));
    }

    std::vector<WindowInfo> Connection::mappedTopLevelWindows()
    {
        std::vector<WindowInfo> found;

        if (display == nullptr)
            return found;

        auto* d = asDisplay (display);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        // Only direct children of the root are listed; windows nested inside another top-level
        // window are not.
        if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) == 0)
            return found;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            // Windows that are not viewable are skipped, and so are windows whose attributes can't
            // be read, such as ones that have just vanished.
            if (XGetWindowAttributes (d, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            WindowInfo info;
            info.id = children[i];
            info.name = readWindowTitle (d, children[i]);
            // The parent here is the root, so x and y are screen positions.
            info.x = attributes.x;
            info.y = attributes.y;
            info.width = attributes.width;
            info.height = attributes.height;
            info.overrideRedirect = attributes.override_redirect != 0;
            found.push_back (info);
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    bool Connection::grab (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels)
    {
        if (display == nullptr || width <= 0 || height <= 0)
            return false;

        auto* d = asDisplay (display);
        // Reads the rectangle from the root window, which is what the screen shows, with all
        // planes in ZPixmap layout.
        auto* image = XGetImage (d, DefaultRootWindow (d), x, y, (unsigned int) width, (unsigned int) height,
                                 AllPlanes, ZPixmap);

        if (image == nullptr)
            return false;

        struct ImageRelease { void operator() (XImage* i) const { XDestroyImage (i); } };
        // The image is freed on every return path from here on.
        const std::unique_ptr<XImage, ImageRelease> owner (image);
        pixels.resize ((size_t) width * (size_t) height);

        // The common 32-bit, little-endian, 8-bits-per-channel layout is copied word by word. Any
        // other layout is decoded pixel by pixel.
        const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xff0000
                       && image->green_mask == 0xff00 && image->blue_mask == 0xff
                       && image->byte_order == LSBFirst;

        for (int row = 0; row < height; ++row)
        {
            auto* out = pixels.data() + (size_t) row * (size_t) width;

            if (fast)
            {
                const auto* in = reinterpret_cast<const std::uint32_t*> (image->data + (size_t) row * (size_t) image->bytes_per_line);

                for (int col = 0; col < width; ++col)
                    out[col] = 0xff000000u | (in[col] & 0xffffffu);
            }
            else
            {
                for (int col = 0; col < width; ++col)
                {
                    const auto p = XGetPixel (image, col, row);
                    const auto channel = [p] (unsigned long mask)
                    {
                        if (mask == 0)
                            return 0u;

                        int shift = 0;
                        // The shift is the position of the mask's lowest set bit. The channel is
                        // then scaled to 0..255 by the mask's range. For example, a red mask of
                        // 0xf800 with field value 16 gives 16*255/31 = 131.
                        while (((mask >> shift) & 1u) == 0)
                            ++shift;

                        const auto value = (p & mask) >> shift;
                        const auto top = mask >> shift;
                        return (unsigned int) (value * 255u / top);
                    };

                    out[col] = 0xff000000u | (channel (image->red_mask) << 16)
                             | (channel (image->green_mask) << 8) | channel (image->blue_mask);
                }
            }
        }

        return true;
    }

    bool Connection::requestClose (unsigned long window)
    {
        if (display == nullptr)
            return false;

        auto* d = asDisplay (display);
        const auto protocols = XInternAtom (d, "WM_PROTOCOLS", False);
        const auto deleteWindow = XInternAtom (d, "WM_DELETE_WINDOW", False);

        Atom* supported = nullptr;
        int count = 0;
        bool takesIt = false;

        // The message is sent only to a window that lists WM_DELETE_WINDOW among its protocols.
        // Otherwise the result is false and nothing is sent.
        if (XGetWMProtocols (d, (Window) window, &supported, &count) != 0)
        {
            for (int i = 0; i < count; ++i)
                takesIt = takesIt || supported[i] == deleteWindow;

            XFree (supported);
        }

        if (! takesIt)
            return false;

        // A WM_PROTOCOLS client message: the first datum names the protocol, and the second is the
        // timestamp.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) deleteWindow;
        event.xclient.data.l[1] = CurrentTime;

        const auto sent = XSendEvent (d, (Window) window, False, NoEventMask, &event) != 0;
        // Flushed so the event is sent now rather than left in Xlib's output buffer.
        XFlush (d);
        return sent;
    }

    void Connection::stirRoot()
    {
        if (display == nullptr)
            return;

        auto* d = asDisplay (display);
        XSetWindowAttributes attributes {};
        // Override-redirect means a window manager does not redirect the window's mapping.
        attributes.override_redirect = True;

        // Depth and visual from the root (CopyFromParent, which for the visual is a null pointer).
        const auto window = XCreateWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                           nullptr, CWOverrideRedirect, &attributes);
        // The window is created and destroyed at once. XSync returns only after the server has
        // handled both requests.
        XDestroyWindow (d, window);
        XSync (d, False);
    }
}
