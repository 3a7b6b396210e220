/*
 * Keeps one entry for each cursor id, either a shape or a picture: a successful registration
 * erases the other kind, and a refused one leaves the earlier entry alone. Cursors falls back to a
 * shared default while no service is installed.
 */
#include "platform/headless/HeadlessCursors.h"

namespace tallisk::platform {

namespace {

HeadlessCursors defaultCursors;
CursorService* installed = nullptr;

}  // namespace

bool HeadlessCursors::RegisterShape(std::int16_t id, CursorShape shape) {
    if (refused.count(id) && shape != CursorShape::Arrow) return false;
    pictures.erase(id);
    shapes[id] = shape;
    return true;
}

bool HeadlessCursors::RegisterPicture(std::int16_t id, const CursorPicture& picture) {
    // The pixel count must match exactly: 16 by 16 needs 256.
    if (refused.count(id) || picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return false;
    shapes.erase(id);
    pictures[id] = picture;
    return true;
}

CursorService& Cursors() { return installed ? *installed : defaultCursors; }

void InstallCursorService(CursorService* service) { installed = service; }

}  // namespace tallisk::platform
