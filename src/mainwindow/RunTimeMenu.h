#pragma once
// The menu a right click opens on a board that runs without the drawing tools: full screen, the
// window frame, a translucent window, pause, volume, speed, zoom, version and quit.
#include <cstdint>

class QMenu;

namespace tallisk {

enum class TRunTimeItem : std::int32_t {
    FullScreen,
    Border,
    Translucent,
    Pause,
    SoundUp,
    SoundDown,
    SpeedDown,
    SpeedUp,
    Zoom100,
    ZoomUp,
    ZoomDown,
    Version,
    Exit,
};

// What the items show when the menu opens.
struct TRunTimeMenuState {
    bool FullScreen = false;
    bool Paused = false;
    bool Bordered = true;
    bool Translucent = false;
    // The window's volume (0..100) and speed (0..500) cells.
    std::int32_t Volume = 100;
    std::int32_t Speed = 100;
};

// Fills `menu` with the items in their order, checked and enabled as `state` says; each action
// carries its TRunTimeItem as data.
void BuildRunTimeMenu(QMenu& menu, const TRunTimeMenuState& state);

// The alpha of the translucent window.
inline constexpr std::int32_t kTranslucentAlpha = 192;

}  // namespace tallisk
