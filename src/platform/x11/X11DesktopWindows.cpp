#include "platform/x11/X11DesktopWindows.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/x11/XcbDisplay.h"

namespace tallisk::platform {

namespace {

// Source indication of the requests: a pager, which window managers let raise windows.
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kStateAdd = 1;
// Longest property read, in 32-bit units: far more windows than any desktop shows.
constexpr std::uint32_t kMaxItems = 65536;
// How deep a window manager's frame may hide the program's window (frame, decoration, client).
constexpr int kClientDepth = 3;
// The most of a window's title kept.
constexpr std::uint32_t kMaxTitleBytes = 1023;

}  // namespace

struct X11DesktopWindows::Connection {
    XcbDisplay* x = nullptr;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t wmStateIcccm = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t wmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;

    // The 32-bit items of a property of a window, empty when it is missing.
    std::vector<std::uint32_t> List(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
        const XcbReply reply(xcb_get_property_reply(
            x->c, xcb_get_property(x->c, 0, window, property, type, 0, kMaxItems), nullptr));
        if (!reply || reply->format != 32 || reply->type != type) return {};
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
        const int count = xcb_get_property_value_length(reply.p) / 4;
        return std::vector<std::uint32_t>(items, items + std::max(count, 0));
    }

    // A text property of a window, at most `limit` bytes; empty when it is missing.
    std::string Text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t limit) const {
        const XcbReply reply(xcb_get_property_reply(
            x->c, xcb_get_property(x->c, 0, window, property, type, 0, (limit + 3) / 4), nullptr));
        if (!reply || reply->format != 8 || reply->type != type) return {};
        const int length = std::min<int>(xcb_get_property_value_length(reply.p), static_cast<int>(limit));
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.p)),
                           static_cast<std::size_t>(std::max(length, 0)));
    }

    // The 32-bit items of a property of the root window, empty when it is missing.
    std::vector<std::uint32_t> RootList(xcb_atom_t property, xcb_atom_t type) const {
        return List(x->root, property, type);
    }

    // The window's map state; none when the window is gone.
    std::optional<std::uint8_t> MapState(xcb_window_t window) const {
        const XcbReply reply(
            xcb_get_window_attributes_reply(x->c, xcb_get_window_attributes(x->c, window), nullptr));
        if (!reply) return std::nullopt;
        return reply->map_state;
    }

    // The window's children, bottom of the stacking order first.
    std::vector<xcb_window_t> Children(xcb_window_t window) const {
        const XcbReply tree(xcb_query_tree_reply(x->c, xcb_query_tree(x->c, window), nullptr));
        if (!tree) return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.p));
    }

    // The program's window inside a top-level one: the first that carries WM_STATE, which window
    // managers put on the windows they manage; 0 when there is none within `depth` levels.
    xcb_window_t ClientOf(xcb_window_t window, int depth) const {
        const XcbReply state(xcb_get_property_reply(
            x->c, xcb_get_property(x->c, 0, window, wmStateIcccm, XCB_ATOM_ANY, 0, 0), nullptr));
        if (state && state->type != XCB_ATOM_NONE) return window;
        if (depth <= 0) return 0;
        const std::vector<xcb_window_t> children = Children(window);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (const xcb_window_t client = ClientOf(*it, depth - 1)) return client;
        return 0;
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
        x_->wmStateIcccm = InternAtom(c, "WM_STATE");
        x_->wmPid = InternAtom(c, "_NET_WM_PID");
        x_->wmName = InternAtom(c, "_NET_WM_NAME");
        x_->utf8String = InternAtom(c, "UTF8_STRING");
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

std::vector<StackedWindow> X11DesktopWindows::StackedWindows() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return {};
    return StackedWindowsOf(*x);
}

std::vector<TopmostWindow> X11DesktopWindows::TopmostWindowsOfOtherPrograms() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x) return {};
    const auto own = static_cast<std::uint32_t>(getpid());
    std::vector<TopmostWindow> topmost;
    for (const StackedWindow& shown : StackedWindowsOf(*x)) {
        const auto id = static_cast<xcb_window_t>(shown.Id);
        // The window manager keeps the state on the program's window; without one, a program
        // sets it there itself.
        const std::vector<std::uint32_t> state = x->List(id, x->wmState, XCB_ATOM_ATOM);
        if (x->above == XCB_ATOM_NONE || std::find(state.begin(), state.end(), x->above) == state.end())
            continue;
        // A window that names no process is not one of ours: the toolkit names ours.
        const std::vector<std::uint32_t> pid = x->List(id, x->wmPid, XCB_ATOM_CARDINAL);
        if (!pid.empty() && pid[0] == own) continue;
        TopmostWindow window;
        window.id = shown.Id;
        window.rect = shown.Bounds;
        window.title = x->Text(id, x->wmName, x->utf8String, kMaxTitleBytes);
        if (window.title.empty()) window.title = x->Text(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, kMaxTitleBytes);
        topmost.push_back(std::move(window));
    }
    return topmost;
}

std::vector<StackedWindow> X11DesktopWindows::StackedWindowsOf(const Connection& connection) {
    const Connection* x = &connection;
    const std::vector<xcb_window_t> tops = x->Children(x->x->root);
    // All questions first, then the answers: one round trip for the lot.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    for (const xcb_window_t w : tops) {
        attributes.push_back(xcb_get_window_attributes(x->x->c, w));
        geometries.push_back(xcb_get_geometry(x->x->c, w));
    }
    std::vector<StackedWindow> stack;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const XcbReply a(xcb_get_window_attributes_reply(x->x->c, attributes[i], nullptr));
        const XcbReply g(xcb_get_geometry_reply(x->x->c, geometries[i], nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        StackedWindow entry;
        entry.Id = tops[i];
        const std::int32_t border = g->border_width;
        entry.Bounds = {g->x, g->y, g->x + g->width + 2 * border, g->y + g->height + 2 * border};
        stack.push_back(entry);
    }
    std::reverse(stack.begin(), stack.end());
    for (StackedWindow& entry : stack)
        if (const xcb_window_t client = x->ClientOf(static_cast<xcb_window_t>(entry.Id), kClientDepth))
            entry.Id = client;
    return stack;
}

}  // namespace tallisk::platform
