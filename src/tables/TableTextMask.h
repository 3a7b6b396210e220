#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/Rect.h"
#include "platform/TextRaster.h"

namespace tallisk {

class TImg;

// The one-bit text mask of a table part: twice the picture's width and height, ink set where
// text was drawn, blended onto the picture at the end as five coverage levels per pixel.  Texts
// are drawn in the platform's fonts; a face that is not installed is replaced there at drawing
// time, the table's settings keep the name they hold.
class TTableTextMask {
public:
    // The canvas resolution the point sizes of the settings refer to.
    static constexpr std::int32_t kPixelsPerInch = 96;

    // Sizes the mask for a picture of that size (kept when unchanged) and clears it.
    bool Prepare(std::int32_t imageWidth, std::int32_t imageHeight);
    bool Prepared() const { return prepared_; }
    // The font of the following texts; `height` as the platform's font height (above 0 the cell
    // height, below 0 the character height).
    void SetFont(const std::string& face, std::int32_t height, bool bold, bool italic);
    // A font of `points` at the mask's resolution.
    void SetFontPoints(const std::string& face, double points, bool bold, bool italic);
    const platform::FontSpec& Font() const { return font_; }
    // Width and cell height of a text in mask pixels.
    platform::TextExtent Measure(std::string_view text) const;
    // Whether a line in the current font whose cell's top lies at row y of the mask can ink the
    // mask at all; a line that cannot is better not made.
    bool LineCanShow(std::int32_t y);
    // Draws a line of text with the top-left corner of its cell at (x, y) of the mask.
    void Draw(std::int32_t x, std::int32_t y, std::string_view text);
    // The same, only inside `clip` (mask pixels).
    void DrawClipped(const IntRect& clip, std::int32_t x, std::int32_t y, std::string_view text);
    // A line of text turned a quarter: counter-clockwise it reads upward from (x, y), its cell
    // lying right of x; clockwise it reads downward, its cell lying left of x.
    void DrawTurned(std::int32_t x, std::int32_t y, std::string_view text, bool counterClockwise);
    // Blends the mask onto the picture in a colour 0x00RRGGBB.
    void BlendOnto(TImg& image, std::uint32_t colour);

private:
    // Draws the text into a mask of its own size; false when nothing could be drawn.
    bool DrawLine(platform::CoverageMask& line, std::string_view text) const;
    void SetBit(std::int64_t x, std::int64_t y);

    platform::CoverageMask mask_;
    platform::FontSpec font_;
    // The rows the current font inks, asked once for each font.
    std::optional<platform::InkRows> inkRows_;
    bool prepared_ = false;
};

}  // namespace tallisk
