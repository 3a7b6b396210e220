#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/TextRaster.h"

namespace tallisk::platform {

// Where no fonts can be rasterised: measures nothing and draws nothing, so that callers take
// their "not available" path instead of showing made-up glyphs.
class HeadlessTextRaster final : public TextRaster {
public:
    bool Available() const override { return false; }
    TextExtent Measure(const FontSpec&, std::string_view) override { return {}; }
    // Nothing is ever inked, so any rows keep the promise; those of the font's nominal size let
    // callers take the same paths as with fonts.
    InkRows LineInkRows(const FontSpec& font) override {
        const std::int64_t height = font.Height == 0 ? 16 : std::abs(std::int64_t{font.Height});
        return InkRowsOfEm(static_cast<std::int32_t>(std::min<std::int64_t>(height, 0xFFFF)));
    }
    bool Draw(Bitmap&, const FontSpec&, std::string_view, std::int32_t, std::int32_t,
              std::uint32_t) override {
        return false;
    }
    bool DrawMask(CoverageMask&, const FontSpec&, std::string_view, std::int32_t, std::int32_t) override {
        return false;
    }
    std::vector<std::uint32_t> GlyphIndexes(const FontSpec&, std::string_view) override { return {}; }
    std::string FamilyUsed(const FontSpec&) override { return {}; }
};

}  // namespace tallisk::platform
