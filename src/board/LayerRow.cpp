// A row of layer bytes over a row of pixels, four or eight pixels at a time.  The result is the
// one CompositeLayerPixel gives pixel by pixel; the vector forms have no branches, which matters
// on layers where strokes of different alpha levels alternate.
#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TALLISK_LAYER_AVX2 1
#endif

#include "board/LayerPixel.h"
#include "imaging/Composite.h"

namespace tallisk {

namespace {

using InkTable = std::array<std::uint32_t, 256>;

// Every drawn byte as the pixel it puts down; `sampled` gives the alpha the zoomed view's mixing
// gives a byte taken alone ((level x 65536 + 384) / 768: 85, 171, 256 held to 255).
InkTable MakeInks(bool sampled) {
    InkTable t{};
    for (int b = kFirstDrawnByte; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::uint32_t ink = LayerPixelToArgb(byte);
        const std::uint32_t alpha =
            sampled ? std::min<std::uint32_t>((AlphaLevel(byte) * 65536 + 384) / 768, 255) : ink >> 24;
        t[static_cast<std::size_t>(b)] = alpha << 24 | (ink & 0xFFFFFFu);
    }
    return t;
}

const InkTable& Inks(bool sampled) {
    static const InkTable plain = MakeInks(false);
    static const InkTable zoomed = MakeInks(true);
    return sampled ? zoomed : plain;
}

#if defined(__SSE2__)
// Two pixels in eight 16-bit lanes: blue, green, red, alpha of each.
inline __m128i BlendTwo(__m128i o, __m128i n) {
    const __m128i na = _mm_shufflehi_epi16(_mm_shufflelo_epi16(n, 0xFF), 0xFF);
    const __m128i oa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(o, 0xFF), 0xFF);
    // An opaque ink replaces the pixel: weight 256 instead of 255.
    const __m128i w = _mm_sub_epi16(na, _mm_cmpeq_epi16(na, _mm_set1_epi16(255)));
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(o, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(n, w)), 8);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, mixed),
                        _mm_and_si128(alphaLanes, _mm_max_epi16(oa, na)));
}

void CompositeFour(const std::uint8_t* layer, std::uint32_t* out, const InkTable& inks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i ink = _mm_set_epi32(static_cast<int>(inks[layer[3]]), static_cast<int>(inks[layer[2]]),
                                      static_cast<int>(inks[layer[1]]), static_cast<int>(inks[layer[0]]));
    const __m128i mixed =
        _mm_packus_epi16(BlendTwo(_mm_unpacklo_epi8(old, zero), _mm_unpacklo_epi8(ink, zero)),
                         BlendTwo(_mm_unpackhi_epi8(old, zero), _mm_unpackhi_epi8(ink, zero)));
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i empty = _mm_cmpeq_epi32(ink, zero);  // the pixel stays
    const __m128i clear = _mm_andnot_si128(empty, _mm_cmpeq_epi32(_mm_and_si128(old, alpha), zero));  // ink
    const __m128i result = _mm_or_si128(
        _mm_and_si128(empty, old),
        _mm_andnot_si128(empty, _mm_or_si128(_mm_and_si128(clear, ink), _mm_andnot_si128(clear, mixed))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}
#else
void CompositeFour(const std::uint8_t* layer, std::uint32_t* out, const InkTable& inks) {
    for (int i = 0; i < 4; ++i) {
        // The rule of CompositeLayerPixel with the table's alpha.
        const std::uint32_t ink = inks[layer[i]];
        const std::uint32_t a = ink >> 24, old = out[i] >> 24;
        if (a == 0) continue;
        if (a == 255 || old == 0) {
            out[i] = ink;
            continue;
        }
        std::uint32_t mixed = std::max(a, old) << 24;
        for (int shift = 0; shift <= 16; shift += 8)
            mixed |= ((((out[i] >> shift) & 0xFFu) * (256 - a) + ((ink >> shift) & 0xFFu) * a) >> 8) << shift;
        out[i] = mixed;
    }
}
#endif

#if defined(TALLISK_LAYER_AVX2)
// Eight pixels at a time where the processor has AVX2.  The inks come from the bytes' bits by
// arithmetic rather than from the table: each level spread into its channel's byte, times 85.

// BlendTwo on four pixels in each half of the register.
__attribute__((target("avx2"))) inline __m256i BlendFour(__m256i o, __m256i n) {
    const __m256i na = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(n, 0xFF), 0xFF);
    const __m256i oa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(o, 0xFF), 0xFF);
    const __m256i w = _mm256_sub_epi16(na, _mm256_cmpeq_epi16(na, _mm256_set1_epi16(255)));
    const __m256i mixed =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(o, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                           _mm256_mullo_epi16(n, w)),
                          8);
    const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    return _mm256_blendv_epi8(mixed, _mm256_max_epi16(oa, na), alphaLanes);
}

// Eight layer bytes (one in each 32-bit lane) over eight pixels.
__attribute__((target("avx2"))) inline void CompositeEight(__m256i bytes, std::uint32_t* out, bool sampled) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i three = _mm256_set1_epi32(3);
    const __m256i level = _mm256_srli_epi32(bytes, 6);
    const __m256i levels = _mm256_or_si256(
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(bytes, three), 16),
                        _mm256_slli_epi32(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0C)), 6)),
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(bytes, 4), three), _mm256_slli_epi32(level, 24)));
    __m256i ink = _mm256_mullo_epi32(levels, _mm256_set1_epi32(85));
    if (sampled)
        ink = _mm256_add_epi32(ink, _mm256_and_si256(_mm256_cmpeq_epi32(level, _mm256_set1_epi32(2)),
                                                     _mm256_set1_epi32(0x01000000)));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i mixed =
        _mm256_packus_epi16(BlendFour(_mm256_unpacklo_epi8(old, zero), _mm256_unpacklo_epi8(ink, zero)),
                            BlendFour(_mm256_unpackhi_epi8(old, zero), _mm256_unpackhi_epi8(ink, zero)));
    const __m256i empty = _mm256_cmpeq_epi32(level, zero);  // the pixel stays
    const __m256i clear =
        _mm256_cmpeq_epi32(_mm256_and_si256(old, _mm256_set1_epi32(static_cast<int>(0xFF000000u))), zero);
    const __m256i drawn = _mm256_blendv_epi8(mixed, ink, clear);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blendv_epi8(drawn, old, empty));
}

// The pixels done, a multiple of eight; bytes are `stride` (1 or 2) apart.
__attribute__((target("avx2"))) std::int32_t CompositeRowAvx2(const std::uint8_t* layer, std::int32_t stride,
                                                              std::uint32_t* out, std::int32_t count,
                                                              bool sampled) {
    const __m256i drawnBits = _mm256_set1_epi32(0xC0);
    std::int32_t x = 0;
    if (stride == 1) {
        for (; x + 8 <= count; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, layer + x, 8);
            if ((eight & 0xC0C0C0C0C0C0C0C0u) == 0) continue;  // most of a layer is empty
            CompositeEight(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight))), out + x,
                           sampled);
        }
        return x;
    }
    // Sixteen bytes are read for eight: the last one belongs to the pixel after them, which must
    // exist.
    for (; x + 9 <= count; x += 8) {
        const __m128i sixteen =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + std::int64_t{x} * 2));
        const __m256i bytes = _mm256_and_si256(_mm256_cvtepu16_epi32(sixteen), _mm256_set1_epi32(0xFF));
        if (_mm256_testz_si256(bytes, drawnBits)) continue;
        CompositeEight(bytes, out + x, sampled);
    }
    return x;
}
#endif

}  // namespace

void CompositeLayerBytes(const std::uint8_t* layer, std::int32_t stride, std::uint32_t* out,
                         std::int32_t count, bool sampled) {
    const InkTable& inks = Inks(sampled);
    std::int32_t x = 0;
#if defined(TALLISK_LAYER_AVX2)
    if ((stride == 1 || stride == 2) && ChosenSpanVectors() >= SpanVectors::Avx2)
        x = CompositeRowAvx2(layer, stride, out, count, sampled);
#endif
    std::uint8_t four[4];
    for (; x + 4 <= count; x += 4) {
        for (int i = 0; i < 4; ++i) four[i] = layer[std::int64_t{x + i} * stride];
        std::uint32_t bits;
        std::memcpy(&bits, four, 4);
        if (bits & 0xC0C0C0C0u) CompositeFour(four, out + x, inks);  // most of a layer is empty
    }
    if (x == count) return;
    // The last one to three pixels go through the same step, padded with empty bytes.
    std::uint8_t tailBytes[4] = {};
    std::uint32_t tailPixels[4] = {};
    const auto rest = static_cast<std::size_t>(count - x);
    for (std::size_t i = 0; i < rest; ++i)
        tailBytes[i] = layer[(std::int64_t{x} + static_cast<std::int64_t>(i)) * stride];
    std::memcpy(tailPixels, out + x, rest * 4);
    CompositeFour(tailBytes, tailPixels, inks);
    std::memcpy(out + x, tailPixels, rest * 4);
}

void CompositeLayerRow(const std::uint8_t* layer, std::uint32_t* out, std::int32_t count, bool sampled) {
    CompositeLayerBytes(layer, 1, out, count, sampled);
}

}  // namespace tallisk
