// The compositing spans: the vector kernel on SSE2, or on AVX2 or AVX-512 where the processor has
// them, and the plain loop for what is left over.
#include "imaging/Composite.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include "imaging/CompositeVector.h"
// The rest of the file tests this macro. Without it Detected answers None and OverSpan is the
// plain loop alone.
#define TALLISK_X86_VECTORS 1
#endif

namespace tallisk {

#if defined(TALLISK_X86_VECTORS)
namespace composite_internal {

// Four pixels in SSE2 registers.
struct Sse2 {
    using I = __m128i;
    // Channels are mixed widened to 16-bit lanes.
    static constexpr bool kBytePairs = false;
    static constexpr std::int64_t kPixels = 4;
    // The unaligned forms of load and store let a span start at any pixel.
    static I Load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
    static void Store(std::uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
    static I Zero() { return _mm_setzero_si128(); }
    static I Set32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static I Set16(std::int16_t v) { return _mm_set1_epi16(v); }
    // The shift count is a template argument so that it is a compile-time constant, as the
    // immediate shift instructions want.
    template <int N>
    static I Srl32(I v) {
        return _mm_srli_epi32(v, N);
    }
    template <int N>
    static I Sll32(I v) {
        return _mm_slli_epi32(v, N);
    }
    template <int N>
    static I Srl16(I v) {
        return _mm_srli_epi16(v, N);
    }
    template <int N>
    static I Sll16(I v) {
        return _mm_slli_epi16(v, N);
    }
    // Every bit of v is 0; every bit that `bits` has is set in v.
    static bool AllZero(I v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }
    // The comparison fills a 32-bit lane with ones where it holds, and the mask collects one bit
    // from each of the 16 bytes, so 0xFFFF means that all four pixels passed.
    static bool AllOnes(I v, I bits) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, bits), bits)) == 0xFFFF;
    }
    static I Mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static I MulhiU16(I a, I b) { return _mm_mulhi_epu16(a, b); }
    static I Add16(I a, I b) { return _mm_add_epi16(a, b); }
    static I Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
    static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
    // SSE2 compares 16-bit lanes as signed numbers, which does no harm to the alphas of 0..255
    // that the kernel passes.
    static I Max16(I a, I b) { return _mm_max_epi16(a, b); }
    static I And(I a, I b) { return _mm_and_si128(a, b); }
    static I Or(I a, I b) { return _mm_or_si128(a, b); }
    static I UnpackLo8(I a, I b) { return _mm_unpacklo_epi8(a, b); }
    static I UnpackHi8(I a, I b) { return _mm_unpackhi_epi8(a, b); }
    static I UnpackLo32(I a, I b) { return _mm_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm_unpackhi_epi32(a, b); }
    static I PackUs16(I a, I b) { return _mm_packus_epi16(a, b); }
    // Converts to float, divides and drops the fraction, which is the floor for the kernel's
    // non-negative values: 25500 / 200 = 127.5 gives 127. The caller keeps b above 0.
    static I DivideTruncated(I a, I b) {
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(a), _mm_cvtepi32_ps(b)));
    }
};

}  // namespace composite_internal
#endif

namespace {

SpanVectors Detected() {
#if defined(TALLISK_X86_VECTORS)
    // Both features are needed, because the 16-bit lane operations of the AVX-512 kernel belong to
    // the BW extension.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return SpanVectors::Avx512;
    return __builtin_cpu_supports("avx2") ? SpanVectors::Avx2 : SpanVectors::Sse2;
#else
    return SpanVectors::None;
#endif
}

// The choice is made at the first call and kept; returning a reference lets UseSpanVectors replace
// it.
SpanVectors& Chosen() {
    static SpanVectors chosen = Detected();
    return chosen;
}

}  // namespace

// Asks the processor again, so the answer does not change with UseSpanVectors.
SpanVectors BestSpanVectors() { return Detected(); }

SpanVectors ChosenSpanVectors() { return Chosen(); }

SpanVectors UseSpanVectors(SpanVectors vectors) {
    const SpanVectors before = Chosen();
    // Relies on the enumerators being ordered from narrowest to widest. A request beyond the
    // processor is lowered: Avx512 on a machine with only AVX2 selects Avx2.
    Chosen() = static_cast<int>(vectors) <= static_cast<int>(Detected()) ? vectors : Detected();
    return before;
}

// The chosen kernel handles whole vectors from the start of the span and returns how many pixels
// it covered; the plain loop finishes the rest. For 21 pixels SSE2 does 20 and leaves 1, while
// AVX2 and AVX-512 do 16 and leave 5.
template <bool Round, SpanAlpha Mode>
void OverSpan(std::uint32_t* dst, const std::uint32_t* src, std::int64_t n, std::uint32_t opacity) {
    // Stays 0 where no kernel runs, which hands the whole span to the plain loop.
    std::int64_t done = 0;
#if defined(TALLISK_X86_VECTORS)
    using namespace composite_internal;
    switch (Chosen()) {
        case SpanVectors::Avx512:
            done = OverVectorsAvx512<Round, Mode>(dst, src, n, opacity);
            break;
        case SpanVectors::Avx2:
            done = OverVectorsAvx2<Round, Mode>(dst, src, n, opacity);
            break;
        case SpanVectors::Sse2:
            done = OverVectors<Sse2, Round, Mode>(dst, src, n, opacity);
            break;
        case SpanVectors::None:
            break;
    }
#endif
    OverSpanScalar<Round, Mode>(dst + done, src + done, n - done, opacity);
}

// The header only declares the template, so other files can link just the combinations
// instantiated here. A new SpanAlpha mode needs its lines both here and in
// TALLISK_OVER_VECTORS_FOR, which does the same for the wider kernels.
template void OverSpan<true, SpanAlpha::Source>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                std::uint32_t);
template void OverSpan<true, SpanAlpha::Rounded>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                 std::uint32_t);
template void OverSpan<true, SpanAlpha::Truncated>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                   std::uint32_t);
template void OverSpan<false, SpanAlpha::Source>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                 std::uint32_t);
template void OverSpan<false, SpanAlpha::Rounded>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                  std::uint32_t);
template void OverSpan<false, SpanAlpha::Truncated>(std::uint32_t*, const std::uint32_t*, std::int64_t,
                                                    std::uint32_t);

}  // namespace tallisk
