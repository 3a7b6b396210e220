// The compositing kernel on sixteen pixels at a time.  This file alone is built with AVX-512 code;
// Composite.cpp calls it only when the processor has AVX-512BW.  Where the processor executes the
// full register width at once, a step costs about what an AVX2 step does, for twice the pixels.
#include <immintrin.h>

#include "imaging/CompositeVector.h"

namespace tallisk::composite_internal {

namespace {

// Sixteen pixels in AVX-512 registers.  Unpacking and packing work within each quarter of a
// register, which the kernel does symmetrically, so pixels come out where they went in.
struct Avx512 {
    using I = __m512i;
    // Channels are mixed widened to 16-bit lanes.
    static constexpr bool kBytePairs = false;
    static constexpr std::int64_t kPixels = 16;
    static I Load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(std::uint32_t* p, I v) { _mm512_storeu_si512(p, v); }
    static I Zero() { return _mm512_setzero_si512(); }
    static I Set32(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static I Set16(std::int16_t v) { return _mm512_set1_epi16(v); }
    template <int N>
    static I Srl32(I v) {
        return _mm512_srli_epi32(v, N);
    }
    template <int N>
    static I Sll32(I v) {
        return _mm512_slli_epi32(v, N);
    }
    template <int N>
    static I Srl16(I v) {
        return _mm512_srli_epi16(v, N);
    }
    template <int N>
    static I Sll16(I v) {
        return _mm512_slli_epi16(v, N);
    }
    // Every bit of v is 0; every bit that `bits` has is set in v.
    static bool AllZero(I v) { return _mm512_test_epi32_mask(v, v) == 0; }
    static bool AllOnes(I v, I bits) {
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, bits), bits) == 0xFFFF;
    }
    static I Mullo16(I a, I b) { return _mm512_mullo_epi16(a, b); }
    static I MulhiU16(I a, I b) { return _mm512_mulhi_epu16(a, b); }
    static I Add16(I a, I b) { return _mm512_add_epi16(a, b); }
    static I Sub16(I a, I b) { return _mm512_sub_epi16(a, b); }
    static I Add32(I a, I b) { return _mm512_add_epi32(a, b); }
    static I Sub32(I a, I b) { return _mm512_sub_epi32(a, b); }
    static I Max16(I a, I b) { return _mm512_max_epi16(a, b); }
    static I And(I a, I b) { return _mm512_and_si512(a, b); }
    static I Or(I a, I b) { return _mm512_or_si512(a, b); }
    static I UnpackLo8(I a, I b) { return _mm512_unpacklo_epi8(a, b); }
    static I UnpackHi8(I a, I b) { return _mm512_unpackhi_epi8(a, b); }
    static I UnpackLo32(I a, I b) { return _mm512_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm512_unpackhi_epi32(a, b); }
    static I PackUs16(I a, I b) { return _mm512_packus_epi16(a, b); }
    static I DivideTruncated(I a, I b) {
        return _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(a), _mm512_cvtepi32_ps(b)));
    }
};

}  // namespace

TALLISK_OVER_VECTORS_FOR(OverVectorsAvx512, Avx512);

}  // namespace tallisk::composite_internal
