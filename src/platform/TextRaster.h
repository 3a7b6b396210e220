#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

namespace tallisk::platform {

// The font every Japanese text falls back to when the named family is not installed.
inline constexpr const char* kDefaultJapaneseFont = "IPAexGothic";

struct FontSpec {
    // Family name in UTF-8; a family that is not installed is replaced by kDefaultJapaneseFont.
    std::string Name;
    // In pixels, the way the board's fonts give it: above 0 the cell height (ascent + descent),
    // below 0 the character height (the em size); 0 picks a default size.
    std::int32_t Height = 0;
    bool Bold = false;
    bool Italic = false;
};

// The advance width and cell height of one line of text, and the ascent (cell top to baseline).
struct TextExtent {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Ascent = 0;
};

// The rows a line of text can put ink into, relative to the top of its cell: from Top up to, not
// including, Bottom.
struct InkRows {
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
};

// The rows promised for a font of `emPixels`: two ems above the cell and four below its top, room
// for accents above capitals, deep descenders, italic slant and tall line boxes.
inline InkRows InkRowsOfEm(std::int32_t emPixels) {
    const std::int64_t em = std::clamp<std::int64_t>(emPixels, 0, 0xFFFF);
    return {static_cast<std::int32_t>(-2 * em - 4), static_cast<std::int32_t>(4 * em + 4)};
}

// Glyph coverage of a line of text: rows top first, each padded to a multiple of four bytes.
// With 1 bit per pixel the leftmost pixel is the highest bit of a byte and inked pixels are 1
// (drawn without anti-aliasing); with 8 bits every pixel holds its coverage 0..255.
struct CoverageMask {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitsPerPixel = 8;
    std::vector<std::uint8_t> Bits;

    std::int64_t Stride() const { return (std::int64_t{Width} * BitsPerPixel + 31) / 32 * 4; }
    // A cleared mask of that size; false when the size or depth is refused.
    bool Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);
};

// Turns text into pixels with the platform's fonts.  Every drawing call places the top-left corner
// of the line's cell at (x, y), clips to the target and adds ink to what is already there.
class TextRaster {
public:
    virtual ~TextRaster() = default;
    // False when no fonts can be rasterised here; every call then draws nothing.
    virtual bool Available() const = 0;
    virtual TextExtent Measure(const FontSpec& font, std::string_view utf8) = 0;
    // Where any line in `font` may ink, whatever its text: no drawing call puts ink outside these
    // rows, so a caller may pass by lines that cannot reach its target.
    virtual InkRows LineInkRows(const FontSpec& font) = 0;
    // Anti-aliased text of colour 0x00RRGGBB over a 32-bit bitmap; alpha bytes are left as they are.
    virtual bool Draw(Bitmap& target, const FontSpec& font, std::string_view utf8, std::int32_t x,
                      std::int32_t y, std::uint32_t colour) = 0;
    virtual bool DrawMask(CoverageMask& target, const FontSpec& font, std::string_view utf8, std::int32_t x,
                          std::int32_t y) = 0;
    // The glyph of every character as the fonts in use give it; 0 is the missing-glyph box.
    virtual std::vector<std::uint32_t> GlyphIndexes(const FontSpec& font, std::string_view utf8) = 0;
    // The family that actually draws the font.
    virtual std::string FamilyUsed(const FontSpec& font) = 0;
};

// The rasteriser in force.  The program installs the Qt one at start; until then (and in tests
// that install nothing) a headless one serves that reports "not available".
TextRaster& CurrentTextRaster();
// Installs `raster` (null: the headless one) and returns the one it replaces.
TextRaster* SetTextRaster(TextRaster* raster);

// Installs a rasteriser for the lifetime of the object and puts the previous one back after.
class ScopedTextRaster {
public:
    explicit ScopedTextRaster(TextRaster* raster) : previous_(SetTextRaster(raster)) {}
    ~ScopedTextRaster() { SetTextRaster(previous_); }
    ScopedTextRaster(const ScopedTextRaster&) = delete;
    ScopedTextRaster& operator=(const ScopedTextRaster&) = delete;

private:
    TextRaster* previous_;
};

}  // namespace tallisk::platform
