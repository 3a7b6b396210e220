#pragma once
// What the benchmarks against pixman share: our straight-alpha pixels in pixman's premultiplied
// form.
#include <cstdint>

namespace tallisk::bench {

inline std::uint32_t Premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    auto scale = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    return a << 24 | scale(16) | scale(8) | scale(0);
}

}  // namespace tallisk::bench
