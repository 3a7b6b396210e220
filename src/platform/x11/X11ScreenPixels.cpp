/*
 * Reads single pixels of the root window as 0xRRGGBB. The constructor opens the connection and
 * records the root window, its size and depth, and the colour masks of its visual. Each read then
 * asks the server for a one by one image, puts the pixel value together from its bytes and scales
 * the three channels by those masks. A failed setup leaves the connection or the root empty, which
 * makes later reads answer none.
 */
#include "platform/x11/X11ScreenPixels.h"

#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace tallisk::platform {

namespace {

// A channel of a pixel value under its visual's mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    // In a 16-bit pixel 0x8410 with the red mask 0xF800, the shift is 11, the maximum 31 and the
    // field 16, so red is 16 * 255 / 31 = 131.
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

struct X11ScreenPixels::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;
    std::uint32_t red = 0xFF0000, green = 0xFF00, blue = 0xFF;

    ~Connection() {
        if (c) xcb_disconnect(c);
    }
};

X11ScreenPixels::X11ScreenPixels() : connection_(std::make_unique<Connection>()) {
    Connection& k = *connection_;
    int screenNumber = 0;
    k.c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(k.c)) {
        // A failed connection object still has to be released. The null stored next keeps the
        // destructor from releasing it twice and tells PixelAt that there is no display.
        xcb_disconnect(k.c);
        k.c = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(k.c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    const xcb_screen_t* screen = it.data;
    k.root = screen->root;
    k.width = screen->width_in_pixels;
    k.height = screen->height_in_pixels;
    k.depth = screen->root_depth;
    // The screen names its root visual by id only; the masks sit in the visual lists kept under
    // each depth. When the id is not found, the 8-bit default masks stay.
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem;
             xcb_visualtype_next(&v)) {
            if (v.data->visual_id != screen->root_visual) continue;
            k.red = v.data->red_mask;
            k.green = v.data->green_mask;
            k.blue = v.data->blue_mask;
        }
    }
}

X11ScreenPixels::~X11ScreenPixels() = default;

std::optional<std::uint32_t> X11ScreenPixels::PixelAt(std::int32_t x, std::int32_t y) {
    const Connection& k = *connection_;
    // Points outside the root are turned away here, since the server refuses an image request that
    // leaves the screen.
    if (!k.c || !k.root || x < 0 || y < 0 || x >= k.width || y >= k.height) return std::nullopt;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        k.c,
        xcb_get_image(k.c, XCB_IMAGE_FORMAT_Z_PIXMAP, k.root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (!reply) return std::nullopt;
    const int length = xcb_get_image_data_length(reply);
    const std::uint8_t* data = xcb_get_image_data(reply);
    std::uint32_t pixel = 0;
    // Depths 24 and 32 come as four bytes, 15 and 16 as two, in the server's byte order.
    const int bytes = k.depth > 16 ? 4 : 2;
    const bool msbFirst = xcb_get_setup(k.c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    if (length >= bytes) {
        for (int i = 0; i < bytes; ++i) {
            // Bytes are taken from most to least significant. With the least significant first, 99
            // 66 33 00 is read from index 3 down to 0 and gives 0x00336699.
            const std::uint32_t byte = data[msbFirst ? i : bytes - 1 - i];
            pixel = (pixel << 8) | byte;
        }
    }
    // Freed before the length is judged, so that both returns below leave nothing behind.
    std::free(reply);
    if (length < bytes) return std::nullopt;
    return Channel(pixel, k.red) << 16 | Channel(pixel, k.green) << 8 | Channel(pixel, k.blue);
}

}  // namespace tallisk::platform
