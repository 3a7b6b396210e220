#include "board/LayerOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

bool MarkWrittenNeighbours(std::uint8_t* plane, std::int32_t width, const IntRect& window) {
    if (window.IsEmpty()) return false;
    const std::int32_t x0 = window.left, x1 = window.right, y0 = window.top, y1 = window.bottom;
    const std::size_t n = static_cast<std::size_t>(x1 - x0);
    // Each window row's bit 1, spread one pixel left and right as bit 2 (from x0 - 1 to x1 + 1), in
    // a ring of three rows; a row takes the spread rows above, at and below it.  Rows outside the
    // window spread nothing.  Loops over bytes without branches, which the compiler widens: far
    // cheaper than marking nine neighbours per written pixel on a full page.
    std::vector<std::uint8_t> ring[3];
    for (auto& r : ring) r.assign(n + 2, 0);
    const auto slot = [&](std::int32_t y) -> std::uint8_t* { return ring[(y - y0 + 3) % 3].data(); };
    std::uint8_t any = 0;
    for (std::int32_t y = y0 - 1; y <= y1; ++y) {
        std::uint8_t* next = slot(y + 1);
        if (y + 1 >= y1) {
            std::fill(next, next + n + 2, std::uint8_t{0});
        } else {
            // next[i] covers column x0 - 1 + i, which the window's columns i - 2 to i reach.
            const std::uint8_t* source = plane + std::int64_t{y + 1} * width + x0;
            const auto spreadAt = [&](std::size_t i) {
                std::uint8_t b = 0;
                for (std::size_t j = i < 2 ? 0 : i - 2; j <= i && j < n; ++j) b |= source[j];
                return static_cast<std::uint8_t>((b & 1) << 1);
            };
            for (std::size_t i = 2; i < n; ++i)
                next[i] = static_cast<std::uint8_t>(((source[i - 2] | source[i - 1] | source[i]) & 1) << 1);
            for (const std::size_t i : {std::size_t{0}, std::size_t{1}, n, n + 1}) next[i] = spreadAt(i);
            for (std::size_t i = 0; i < n + 2; ++i) any |= next[i];
        }
        const std::uint8_t *above = slot(y - 1), *at = slot(y);
        std::uint8_t* row = plane + std::int64_t{y} * width + x0 - 1;
        for (std::size_t i = 0; i < n + 2; ++i)
            row[i] |= static_cast<std::uint8_t>(above[i] | at[i] | next[i]);
    }
    return any != 0;
}

}  // namespace tallisk
