#pragma once
#include "platform/TextRaster.h"

namespace tallisk::platform {

// Text through Qt's fonts (fontconfig); needs a QGuiApplication.
class QtTextRaster final : public TextRaster {
public:
    bool Available() const override;
    TextExtent Measure(const FontSpec& font, std::string_view utf8) override;
    bool Draw(Bitmap& target, const FontSpec& font, std::string_view utf8, std::int32_t x, std::int32_t y,
              std::uint32_t colour) override;
    bool DrawMask(CoverageMask& target, const FontSpec& font, std::string_view utf8, std::int32_t x,
                  std::int32_t y) override;
    std::vector<std::uint32_t> GlyphIndexes(const FontSpec& font, std::string_view utf8) override;
    std::string FamilyUsed(const FontSpec& font) override;
};

// Installs the Qt rasteriser for the program's lifetime.
void InstallQtTextRaster();

}  // namespace tallisk::platform
