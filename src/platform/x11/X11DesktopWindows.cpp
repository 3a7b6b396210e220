#include "platform/x11/X11DesktopWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/x11/XcbDisplay.h"

namespace tallisk::platform {

namespace {

// Source indication of the requests: a pager, which window managers let raise windows.
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kStateAdd = 1;
// Longest property read, in 32-bit units: far more windows than any desktop shows.
constexpr std::uint32_t kMaxItems = 65536;

}  // namespace

struct X11DesktopWindows::Connection {
    XcbDisplay* x = nullptr;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;

    // The 32-bit items of a property of the root window, empty when it is missing.
    std::vector<std::uint32_t> RootList(xcb_atom_t property, xcb_atom_t type) const {
        const XcbReply reply(xcb_get_property_reply(
            x->c, xcb_get_property(x->c, 0, x->root, property, type, 0, kMaxItems), nullptr));
        if (!reply || reply->format != 32 || reply->type != type) return {};
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
        const int count = xcb_get_property_value_length(reply.p) / 4;
        return std::vector<std::uint32_t>(items, items + std::max(count, 0));
    }

    // The window's map state; none when the window is gone.
    std::optional<std::uint8_t> MapState(xcb_window_t window) const {
        const XcbReply reply(
            xcb_get_window_attributes_reply(x->c, xcb_get_window_attributes(x->c, window), nullptr));
        if (!reply) return std::nullopt;
        return reply->map_state;
    }
};

X11DesktopWindows::X11DesktopWindows(std::string display)
    : link_(std::make_unique<XcbDisplayLink>(std::move(display))), x_(std::make_unique<Connection>()) {}

X11DesktopWindows::~X11DesktopWindows() = default;

X11DesktopWindows::Connection* X11DesktopWindows::Connect() {
    bool fresh = false;
    x_->x = link_->Get(fresh);
    if (!x_->x) return nullptr;
    if (fresh) {
        xcb_connection_t* c = x_->x->c;
        x_->supported = InternAtom(c, "_NET_SUPPORTED");
        x_->clientList = InternAtom(c, "_NET_CLIENT_LIST");
        x_->activeWindow = InternAtom(c, "_NET_ACTIVE_WINDOW");
        x_->wmState = InternAtom(c, "_NET_WM_STATE");
        x_->above = InternAtom(c, "_NET_WM_STATE_ABOVE");
    }
    return x_.get();
}

bool X11DesktopWindows::Available() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return false;
    // The window manager that runs now says what it publishes; it may change while we run.
    const std::vector<std::uint32_t> supported = x->RootList(x->supported, XCB_ATOM_ATOM);
    const auto has = [&](xcb_atom_t atom) {
        return atom != XCB_ATOM_NONE &&
               std::find(supported.begin(), supported.end(), atom) != supported.end();
    };
    return has(x->clientList) && has(x->activeWindow);
}

std::vector<WindowId> X11DesktopWindows::ClientWindows() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return {};
    const std::vector<std::uint32_t> list = x->RootList(x->clientList, XCB_ATOM_WINDOW);
    return std::vector<WindowId>(list.begin(), list.end());
}

WindowId X11DesktopWindows::ActiveWindow() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return 0;
    const std::vector<std::uint32_t> active = x->RootList(x->activeWindow, XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active[0];
}

bool X11DesktopWindows::IsVisible(WindowId window) {
    if (window == 0 || window > 0xFFFFFFFFu) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return false;
    const auto id = static_cast<xcb_window_t>(window);
    const std::optional<std::uint8_t> state = x->MapState(id);
    if (!state) return false;
    if (*state == XCB_MAP_STATE_VIEWABLE) return true;
    // A minimised window is unmapped but still managed.
    const std::vector<std::uint32_t> list = x->RootList(x->clientList, XCB_ATOM_WINDOW);
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool X11DesktopWindows::BringToFront(WindowId window) {
    if (window == 0 || window > 0xFFFFFFFFu) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return false;
    const auto id = static_cast<xcb_window_t>(window);
    if (!x->MapState(id)) return false;
    x->x->SendToRoot(id, x->wmState, {kStateAdd, x->above, XCB_ATOM_NONE, kSourcePager, 0});
    // Activating restores a minimised window and raises it.
    x->x->SendToRoot(id, x->activeWindow, {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
    return xcb_flush(x->x->c) > 0;
}

}  // namespace tallisk::platform
