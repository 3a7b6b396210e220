#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk::platform {

// A rectangle of screen pixels; right and bottom lie just outside it.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct Monitor {
    ScreenRect full;
    ScreenRect work;  // without panels and docks
};

// A visible always-on-top window of another program.
struct TopmostWindow {
    std::uint64_t id = 0;
    std::string title;
    ScreenRect rect;
};

// What the window system tells about the screen.
class ScreenService {
public:
    virtual ~ScreenService() = default;
    // The monitors, the primary one first.
    virtual std::vector<Monitor> Monitors() = 0;
    virtual ScreenPoint CursorPos() = 0;
    // Where the window system cannot show other programs' windows, the list is empty.
    virtual std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() = 0;
};

// The service in force: the installed one, or a headless screen without monitors.
ScreenService& Screen();
// Installs a service for the program's lifetime; null goes back to the headless screen.
void InstallScreen(ScreenService* service);

}  // namespace tallisk::platform
