#pragma once
#include <cstdint>

// The pixel arithmetic that every blit shares.  Pixels are 0xAARRGGBB with straight alpha.

namespace tallisk {

inline std::uint32_t AlphaOf(std::uint32_t p) { return p >> 24; }

// Puts the colour of `src` with effective alpha `a` (0..255) over `dst`.  With `Round` the channel
// divisions round to nearest; without it they truncate (the fast nearest-pixel drawing path).
template <bool Round>
inline std::uint32_t OverComposite(std::uint32_t src, std::uint32_t dst, std::uint32_t a) {
    constexpr std::uint32_t bias = Round ? 127 : 0;
    if (a == 0) return dst;
    if (a == 255) return src | 0xFF000000u;
    const std::uint32_t d = dst >> 24;
    if (d == 0) return (src & 0x00FFFFFFu) | (a << 24);
    std::uint32_t out;
    std::uint32_t t;
    if (d == 255) {
        out = 0xFF000000u;
        t = a;
    } else {
        const std::uint32_t o = 255 - ((255 - a) * (255 - d)) / 255;
        out = o << 24;
        t = (255 * a) / o;
    }
    const std::uint32_t u = 255 - t;
    out |= ((t * ((src >> 16) & 0xFF) + u * ((dst >> 16) & 0xFF) + bias) / 255) << 16;
    out |= ((t * ((src >> 8) & 0xFF) + u * ((dst >> 8) & 0xFF) + bias) / 255) << 8;
    out |= (t * (src & 0xFF) + u * (dst & 0xFF) + bias) / 255;
    return out;
}

inline std::uint32_t OverRounded(std::uint32_t src, std::uint32_t dst, std::uint32_t a) {
    return OverComposite<true>(src, dst, a);
}
inline std::uint32_t OverTruncated(std::uint32_t src, std::uint32_t dst, std::uint32_t a) {
    return OverComposite<false>(src, dst, a);
}

// Source alpha scaled by an opacity of 1..254, rounded.
inline std::uint32_t ScaledAlpha(std::uint32_t opacity, std::uint32_t alpha) {
    return (opacity * alpha + 128) / 255;
}

// Composites `n` source pixels over `n` destination pixels at an opacity of 1..255.
inline void CompositeSpan(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                          std::uint32_t opacity) {
    if (opacity >= 255) {
        for (std::int64_t i = 0; i < n; ++i) {
            const std::uint32_t s = src[i];
            const std::uint32_t a = s >> 24;
            if (a == 255) {
                dst[i] = s;
            } else if (a != 0) {
                dst[i] = OverRounded(s, dst[i], a);
            }
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i) {
            const std::uint32_t s = src[i];
            const std::uint32_t a = ScaledAlpha(opacity, s >> 24);
            if (a != 0) dst[i] = OverRounded(s, dst[i], a);
        }
    }
}

}  // namespace tallisk
