#pragma once
// The vector form of the over-compositing rule, written once over a set of vector operations `V`
// (four pixels with SSE2, eight with AVX2) and giving exactly the pixels of OverComposite.  Only
// Composite.cpp and CompositeAvx2.cpp include it.  Everything here is a template over `V`, and the
// AVX2 operations have internal linkage, so no copy built for AVX2 can stand in for the SSE2 one.
#include <cstdint>

#include "imaging/Composite.h"

namespace tallisk::composite_internal {

// A constant of the kernel, made once before a span's loop: the empty assembler statement hides
// its value from the compiler, which otherwise rebuilds constants inside the loop from immediates
// (three instructions each) whenever registers run short; reloading a spilled one costs far less.
template <class I>
[[gnu::always_inline]] inline I Kept(I v) {
    asm("" : "+v"(v));
    return v;
}

// The byte-pair mixing's constants (MixPixelBytes), for the operations that have it.
template <class V, bool = V::kBytePairs>
struct PairConstants {};
template <class V>
struct PairConstants<V, true> {
    using I = typename V::I;
    I flip = Kept(V::Set32(0x80808080u));
    I complement = Kept(V::Set64(0x0000FF00FF00FF00u));
    I rounded = Kept(V::Set64(0x00007FFF7FFF7FFFu));
    I truncated = Kept(V::Set64(0x00007F807F807F80u));
    I lowWeights = Kept(V::LowPixelWeights());
    I highWeights = Kept(V::HighPixelWeights());
};

template <class V>
struct Constants : PairConstants<V> {
    using I = typename V::I;
    I div255 = Kept(V::Set16(-32639));  // 0x8081
    I full = Kept(V::Set32(255));
    I one = Kept(V::Set32(1));
    I opaque = Kept(V::Set32(0xFF000000u));
    I colours = Kept(V::Set32(0x00FFFFFFu));
    I half = Kept(V::Set32(128));
    I bias = Kept(V::Set16(127));
};

// floor(x / 255) for every 16-bit lane x < 65536: (x * 0x8081) >> 23.
template <class V>
[[gnu::always_inline]] inline typename V::I Div255(typename V::I x, const Constants<V>& k) {
    return V::template Srl16<7>(V::MulhiU16(x, k.div255));
}

// The effective alphas of the pixels, one per 32-bit lane.
template <class V, SpanAlpha Mode>
[[gnu::always_inline]] inline typename V::I EffectiveAlphas(typename V::I s, typename V::I opacity,
                                                            const Constants<V>& k) {
    const auto alpha = V::template Srl32<24>(s);
    if constexpr (Mode == SpanAlpha::Source) return alpha;
    const auto product = V::Mullo16(alpha, opacity);
    if constexpr (Mode == SpanAlpha::Rounded) return Div255<V>(V::Add32(product, k.half), k);
    return Div255<V>(product, k);
}

// The channels of pixels widened to 16-bit lanes: (t S + (255 - t) D + bias) div 255, written as
// t (S - D) + 255 D + bias, whose true value lies in 0..65152: the lanes wrap on the way but end on
// it exactly.
template <class V, bool Round>
[[gnu::always_inline]] inline typename V::I MixChannels(typename V::I s, typename V::I d, typename V::I t,
                                                        const Constants<V>& k) {
    const auto base = V::Sub16(V::template Sll16<8>(d), Round ? V::Sub16(d, k.bias) : d);
    return Div255<V>(V::Add16(V::Mullo16(V::Sub16(s, d), t), base), k);
}

// The same channels with the byte instructions of AVX2, without widening: t and 255 - t as unsigned
// byte weights beside each pair of source and destination bytes (both less 128, so signed), which
// one multiply-add takes to t S + (255 - t) D - 128 * 255.  The alpha bytes get weights 0 and no
// offset, so that they come out 0, ready for the result's alpha.  `t` holds one weight per pixel in
// the low byte of its 32-bit lane.
template <class V, bool Round>
[[gnu::always_inline]] inline typename V::I MixPixelBytes(typename V::I s, typename V::I d, typename V::I t,
                                                          const Constants<V>& k) {
    const auto sx = V::Xor(s, k.flip);
    const auto dx = V::Xor(d, k.flip);
    // Every weight pair (t, 255 - t) but the alpha's, which stays (0, 0).
    auto mix = [&](typename V::I pairs, typename V::I weights) {
        const auto sum = V::MaddUbs(V::Xor(weights, k.complement), pairs);
        return Div255<V>(V::Add16(sum, Round ? k.rounded : k.truncated), k);
    };
    const auto low = mix(V::UnpackLo8(sx, dx), V::ShuffleBytes(t, k.lowWeights));
    const auto high = mix(V::UnpackHi8(sx, dx), V::ShuffleBytes(t, k.highWeights));
    return V::PackUs16(low, high);
}

// The over-compositing of a vector of pixels with effective alphas `a`.  One formula covers every
// case of the reference: with destination alpha 255 the result alpha o is 255 and t = a; with
// destination alpha 0, o = a and t = 255, which gives the source colour back exactly; with a = 255,
// o = 255 and t = 255; with a = 0, t = 0 and o is the destination's alpha, which gives the
// destination back.  t = 255 a div o comes from a float division, which is exact here: 255 a and
// o are small integers, and a quotient that is not whole lies at least 1/o away from the next
// integer, far more than the division's rounding.
template <class V, bool Round>
[[gnu::always_inline]] inline typename V::I Over(typename V::I s, typename V::I d, typename V::I a,
                                                 const Constants<V>& k) {
    auto alpha = k.opaque;
    auto t = a;
    if (!V::AllOnes(d, k.opaque)) {
        const auto da = V::template Srl32<24>(d);
        const auto o = V::Sub32(k.full, Div255<V>(V::Mullo16(V::Sub32(k.full, a), V::Sub32(k.full, da)), k));
        // o is 0 only where a and the destination alpha are; 1 keeps the division finite there.
        t = V::DivideTruncated(V::Mullo16(a, k.full), V::Max16(o, k.one));
        alpha = V::template Sll32<24>(o);
    }
    if constexpr (V::kBytePairs) {
        return V::Or(MixPixelBytes<V, Round>(s, d, t, k), alpha);
    } else {
        const auto zero = V::Zero();
        const auto pairs = V::Or(t, V::template Sll32<16>(t));
        const auto low = MixChannels<V, Round>(V::UnpackLo8(s, zero), V::UnpackLo8(d, zero),
                                               V::UnpackLo32(pairs, pairs), k);
        const auto high = MixChannels<V, Round>(V::UnpackHi8(s, zero), V::UnpackHi8(d, zero),
                                                V::UnpackHi32(pairs, pairs), k);
        return V::Or(V::And(V::PackUs16(low, high), k.colours), alpha);
    }
}

// Composites the whole vectors at the start of the span; returns how many pixels that was.
template <class V, bool Round, SpanAlpha Mode>
[[gnu::always_inline]] inline std::int64_t OverVectors(std::uint32_t* dst, const std::uint32_t* src,
                                                       std::int64_t n, std::uint32_t opacity) {
    std::int64_t i = 0;
    if (n < V::kPixels) return i;
    const Constants<V> k;
    const auto scale = V::Set32(opacity);
    for (; i + V::kPixels <= n; i += V::kPixels) {
        const auto s = V::Load(src + i);
        const auto a = EffectiveAlphas<V, Mode>(s, scale, k);
        if (V::AllZero(a)) continue;
        if (Mode == SpanAlpha::Source && V::AllOnes(s, k.opaque)) {
            V::Store(dst + i, s);
            continue;
        }
        V::Store(dst + i, Over<V, Round>(s, V::Load(dst + i), a, k));
    }
    return i;
}

// The same with eight pixels a step, in CompositeAvx2.cpp; only for processors with AVX2.
template <bool Round, SpanAlpha Mode>
std::int64_t OverVectorsAvx2(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                             std::uint32_t opacity);

// The same with sixteen pixels a step, in CompositeAvx512.cpp; only for processors with AVX-512BW.
template <bool Round, SpanAlpha Mode>
std::int64_t OverVectorsAvx512(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,
                               std::uint32_t opacity);

// Defines `Function<Round, Mode>` as OverVectors on the operations `V` for every rounding and alpha
// mode, in the one file built for those instructions.
#define TALLISK_OVER_VECTORS_FOR(Function, V)                                                         \
    template <bool Round, SpanAlpha Mode>                                                             \
    std::int64_t Function(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n,               \
                          std::uint32_t opacity) {                                                    \
        return OverVectors<V, Round, Mode>(dst, src, n, opacity);                                     \
    }                                                                                                 \
    template std::int64_t Function<true, SpanAlpha::Source>(std::uint32_t*, const std::uint32_t*,     \
                                                            std::int64_t, std::uint32_t);             \
    template std::int64_t Function<true, SpanAlpha::Rounded>(std::uint32_t*, const std::uint32_t*,    \
                                                             std::int64_t, std::uint32_t);            \
    template std::int64_t Function<true, SpanAlpha::Truncated>(std::uint32_t*, const std::uint32_t*,  \
                                                               std::int64_t, std::uint32_t);          \
    template std::int64_t Function<false, SpanAlpha::Source>(std::uint32_t*, const std::uint32_t*,    \
                                                             std::int64_t, std::uint32_t);            \
    template std::int64_t Function<false, SpanAlpha::Rounded>(std::uint32_t*, const std::uint32_t*,   \
                                                              std::int64_t, std::uint32_t);           \
    template std::int64_t Function<false, SpanAlpha::Truncated>(std::uint32_t*, const std::uint32_t*, \
                                                                std::int64_t, std::uint32_t)

}  // namespace tallisk::composite_internal
