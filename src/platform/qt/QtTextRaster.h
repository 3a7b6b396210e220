#pragma once
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/TextRaster.h"
#include "platform/qt/QtGlyphInk.h"

namespace tallisk::platform {

// Text through Qt's fonts (fontconfig); needs a QGuiApplication.
class QtTextRaster final : public TextRaster {
public:
    bool Available() const override;
    TextExtent Measure(const FontSpec& font, std::string_view utf8) override;
    InkRows LineInkRows(const FontSpec& font) override;
    bool Draw(Bitmap& target, const FontSpec& font, std::string_view utf8, std::int32_t x, std::int32_t y,
              std::uint32_t colour) override;
    bool DrawMask(CoverageMask& target, const FontSpec& font, std::string_view utf8, std::int32_t x,
                  std::int32_t y) override;
    std::vector<std::uint32_t> GlyphIndexes(const FontSpec& font, std::string_view utf8) override;
    std::string FamilyUsed(const FontSpec& font) override;

private:
    // Tables measure and draw the same few hundred texts at every redraw: the extent and the
    // one-bit ink of a font and text are kept (plain values, nothing of Qt's).
    using LineKey = std::tuple<std::string, std::int32_t, bool, bool, std::string>;
    struct KnownLine {
        std::optional<TextExtent> Extent;
        // The one-bit ink relative to the top-left corner of the line's cell.
        std::optional<GlyphInk> Mono;
    };
    KnownLine* Known(const FontSpec& font, std::string_view utf8);

    std::map<LineKey, KnownLine> known_;
};

// Installs the Qt rasteriser for the program's lifetime.
void InstallQtTextRaster();

}  // namespace tallisk::platform
