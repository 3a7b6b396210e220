#pragma once
// Asks a window to close the way a window manager's close box does (WM_DELETE_WINDOW), for the
// real-window tests that run under a bare X server.
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk::test {

// False when the display cannot be opened.
bool RequestWindowClose(const std::string& display, std::uint64_t window);

// A window a program shows: its id and its title.
struct ShownWindow {
    std::uint64_t Id = 0;
    std::string Title;
};
// The viewable top-level windows of process `pid` (by the process id they carry), under a window
// manager's frames too; empty when the display cannot be opened.
std::vector<ShownWindow> WindowsOfProcess(const std::string& display, std::int64_t pid);

}  // namespace tallisk::test
