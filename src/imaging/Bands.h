#pragma once
// A picture watched in eight horizontal bands, one band per step: the screen behind the overlay
// window and the picture a sharing board sends behind its pages.
#include <algorithm>
#include <cstdint>

namespace tallisk {

// The rows of band `band` of a picture `height` rows high: band -1 is the whole picture, bands
// 0..6 an eighth each ((height + 7) / 8 rows), band 7 the rest.
struct TBandRows {
    std::int32_t First = 0;
    std::int32_t Count = 0;
};

inline TBandRows CaptureBandRows(std::int32_t height, std::int32_t band) {
    if (height <= 0) return {};
    if (band < 0) return {0, height};
    const std::int32_t b = (height + 7) / 8;
    const std::int32_t first = std::min(std::clamp(band, 0, 7) * b, height);
    if (band >= 7) return {first, height - first};
    return {first, std::min(b, height - first)};
}

}  // namespace tallisk
