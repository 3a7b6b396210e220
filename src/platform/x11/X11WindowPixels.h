#pragma once
// Pixels put straight into one of the program's own windows through the toolkit's connection to
// the X server, so that a small rectangle reaches the screen without a widget repaint and the
// round trip the toolkit's shared-memory flush makes before it paints again.
#include <cstdint>
#include <memory>
#include <optional>

namespace tallisk::platform {

class X11WindowPixels {
public:
    X11WindowPixels();
    ~X11WindowPixels();
    X11WindowPixels(const X11WindowPixels&) = delete;
    X11WindowPixels& operator=(const X11WindowPixels&) = delete;

    // Puts `width` × `height` pixels (0xffRRGGBB words, rows `stride` words apart) at (x, y) of
    // `window` and sends them at once.  False, with nothing sent, when the program is not on X or
    // the window does not store pixels as such words.
    // Learns how `window` stores its pixels (round trips to the server), so that the first Put
    // need not; Put does it itself for a window not prepared.
    void Prepare(std::uintptr_t window);
    bool Put(std::uintptr_t window, const std::uint32_t* pixels, std::int32_t stride, std::int32_t x,
             std::int32_t y, std::int32_t width, std::int32_t height);

private:
    struct Target;
    std::unique_ptr<Target> target_;
};

// The toolkit's windows have no background, so that the server draws nothing under their own
// paint; a window's first frame then waits for that paint and its flush.  With `colour`
// (0xffRRGGBB) the server fills `window` with it itself as the window maps; nullopt takes the fill
// away again.  False, with nothing sent, when the program is not on X or the screen does not store
// pixels as 0xRRGGBB words.  The request goes out with the toolkit's next one.
bool SetMapFill(std::uintptr_t window, std::optional<std::uint32_t> colour);

}  // namespace tallisk::platform
