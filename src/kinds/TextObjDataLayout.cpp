// The program's own line layout: every character drawn from a 4 x 4 oversampled one-bit glyph,
// lines (or, in vertical writing, columns) placed by the rich edit's attributes and alignment.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Colors.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

// A glyph mask above this many bytes is not drawn (a character larger than any picture).
constexpr std::int64_t kMaxMaskBytes = 64LL * 1024 * 1024;

struct LineMeasure {
    std::int32_t length = 0;   // L
    std::int32_t height = 0;   // h
    std::int32_t ascent = 0;   // A
    std::int32_t maxSize = 0;  // M
};

// Measures one line (or column) of the rich edit at `scale` the way both layouts do.
LineMeasure MeasureLine(const platform::RichDocument& edit, std::int32_t start, std::int32_t length,
                        double scale, std::int32_t charSpace, bool columnWidthBySize) {
    platform::RichTextEngine& engine = platform::CurrentRichText();
    const platform::RichCharFormat& first = edit.FormatAt(start);
    LineMeasure m;
    m.height = platform::FontPixels(scale * first.Size);
    if (edit.Consistent(start, length) && charSpace == 0) {
        const std::u16string_view text(edit.Chars().data() + start, static_cast<std::size_t>(length));
        const platform::TextExtent e = engine.Measure(first, m.height, text);
        m.length = e.Width;
        if (!columnWidthBySize) m.height = std::max(m.height, e.Height);
        m.ascent = e.Ascent;
        // Held to the font heights' range, so that centring on it cannot overflow.
        m.maxSize = std::clamp(TruncToInt32(scale * first.Size * 1.3364), -platform::kMaxFontPixels,
                               platform::kMaxFontPixels);
        return m;
    }
    double sum = 0;
    for (std::int32_t k = 0; k < length; ++k) {
        const platform::RichCharFormat& f = edit.FormatAt(start + k);
        const std::int32_t px = platform::FontPixels(scale * f.Size);
        const char16_t c = edit.Chars()[static_cast<std::size_t>(start + k)];
        const platform::TextExtent e = engine.Measure(f, px, std::u16string_view(&c, 1));
        sum = k + 1 < length ? TruncToInt32(e.Width + sum + scale * charSpace) : TruncToInt32(e.Width + sum);
        if (columnWidthBySize) {
            m.height = std::max(m.height, px);
        } else {
            m.height = std::max(m.height, e.Height);
        }
        m.ascent = std::max(m.ascent, e.Ascent);
        m.maxSize = std::max(m.maxSize, px);
    }
    m.length = TruncToInt32(sum);
    return m;
}

// A one-bit mask of the glyph drawn with the start of its baseline at (x, baseline); null when
// the mask would be too large or nothing can be drawn.
bool GlyphMask(MonoBitmap& out, const platform::RichCharFormat& format, std::int32_t pixels, char16_t c,
               std::int64_t width, std::int64_t height, std::int32_t x, std::int32_t baseline) {
    if (width <= 0 || height <= 0 || (width + 7) / 8 * height > kMaxMaskBytes) return false;
    platform::CoverageMask mask;
    if (!mask.Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 1)) return false;
    if (!platform::CurrentRichText().DrawMask(mask, format, pixels, std::u16string_view(&c, 1), x, baseline))
        return false;
    out.width = mask.Width;
    out.height = mask.Height;
    out.stride = static_cast<int>(mask.Stride());
    out.bits = std::move(mask.Bits);
    return true;
}

// Blends the mask's inked rows only, in whole blocks of four: blank rows would add nothing.
void BlendInkedRows(TImg& image, MonoBitmap& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height, bool turned) {
    const auto stride = static_cast<std::size_t>(mask.stride);
    if (stride == 0) return;
    const auto rows =
        static_cast<std::int32_t>(std::min<std::size_t>(mask.height, mask.bits.size() / stride));
    // Eight bytes at a time: most rows tested are blank ones above and below the glyph.
    auto inked = [&](std::int32_t row) {
        const std::uint8_t* b = mask.bits.data() + static_cast<std::size_t>(row) * stride;
        std::uint64_t any = 0;
        std::size_t k = 0;
        for (; k + 8 <= stride; k += 8) {
            std::uint64_t v;
            std::memcpy(&v, b + k, sizeof v);
            any |= v;
        }
        for (; k < stride; ++k) any |= b[k];
        return any != 0;
    };
    std::int32_t first = 0;
    while (first < rows && !inked(first)) ++first;
    if (first == rows) return;
    std::int32_t last = rows;
    while (last > first && !inked(last - 1)) --last;
    first = first / 4 * 4;
    mask.bits.erase(mask.bits.begin(), mask.bits.begin() + static_cast<std::ptrdiff_t>(first * stride));
    mask.height -= first;
    const std::int32_t blocks = std::min(height - first / 4, (last - first + 3) / 4);
    image.BlendMask4x(mask, colour, x, y + first / 4, width, blocks, turned, true);
}

// Gives a face its vertical-writing form (an '@' before the name) unless it has it already.
void MakeVerticalFace(platform::RichCharFormat& f) {
    if (f.Face.empty() || f.Face[0] != '@') f.Face = "@" + f.Face;
}

// One character as the line walk hands it to be drawn.
struct PlacedChar {
    platform::RichCharFormat format;  // in vertical writing without its underline, drawn apart
    bool underline = false;
    char16_t code = 0;
    std::int32_t size = 0;        // font pixels at the scale
    std::int32_t advance = 0;     // D: the oversampled advance, character spacing included
    platform::TextExtent extent;  // oversampled
    std::int32_t along = 0;       // where the character starts along its line
    std::int32_t across = 0;      // where its line starts across the lines
};

// Walks the lines (in vertical writing, the columns) of the edit the way both layouts do: each
// line is aligned within `room` along it, its characters handed to `draw`, and the walk stops
// once a line starts past `depth`. Sets the size of what was laid out, margins taken off.
template <typename Draw>
void WalkLines(const platform::RichDocument& edit, bool vertical, std::int32_t room, std::int32_t depth,
               std::int32_t lineSpace, std::int32_t charSpace, double d, std::int32_t& outWidth,
               std::int32_t& outHeight, Draw draw) {
    platform::RichTextEngine& engine = platform::CurrentRichText();
    const std::int32_t margin = TruncToInt32(6 * d);
    std::int32_t along = margin;
    std::int32_t across = margin;
    std::int32_t longest = 0;
    for (std::int32_t line = 0; line < edit.LineCount(); ++line) {
        const std::int32_t start = edit.LineStart(line);
        const std::int32_t length = edit.LineLength(line);
        PumpMessages();
        const LineMeasure m = MeasureLine(edit, start, length, d, charSpace, vertical);
        const platform::RichAlign align = edit.Alignment(line);
        if (align == platform::RichAlign::Centre) along = (room - m.length) / 2;
        if (align == platform::RichAlign::Right) along = room - m.length;
        for (std::int32_t k = 0; k < length; ++k) {
            PlacedChar pc;
            pc.format = edit.FormatAt(start + k);
            pc.underline = pc.format.Underline;
            if (vertical) pc.format.Underline = false;
            pc.code = edit.Chars()[static_cast<std::size_t>(start + k)];
            pc.size = platform::FontPixels(d * pc.format.Size);
            pc.extent = engine.Measure(pc.format, 4 * pc.size, std::u16string_view(&pc.code, 1));
            pc.advance = pc.extent.Width;
            if (k + 1 < length) pc.advance += TruncToInt32(d * 4 * charSpace);
            if (pc.advance <= 0) continue;
            pc.along = along;
            pc.across = across;
            draw(pc, m, align);
            along += (pc.advance + 2) / 4 - 1;
        }
        longest = std::max(longest, along);
        along = margin;
        across = TruncToInt32(d * lineSpace + m.height + across);
        if (across > depth) break;
    }
    const std::int32_t alongSize = std::max(1, TruncToInt32(longest - 6 * d));
    const std::int32_t acrossSize = std::max(1, TruncToInt32(across - 6 * d));
    outWidth = vertical ? acrossSize : alongSize;
    outHeight = vertical ? alongSize : acrossSize;
}

}  // namespace

void TTextObjDataF::UseVerticalFaces() { RichEdit.ChangeFormat(0, RichEdit.Length(), MakeVerticalFace); }

void TTextObjDataF::LayoutHorizontal(TImg& image, std::int32_t lineSpace, std::int32_t charSpace, double d,
                                     std::int32_t& outWidth, std::int32_t& outHeight) {
    auto draw = [&](const PlacedChar& pc, const LineMeasure& m, platform::RichAlign align) {
        const std::int32_t D = pc.advance;
        std::int32_t top = pc.across;
        if (align == platform::RichAlign::Centre) top = pc.across - (m.maxSize - pc.size) / 2;
        if (align == platform::RichAlign::Right) top = pc.across + pc.size - m.ascent;
        // The glyph lies at column D of a 4D-wide mask; only the columns that can hold its ink
        // (half a glyph of overhang either side) are made and blended, in whole 4-pixel blocks.
        const std::int64_t skip = std::max<std::int64_t>(0, D - D / 2) / 4 * 4;
        const std::int64_t right = std::min<std::int64_t>(4LL * D, 2LL * D + D / 2 + 4);
        const std::int64_t blocks = (right - skip + 3) / 4;
        MonoBitmap mask;
        if (GlyphMask(mask, pc.format, 4 * pc.size, pc.code, 4 * blocks, 4LL * m.height,
                      static_cast<std::int32_t>(D - skip), 4 * m.ascent))
            BlendInkedRows(image, mask, SwapRedBlue(pc.format.Colour),
                           static_cast<std::int32_t>(pc.along - D / 4 + skip / 4), top,
                           static_cast<std::int32_t>(blocks), m.height, false);
    };
    WalkLines(RichEdit, false, image.Width, image.Height, lineSpace, charSpace, d, outWidth, outHeight, draw);
}

void TTextObjDataF::LayoutVertical(TImg& image, std::int32_t lineSpace, std::int32_t charSpace, double d,
                                   std::int32_t& outWidth, std::int32_t& outHeight) {
    auto draw = [&](const PlacedChar& pc, const LineMeasure& m, platform::RichAlign) {
        const std::int32_t D = pc.advance;
        const std::int32_t G = pc.extent.Height;
        const std::int64_t maskWidth = pc.format.Italic ? 2LL * D : D;
        MonoBitmap mask;
        if (!GlyphMask(mask, pc.format, 4 * pc.size, pc.code, maskWidth, G, 0, pc.extent.Ascent)) return;
        if (pc.underline) {
            // A vertical line's underline runs along its right side.
            const std::int32_t rows = std::min(mask.height - 1, m.height * 6 / 24);
            for (std::int32_t r = 0; r <= rows; ++r) {
                for (std::int32_t col = 0; col < D && col < mask.width; ++col)
                    mask.bits[static_cast<std::size_t>(r) * mask.stride + col / 8] |=
                        static_cast<std::uint8_t>(0x80 >> (col % 8));
            }
        }
        const std::int32_t across = pc.across + (m.height + 1 - pc.size) / 2;
        BlendInkedRows(image, mask, SwapRedBlue(pc.format.Colour), pc.along, across,
                       static_cast<std::int32_t>(maskWidth / 4), G / 4, true);
    };
    WalkLines(RichEdit, true, image.Height, image.Width, lineSpace, charSpace, d, outWidth, outHeight, draw);
}

IntRect TTextObjData::MeasureText(std::int32_t loaded) {
    platform::RichTextEngine& engine = platform::CurrentRichText();
    if (!engine.Available()) return CentredRect(Owner().Width, Owner().Height);
    if (loaded == 0) LoadIntoRichEdit();
    const platform::RichDocument& edit = TextObjDataF().RichEdit;
    constexpr std::int32_t kCanvas = 8192;
    std::int32_t counted = edit.LineCount();
    while (counted > 0 && edit.LineLength(counted - 1) == 0) --counted;
    std::int64_t widest = 0;
    std::int64_t total = 0;
    for (std::int32_t line = 0; line < counted; ++line) {
        const std::int32_t start = edit.LineStart(line);
        const std::int32_t length = edit.LineLength(line);
        std::int32_t h = platform::FontPixels(edit.FormatAt(start).Size);
        PumpMessages();
        std::int64_t L = 0;
        for (std::int32_t k = 0; k < length; ++k) {
            platform::RichCharFormat f = edit.FormatAt(start + k);
            if (Vertical) MakeVerticalFace(f);
            const char16_t c = edit.Chars()[static_cast<std::size_t>(start + k)];
            const platform::TextExtent e =
                engine.Measure(f, platform::FontPixels(f.Size), std::u16string_view(&c, 1));
            L += e.Width;
            if (k + 1 < length) L += CharSpace;
            h = std::max(h, e.Height);
            if (k + 1 == length && c != u' ' && c != u'\u3000' && f.Italic) L += e.Width / 2;
        }
        widest = std::max(widest, L);
        total += LineSpace + h;
        if (total > kCanvas) break;
    }
    total -= LineSpace;
    widest = std::clamp<std::int64_t>(widest, 0, kCanvas);
    total = std::clamp<std::int64_t>(total, 0, kCanvas);
    const auto across = static_cast<std::int32_t>(widest + 12);
    const auto down = static_cast<std::int32_t>(total + 12);
    const std::int32_t w = Vertical ? down : across;
    const std::int32_t hh = Vertical ? across : down;
    const std::int32_t left = -(w / 2);
    const std::int32_t top = -(hh / 2);
    return {left, top, left + w, top + hh};
}

}  // namespace tallisk
