#include "XClose.h"

#include <X11/Xlib.h>

namespace tallisk::test {

bool RequestWindowClose(const std::string& display, std::uint64_t window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, static_cast<Window>(window), False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return true;
}

}  // namespace tallisk::test
