#pragma once
// How a part lies in a region of the page layer.
#include <cstdint>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
struct TObjMatrix;

enum TPartCoverage : std::int32_t {
    CoverageNone = 0,       // no inside cell meets an opaque pixel of the part
    CoverageCrossed = 1,    // partly inside, the region's inside covered by the part
    CoverageWhole = 2,      // every opaque pixel of the part lies inside
    CoverageCrossedGap = 3  // partly inside, and the region holds cells the part leaves uncovered
};

// `region` has the layer's size (outside cells have both low bits set); `rect` is in centred layer
// coordinates; `m` is the part's transform relative to the board at layer density (its inverse
// rows carry layer points into the part, its forward rows part points onto the layer).
// `count` (when given) receives the number of inside cells that meet the part.
TPartCoverage PartPixelsInLayerRect(const std::uint8_t* region, std::int32_t layerWidth,
                                    std::int32_t layerHeight, const IntRect& rect, TObj& part,
                                    const TObjMatrix& m, std::int64_t* count);

inline bool IsCrossed(std::int32_t coverage) {
    return coverage == CoverageCrossed || coverage == CoverageCrossedGap;
}

}  // namespace tallisk
