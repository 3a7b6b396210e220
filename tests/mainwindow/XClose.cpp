/*
 * Finds the windows a process shows on an X display and asks one of them to close, through Xlib
 * alone. Each of the two entry points opens a connection of its own and closes it before
 * returning, so no state is kept between calls. The search walks down from the root window,
 * matching the process id property, and the ids it gives can be passed to the close request.
 */
#include "XClose.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/XlibErrors.h"

namespace tallisk::test {

// True means the request was sent, not that the window still existed or has closed.
bool RequestWindowClose(const std::string& display, std::uint64_t window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    {
        // A window may go meanwhile (a drag's picture window is made anew as it follows the pointer).
        const platform::XlibErrorTrap trap(x);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(x, static_cast<Window>(window), False, NoEventMask, &event);
    }
    // Closing the connection also flushes the requests still buffered, so the event needs no
    // XFlush. The trap's block has ended by now, while its display was still open.
    XCloseDisplay(x);
    return true;
}

namespace {

// The first value of a window's 32-bit property; -1 when it has none.
long CardinalProperty(Display* x, Window window, Atom name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    long result = -1;
    // One 32-bit unit is asked for. Xlib hands format 32 data over as longs, even where a long has
    // 64 bits, hence the cast. A property of another type comes back with a count of 0 and gives
    // -1.
    if (XGetWindowProperty(x, window, name, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &value) == Success &&
        value && format == 32 && count == 1)
        result = *reinterpret_cast<long*>(value);
    if (value) XFree(value);
    return result;
}

std::string Title(Display* x, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    std::string title;
    // The length counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after,
                           &value) == Success &&
        value && format == 8)
        title.assign(reinterpret_cast<char*>(value), count);
    if (value) XFree(value);
    return title;
}

// Looks at the children of the given window, not at the window itself. Starting at depth 0 on the
// root, it examines three levels and does not go below a window that matches.
void Collect(Display* x, Window window, Atom pidAtom, long pid, int depth, std::vector<ShownWindow>& out) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window that has gone fails the query and is passed over, as is an unmapped one with
        // all it holds.
        if (!XGetWindowAttributes(x, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        if (CardinalProperty(x, children[i], pidAtom) == pid) {
            out.push_back({static_cast<std::uint64_t>(children[i]), Title(x, children[i])});
        } else if (depth < 2) {
            // A window manager's frame holds the program's window.
            Collect(x, children[i], pidAtom, pid, depth + 1, out);
        }
    }
    if (children) XFree(children);
}

}  // namespace

std::vector<ShownWindow> WindowsOfProcess(const std::string& display, std::int64_t pid) {
    std::vector<ShownWindow> windows;
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return windows;
    {
        // A window may go meanwhile (a drag's picture window is made anew as it follows the pointer).
        const platform::XlibErrorTrap trap(x);
        Collect(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WM_PID", False), static_cast<long>(pid), 0,
                windows);
    }
    XCloseDisplay(x);
    return windows;
}

}  // namespace tallisk::test
