/*
 * Writes pixel rectangles and a background fill straight into the toolkit's windows over the
 * connection the toolkit already has. Put first has Prepare examine the window and cache the
 * answer with a graphics context, then packs the rows and sends them in bands that fit the
 * server's request limit. The cache holds one window, so alternating between two repeats the round
 * trips each time. SetMapFill works apart from that cache and judges the format from the screen's
 * root visual.
 */
#include "platform/x11/X11WindowPixels.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/x11/XcbDisplay.h"

namespace tallisk::platform {

namespace {

// The connection stays the toolkit's property and must not be disconnected here. Null means there
// is no application object or it does not run on X.
xcb_connection_t* ToolkitConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's pixels are 32-bit words, least significant byte first, red, green and blue in the
// bytes where 0xffRRGGBB holds them.
bool TakesRgbWords(xcb_connection_t* c, xcb_window_t window, std::uint8_t& depth) {
    const XcbReply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const XcbReply attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!geometry || !attributes || (geometry->depth != 24 && geometry->depth != 32)) return false;
    depth = geometry->depth;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
    bool words = false;
    // The depth alone does not tell the storage size, as depth 24 may also be packed into 24 bits
    // per pixel; the format list settles it.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == depth) words = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    if (!words) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem > 0; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem > 0; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                           v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

// The first screen's own visual stores 0xRRGGBB words: what a window of the toolkit that is not
// translucent takes.  Read from the connection's setup, without a round trip.
bool ScreenTakesRgbWords(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const auto screen = xcb_setup_roots_iterator(setup);
    if (screen.rem == 0 || screen.data->root_depth != 24) return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem > 0; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.data->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                       v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    return false;
}

}  // namespace

bool SetMapFill(std::uintptr_t window, std::optional<std::uint32_t> colour) {
    xcb_connection_t* c = ToolkitConnection();
    if (window == 0 || !c || xcb_connection_has_error(c) || !ScreenTakesRgbWords(c)) return false;
    // The alpha byte is dropped, so 0xFF336699 is sent as 0x336699. The one value serves either
    // attribute, and the mask in the request tells the server which it is.
    const std::uint32_t value = colour ? *colour & 0xFFFFFFu : std::uint32_t{XCB_BACK_PIXMAP_NONE};
    xcb_change_window_attributes(c, static_cast<xcb_window_t>(window),
                                 colour ? XCB_CW_BACK_PIXEL : XCB_CW_BACK_PIXMAP, &value);
    return true;
}

// The window last written to, checked once: a recreated window has a new id and is checked anew.
struct X11WindowPixels::Target {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    std::uint8_t depth = 0;
    bool usable = false;
    std::size_t maxRequestBytes = 0;
    std::vector<std::uint32_t> rows;

    ~Target() {
        // Only the graphics context is ours to free; the connection lives on with the toolkit.
        if (gc && c) xcb_free_gc(c, gc);
    }
};

X11WindowPixels::X11WindowPixels() = default;
X11WindowPixels::~X11WindowPixels() = default;

void X11WindowPixels::Prepare(std::uintptr_t window) {
    const auto id = static_cast<xcb_window_t>(window);
    if (window == 0 || (target_ && target_->window == id)) return;
    // Dropped before the connection is checked, so that a failure below leaves no target and Put
    // does not write to the earlier window.
    target_.reset();
    xcb_connection_t* c = ToolkitConnection();
    if (!c || xcb_connection_has_error(c)) return;
    auto fresh = std::make_unique<Target>();
    fresh->c = c;
    fresh->window = id;
    fresh->usable = TakesRgbWords(c, id, fresh->depth);
    if (fresh->usable) {
        fresh->gc = xcb_generate_id(c);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(c, fresh->gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        // In 4-byte units; some room is left for the request's header.
        fresh->maxRequestBytes = std::size_t{xcb_get_maximum_request_length(c)} * 4 - 64;
    }
    target_ = std::move(fresh);
}

bool X11WindowPixels::Put(std::uintptr_t window, const std::uint32_t* pixels, std::int32_t stride,
                          std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (!pixels || width <= 0 || height <= 0 || window == 0) return false;
    Prepare(window);
    if (!target_) return false;
    Target& t = *target_;
    if (!t.usable || xcb_connection_has_error(t.c)) return false;
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(width);
    // This also ensures that a band holds at least one row; with a band of 0 the loop below would
    // never advance.
    if (rowBytes > t.maxRequestBytes) return false;
    // Bands of rows that each fit one request.
    const auto band = static_cast<std::int32_t>(t.maxRequestBytes / rowBytes);
    for (std::int32_t top = 0; top < height; top += band) {
        const std::int32_t count = std::min(band, height - top);
        t.rows.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(count));
        // The source rows may lie further apart than the width, while the request needs them back
        // to back. The offset is computed in pointer width so that a large row times stride does
        // not overflow.
        for (std::int32_t r = 0; r < count; ++r)
            std::memcpy(t.rows.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width),
                        pixels + static_cast<std::ptrdiff_t>(top + r) * stride, rowBytes);
        // xcb has copied or written the data by the time this returns, so the next band may reuse
        // the buffer.
        xcb_put_image(t.c, XCB_IMAGE_FORMAT_Z_PIXMAP, t.window, t.gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(count), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y + top), 0, t.depth,
                      static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(count)),
                      reinterpret_cast<const std::uint8_t*>(t.rows.data()));
    }
    // Without this the requests would wait in the buffer until something else flushes the
    // toolkit's connection.
    xcb_flush(t.c);
    return true;
}

}  // namespace tallisk::platform
