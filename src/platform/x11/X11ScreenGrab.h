#pragma once
// The pixels of a rectangle of the X screen as they show, read from the root window.
#include <cstdint>

#include "platform/Bitmap.h"

namespace tallisk::platform {

// A 32-bit opaque bitmap of the screen rectangle (root coordinates); false without an X display,
// with a depth other than 24 or 32 bits, or when the server refuses the read.
bool GrabScreenRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    Bitmap& out);

struct XcbDisplay;
// The same on a connection kept open: a screen read that repeats does not connect each time.
bool GrabScreenRectOn(const XcbDisplay& display, std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height, Bitmap& out);

}  // namespace tallisk::platform
