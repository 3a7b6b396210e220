#pragma once
#include <map>
#include <set>

#include "platform/Cursors.h"

namespace tallisk::platform {

// Records what is registered and shown.  Tests may refuse ids to stand for cursors whose own art
// cannot be made; the default arrow is always accepted.
class HeadlessCursors final : public CursorService {
public:
    bool RegisterShape(std::int16_t id, CursorShape shape) override;
    bool RegisterPicture(std::int16_t id, const CursorPicture& picture) override;
    bool HasCursor(std::int16_t id) const override { return shapes.count(id) || pictures.count(id); }
    void ShowCursor(std::int16_t id) override { shown = id; }
    std::int16_t ShownCursor() const override { return shown; }

    std::map<std::int16_t, CursorShape> shapes;
    std::map<std::int16_t, CursorPicture> pictures;
    std::set<std::int16_t> refused;
    std::int16_t shown = 0;
};

}  // namespace tallisk::platform
