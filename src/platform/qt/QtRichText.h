#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/RichText.h"
#include "platform/qt/QtGlyphInk.h"

namespace tallisk::platform {

// Rich text measured and drawn through Qt's text layout and fonts (fontconfig); needs a
// QGuiApplication, and reports "not available" without one.
class QtRichText final : public RichTextEngine {
public:
    bool Available() const override;
    TextExtent Measure(const RichCharFormat& format, std::int32_t pixels, std::u16string_view text) override;
    bool DrawMask(CoverageMask& mask, const RichCharFormat& format, std::int32_t pixels,
                  std::u16string_view text, std::int32_t x, std::int32_t baseline) override;
    bool Draw(Bitmap& target, const RichCharFormat& format, std::int32_t pixels, std::u16string_view text,
              std::int32_t x, std::int32_t baseline) override;
    std::vector<std::uint32_t> GlyphIndexes(const RichCharFormat& format, std::int32_t pixels,
                                            std::u16string_view text) override;
    bool PasteRich(RichDocument& doc) override;
    std::u16string ClipboardText() override;

private:
    // One glyph run's ink relative to the start of its baseline.
    const GlyphInk& InkFor(const RichCharFormat& format, std::int32_t pixels, std::u16string_view text);

    // Layouts measure and draw the same few characters again and again.
    std::unordered_map<std::string, TextExtent> extents_;
    std::unordered_map<std::string, GlyphInk> inks_;
    std::int64_t inkBytes_ = 0;
};

// Installs the Qt rich-text engine for the program's lifetime.
void InstallQtRichText();

}  // namespace tallisk::platform
