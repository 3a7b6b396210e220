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

#include "platform/qt/QtTextLine.h"

namespace tallisk::platform {
namespace {

constexpr int kDefaultPixelSize = 16;

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QFont MakeFont(const FontSpec& spec, bool antialias) {
    QString family = ToQString(spec.Name);
    const QString fallback = QString::fromLatin1(kDefaultJapaneseFont);
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) family = fallback;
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
        QFont probe = font;
        probe.setPixelSize(1000);
        const double cell = QFontMetricsF(probe).height();
        pixels = cell > 0 ? static_cast<int>(std::lround(spec.Height * 1000.0 / cell)) : spec.Height;
    }
    font.setPixelSize(std::clamp(pixels, 1, 0xFFFF));
    return font;
}

struct Box {
    int left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

// Where the line's ink can fall inside a target of width x height, with a margin for
// anti-aliasing and italic overhang.
Box InkBox(const QFont& font, const QString& text, int x, int y, int width, int height) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(text);
    const int margin = 2 + metrics.height() / 4;
    const long long left = std::max<long long>(0, 0LL + x + ink.left() - margin);
    const long long top = std::max<long long>(0, 0LL + y + metrics.ascent() + ink.top() - margin);
    const long long right = std::min<long long>(width, 0LL + x + ink.right() + 1 + margin);
    const long long bottom =
        std::min<long long>(height, 0LL + y + metrics.ascent() + ink.bottom() + 1 + margin);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max(left, right)),
            static_cast<int>(std::max(top, bottom))};
}

}  // namespace

bool QtTextRaster::Available() const { return QGuiApplication::instance() != nullptr; }

TextExtent QtTextRaster::Measure(const FontSpec& spec, std::string_view utf8) {
    if (!Available()) return {};
    const QFontMetrics metrics(MakeFont(spec, true));
    return {metrics.horizontalAdvance(ToQString(utf8)), metrics.height(), metrics.ascent()};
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
    for (int row = 0; row < image.height(); ++row) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        std::uint8_t* dst = target.Bits.data() + (box.top + row) * stride;
        for (int col = 0; col < image.width(); ++col) {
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
