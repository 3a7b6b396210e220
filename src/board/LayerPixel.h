#pragma once
// The page layer's pixel byte: bits 7-6 alpha level, 5-4 blue, 3-2 green, 1-0 red, each level
// 0..3 standing for level x 85.  A byte below 64 has no alpha and counts as empty everywhere.
#include <cstdint>

namespace tallisk {

inline constexpr std::uint8_t kFirstDrawnByte = 64;

inline bool IsDrawn(std::uint8_t b) { return b >= kFirstDrawnByte; }
inline std::uint32_t AlphaLevel(std::uint8_t b) { return b >> 6; }
inline std::uint32_t BlueLevel(std::uint8_t b) { return (b >> 4) & 3u; }
inline std::uint32_t GreenLevel(std::uint8_t b) { return (b >> 2) & 3u; }
inline std::uint32_t RedLevel(std::uint8_t b) { return b & 3u; }

inline std::uint8_t PackLayerPixel(std::uint32_t alpha, std::uint32_t blue, std::uint32_t green,
                                   std::uint32_t red) {
    return static_cast<std::uint8_t>(alpha << 6 | blue << 4 | green << 2 | red);
}

// The opaque byte of a colour 0x00RRGGBB (the TImg pixel order); pens take their byte from it.
inline std::uint8_t ColorToLayerPixel(std::uint32_t colour) {
    const std::uint32_t blue = colour & 0xFFu;
    const std::uint32_t green = (colour >> 8) & 0xFFu;
    const std::uint32_t red = (colour >> 16) & 0xFFu;
    return PackLayerPixel(3, blue >> 6, green >> 6, red >> 6);
}

// The byte as a TImg pixel 0xAARRGGBB, every level times 85.
inline std::uint32_t LayerPixelToArgb(std::uint8_t b) {
    return (AlphaLevel(b) * 85) << 24 | (RedLevel(b) * 85) << 16 | (GreenLevel(b) * 85) << 8 |
           BlueLevel(b) * 85;
}

// Composites one layer byte over one image pixel: the rule of every view, thumbnail and export.
inline void CompositeLayerPixel(std::uint8_t b, std::uint32_t& pixel) {
    if (b < kFirstDrawnByte) return;
    const std::uint32_t ink = LayerPixelToArgb(b);
    const std::uint32_t a = ink >> 24;
    if (a == 255) {
        pixel = ink;
        return;
    }
    const std::uint32_t old = pixel >> 24;
    if (old == 0) {
        pixel = ink;
        return;
    }
    std::uint32_t out = (a > old ? a : old) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t o = (pixel >> shift) & 0xFFu;
        const std::uint32_t n = (ink >> shift) & 0xFFu;
        out |= ((o * (256 - a) + n * a) >> 8) << shift;
    }
    pixel = out;
}

// CompositeLayerPixel over `count` bytes and pixels side by side.  `sampled`: the bytes were picked
// one per pixel by a zoomed view, whose mixing gives the middle alpha level 171 instead of 170.
void CompositeLayerRow(const std::uint8_t* layer, std::uint32_t* out, std::int32_t count, bool sampled = false);
// The same with the bytes `stride` apart: a layer two or more times the view, taken one byte per
// pixel without mixing.
void CompositeLayerBytes(const std::uint8_t* layer, std::int32_t stride, std::uint32_t* out, std::int32_t count,
                         bool sampled);

// Mixes colour levels into a byte at weight `level` (1..3): each channel becomes
// (c x A + t x L + K / 2) / K with K = A + L, the alpha level the larger of A and L.  Pens, markers
// and region fills share it.
inline std::uint8_t BlendLayerPixel(std::uint8_t old, std::uint8_t tip, std::uint32_t level) {
    const std::uint32_t a = AlphaLevel(old);
    const std::uint32_t k = a + level;
    if (k == 0) return old;
    const auto mix = [&](std::uint32_t c, std::uint32_t t) { return (c * a + t * level + k / 2) / k; };
    return PackLayerPixel(a > level ? a : level, mix(BlueLevel(old), BlueLevel(tip)),
                          mix(GreenLevel(old), GreenLevel(tip)), mix(RedLevel(old), RedLevel(tip)));
}

// Two neighbouring bytes mixed at fraction fx (0..256 towards `b`), alpha-weighted: the weight is
// the sum of alpha level x share, each channel the weighted mean of the levels times `unit` (16 for
// the cache's 1/16 levels, 85 for 8-bit channels); all 0 when both are empty.
struct LayerSample {
    std::int64_t weight = 0;
    std::int64_t red = 0, green = 0, blue = 0;
};

inline LayerSample SampleLayerPair(std::uint8_t a, std::uint8_t b, std::int64_t fx, std::int64_t unit) {
    const std::int64_t pa = std::int64_t{AlphaLevel(a)} * (256 - fx);
    const std::int64_t pb = std::int64_t{AlphaLevel(b)} * fx;
    LayerSample s;
    s.weight = pa + pb;
    if (s.weight == 0) return s;
    s.red = (RedLevel(a) * unit * pa + RedLevel(b) * unit * pb) / s.weight;
    s.green = (GreenLevel(a) * unit * pa + GreenLevel(b) * unit * pb) / s.weight;
    s.blue = (BlueLevel(a) * unit * pa + BlueLevel(b) * unit * pb) / s.weight;
    return s;
}

}  // namespace tallisk
