#include "platform/qt/QtTextRaster.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/qt/QtTextLine.h"

namespace tallisk::platform {
namespace {

constexpr int kDefaultPixelSize = 16;

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The cell height (ascent + descent) of the font at 1000 pixels.  Measuring it costs far more than
// drawing a short text, and tables draw hundreds of texts in one or two fonts: the answer is kept
// (a plain value, so nothing outlives the application that it needs).
double CellOf1000(const QFont& font) {
    static std::map<std::tuple<QString, bool, bool, bool>, double> known;
    const auto key = std::make_tuple(font.families().join(QLatin1Char(',')), font.bold(), font.italic(),
                                     font.styleStrategy() == QFont::NoAntialias);
    auto it = known.find(key);
    if (it == known.end()) {
        QFont probe = font;
        probe.setPixelSize(1000);
        it = known.emplace(key, QFontMetricsF(probe).height()).first;
    }
    return it->second;
}

QFont MakeFont(const FontSpec& spec, bool antialias) {
    const QString family = InstalledFamily(spec.Name);
    const QString fallback = QString::fromLatin1(kDefaultJapaneseFont);
    QFont font;
    font.setFamilies({family, fallback});
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    if (!antialias) font.setStyleStrategy(QFont::NoAntialias);
    int pixels = kDefaultPixelSize;
    if (spec.Height < 0) {
        pixels = -spec.Height;
    } else if (spec.Height > 0) {
        // A cell height: find the em size whose ascent + descent comes to it.
        const double cell = CellOf1000(font);
        pixels = cell > 0 ? static_cast<int>(std::lround(spec.Height * 1000.0 / cell)) : spec.Height;
    }
    font.setPixelSize(std::clamp(pixels, 1, 0xFFFF));
    return font;
}

struct Box {
    int left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

// The rows every line of the font keeps to (see TextRaster::LineInkRows).  Only marks stacked
// higher or lower than any script sets them reach beyond; their ink there is left out.
InkRows InkRowsOf(const QFont& font) { return InkRowsOfEm(font.pixelSize()); }

// Where the line's ink can fall inside a target of width x height, with a margin for
// anti-aliasing and italic overhang.
Box InkBox(const QFont& font, const QString& text, int x, int y, int width, int height) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(text);
    const int margin = 2 + metrics.height() / 4;
    const InkRows rows = InkRowsOf(font);
    const long long left = std::max<long long>(0, 0LL + x + ink.left() - margin);
    const long long top =
        std::max<long long>({0, 0LL + y + metrics.ascent() + ink.top() - margin, 0LL + y + rows.Top});
    const long long right = std::min<long long>(width, 0LL + x + ink.right() + 1 + margin);
    const long long bottom = std::min<long long>(
        {0LL + height, 0LL + y + metrics.ascent() + ink.bottom() + 1 + margin, 0LL + y + rows.Bottom});
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max(left, right)),
            static_cast<int>(std::max(top, bottom))};
}

// Lines kept at most, and the longest text and the most pixels of a line worth keeping.
constexpr std::size_t kMaxKnownLines = 8192;
constexpr std::size_t kMaxKnownText = 256;
constexpr std::int64_t kMaxKnownPixels = 1 << 20;

// The whole line in one-bit ink (coverage of at least half) relative to its cell's corner; none
// when it is too large to keep.
std::optional<GlyphInk> RenderMonoLine(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(text);
    const int margin = 2 + metrics.height() / 4;
    const std::int64_t width = std::int64_t{ink.width()} + 2 * margin;
    const std::int64_t height = std::int64_t{ink.height()} + 2 * margin;
    if (width <= 0 || height <= 0 || width * height > kMaxKnownPixels) return std::nullopt;
    const int left = ink.left() - margin;
    const InkRows rows = InkRowsOf(font);
    const int top = std::max(metrics.ascent() + ink.top() - margin, rows.Top);
    const int bottom = static_cast<int>(
        std::min<std::int64_t>(std::int64_t{metrics.ascent()} + ink.top() - margin + height, rows.Bottom));
    if (bottom <= top) return GlyphInk{};
    QImage image = CoverageCanvas(static_cast<int>(width), bottom - top);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(-left, -top + QFontMetricsF(font).ascent()), text);
    }
    return InkOfCoverage(image, left, top);
}

}  // namespace

bool QtTextRaster::Available() const { return QGuiApplication::instance() != nullptr; }

QtTextRaster::KnownLine* QtTextRaster::Known(const FontSpec& spec, std::string_view utf8) {
    if (utf8.size() > kMaxKnownText) return nullptr;
    if (known_.size() >= kMaxKnownLines) known_.clear();
    return &known_[LineKey{spec.Name, spec.Height, spec.Bold, spec.Italic, std::string(utf8)}];
}

InkRows QtTextRaster::LineInkRows(const FontSpec& spec) {
    // Without an application nothing is drawn at all.
    if (!Available()) return {};
    return InkRowsOf(MakeFont(spec, false));
}

TextExtent QtTextRaster::Measure(const FontSpec& spec, std::string_view utf8) {
    if (!Available()) return {};
    KnownLine* known = Known(spec, utf8);
    if (known && known->Extent) return *known->Extent;
    const QFontMetrics metrics(MakeFont(spec, true));
    const TextExtent extent{metrics.horizontalAdvance(ToQString(utf8)), metrics.height(), metrics.ascent()};
    if (known) known->Extent = extent;
    return extent;
}

bool QtTextRaster::Draw(Bitmap& target, const FontSpec& spec, std::string_view utf8, std::int32_t x,
                        std::int32_t y, std::uint32_t colour) {
    if (!Available()) return false;
    target.ConvertTo32();
    if (target.BitsPerPixel != 32) return false;
    const QString text = ToQString(utf8);
    const QFont font = MakeFont(spec, true);
    const Box box = InkBox(font, text, x, y, target.Width, target.Height);
    if (text.isEmpty() || box.Empty()) return true;

    // The text goes over the colours as if they were opaque; the alpha bytes stay the caller's.
    QImage image(box.right - box.left, box.bottom - box.top, QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
        const std::uint32_t* src = target.Row32(box.top + row) + box.left;
        auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(row));
        for (int col = 0; col < image.width(); ++col) dst[col] = src[col] | 0xFF000000u;
    }
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(static_cast<QRgb>(colour | 0xFF000000u)));
        painter.drawText(QPointF(x - box.left, y - box.top + QFontMetricsF(font).ascent()), text);
    }
    for (int row = 0; row < image.height(); ++row) {
        std::uint32_t* dst = target.Row32(box.top + row) + box.left;
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        for (int col = 0; col < image.width(); ++col)
            dst[col] = (dst[col] & 0xFF000000u) | (src[col] & 0x00FFFFFFu);
    }
    return true;
}

bool QtTextRaster::DrawMask(CoverageMask& target, const FontSpec& spec, std::string_view utf8, std::int32_t x,
                            std::int32_t y) {
    if (!Available() || (target.BitsPerPixel != 1 && target.BitsPerPixel != 8)) return false;
    if (static_cast<std::int64_t>(target.Bits.size()) < target.Stride() * target.Height) return false;
    const bool mono = target.BitsPerPixel == 1;
    if (mono && !utf8.empty()) {
        KnownLine* known = Known(spec, utf8);
        if (known && !known->Mono) known->Mono = RenderMonoLine(MakeFont(spec, false), ToQString(utf8));
        if (known && known->Mono) {
            AddInk(*known->Mono, target, x, y);
            return true;
        }
    }
    // Lines not worth keeping, and coverage masks, are drawn clipped to the target.
    const QString text = ToQString(utf8);
    const QFont font = MakeFont(spec, !mono);
    const Box box = InkBox(font, text, x, y, target.Width, target.Height);
    if (text.isEmpty() || box.Empty()) return true;

    QImage image(box.right - box.left, box.bottom - box.top, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(x - box.left, y - box.top + QFontMetricsF(font).ascent()), text);
    }
    const std::int64_t stride = target.Stride();
    const int width = image.width();
    const int height = image.height();
    for (int row = 0; row < height; ++row) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        std::uint8_t* dst = target.Bits.data() + (box.top + row) * stride;
        for (int col = 0; col < width; ++col) {
            const std::uint32_t coverage = src[col] >> 24;
            const int px = box.left + col;
            if (mono) {
                if (coverage >= 128) dst[px / 8] |= static_cast<std::uint8_t>(0x80 >> (px % 8));
            } else {
                dst[px] = static_cast<std::uint8_t>(std::max<std::uint32_t>(dst[px], coverage));
            }
        }
    }
    return true;
}

std::vector<std::uint32_t> QtTextRaster::GlyphIndexes(const FontSpec& spec, std::string_view utf8) {
    if (!Available()) return {};
    return GlyphIndexesOf(ToQString(utf8), MakeFont(spec, true));
}

std::string QtTextRaster::FamilyUsed(const FontSpec& spec) {
    if (!Available()) return {};
    return QFontInfo(MakeFont(spec, true)).family().toStdString();
}

void InstallQtTextRaster() {
    static QtTextRaster raster;
    SetTextRaster(&raster);
}

}  // namespace tallisk::platform
