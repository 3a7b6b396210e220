// The compositing kernel on eight pixels at a time.  This file alone is built with AVX2 code;
// Composite.cpp calls it only when the processor has AVX2.
#include <immintrin.h>

#include "imaging/CompositeVector.h"

namespace tallisk::composite_internal {

namespace {

// Eight pixels in AVX2 registers.  Unpacking and packing work within each half of a register,
// which the kernel does symmetrically, so pixels come out where they went in.
struct Avx2 {
    using I = __m256i;
    // Channels are mixed as byte pairs (MixPixelBytes).
    static constexpr bool kBytePairs = true;
    static constexpr std::int64_t kPixels = 8;
    static I Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
    static void Store(std::uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
    static I Zero() { return _mm256_setzero_si256(); }
    static I Set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static I Set16(std::int16_t v) { return _mm256_set1_epi16(v); }
    static I Set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    template <int N>
    static I Srl32(I v) {
        return _mm256_srli_epi32(v, N);
    }
    template <int N>
    static I Sll32(I v) {
        return _mm256_slli_epi32(v, N);
    }
    template <int N>
    static I Srl16(I v) {
        return _mm256_srli_epi16(v, N);
    }
    template <int N>
    static I Sll16(I v) {
        return _mm256_slli_epi16(v, N);
    }
    // Every bit of v is 0; every bit that `bits` has is set in v.
    static bool AllZero(I v) { return _mm256_testz_si256(v, v); }
    static bool AllOnes(I v, I bits) { return _mm256_testc_si256(v, bits); }
    static I Mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    static I MulhiU16(I a, I b) { return _mm256_mulhi_epu16(a, b); }
    static I Add16(I a, I b) { return _mm256_add_epi16(a, b); }
    static I Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
    static I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
    static I Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    static I And(I a, I b) { return _mm256_and_si256(a, b); }
    static I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static I Xor(I a, I b) { return _mm256_xor_si256(a, b); }
    // Unsigned bytes of `a` times the signed bytes of `b`, adjacent products summed into 16 bits.
    static I MaddUbs(I a, I b) { return _mm256_maddubs_epi16(a, b); }
    static I ShuffleBytes(I v, I picks) { return _mm256_shuffle_epi8(v, picks); }
    // The low byte of pixels 0 and 1 (2 and 3) of each half of a register, spread over the bytes
    // of the pixel's first three channel pairs, as UnpackLo8 (UnpackHi8) lays them out; the alpha
    // pair's bytes 0.
    static I LowPixelWeights() { return PixelWeights(0); }
    static I HighPixelWeights() { return PixelWeights(8); }
    static I PixelWeights(char first) {
        const char z = static_cast<char>(0x80), a = first, b = static_cast<char>(first + 4);
        return _mm256_setr_epi8(a, a, a, a, a, a, z, z, b, b, b, b, b, b, z, z,  //
                                a, a, a, a, a, a, z, z, b, b, b, b, b, b, z, z);
    }
    static I UnpackLo8(I a, I b) { return _mm256_unpacklo_epi8(a, b); }
    static I UnpackHi8(I a, I b) { return _mm256_unpackhi_epi8(a, b); }
    static I UnpackLo32(I a, I b) { return _mm256_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm256_unpackhi_epi32(a, b); }
    static I PackUs16(I a, I b) { return _mm256_packus_epi16(a, b); }
    static I DivideTruncated(I a, I b) {
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(a), _mm256_cvtepi32_ps(b)));
    }
};

}  // namespace

TALLISK_OVER_VECTORS_FOR(OverVectorsAvx2, Avx2);

}  // namespace tallisk::composite_internal
