#pragma once
#include <cstdint>
#include <vector>

namespace tallisk {

// Reduces the colours of one or more 32-bit pictures to one shared palette of at most 256 colours
// (or 255 and a transparent entry 0) and maps pictures onto it with error diffusion, for GIF frames.
// Use: Init, AddImage per picture, MakePalette once, MapImage per picture, Release.
class TCompressColorF {
public:
    static constexpr std::int32_t kMaxCounted = 2048;
    static constexpr std::int32_t kBuckets = 1 << 18;

    void Init();
    // Counts the colours of a picture of pixels 0xAARRGGBB, row after row (alpha is ignored).
    void AddImage(std::int32_t width, std::int32_t height, const std::uint32_t* pixels);
    // Writes the palette as red, green, blue bytes per entry into all 768 bytes (unused entries 0)
    // and returns the number of entries; with `transparent` entry 0 is a colour no picture uses.
    std::int32_t MakePalette(std::uint8_t* palette768, bool transparent);
    // One palette index per pixel into `indexes` (width x height bytes); with `transparent` as given
    // to MakePalette, pixels of alpha 0 get index 0.  Returns the palette's entry count.
    std::int32_t MapImage(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                          std::uint8_t* indexes, bool transparent);
    void Release();

    // Distinct colours 0x00RRGGBB in ascending order (after MakePalette: the palette's colours in
    // palette order), each channel with its low `Shift` bits cleared, and their weights.
    std::vector<std::uint32_t> Colors;
    std::vector<std::int64_t> Weights;
    std::int32_t Shift = 0;
    // Per 18-bit colour bucket: the palette index found last and its check byte (0xFF: empty).
    std::vector<std::uint8_t> IndexCache;
    std::vector<std::uint8_t> CheckCache;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    std::uint32_t Mask() const { return ((255u << Shift) & 255u) * 0x010101u; }
    void Count(std::uint32_t value);
    // Masks every colour with the current shift, merging the ones that meet; false (nothing
    // changed) when more than kMaxCounted would remain.
    bool ReduceDepth();
    void MergeToAtMost(std::size_t limit);
    std::uint8_t NearestIndex(std::int32_t r, std::int32_t g, std::int32_t b) const;

    std::uint32_t last1_ = kNone;
    std::uint32_t last2_ = kNone;
    std::int32_t entries_ = 0;  // what MakePalette returned
};

}  // namespace tallisk
