#pragma once
// What the drawing engine asks of the figure parts (the line and shape parts made from strokes).
// Until the figure kind is built the default makes nothing and the stroke stays as it was.
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;

class TFigureParts {
public:
    virtual ~TFigureParts() = default;
    // A part "Line" under the board with its pen child, built from two points in tenths of layer
    // pixels and the end marker (0 plain, 1 arrow); the pen's diameter and colour 0xAARRGGBB.
    // Null when no part was made.
    virtual TObj* MakeLinePart(TObj& /*board*/, const std::vector<std::int32_t>& /*points*/,
                               std::int32_t /*layerWidth*/, std::int32_t /*layerHeight*/,
                               std::int32_t /*marker*/, double /*diameter*/, std::uint32_t /*colour*/) {
        return nullptr;
    }
    virtual std::int32_t PointCount(TObj& /*figure*/) { return 0; }
    // The figure's fill colour 0xAARRGGBB.
    virtual void SetFillColor(TObj& /*figure*/, std::uint32_t /*colour*/) {}
};

TFigureParts& FigureParts();
// Null restores the default.
void SetFigureParts(TFigureParts* parts);

}  // namespace tallisk
