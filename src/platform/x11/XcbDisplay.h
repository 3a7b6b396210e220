#pragma once
// What the X window-system classes share: a connection of their own to a display, opened on first
// use and again after the server went away, the replies they free, and requests to the window
// manager sent to the root window.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace tallisk::platform {

// Frees an xcb reply when it goes out of scope.
template <class T>
struct XcbReply {
    T* p;
    explicit XcbReply(T* reply) : p(reply) {}
    ~XcbReply() { std::free(p); }
    XcbReply(const XcbReply&) = delete;
    XcbReply& operator=(const XcbReply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

xcb_atom_t InternAtom(xcb_connection_t* c, const std::string& name);

// An open connection and its screen's root window.
struct XcbDisplay {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    int screen = 0;
    ~XcbDisplay();
    // A request about `window` to the window manager, sent to the root window as the window
    // manager hints ask.
    void SendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]) const;
    // The window still exists.
    bool Exists(xcb_window_t window) const;
};

// The display named as DISPLAY names it (empty: DISPLAY), connected on first use; after a failed
// connection nothing more is tried until the server that was reached goes away.
class XcbDisplayLink {
public:
    explicit XcbDisplayLink(std::string display) : display_(std::move(display)) {}
    // The open connection, or null; `fresh` is true when it was opened by this call.
    XcbDisplay* Get(bool& fresh);
    // The display as it was named (empty: DISPLAY).
    const std::string& Name() const { return display_; }

private:
    std::string display_;
    std::unique_ptr<XcbDisplay> x_;
    bool tried_ = false;
};

}  // namespace tallisk::platform
