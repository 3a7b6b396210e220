#include "platform/x11/X11DesktopWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace tallisk::platform {

namespace {

// Source indication of the requests: a pager, which window managers let raise windows.
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kStateAdd = 1;
// Longest property read, in 32-bit units: far more windows than any desktop shows.
constexpr std::uint32_t kMaxItems = 65536;

// Frees an xcb reply when it goes out of scope.
template <class T>
struct Reply {
    T* p;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    const Reply reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

struct X11DesktopWindows::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }

    // The 32-bit items of a property of the root window, empty when it is missing.
    std::vector<std::uint32_t> RootList(xcb_atom_t property, xcb_atom_t type) const {
        const Reply reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, type, 0, kMaxItems), nullptr));
        if (!reply || reply->format != 32 || reply->type != type) return {};
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
        const int count = xcb_get_property_value_length(reply.p) / 4;
        return std::vector<std::uint32_t>(items, items + std::max(count, 0));
    }

    // The window's map state; none when the window is gone.
    std::optional<std::uint8_t> MapState(xcb_window_t window) const {
        const Reply reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!reply) return std::nullopt;
        return reply->map_state;
    }

    void SendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        std::copy(std::begin(data), std::end(data), event.data.data32);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
};

X11DesktopWindows::X11DesktopWindows(std::string display) : display_(std::move(display)) {}

X11DesktopWindows::~X11DesktopWindows() = default;

X11DesktopWindows::Connection* X11DesktopWindows::Connect() {
    if (x_) {
        if (!xcb_connection_has_error(x_->c)) return x_.get();
        // The server went away; a later call may find it again.
        x_.reset();
        tried_ = false;
    }
    if (tried_) return nullptr;
    tried_ = true;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto x = std::make_unique<Connection>();
    x->c = c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return nullptr;
    x->root = screens.data->root;
    x->supported = Intern(c, "_NET_SUPPORTED");
    x->clientList = Intern(c, "_NET_CLIENT_LIST");
    x->activeWindow = Intern(c, "_NET_ACTIVE_WINDOW");
    x->wmState = Intern(c, "_NET_WM_STATE");
    x->above = Intern(c, "_NET_WM_STATE_ABOVE");
    x_ = std::move(x);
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
    x->SendToRoot(id, x->wmState, {kStateAdd, x->above, XCB_ATOM_NONE, kSourcePager, 0});
    // Activating restores a minimised window and raises it.
    x->SendToRoot(id, x->activeWindow, {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
    return xcb_flush(x->c) > 0;
}

}  // namespace tallisk::platform
