/*
 * Measures and draws short runs of text with Qt, and takes rich or plain text from the clipboard.
 * Measuring, drawing and glyph lookup share one way of making a font. Drawing paints the text in
 * white first: for a bitmap the coverage is then given the format's colour and blended, while for
 * a one-bit mask it becomes an ink that is added to the mask. Extents and inks are cached in the
 * engine without a lock, so calls must not overlap between threads.
 */
#include "platform/qt/QtRichText.h"

#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/RichTextRtf.h"
#include "platform/qt/QtTextLine.h"
namespace tallisk::platform {
namespace {

// The characters are copied by length, so the view needs no terminating zero.
QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

bool IsVerticalFace(const std::string& face) { return !face.empty() && face[0] == '@'; }

// Characters that stand upright in a vertical line (the rest lie on their side).
bool UprightInVertical(char16_t c) {
    // The range that starts at 0xFF00 stops at 0xFF60, so the halfwidth forms after it lie on
    // their side, as Latin letters do.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// The leading @ marks vertical writing and is not part of the family name, so it comes off before
// the lookup.
QString Family(const std::string& face) {
    return InstalledFamily(IsVerticalFace(face) ? face.substr(1) : face);
}

bool HasBoldFace(const QString& family) {
    // Answers are kept across calls because listing a family's styles is slow. A font installed
    // later goes unnoticed for a family already in the map, until the map is emptied for having
    // grown past 256 entries.
    static std::map<QString, bool> known;
    auto it = known.find(family);
    if (it != known.end()) return it->second;
    bool bold = false;
    // Any style of demi-bold weight or heavier counts; a family without styles gives false.
    for (const QString& style : QFontDatabase::styles(family))
        bold = bold || QFontDatabase::weight(family, style) >= QFont::DemiBold;
    if (known.size() > 256) known.clear();
    known.emplace(family, bold);
    return bold;
}

// Bold of a family without a bold face is drawn by overstriking the regular glyphs this many
// pixels to the right (the widening FreeType's emboldening gives), at every size alike; Qt's own
// emboldening is lost on large glyphs, which it draws as outlines.  `font` comes from MakeFont,
// which asks for bold only where the family has the face.
int SyntheticBoldWidth(const RichCharFormat& format, const QFont& font) {
    if (!format.Bold || font.bold()) return 0;
    // Size 20 and size 24 give 1 pixel, size 72 gives 3.
    return std::max(1, font.pixelSize() / 24);
}

QFont MakeFont(const RichCharFormat& format, std::int32_t pixels, bool antialias) {
    QFont font;
    const QString family = Family(format.Face);
    // The second family supplies glyphs that the first one lacks.
    font.setFamilies({family, QString::fromLatin1(kDefaultJapaneseFont)});
    // The sign of the size is dropped and zero becomes 1, since Qt needs a positive pixel size:
    // -16 gives 16.
    font.setPixelSize(std::clamp(pixels < 0 ? -pixels : pixels, 1, 0xFFFF));
    font.setBold(format.Bold && HasBoldFace(family));
    font.setItalic(format.Italic);
    font.setUnderline(format.Underline);
    font.setStrikeOut(format.StrikeOut);
    // One-bit ink is made from text with hard edges; smoothed edges would have to be cut at some
    // threshold.
    if (!antialias) font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

qreal Advance(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    const QTextLine line = LayOutSingleLine(layout);
    return line.isValid() ? line.horizontalAdvance() : 0.0;
}

// Paints the text white into `image` (offset by the box), one character at a time for a vertical
// face so that upright characters can be turned.
void PaintText(QPainter& painter, const QFont& font, const RichCharFormat& format, const QString& text,
               double x, double baseline) {
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int bold = SyntheticBoldWidth(format, font);
    const auto draw = [&painter, bold](QPointF at, const QString& run) {
        // A width of 2 draws three copies, at 0, 1 and 2 pixels; a width of 0 draws the text once.
        for (int dx = 0; dx <= bold; ++dx) painter.drawText(at + QPointF(dx, 0), run);
    };
    if (!IsVerticalFace(format.Face)) {
        // Horizontal text goes to Qt as one run, which keeps its kerning and shaping.
        draw(QPointF(x, baseline), text);
        return;
    }
    const QFontMetricsF metrics(font);
    const double cell = metrics.height();
    const double top = baseline - metrics.ascent();
    for (QChar c : text) {
        const QString one(c);
        const double advance = Advance(font, one);
        if (UprightInVertical(c.unicode())) {
            // A quarter turn counter-clockwise, centred in the cell, so that turning the whole
            // line clockwise stands it upright again.
            painter.save();
            // After the turn the glyph runs upwards from this origin. With advance 16, cell 20,
            // and x and top at 0, the origin is (-2, 18): the glyph covers 2 to 18 vertically and
            // -2 to 18 across, centred on its advance and in the cell.
            painter.translate(x + advance / 2 - cell / 2, top + (cell - advance) / 2 + advance);
            painter.rotate(-90);
            // The overstrike for bold runs along the turned axis, so it too points right once the
            // line has been stood up.
            draw(QPointF(0, metrics.ascent()), one);
            painter.restore();
        } else {
            draw(QPointF(x, baseline), one);
        }
        x += advance;
    }
}

// Colour is left out on purpose: neither extents nor ink depend on it. Any new format field that
// changes the shape of the text must be added here, or the caches will return results for another
// format.
std::string CacheKey(const RichCharFormat& f, std::int32_t pixels, std::u16string_view text) {
    std::string key = f.Face;
    // The zero byte ends the face name; the flags and size after it have a fixed length, so
    // different inputs do not run together into one key.
    key += '\0';
    key += static_cast<char>((f.Bold ? 1 : 0) | (f.Italic ? 2 : 0) | (f.Underline ? 4 : 0) |
                             (f.StrikeOut ? 8 : 0));
    key.append(reinterpret_cast<const char*>(&pixels), sizeof pixels);
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return key;
}

constexpr std::size_t kMaxCachedExtents = 16384;
constexpr std::int64_t kMaxCachedInkBytes = 32LL * 1024 * 1024;
// The largest glyph drawn (a byte a pixel while it is drawn).
constexpr std::int64_t kMaxGlyphPixels = 64LL * 1024 * 1024;
// In UTF-16 units. This limits what Measure keeps; InkFor caches text of any length and is held
// back by bytes.
constexpr std::size_t kMaxCachedTextLength = 4;
// Pasted RTF beyond this is not read (the text kept from it is far shorter).
constexpr qsizetype kMaxPastedRtfBytes = 16 * 1024 * 1024;

}  // namespace

bool QtRichText::Available() const { return QGuiApplication::instance() != nullptr; }

TextExtent QtRichText::Measure(const RichCharFormat& format, std::int32_t pixels, std::u16string_view text) {
    if (!Available()) return {};
    const bool cached = text.size() <= kMaxCachedTextLength;
    std::string key;
    if (cached) {
        key = CacheKey(format, pixels, text);
        auto it = extents_.find(key);
        if (it != extents_.end()) return it->second;
    }
    const QFont font = MakeFont(format, pixels, true);
    const QFontMetricsF metrics(font);
    // Height and ascent come from the font, not the text, so empty text still has the height of a
    // line. The three values are rounded separately.
    const TextExtent e{static_cast<std::int32_t>(std::lround(Advance(font, ToQString(text)))),
                       static_cast<std::int32_t>(std::lround(metrics.height())),
                       static_cast<std::int32_t>(std::lround(metrics.ascent()))};
    if (cached) {
        // A full cache is emptied as a whole, which needs no record of what was used last.
        if (extents_.size() >= kMaxCachedExtents) extents_.clear();
        extents_.emplace(std::move(key), e);
    }
    return e;
}

// The reference stays good until a later call empties the cache, so use it at once, as DrawMask
// does.
const GlyphInk& QtRichText::InkFor(const RichCharFormat& format, std::int32_t pixels,
                                   std::u16string_view text) {
    std::string key = CacheKey(format, pixels, text);
    auto it = inks_.find(key);
    if (it != inks_.end()) return it->second;
    const QString s = ToQString(text);
    const QFont font = MakeFont(format, pixels, false);
    const QFontMetricsF metrics(font);
    const double advance = Advance(font, s);
    // Room for italic overhang and for glyphs turned in their cells.
    const int padX = std::clamp(pixels, 0, 0xFFFF) / 2 + 2;
    // At size 16 the margins are 10 pixels at the sides and 6 above and below; they also take up
    // the fractions cut off below.
    const int padY = std::clamp(pixels, 0, 0xFFFF) / 4 + 2;
    const int left = -padX;
    const int top = -static_cast<int>(metrics.ascent()) - padY;
    // The cap keeps the conversion to int in range for very long text; the area test below then
    // turns such a run away.
    const int width = static_cast<int>(std::min(advance, 1e6)) + 2 * padX;
    const int height = static_cast<int>(std::min(metrics.ascent() + metrics.descent(), 1e6)) + 2 * padY;
    GlyphInk ink;
    // The area is computed in 64 bits because two capped sides can multiply to about 10^12. Empty
    // or oversized text leaves the ink empty, and that result is cached as well.
    if (width > 0 && height > 0 && std::int64_t{width} * height <= kMaxGlyphPixels && !s.isEmpty()) {
        QImage image = CoverageCanvas(width, height);
        {
            QPainter painter(&image);
            // The baseline starts at (-left, -top) in the image, and the same two offsets turn the
            // ink's position back to one relative to that start.
            PaintText(painter, font, format, s, -left, -top);
        }
        ink = InkOfCoverage(image, left, top);
    }
    // Emptying comes before the insertion, so the new ink survives and can be returned, even if it
    // alone exceeds the limit. inkBytes_ must be reset together with the map.
    if (inkBytes_ + static_cast<std::int64_t>(ink.Bits.size()) > kMaxCachedInkBytes) {
        inks_.clear();
        inkBytes_ = 0;
    }
    // Counted before the ink is moved into the map, while its size can still be read.
    inkBytes_ += static_cast<std::int64_t>(ink.Bits.size());
    return inks_.emplace(std::move(key), std::move(ink)).first->second;
}

bool QtRichText::DrawMask(CoverageMask& mask, const RichCharFormat& format, std::int32_t pixels,
                          std::u16string_view text, std::int32_t x, std::int32_t baseline) {
    if (!Available() || mask.BitsPerPixel != 1) return false;
    // The buffer must really hold all rows before ink is written into it.
    if (static_cast<std::int64_t>(mask.Bits.size()) < mask.Stride() * mask.Height) return false;
    AddInk(InkFor(format, pixels, text), mask, x, baseline);
    return true;
}

bool QtRichText::Draw(Bitmap& target, const RichCharFormat& format, std::int32_t pixels,
                      std::u16string_view text, std::int32_t x, std::int32_t baseline) {
    if (!Available()) return false;
    // The bitmap is converted in place, so its format can change even when the call then returns
    // false.
    target.ConvertTo32();
    if (target.BitsPerPixel != 32 || target.Width <= 0 || target.Height <= 0) return false;
    if (static_cast<std::int64_t>(target.Bits.size()) < target.Stride() * target.Height) return false;
    QImage image(target.Bits.data(), target.Width, target.Height, static_cast<qsizetype>(target.Stride()),
                 QImage::Format_ARGB32);
    QPainter painter(&image);
    // The text gets its own layer, as its coverage could not be told from the picture if it were
    // painted straight onto the target. A new QImage is uninitialised, hence the fill.
    QImage ink(target.Width, target.Height, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter inkPainter(&ink);
        PaintText(inkPainter, MakeFont(format, pixels, true), format, ToQString(text), x, baseline);
    }
    // The white ink becomes the format's colour, keeping its coverage.
    const QRgb colour = 0xFF000000u | (format.Colour & 0xFFFFFFu);
    for (int row = 0; row < ink.height(); ++row) {
        auto* line = reinterpret_cast<std::uint32_t*>(ink.scanLine(row));
        for (int col = 0; col < ink.width(); ++col) {
            const std::uint32_t a = line[col] >> 24;
            // Red at coverage 128 becomes 0x80800000: the layer is premultiplied, so the colour is
            // scaled by its alpha.
            line[col] = a == 0 ? 0 : qPremultiply((colour & 0x00FFFFFFu) | a << 24);
        }
    }
    painter.drawImage(0, 0, ink);
    return true;
}

std::vector<std::uint32_t> QtRichText::GlyphIndexes(const RichCharFormat& format, std::int32_t pixels,
                                                    std::u16string_view text) {
    if (!Available()) return {};
    return GlyphIndexesOf(ToQString(text), MakeFont(format, pixels, true));
}

bool QtRichText::PasteRich(RichDocument& doc) {
    if (!Available()) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return false;
    // The first type that loads wins; one that is missing, too large or unreadable passes the turn
    // to the next.
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext"}) {
        const QString name = QString::fromLatin1(type);
        if (!data->hasFormat(name)) continue;
        const QByteArray bytes = data->data(name);
        if (bytes.size() > kMaxPastedRtfBytes) continue;
        if (LoadRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), doc))
            return true;
    }
    return false;
}

std::u16string QtRichText::ClipboardText() {
    if (!Available()) return {};
    QString text = QGuiApplication::clipboard()->text();
    // Text offered only as HTML comes as its plain text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (text.isEmpty() && data && data->hasHtml())
        text = QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    // The length is passed explicitly, so zero characters inside the text do not cut it short.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

void InstallQtRichText() {
    // Made on the first call and kept until the program ends, because the service holds its
    // address; further calls install the same engine.
    static QtRichText engine;
    SetRichText(&engine);
}

}  // namespace tallisk::platform
