#pragma once
#include <algorithm>
#include <cstdint>

namespace tallisk {

// A rectangle of whole pixels: left and top inclusive, right and bottom exclusive.
struct IntRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Sizes in 64 bits: right - left can exceed the int32 range.
    std::int64_t Width() const { return std::int64_t{right} - left; }
    std::int64_t Height() const { return std::int64_t{bottom} - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }

    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// The common part of two rectangles; empty (not normalised) when they do not overlap.
inline IntRect Intersect(const IntRect& a, const IntRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

}  // namespace tallisk
