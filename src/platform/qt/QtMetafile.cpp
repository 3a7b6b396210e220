#include "platform/qt/QtMetafile.h"

#include <QClipboard>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tallisk::platform {
namespace {

QColor Opaque(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)); }

QPolygonF Ring(const std::vector<MetafilePoint>& points) {
    QPolygonF ring;
    ring.reserve(static_cast<qsizetype>(points.size()));
    for (const MetafilePoint& p : points) ring << QPointF(p.X, p.Y);
    return ring;
}

}  // namespace

bool QtMetafileService::Paint(Bitmap& target, const std::vector<MetafileShape>& shapes) {
    if (target.BitsPerPixel != 32 || target.Width <= 0 || target.Height <= 0) return false;
    // The bitmap's rows are 0xAARRGGBB words: Qt's ARGB32, converted for painting and back.
    QImage image(target.Bits.data(), target.Width, target.Height, static_cast<qsizetype>(target.Stride()),
                 QImage::Format_ARGB32);
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const MetafileClip* clip = nullptr;
        for (const MetafileShape& shape : shapes) {
            if (shape.Clip.get() != clip) {
                clip = shape.Clip.get();
                painter.setClipping(false);
                bool first = true;
                if (clip) {
                    for (const std::vector<std::vector<MetafilePoint>>& area : clip->Areas) {
                        QPainterPath path;
                        path.setFillRule(Qt::OddEvenFill);
                        for (const std::vector<MetafilePoint>& ring : area) path.addPolygon(Ring(ring));
                        painter.setClipPath(path, first ? Qt::ReplaceClip : Qt::IntersectClip);
                        first = false;
                    }
                }
            }
            painter.setPen(shape.Stroke ? QPen(Opaque(shape.PenColour), shape.PenWidth, Qt::SolidLine,
                                               Qt::RoundCap, Qt::RoundJoin)
                                        : QPen(Qt::NoPen));
            painter.setBrush(shape.Fill ? QBrush(Opaque(shape.FillColour)) : QBrush(Qt::NoBrush));
            switch (shape.What) {
                case MetafileShape::Kind::Text: {
                    if (shape.Rings.empty() || shape.Rings[0].empty() || shape.FontHeight == 0) break;
                    QFont font(QString::fromStdString(shape.Face));
                    font.setPixelSize(std::max(1, int(std::lround(std::abs(shape.FontHeight)))));
                    font.setWeight(static_cast<QFont::Weight>(std::clamp(shape.Weight, 100, 900)));
                    font.setItalic(shape.Italic);
                    painter.setFont(font);
                    painter.setPen(Opaque(shape.PenColour));
                    const QFontMetricsF metrics(font);
                    const QString text = QString::fromStdString(shape.Text);
                    const double width = metrics.horizontalAdvance(text);
                    double x = shape.Rings[0][0].X, y = shape.Rings[0][0].Y;
                    x -= shape.AlignX == 1 ? width / 2 : shape.AlignX == 2 ? width : 0;
                    y += shape.AlignY == 0 ? metrics.ascent() : shape.AlignY == 2 ? -metrics.descent() : 0;
                    painter.drawText(QPointF(x, y), text);
                    break;
                }
                case MetafileShape::Kind::Image: {
                    if (shape.Rings.empty() || shape.Rings[0].size() != 2 || shape.ImageWidth <= 0 ||
                        shape.ImageHeight <= 0 ||
                        shape.Pixels.size() != std::size_t(shape.ImageWidth) * std::size_t(shape.ImageHeight))
                        break;
                    const QImage picture(reinterpret_cast<const uchar*>(shape.Pixels.data()), shape.ImageWidth,
                                         shape.ImageHeight, static_cast<qsizetype>(shape.ImageWidth) * 4,
                                         QImage::Format_ARGB32);
                    const MetafilePoint& a = shape.Rings[0][0];
                    const MetafilePoint& b = shape.Rings[0][1];
                    // A box given right to left or bottom to top mirrors the picture.
                    const QImage placed = picture.mirrored(b.X < a.X, b.Y < a.Y);
                    painter.drawImage(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized(), placed);
                    break;
                }
                case MetafileShape::Kind::Polyline:
                    if (!shape.Rings.empty()) painter.drawPolyline(Ring(shape.Rings[0]));
                    break;
                case MetafileShape::Kind::Ellipse:
                    if (!shape.Rings.empty() && shape.Rings[0].size() == 2) {
                        const MetafilePoint& a = shape.Rings[0][0];
                        const MetafilePoint& b = shape.Rings[0][1];
                        painter.drawEllipse(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized());
                    }
                    break;
                case MetafileShape::Kind::Polygon: {
                    QPainterPath path;
                    path.setFillRule(shape.Winding ? Qt::WindingFill : Qt::OddEvenFill);
                    for (const std::vector<MetafilePoint>& ring : shape.Rings) {
                        if (ring.empty()) continue;
                        path.addPolygon(Ring(ring));
                        path.closeSubpath();
                    }
                    painter.drawPath(path);
                    break;
                }
            }
        }
    }
    const QImage result = canvas.convertToFormat(QImage::Format_ARGB32);
    for (std::int32_t y = 0; y < target.Height; ++y)
        std::memcpy(target.Row32(y), result.constScanLine(y), static_cast<std::size_t>(target.Width) * 4);
    return true;
}

std::string QtMetafileService::ClipboardMetafile() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    // Office programs on Linux offer their drawings as WMF or EMF under these names.
    for (const QString& format : data->formats()) {
        const QString lower = format.toLower();
        if (!lower.contains(QStringLiteral("emf")) && !lower.contains(QStringLiteral("wmf"))) continue;
        const QByteArray bytes = data->data(format);
        Metafile probe;
        const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (probe.Load(text)) return text;
    }
    return {};
}

}  // namespace tallisk::platform
