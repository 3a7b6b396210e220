#pragma once
#include <array>
#include <cstdint>

// The bilinear sample shared by SampleBilinear and the transformed draw, inline so that the draw's
// inner loop does not call out per pixel.  Not for other folders.

namespace tallisk::imaging_internal {

// 2^32 / e rounded up, for the weight totals e (at most 1024): (n * table[e]) >> 32 equals n / e
// for every n below 2^20, which covers the alpha numerator.
inline constexpr std::array<std::uint64_t, 1025> kWeightReciprocals = [] {
    std::array<std::uint64_t, 1025> t{};
    for (std::uint64_t e = 1; e <= 1024; ++e) t[e] = ((std::uint64_t{1} << 32) + e - 1) / e;
    return t;
}();

// Buffer position (x, y) in 1/1024 pixel; the four pixels around it are weighted by their
// distance and by their alpha, so colour comes only from visible pixels.
[[gnu::always_inline]] inline std::uint32_t BilinearAt(const std::uint32_t* pixels, std::int64_t width,
                                                       std::int64_t height, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0) return 0;
    const std::int64_t px = x + 512;
    const std::int64_t py = y + 512;
    const std::int64_t col = px >> 10;
    const std::int64_t row = py >> 10;
    if (col > width || row > height) return 0;
    const std::uint32_t f = static_cast<std::uint32_t>(px & 1023);
    const std::uint32_t g = static_cast<std::uint32_t>(py & 1023);
    const bool left = col >= 1;
    const bool right = col < width;
    std::uint32_t tl = 0, tr = 0, bl = 0, br = 0;
    if (row >= 1) {
        const std::uint32_t* r = pixels + (row - 1) * width;
        if (left) tl = r[col - 1];
        if (right) tr = r[col];
    }
    if (row < height) {
        const std::uint32_t* r = pixels + row * width;
        if (left) bl = r[col - 1];
        if (right) br = r[col];
    }
    if (tl == tr && tl == bl && tl == br) return tl;
    const std::uint32_t wtl = ((1024 - f) * (1024 - g)) >> 10;
    const std::uint32_t wtr = (f * (1024 - g)) >> 10;
    const std::uint32_t wbl = ((1024 - f) * g) >> 10;
    const std::uint32_t wbr = (f * g) >> 10;
    const std::uint32_t e = wtl + wtr + wbl + wbr;
    const std::uint64_t reciprocal = kWeightReciprocals[e];
    if ((tl & tr & bl & br) >> 24 == 0xFF) {
        // All four opaque: s = 255 e, and (255 sum + 255 e div 2) div 255 e reduces to
        // (sum + e div 2) div e for even and odd e alike; alpha comes out 255.
        const std::uint32_t half = e / 2;
        auto opaque = [&](int shift) {
            const std::uint32_t sum = wtl * ((tl >> shift) & 0xFF) + wtr * ((tr >> shift) & 0xFF) +
                                      wbl * ((bl >> shift) & 0xFF) + wbr * ((br >> shift) & 0xFF);
            return static_cast<std::uint32_t>((std::uint64_t{sum + half} * reciprocal) >> 32);
        };
        return 0xFF000000u | opaque(16) << 16 | opaque(8) << 8 | opaque(0);
    }
    const std::uint32_t ktl = (tl >> 24) * wtl;
    const std::uint32_t ktr = (tr >> 24) * wtr;
    const std::uint32_t kbl = (bl >> 24) * wbl;
    const std::uint32_t kbr = (br >> 24) * wbr;
    const std::uint32_t s = ktl + ktr + kbl + kbr;
    if (s == 0) return 0;
    // Each channel is (sum + s / 2) div s with sum + s / 2 < 256 s and s < 2^18.  The product with
    // the double reciprocal is within 2^-44 of the exact quotient, and a quotient that is not whole
    // lies at least 1/s (> 2^-18) below the next integer, so adding 2^-30 before truncating gives
    // exactly the integer division, without three integer divisions per pixel.
    const double inverse = 1.0 / static_cast<double>(s);
    constexpr double kBias = 1.0 / 1073741824.0;
    const std::uint32_t half = s / 2;
    auto channel = [&](int shift) {
        const std::uint32_t sum = ktl * ((tl >> shift) & 0xFF) + ktr * ((tr >> shift) & 0xFF) +
                                  kbl * ((bl >> shift) & 0xFF) + kbr * ((br >> shift) & 0xFF);
        return static_cast<std::uint32_t>(static_cast<double>(sum + half) * inverse + kBias);
    };
    const std::uint32_t alpha =
        static_cast<std::uint32_t>((std::uint64_t{s + e / 2} * reciprocal) >> 32);
    return alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

}  // namespace tallisk::imaging_internal
