/*
 * Carries out window operations on an X display: input regions, process lookup, close, minimise
 * and keep-above requests, screen reads and a Page Down key press. Public calls take the mutex,
 * directly or through the shared helper, and all but the screen read then go through Connect,
 * which opens the connection when needed and refreshes the atoms and extension flags after each
 * new one. Requests to the window manager travel as client messages to the root window. Screen
 * reads use a separate capture object, created on the first read. Where a call returns the result
 * of a flush, true means the requests were written out, not that the server or window manager
 * acted on them.
 */
#include "platform/x11/X11WindowControl.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/XcbDisplay.h"

namespace tallisk::platform {

namespace {

constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kPageDownKeysym = 0xFF56;
constexpr std::uint32_t kStateRemove = 0, kStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;

// A window id the X protocol can carry.
bool Valid(WindowId window) { return window != 0 && window <= 0xFFFFFFFFu; }

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536 and move
// the rectangle to the other side.
std::int16_t Clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }
// A negative extent becomes 0, an empty rectangle, rather than a huge one.
std::uint16_t ClampU16(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

xcb_rectangle_t ToXcb(const ShapeRect& r) {
    return {Clamp16(r.X), Clamp16(r.Y), ClampU16(r.Width), ClampU16(r.Height)};
}

}  // namespace

// What was learned about the current connection. The display it points to belongs to the link, so
// it is good only until the link is next asked; the flags and atoms are valid for that one
// connection.
struct X11WindowControl::Connection {
    XcbDisplay* x = nullptr;
    bool shape = false;
    bool xtest = false;
    xcb_atom_t compositor = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
    xcb_atom_t closeWindow = XCB_ATOM_NONE;
    xcb_atom_t changeState = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmStateAbove = XCB_ATOM_NONE;

    xcb_connection_t* c() const { return x->c; }

    // The key code that types `keysym` without modifiers; 0 when the keyboard has none.
    xcb_keycode_t KeyCodeOf(std::uint32_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(c());
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        // The whole keyboard map is fetched anew on each call, so a layout changed in between is
        // taken into account.
        const XcbReply map(xcb_get_keyboard_mapping_reply(
            c(), xcb_get_keyboard_mapping(c(), setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        if (!map || map->keysyms_per_keycode == 0) return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
        const int length = xcb_get_keyboard_mapping_keysyms_length(map.p);
        // The map is a flat list with a fixed number of keysyms per key code. With a first code of
        // 8 and 7 keysyms per code, index 15 belongs to code 8 + 15 / 7 = 10.
        for (int i = 0; i < length; ++i)
            if (syms[i] == keysym) return static_cast<xcb_keycode_t>(first + i / map->keysyms_per_keycode);
        return 0;
    }
};

// Nothing is opened here; the Connection object exists from the start but stays empty until
// Connect fills it.
X11WindowControl::X11WindowControl(std::string display)
    : link_(std::make_unique<XcbDisplayLink>(std::move(display))), x_(std::make_unique<Connection>()) {}

X11WindowControl::~X11WindowControl() = default;

X11WindowControl::Connection* X11WindowControl::Connect() {
    bool fresh = false;
    // Asked for on every call, because the link may have dropped a broken connection and freed the
    // display the old pointer named.
    x_->x = link_->Get(fresh);
    if (!x_->x) return nullptr;
    // Atoms and extension data belong to one server session, so they are looked up again after a
    // reconnect. Otherwise the calls would send numbers that mean something else to the new
    // server.
    if (fresh) {
        xcb_connection_t* c = x_->x->c;
        // The extension data is cached and owned by xcb and must not be freed.
        const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
        x_->shape = shape && shape->present;
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
        x_->xtest = xtest && xtest->present;
        // The selection name ends in the screen number, so screen 0 gives _NET_WM_CM_S0.
        x_->compositor = InternAtom(c, "_NET_WM_CM_S" + std::to_string(x_->x->screen));
        x_->pid = InternAtom(c, "_NET_WM_PID");
        x_->closeWindow = InternAtom(c, "_NET_CLOSE_WINDOW");
        x_->changeState = InternAtom(c, "WM_CHANGE_STATE");
        x_->activeWindow = InternAtom(c, "_NET_ACTIVE_WINDOW");
        x_->wmState = InternAtom(c, "_NET_WM_STATE");
        x_->wmStateAbove = InternAtom(c, "_NET_WM_STATE_ABOVE");
    }
    return x_.get();
}

bool X11WindowControl::CompositorRunning() {
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || x->compositor == XCB_ATOM_NONE) return false;
    // A running compositing manager holds this selection; an owner of none means there is none on
    // this screen.
    const XcbReply owner(xcb_get_selection_owner_reply(x->c(), xcb_get_selection_owner(x->c(), x->compositor), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11WindowControl::TakeInputEverywhere(WindowId window) {
    if (!Valid(window)) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || !x->shape) return false;
    // No mask: the input region goes back to the whole window.
    xcb_shape_mask(x->c(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, static_cast<xcb_window_t>(window), 0, 0,
                   XCB_PIXMAP_NONE);
    return xcb_flush(x->c()) > 0;
}

// Only the input region inside `area` is replaced: the area is taken out first, then the
// rectangles are added back. Input outside the area stays as it was, and an empty list leaves the
// area without input. The order matters, since subtracting last would remove the rectangles too.
bool X11WindowControl::SetInputWithin(WindowId window, const ShapeRect& area, const std::vector<ShapeRect>& rects) {
    if (!Valid(window)) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || !x->shape) return false;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_rectangle_t whole = ToXcb(area);
    xcb_shape_rectangles(x->c(), XCB_SHAPE_SO_SUBTRACT, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 1,
                         &whole);
    // The request carries at most 64 Ki words; larger lists go in pieces.
    constexpr std::size_t kPiece = 8000;
    std::vector<xcb_rectangle_t> list;
    for (std::size_t i = 0; i < rects.size(); i += kPiece) {
        list.clear();
        for (std::size_t k = i; k < std::min(rects.size(), i + kPiece); ++k) list.push_back(ToXcb(rects[k]));
        xcb_shape_rectangles(x->c(), XCB_SHAPE_SO_UNION, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                             static_cast<std::uint32_t>(list.size()), list.data());
    }
    return xcb_flush(x->c()) > 0;
}

std::int64_t X11WindowControl::WindowProcess(WindowId window) {
    if (!Valid(window)) return 0;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || x->pid == XCB_ATOM_NONE) return 0;
    const XcbReply reply(xcb_get_property_reply(
        x->c(), xcb_get_property(x->c(), 0, static_cast<xcb_window_t>(window), x->pid, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // A window without the property, or with one of another type, gives no usable value and so
    // answers 0. The length is in bytes.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4) return 0;
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.p), 4);
    return pid;
}

bool X11WindowControl::AskWindowManager(WindowId window, bool close) {
    if (!Valid(window)) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    const auto id = static_cast<xcb_window_t>(window);
    // The message is sent to the root window, which accepts it whatever window it names, so a
    // window that is gone has to be caught by asking first.
    if (!x || !x->x->Exists(id)) return false;
    if (close)
        x->x->SendToRoot(id, x->closeWindow, {XCB_CURRENT_TIME, kSourcePager, 0, 0, 0});
    else
        x->x->SendToRoot(id, x->changeState, {kIconicState, 0, 0, 0, 0});
    return xcb_flush(x->c()) > 0;
}

bool X11WindowControl::CloseWindow(WindowId window) { return AskWindowManager(window, true); }

bool X11WindowControl::MinimizeWindow(WindowId window) { return AskWindowManager(window, false); }

bool X11WindowControl::KeepAbove(WindowId window, bool above) {
    if (!Valid(window)) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || x->wmState == XCB_ATOM_NONE || x->wmStateAbove == XCB_ATOM_NONE) return false;
    const auto id = static_cast<xcb_window_t>(window);
    // The map state decides the way taken below, and a missing reply also tells that the window
    // does not exist.
    const XcbReply attributes(
        xcb_get_window_attributes_reply(x->c(), xcb_get_window_attributes(x->c(), id), nullptr));
    if (!attributes) return false;
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        // A window on the screen belongs to the window manager, which takes the wish as a message.
        x->x->SendToRoot(id, x->wmState,
                         {above ? kStateAdd : kStateRemove, x->wmStateAbove, 0, kSourceApplication, 0});
        return xcb_flush(x->c()) > 0;
    }
    // A window off the screen carries its states in the property the window manager reads when
    // the window shows; the other states in it stay.
    const XcbReply current(xcb_get_property_reply(
        x->c(), xcb_get_property(x->c(), 0, id, x->wmState, XCB_ATOM_ATOM, 0, 64), nullptr));
    std::vector<xcb_atom_t> states;
    if (current && current->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.p));
        states.assign(atoms, atoms + xcb_get_property_value_length(current.p) / 4);
    }
    // Removed first in both cases, so that adding never makes a duplicate and repeated calls leave
    // the same list.
    std::erase(states, x->wmStateAbove);
    if (above) states.push_back(x->wmStateAbove);
    // Checked, so that the property stands before whatever the caller does next on its own
    // connection (showing the window reads it).
    const xcb_void_cookie_t written =
        xcb_change_property_checked(x->c(), XCB_PROP_MODE_REPLACE, id, x->wmState, XCB_ATOM_ATOM, 32,
                                    static_cast<std::uint32_t>(states.size()), states.data());
    // Waits for the server's answer; the error, if there is one, is malloc memory that the caller
    // frees.
    xcb_generic_error_t* error = xcb_request_check(x->c(), written);
    const bool kept = error == nullptr;
    std::free(error);
    return kept;
}

bool X11WindowControl::GrabScreen(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                  Bitmap& out) {
    if (width <= 0 || height <= 0) return false;
    const std::lock_guard lock(mutex_);
    if (!screen_) screen_ = std::make_unique<X11ScreenCapture>(link_->Name());
    // A rectangle that leaves the screen has no pixels to read there.
    const ScreenRect desk = screen_->Desktop();
    // The width is subtracted from the right edge so that left + width cannot overflow. With a
    // right edge of 1920 and a width of 100, a left of 1820 passes and 1821 does not.
    if (left < desk.left || top < desk.top || left > desk.right - width || top > desk.bottom - height)
        return false;
    return screen_->Grab(ScreenRect{left, top, left + width, top + height}, out);
}

bool X11WindowControl::PressPageDown(WindowId window) {
    if (!Valid(window)) return false;
    const std::lock_guard lock(mutex_);
    const Connection* x = Connect();
    if (!x || !x->xtest) return false;
    // XTest input takes no target window and goes where the keyboard focus is, so the window
    // manager's active window is read first.
    const XcbReply active(xcb_get_property_reply(
        x->c(), xcb_get_property(x->c(), 0, x->x->root, x->activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || active->format != 32 || xcb_get_property_value_length(active.p) < 4) return false;
    xcb_window_t focused = 0;
    std::memcpy(&focused, xcb_get_property_value(active.p), 4);
    // A key typed into whatever window happens to be in front could do anything there.
    if (focused != static_cast<xcb_window_t>(window)) return false;
    const xcb_keycode_t key = x->KeyCodeOf(kPageDownKeysym);
    if (key == 0) return false;
    xcb_test_fake_input(x->c(), XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // The release must follow the press, or the server would hold the key down and repeat it.
    xcb_test_fake_input(x->c(), XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    return xcb_flush(x->c()) > 0;
}

}  // namespace tallisk::platform
