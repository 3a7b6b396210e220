#pragma once
#include <cstdint>
#include <vector>

namespace tallisk::platform {

// Shapes that the window system draws itself.
enum class CursorShape {
    Arrow,
    Cross,
    IBeam,
    Wait,
    PointingHand,
    OpenHand,
    ClosedHand,
    SizeHorizontal,
    SizeVertical,
    SizeRising,   // lower left to upper right
    SizeFalling,  // upper left to lower right
    SizeAll,
    DragMove,
    DragLink,
    Forbidden,
    WhatsThis,
    Blank,
};

// A cursor of the program's own: straight-alpha pixels 0xAARRGGBB row by row, and the hot spot.
struct CursorPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    std::int32_t hotX = 0;
    std::int32_t hotY = 0;
};

// The program's list of cursors by id (0 is the default cursor) and the cursor now shown.
class CursorService {
public:
    virtual ~CursorService() = default;
    // Registers (or replaces) the cursor under `id`; false when it cannot be made.
    virtual bool RegisterShape(std::int16_t id, CursorShape shape) = 0;
    virtual bool RegisterPicture(std::int16_t id, const CursorPicture& picture) = 0;
    virtual bool HasCursor(std::int16_t id) const = 0;
    // Shows the cursor of `id` over the whole program until the next call; an unknown id shows
    // the default cursor.
    virtual void ShowCursor(std::int16_t id) = 0;
    // The id last shown (0 at start).
    virtual std::int16_t ShownCursor() const = 0;
};

// The service in force: the installed one, or a headless list that only records ids.
CursorService& Cursors();
void InstallCursorService(CursorService* service);

}  // namespace tallisk::platform
