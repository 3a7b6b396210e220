/*
 * Copies a rectangle of the root window into a 32-bit bitmap with a single image request. Both
 * entry points pick a connection and a screen, then hand over to the same helper, which checks the
 * size and depth, waits for the reply and copies it row by row. One entry point opens a connection
 * for the single call and closes it again. The other borrows an open one and leaves it open.
 */
#include "platform/x11/X11ScreenGrab.h"

#include "platform/x11/XcbDisplay.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tallisk::platform {

namespace {

// The connection is borrowed from the caller, and the call blocks until the server has answered.
bool GrabOn(xcb_connection_t* c, const xcb_screen_t* screen, std::int32_t left, std::int32_t top,
            std::int32_t width, std::int32_t height, Bitmap& out) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    if (!screen || (screen->root_depth != 24 && screen->root_depth != 32)) return false;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u);
    // With no place given for an error, a refused request shows only as a null reply. The reply is
    // malloc memory, hence free as the deleter.
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> reply(xcb_get_image_reply(c, cookie, nullptr),
                                                                        std::free);
    if (!reply) return false;
    const std::int64_t bytes = xcb_get_image_data_length(reply.get());
    // The length is tested before Create, so a short reply leaves the bitmap as it was. A 1920 by
    // 1080 read needs 8294400 bytes.
    if (bytes < std::int64_t{width} * height * 4 || !out.Create(width, height, 32)) return false;
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    // Z pixmaps of depth 24 and 32 come as 32-bit pixels, blue first, rows unpadded.
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(out.Row32(y), data + std::int64_t{y} * width * 4, static_cast<std::size_t>(width) * 4);
        // The top byte is forced to full alpha whatever the server put there: 0x00336699 becomes
        // 0xFF336699.
        for (std::uint32_t* p = out.Row32(y); p != out.Row32(y) + width; ++p) *p |= 0xFF000000u;
    }
    return true;
}

}  // namespace

bool GrabScreenRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    Bitmap& out) {
    // Tested here as well as in the helper, so that an impossible size does not cost a connection.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    // The deleter covers every return.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(xcb_connect(nullptr, nullptr),
                                                                           xcb_disconnect);
    if (!c || xcb_connection_has_error(c.get())) return false;
    return GrabOn(c.get(), xcb_setup_roots_iterator(xcb_get_setup(c.get())).data, left, top, width, height, out);
}

bool GrabScreenRectOn(const XcbDisplay& display, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height, Bitmap& out) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display.c));
    // Steps to the screen the connection was opened for; running out of screens leaves rem at 0.
    for (int i = 0; i < display.screen && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    return GrabOn(display.c, screens.data, left, top, width, height, out);
}

}  // namespace tallisk::platform
