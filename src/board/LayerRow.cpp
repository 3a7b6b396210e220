// A row of layer bytes over a row of pixels, four pixels at a time.  The result is the one
// CompositeLayerPixel gives pixel by pixel; the vector form has no branches, which matters on
// layers where strokes of different alpha levels alternate.
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/LayerPixel.h"

namespace tallisk {

namespace {

const std::array<std::uint32_t, 256>& InkTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int b = kFirstDrawnByte; b < 256; ++b) t[b] = LayerPixelToArgb(static_cast<std::uint8_t>(b));
        return t;
    }();
    return table;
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
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, mixed), _mm_and_si128(alphaLanes, _mm_max_epi16(oa, na)));
}

void CompositeFour(const std::uint8_t* layer, std::uint32_t* out, const std::array<std::uint32_t, 256>& inks) {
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
void CompositeFour(const std::uint8_t* layer, std::uint32_t* out, const std::array<std::uint32_t, 256>&) {
    for (int i = 0; i < 4; ++i) CompositeLayerPixel(layer[i], out[i]);
}
#endif

}  // namespace

void CompositeLayerRow(const std::uint8_t* layer, std::uint32_t* out, std::int32_t count) {
    const auto& inks = InkTable();
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, layer + x, 4);
        if (four & 0xC0C0C0C0u) CompositeFour(layer + x, out + x, inks);  // most of a layer is empty
    }
    for (; x < count; ++x) CompositeLayerPixel(layer[x], out[x]);
}

}  // namespace tallisk
