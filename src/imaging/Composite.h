#pragma once
#include <cstdint>

// The pixel arithmetic that every blit shares.  Pixels are 0xAARRGGBB with straight alpha.

namespace tallisk {

inline std::uint32_t AlphaOf(std::uint32_t p) { return p >> 24; }

// Puts the colour of `src` with effective alpha `a` (0..255) over `dst`.  With `Round` the channel
// divisions round to nearest; without it they truncate (the fast nearest-pixel drawing path).
// This is the reference that the vector spans reproduce exactly.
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

// How a span's effective alpha comes from each source pixel's alpha A at an opacity p.
enum class SpanAlpha {
    Source,     // A: opacity 255
    Rounded,    // (p A + 128) div 255: blits at an opacity of 1..254
    Truncated,  // (p A) div 255: transformed drawing at an opacity of 1..254
};

template <SpanAlpha Mode>
inline std::uint32_t EffectiveAlpha(std::uint32_t opacity, std::uint32_t alpha) {
    if constexpr (Mode == SpanAlpha::Source) return alpha;
    if constexpr (Mode == SpanAlpha::Rounded) return ScaledAlpha(opacity, alpha);
    return opacity * alpha / 255;
}

// The plain loop over a span: each source pixel over its destination pixel.
template <bool Round, SpanAlpha Mode>
inline void OverSpanScalar(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                           std::uint32_t opacity) {
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t a = EffectiveAlpha<Mode>(opacity, src[i] >> 24);
        if (a != 0) dst[i] = OverComposite<Round>(src[i], dst[i], a);
    }
}

// The vector instructions that the spans use: the widest the processor has (SSE2 is on every
// x86-64, AVX2 on most, AVX-512BW on many), or none elsewhere.
enum class SpanVectors { None, Sse2, Avx2, Avx512 };
SpanVectors BestSpanVectors();
// Makes the spans use `vectors` (at most what the processor has) so that tests can compare every
// form; returns the choice before.
SpanVectors UseSpanVectors(SpanVectors vectors);
// The vector instructions the spans use now; other kernels of pixel rows follow the same choice.
SpanVectors ChosenSpanVectors();

// Each source pixel over its destination pixel, with the effective alpha of `Mode` at `opacity`
// and the rounding of `Round`: the same pixels as OverSpanScalar, several at a time.
template <bool Round, SpanAlpha Mode>
void OverSpan(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n, std::uint32_t opacity);

// Composites `n` source pixels over `n` destination pixels at an opacity of 1..255.
inline void CompositeSpan(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                          std::uint32_t opacity) {
    if (opacity >= 255) {
        OverSpan<true, SpanAlpha::Source>(dst, src, n, 255);
    } else {
        OverSpan<true, SpanAlpha::Rounded>(dst, src, n, opacity);
    }
}

}  // namespace tallisk
