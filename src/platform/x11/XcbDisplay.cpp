/*
 * Opens an X connection on demand, finds the root window of its screen and offers the small
 * requests built on it. The link owns the display and hands out a borrowed pointer, replacing the
 * display when its connection has broken, so callers must ask again for each use rather than keep
 * the pointer.
 */
#include "platform/x11/XcbDisplay.h"

#include <algorithm>
#include <iterator>

namespace tallisk::platform {

// The 0 asks the server to create a name it does not know yet, so none comes back only when the
// request itself fails.
xcb_atom_t InternAtom(xcb_connection_t* c, const std::string& name) {
    const XcbReply reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

XcbDisplay::~XcbDisplay() {
    if (c) xcb_disconnect(c);
}

// Only queues the event; the caller flushes.
void XcbDisplay::SendToRoot(xcb_window_t window, xcb_atom_t type, const std::uint32_t (&data)[5]) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(std::begin(data), std::end(data), event.data.data32);
    // The two masks address the clients that manage the root's children, which is how the window
    // manager receives it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

bool XcbDisplay::Exists(xcb_window_t window) const {
    return static_cast<bool>(XcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)));
}

XcbDisplay* XcbDisplayLink::Get(bool& fresh) {
    fresh = false;
    if (x_) {
        if (!xcb_connection_has_error(x_->c)) return x_.get();
        // The server went away; a later call may find it again.
        x_.reset();
        tried_ = false;
    }
    if (tried_) return nullptr;
    // Set before the attempt, so a failed connect is not repeated on every call.
    tried_ = true;
    auto x = std::make_unique<XcbDisplay>();
    x->c = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &x->screen);
    if (xcb_connection_has_error(x->c)) return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x->c));
    for (int i = 0; i < x->screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return nullptr;
    x->root = screens.data->root;
    x_ = std::move(x);
    // Tells the caller to look up again whatever it kept from an earlier connection.
    fresh = true;
    return x_.get();
}

}  // namespace tallisk::platform
