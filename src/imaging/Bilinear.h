#pragma once
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bilinear sample shared by SampleBilinear, Resample and the transformed draw, inline so that
// the draw's inner loop does not call out per pixel.  Not for other folders.

namespace tallisk::imaging_internal {

// 2^32 / e rounded up, for the weight totals e (at most 1024): (n * table[e]) >> 32 equals n / e
// for every n below 2^20, which covers the alpha numerator.
inline constexpr std::array<std::uint64_t, 1025> kWeightReciprocals = [] {
    std::array<std::uint64_t, 1025> t{};
    for (std::uint64_t e = 1; e <= 1024; ++e) t[e] = ((std::uint64_t{1} << 32) + e - 1) / e;
    return t;
}();

#if defined(__SSE2__)
// 1 / e as a float for every weight total e.
inline constexpr std::array<float, 1025> kWeightInverses = [] {
    std::array<float, 1025> t{};
    for (int e = 1; e <= 1024; ++e) t[static_cast<std::size_t>(e)] = 1.0f / static_cast<float>(e);
    return t;
}();

// The four channels of (sum + e div 2) div e, each sum weighting the four pixels' channel by its
// weight, in one vector.  Every numerator is below 2^18 and so exact as a float; its product with
// the float 1/e is within 2^-15 of the quotient, and a quotient that is not whole lies at least
// 1/e >= 2^-10 below the next integer: adding 2^-12 before truncating gives the integer division.
[[gnu::always_inline]] inline std::uint32_t WeightedChannels(std::uint32_t tl, std::uint32_t tr,
                                                             std::uint32_t bl, std::uint32_t br,
                                                             std::uint32_t wtl, std::uint32_t wtr,
                                                             std::uint32_t wbl, std::uint32_t wbr,
                                                             std::uint32_t e) {
    const __m128i zero = _mm_setzero_si128();
    // Channel pairs (top-left, top-right) and (bottom-left, bottom-right) in 16-bit lanes, each
    // multiplied by its pair of weights and added up.
    auto pairs = [&](std::uint32_t a, std::uint32_t b) {
        return _mm_unpacklo_epi8(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))),
            zero);
    };
    auto weights = [](std::uint32_t a, std::uint32_t b) {
        return _mm_set1_epi32(static_cast<int>(a | b << 16));
    };
    const __m128i sums = _mm_add_epi32(_mm_madd_epi16(pairs(tl, tr), weights(wtl, wtr)),
                                       _mm_madd_epi16(pairs(bl, br), weights(wbl, wbr)));
    const __m128 numerators = _mm_cvtepi32_ps(_mm_add_epi32(sums, _mm_set1_epi32(static_cast<int>(e / 2))));
    const __m128i quotients = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(numerators, _mm_set1_ps(kWeightInverses[e])), _mm_set1_ps(1.0f / 4096)));
    return static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(quotients, zero), zero)));
}
#endif

// The four pixels around a sample position, weighted by their distance (f and g are the position's
// fraction in 1/1024 pixel) and by their alpha, so that colour comes only from visible pixels.
[[gnu::always_inline]] inline std::uint32_t BilinearMix(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl,
                                                        std::uint32_t br, std::uint32_t f, std::uint32_t g) {
    if (tl == tr && tl == bl && tl == br) return tl;
    const std::uint32_t wtl = ((1024 - f) * (1024 - g)) >> 10;
    const std::uint32_t wtr = (f * (1024 - g)) >> 10;
    const std::uint32_t wbl = ((1024 - f) * g) >> 10;
    const std::uint32_t wbr = (f * g) >> 10;
    const std::uint32_t e = wtl + wtr + wbl + wbr;
    const std::uint64_t reciprocal = kWeightReciprocals[e];
    const std::uint32_t alpha = tl >> 24;
    if (alpha != 0 && (tr >> 24) == alpha && (bl >> 24) == alpha && (br >> 24) == alpha) {
        // Four equal alphas A: s = A e, and (A sum + (A e) div 2) div A e reduces to
        // (sum + e div 2) div e (divide numerator and denominator by A, flooring in steps); the
        // alpha (A e + e div 2) div e is A.
#if defined(__SSE2__)
        return WeightedChannels(tl, tr, bl, br, wtl, wtr, wbl, wbr, e);
#else
        const std::uint32_t half = e / 2;
        auto equal = [&](int shift) {
            const std::uint32_t sum = wtl * ((tl >> shift) & 0xFF) + wtr * ((tr >> shift) & 0xFF) +
                                      wbl * ((bl >> shift) & 0xFF) + wbr * ((br >> shift) & 0xFF);
            return static_cast<std::uint32_t>((std::uint64_t{sum + half} * reciprocal) >> 32);
        };
        return alpha << 24 | equal(16) << 16 | equal(8) << 8 | equal(0);
#endif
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
    const std::uint32_t a = static_cast<std::uint32_t>((std::uint64_t{s + e / 2} * reciprocal) >> 32);
    return a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// Buffer position (x, y) in 1/1024 pixel of a width x height picture whose rows lie `stride`
// pixels apart; everything outside the picture counts as transparent black.
[[gnu::always_inline]] inline std::uint32_t BilinearAt(const std::uint32_t* pixels, std::int64_t stride,
                                                       std::int64_t width, std::int64_t height,
                                                       std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0) return 0;
    const std::int64_t px = x + 512;
    const std::int64_t py = y + 512;
    const std::int64_t col = px >> 10;
    const std::int64_t row = py >> 10;
    if (col > width || row > height) return 0;
    const bool left = col >= 1;
    const bool right = col < width;
    std::uint32_t tl = 0, tr = 0, bl = 0, br = 0;
    if (row >= 1) {
        const std::uint32_t* r = pixels + (row - 1) * stride;
        if (left) tl = r[col - 1];
        if (right) tr = r[col];
    }
    if (row < height) {
        const std::uint32_t* r = pixels + row * stride;
        if (left) bl = r[col - 1];
        if (right) br = r[col];
    }
    return BilinearMix(tl, tr, bl, br, static_cast<std::uint32_t>(px & 1023),
                       static_cast<std::uint32_t>(py & 1023));
}

// The same where all four pixels lie inside the picture: 512 <= x < (width - 1/2) 1024 and
// likewise y.  No bounds to test.
[[gnu::always_inline]] inline std::uint32_t BilinearInside(const std::uint32_t* pixels, std::int64_t stride,
                                                           std::int64_t x, std::int64_t y) {
    const std::int64_t px = x + 512;
    const std::int64_t py = y + 512;
    const std::uint32_t* r = pixels + ((py >> 10) - 1) * stride + ((px >> 10) - 1);
    return BilinearMix(r[0], r[1], r[stride], r[stride + 1], static_cast<std::uint32_t>(px & 1023),
                       static_cast<std::uint32_t>(py & 1023));
}

}  // namespace tallisk::imaging_internal
