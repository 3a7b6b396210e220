#pragma once
// Xlib reports a refused request through a process-wide handler whose default ends the program.
// While an XlibErrorTrap lives, errors are only noted, and Failed() tells whether a request sent
// since it began was refused.
#include <X11/Xlib.h>

namespace tallisk::platform {

inline bool g_xlibRequestFailed = false;
inline int NoteXlibFailure(Display*, XErrorEvent*) {
    g_xlibRequestFailed = true;
    return 0;
}

class XlibErrorTrap {
public:
    explicit XlibErrorTrap(Display* d) : display_(d) {
        XSync(display_, False);
        g_xlibRequestFailed = false;
        previous_ = XSetErrorHandler(NoteXlibFailure);
    }
    ~XlibErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XlibErrorTrap(const XlibErrorTrap&) = delete;
    XlibErrorTrap& operator=(const XlibErrorTrap&) = delete;
    bool Failed() {
        XSync(display_, False);
        return g_xlibRequestFailed;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

}  // namespace tallisk::platform
