#pragma once
#include "platform/TextRaster.h"

namespace tallisk::platform {

// Where no fonts can be rasterised: measures nothing and draws nothing, so that callers take
// their "not available" path instead of showing made-up glyphs.
class HeadlessTextRaster final : public TextRaster {
public:
    bool Available() const override { return false; }
    TextExtent Measure(const FontSpec&, std::string_view) override { return {}; }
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
