/*
 * Paints a list of metafile shapes into a 32-bit bitmap, and finds a metafile on the clipboard.
 * Painting wraps the bitmap's memory as a Qt image, works on a premultiplied copy of it, and
 * writes the rows back when the last shape is done. Shapes are painted in list order, since later
 * ones cover earlier ones, and for each the clip, pen and brush are set before its outline, text
 * or picture is drawn. Clip paths and pattern brushes are kept for the length of one call under
 * the addresses of the shapes' clip and pattern objects, so those must stay alive and unchanged
 * meanwhile.
 */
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
#include <optional>
#include <unordered_map>

namespace tallisk::platform {
namespace {

// The top byte is overwritten, so stray bits above the 24 colour bits do not matter: 0x000000FF
// and 0x120000FF both give solid blue.
QColor Opaque(std::uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)); }

// The points stay in order and the first is not repeated at the end: a polyline must stay open, so
// callers that want an area close the subpath themselves.
QPolygonF Ring(const std::vector<MetafilePoint>& points) {
    QPolygonF ring;
    ring.reserve(static_cast<qsizetype>(points.size()));
    for (const MetafilePoint& p : points) ring << QPointF(p.X, p.Y);
    return ring;
}

// With the odd-even rule a ring inside another cuts a hole, whichever way round either one runs.
QPainterPath Area(const std::vector<std::vector<MetafilePoint>>& rings) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<MetafilePoint>& ring : rings) {
        path.addPolygon(Ring(ring));
        path.closeSubpath();
    }
    return path;
}

// The area a clip leaves open, built step by step from the whole picture (with room around it, so
// that a moved clip still covers it).  The paths of the steps already built are kept: a file adds
// its clips one after another.
class ClipPaths {
public:
    explicit ClipPaths(const QRectF& picture) { whole_.addRect(picture.adjusted(-1e6, -1e6, 1e6, 1e6)); }
    // The reference points into the map or at whole_, and stays valid while more steps are added,
    // because unordered_map does not move its elements.
    const QPainterPath& Of(const MetafileClip* clip) {
        if (!clip) return whole_;
        if (const auto found = built_.find(clip); found != built_.end()) return found->second;
        // The steps not built yet, the last first; then built from the oldest.
        std::vector<const MetafileClip*> steps;
        // The walk stops at the first step already built. For a chain A, B, C with A built, asking
        // for C collects C and B. A loop rather than recursion keeps a long chain of clips from
        // using up the stack.
        for (const MetafileClip* step = clip; step && !built_.contains(step); step = step->Before.get())
            steps.push_back(step);
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            const MetafileClip& s = **step;
            // at() finds its entry: the step before was either built in an earlier call or in the
            // previous round of this loop, which runs oldest first.
            const QPainterPath& before = s.Before ? built_.at(s.Before.get()) : whole_;
            QPainterPath path;
            switch (s.How) {
                case MetafileClip::Op::Intersect:
                    path = before.intersected(Area(s.Rings));
                    break;
                case MetafileClip::Op::Unite:
                    path = before.united(Area(s.Rings));
                    break;
                case MetafileClip::Op::Exclude:
                    path = before.subtracted(Area(s.Rings));
                    break;
                case MetafileClip::Op::Xor: {
                    const QPainterPath area = Area(s.Rings);
                    // What lies in exactly one of the two areas: their union less their overlap.
                    path = before.united(area).subtracted(before.intersected(area));
                    break;
                }
                case MetafileClip::Op::Move:
                    // A move shifts the whole clip gathered so far and does not look at the step's
                    // rings.
                    path = before.translated(s.Dx, s.Dy);
                    break;
            }
            built_.emplace(&s, std::move(path));
        }
        return built_.at(clip);
    }

private:
    QPainterPath whole_;
    std::unordered_map<const MetafileClip*, QPainterPath> built_;
};

// A hatch brush as the window system draws one: lines one pixel wide, eight pixels apart, in the
// colour over nothing (the background is painted under it when opaque).
QBrush HatchBrush(int hatch, std::uint32_t colour) {
    // The tile repeats every 8 pixels both ways, which gives the spacing. Values 4 and 5 combine
    // two line directions: for 5, row 2 gets pixels 2 and 5. A value outside 0 to 5 leaves the
    // tile fully transparent.
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    const QRgb ink = 0xFF000000u | colour;
    for (int i = 0; i < 8; ++i) {
        if (hatch == 0 || hatch == 4) tile.setPixel(i, 7, ink);
        if (hatch == 1 || hatch == 4) tile.setPixel(7, i, ink);
        if (hatch == 2 || hatch == 5) tile.setPixel(i, i, ink);
        if (hatch == 3 || hatch == 5) tile.setPixel(7 - i, i, ink);
    }
    return QBrush(tile);
}

// A line, ellipse or polygon with the painter's pen and brush.
void DrawOutline(QPainter& painter, const MetafileShape& shape) {
    // A polyline uses its first ring and ignores further ones. An outline whose rings do not suit
    // its kind draws nothing.
    if (shape.What == MetafileShape::Kind::Polyline && !shape.Rings.empty()) {
        painter.drawPolyline(Ring(shape.Rings[0]));
    } else if (shape.What == MetafileShape::Kind::Ellipse && !shape.Rings.empty() && shape.Rings[0].size() == 2) {
        const MetafilePoint& a = shape.Rings[0][0];
        const MetafilePoint& b = shape.Rings[0][1];
        // The two points are opposite corners in either order; normalized() keeps the width and
        // height from being negative.
        painter.drawEllipse(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized());
    } else if (shape.What == MetafileShape::Kind::Polygon) {
        QPainterPath path;
        // The two rules differ where rings overlap: odd-even leaves a doubly covered part empty,
        // while winding fills it if both rings run the same way.
        path.setFillRule(shape.Winding ? Qt::WindingFill : Qt::OddEvenFill);
        for (const std::vector<MetafilePoint>& ring : shape.Rings) {
            if (ring.empty()) continue;
            path.addPolygon(Ring(ring));
            path.closeSubpath();
        }
        painter.drawPath(path);
    }
}

// 0xAARRGGBB pixels, rows from the top, seen as an image (not copied); null unless they fill
// `width` x `height` exactly.
QImage PixelImage(std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels) {
    // The product is taken in size_t, so large sides do not overflow 32-bit arithmetic before the
    // comparison.
    if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) return {};
    // The image borrows the vector's memory, so the vector must outlive it; a caller that keeps
    // the picture longer has to take a copy.
    return QImage(reinterpret_cast<const uchar*>(pixels.data()), width, height, static_cast<qsizetype>(width) * 4,
                  QImage::Format_ARGB32);
}

QPen LinePen(std::uint32_t colour, double width, const std::vector<double>& dashes) {
    QPen pen(Opaque(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (dashes.empty()) return pen;
    // Qt counts dashes in pen widths, in pairs: an odd list runs twice.
    QList<qreal> pattern;
    // Dashes of 6 and 3 at width 2 become 3 and 1.5. The single dash 4 at width 2 becomes 2, 2: a
    // dash and a gap of equal length.
    for (int round = 0; round < (dashes.size() % 2 ? 2 : 1); ++round)
        for (double d : dashes) pattern << d / width;
    pen.setDashPattern(pattern);
    // Round caps would lengthen a dash by half the pen width at both ends and eat into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

}  // namespace

bool QtMetafileService::Paint(Bitmap& target, const std::vector<MetafileShape>& shapes) {
    if (target.BitsPerPixel != 32 || target.Width <= 0 || target.Height <= 0) return false;
    // The bitmap's rows are 0xAARRGGBB words: Qt's ARGB32, converted for painting and back.
    QImage image(target.Bits.data(), target.Width, target.Height, static_cast<qsizetype>(target.Stride()),
                 QImage::Format_ARGB32);
    // The conversion makes a separate image, so the target's pixels stay as they were until the
    // rows are copied back at the end.
    QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The enclosing block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        ClipPaths clips(QRectF(0, 0, target.Width, target.Height));
        // Pattern brushes as the shapes share them; none for a tile its pixels do not fill.
        std::unordered_map<const MetafilePattern*, std::optional<QBrush>> patterns;
        // A tile that could not be used is remembered as nullopt, so it is not tried again, and
        // the shape falls back to its hatch or plain colour. The brush gets a deep copy of the
        // tile, and the returned pointer stays valid as the map grows.
        const auto patternBrush = [&patterns](const MetafilePattern* pattern) -> const QBrush* {
            if (!pattern) return nullptr;
            auto found = patterns.find(pattern);
            if (found == patterns.end()) {
                const QImage tile = PixelImage(pattern->Width, pattern->Height, pattern->Pixels);
                found = patterns.emplace(pattern, tile.isNull() ? std::nullopt : std::optional(QBrush(tile.copy())))
                            .first;
            }
            return found->second ? &*found->second : nullptr;
        };
        // Null matches a new painter, which has no clip. The clip is then set again just when a
        // shape's clip object differs from the one before, as a run of shapes often shares one.
        const MetafileClip* clip = nullptr;
        for (const MetafileShape& shape : shapes) {
            if (shape.Clip.get() != clip) {
                clip = shape.Clip.get();
                if (clip)
                    painter.setClipPath(clips.Of(clip));
                else
                    painter.setClipping(false);
            }
            const bool hatched = shape.Fill && shape.Hatch >= 0;
            // What the gaps of dashes and hatches show when the background is opaque: it goes first.
            if (shape.Opaque && ((shape.Stroke && !shape.Dashes.empty()) || hatched) &&
                shape.What != MetafileShape::Kind::Text && shape.What != MetafileShape::Kind::Image) {
                // The first pass draws the same outline in the background colour, with a solid pen
                // under dashes and a plain brush under a hatch. A part that needs no background
                // gets no pen or no brush, so this pass leaves it alone.
                painter.setPen(shape.Stroke && !shape.Dashes.empty()
                                   ? LinePen(shape.BackColour, shape.PenWidth, {})
                                   : QPen(Qt::NoPen));
                painter.setBrush(hatched ? QBrush(Opaque(shape.BackColour)) : QBrush(Qt::NoBrush));
                DrawOutline(painter, shape);
            }
            painter.setPen(shape.Stroke ? LinePen(shape.PenColour, shape.PenWidth, shape.Dashes) : QPen(Qt::NoPen));
            const QBrush* pattern = shape.Fill ? patternBrush(shape.Pattern.get()) : nullptr;
            // A usable pattern wins over a hatch, and a hatch over the plain colour; a negative
            // Hatch means plain.
            painter.setBrush(!shape.Fill ? QBrush(Qt::NoBrush)
                             : pattern   ? *pattern
                             : hatched   ? HatchBrush(shape.Hatch, shape.FillColour)
                                         : QBrush(Opaque(shape.FillColour)));
            switch (shape.What) {
                case MetafileShape::Kind::Text: {
                    if (shape.Rings.empty() || shape.Rings[0].empty() || shape.FontHeight == 0) break;
                    QFont font(QString::fromStdString(shape.Face));
                    // The sign of the height is dropped, and the size is at least 1 because Qt
                    // does not accept a pixel size of zero: -12.6 gives 13, and 0.3 gives 1.
                    font.setPixelSize(std::max(1, int(std::lround(std::abs(shape.FontHeight)))));
                    font.setWeight(static_cast<QFont::Weight>(std::clamp(shape.Weight, 100, 900)));
                    font.setItalic(shape.Italic);
                    font.setUnderline(shape.Underline);
                    font.setStrikeOut(shape.StrikeOut);
                    painter.setFont(font);
                    const QFontMetricsF metrics(font);
                    const QString text = QString::fromStdString(shape.Text);
                    // The file's spacing when it gives one for every character.
                    const bool spaced = shape.Advances.size() == std::size_t(text.size());
                    double width = spaced ? 0 : metrics.horizontalAdvance(text);
                    for (std::size_t i = 0; spaced && i < shape.Advances.size(); ++i) width += shape.Advances[i];
                    // Laid out along the turned line from the reference point.
                    const double x = shape.AlignX == 1 ? -width / 2 : shape.AlignX == 2 ? -width : 0;
                    // y is the baseline relative to the reference point. With ascent 12 and
                    // descent 4, AlignY 0 gives 12 (the text hangs below the point), 2 gives -4
                    // (it stands above), and other values give 0 (the point is on the baseline).
                    const double y = shape.AlignY == 0 ? metrics.ascent() : shape.AlignY == 2 ? -metrics.descent() : 0;
                    painter.save();
                    painter.translate(shape.Rings[0][0].X, shape.Rings[0][0].Y);
                    // Qt turns clockwise for positive angles, so the minus makes Angle count
                    // counter-clockwise, in degrees.
                    painter.rotate(-shape.Angle);
                    if (shape.Opaque)
                        painter.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.height()),
                                         Opaque(shape.BackColour));
                    // Text takes PenColour whether or not the shape has Stroke set, replacing the
                    // pen chosen above.
                    painter.setPen(Opaque(shape.PenColour));
                    if (!spaced) {
                        painter.drawText(QPointF(x, y), text);
                    } else {
                        double at = x;
                        for (qsizetype i = 0; i < text.size(); ++i) {
                            // A surrogate pair is one character, moved by both its distances.
                            const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                            painter.drawText(QPointF(at, y), text.mid(i, units));
                            for (qsizetype k = 0; k < units; ++k) at += shape.Advances[std::size_t(i + k)];
                            // The loop's own increment adds the last unit, so a pair is passed
                            // over as a whole.
                            i += units - 1;
                        }
                    }
                    painter.restore();
                    break;
                }
                case MetafileShape::Kind::Image: {
                    if (shape.Rings.empty() || shape.Rings[0].size() != 2) break;
                    const QImage picture = PixelImage(shape.ImageWidth, shape.ImageHeight, shape.Pixels);
                    if (picture.isNull()) break;
                    // The corners' order is used for mirroring before normalized() loses it; the
                    // picture is then stretched to the box.
                    const MetafilePoint& a = shape.Rings[0][0];
                    const MetafilePoint& b = shape.Rings[0][1];
                    // A box given right to left or bottom to top mirrors the picture.
                    const QImage placed = picture.mirrored(b.X < a.X, b.Y < a.Y);
                    painter.drawImage(QRectF(QPointF(a.X, a.Y), QPointF(b.X, b.Y)).normalized(), placed);
                    break;
                }
                case MetafileShape::Kind::Polyline:
                case MetafileShape::Kind::Ellipse:
                case MetafileShape::Kind::Polygon:
                    DrawOutline(painter, shape);
                    break;
            }
        }
    }
    const QImage result = canvas.convertToFormat(QImage::Format_ARGB32);
    // Rows are copied one by one since the two images may pad their rows differently; padding in
    // the target is left alone.
    for (std::int32_t y = 0; y < target.Height; ++y)
        std::memcpy(target.Row32(y), result.constScanLine(y), static_cast<std::size_t>(target.Width) * 4);
    return true;
}

std::string QtMetafileService::ClipboardMetafile() {
    // An application object without a GUI is not enough, as the clipboard belongs to
    // QGuiApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    // Office programs on Linux offer their drawings as WMF or EMF under these names.
    for (const QString& format : data->formats()) {
        const QString lower = format.toLower();
        if (!lower.contains(QStringLiteral("emf")) && !lower.contains(QStringLiteral("wmf"))) continue;
        const QByteArray bytes = data->data(format);
        // A name match proves little, so the bytes must also load as a metafile; otherwise the
        // next format is tried. The raw bytes are returned, not the loaded picture.
        Metafile probe;
        // The length is passed because the data is binary and may hold zero bytes.
        const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (probe.Load(text)) return text;
    }
    return {};
}

}  // namespace tallisk::platform
