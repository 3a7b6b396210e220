#include "board/LayerOps.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

IntRect DifferingRect(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width, std::int32_t height) {
    IntRect r{width, height, 0, 0};
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* ra = a + std::int64_t{y} * width;
        const std::uint8_t* rb = b + std::int64_t{y} * width;
        if (std::memcmp(ra, rb, static_cast<std::size_t>(width)) == 0) continue;
        std::int32_t first = 0;
        while (ra[first] == rb[first]) ++first;
        std::int32_t last = width - 1;
        while (ra[last] == rb[last]) --last;
        r = {std::min(r.left, first), std::min(r.top, y), std::max(r.right, last + 1),
             std::max(r.bottom, y + 1)};
    }
    if (r.IsEmpty()) return {};
    return r;
}

void CopyPlaneRect(const std::uint8_t* from, std::uint8_t* to, std::int32_t width, const IntRect& rect) {
    if (rect.IsEmpty()) return;
    const auto n = static_cast<std::size_t>(rect.Width());
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::int64_t at = std::int64_t{y} * width + rect.left;
        std::memcpy(to + at, from + at, n);
    }
}

void ReadPlaneRect(const std::uint8_t* plane, std::int32_t width, const IntRect& rect, std::uint8_t* out) {
    if (rect.IsEmpty()) return;
    const auto n = static_cast<std::size_t>(rect.Width());
    for (std::int32_t y = rect.top; y < rect.bottom; ++y, out += n)
        std::memcpy(out, plane + std::int64_t{y} * width + rect.left, n);
}

void WritePlaneRect(std::uint8_t* plane, std::int32_t width, const IntRect& rect, const std::uint8_t* in) {
    if (rect.IsEmpty()) return;
    const auto n = static_cast<std::size_t>(rect.Width());
    for (std::int32_t y = rect.top; y < rect.bottom; ++y, in += n)
        std::memcpy(plane + std::int64_t{y} * width + rect.left, in, n);
}

IntRect ClipToPlane(const IntRect& r, std::int32_t width, std::int32_t height) {
    return Intersect(r, IntRect{0, 0, width, height});
}

}  // namespace tallisk
