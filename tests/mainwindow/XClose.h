#pragma once
// Asks a window to close the way a window manager's close box does (WM_DELETE_WINDOW), for the
// real-window tests that run under a bare X server.
#include <cstdint>
#include <string>

namespace tallisk::test {

// False when the display cannot be opened.
bool RequestWindowClose(const std::string& display, std::uint64_t window);

}  // namespace tallisk::test
