/*
 * Draws a figure's outline by walking its point table and shading every segment with one line
 * object that lives for the whole walk. The walk loads a segment, splits it into small tiles along
 * its course and hands each to a tile function, which calls the shader for the pixels. The shader
 * turns a pixel into a distance across and a distance along the segment, drops what lies past a
 * join's cut, and works out coverage and colour. Neighbouring tiles and segments overlap freely,
 * since a pixel keeps its most opaque write instead of adding them up.
 */
#include "kinds/LineImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Geometry.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "kinds/DrawMath.h"
#include "kinds/DrawObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

constexpr double kPi = std::numbers::pi;

// The cut of a straight segment's join: half the turn plus a quarter, square for a turn of almost
// all the way back.
void JoinCut(double delta, double upper, double& c, double& s) {
    double h = WrapAngle(delta) / 2 + kPi / 2;
    // With no turn h is a quarter turn, giving c = 0 and s = 1, a cut square to the segment. Near
    // either limit the cut would run almost along the segment and slice it lengthwise, so the
    // square cut is used instead.
    if (h <= kPi / 100 || h >= upper) h = kPi / 2;
    c = std::cos(h);
    s = std::sin(h);
}

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The box around two points, widened on all sides and held within 32 bits: (10, 20) and (4, 25)
// grown by 3 give 1, 17, 13, 28.
IntRect Spanned(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int64_t grow) {
    return {Clamp32(std::int64_t{std::min(x0, x1)} - grow), Clamp32(std::int64_t{std::min(y0, y1)} - grow),
            Clamp32(std::int64_t{std::max(x0, x1)} + grow), Clamp32(std::int64_t{std::max(y0, y1)} + grow)};
}

// Null for a missing pen, a part of another kind or data of another class; callers then fall back
// to a plain black round line.
TPenObjData* PenDataOf(TObj* pen) {
    return pen && pen->Kind == KindPen ? dynamic_cast<TPenObjData*>(pen->KindData.get()) : nullptr;
}

}  // namespace

TLineImage::TLineImage(TObj* pen, std::int32_t pointCount, double viewScaleX, double viewScaleY)
    : PointCount(pointCount) {
    // One mean scale serves both directions, so uneven view scales do not change the line's
    // proportions.
    const double s = (viewScaleX + viewScaleY) / 2;
    Pen = PenDataOf(pen);
    if (pen) {
        // The pen gives the low 24 bits and the part's alpha the top byte; Put later multiplies
        // the coverage by that byte.
        Color = (Pen ? Pen->Color & 0x00FFFFFFu : 0) |
                static_cast<std::uint32_t>(std::clamp(pen->Alpha, 0, 255)) << 24;
        // The pen part's width becomes the pattern's repeat and its height the thickness, both
        // rounded up: width 7 at scale 1.5 and view scale 1 gives 11 columns.
        PatternLength = TruncToInt32(std::ceil(std::fabs(pen->Width * pen->ScaleX * s)));
        Thickness = TruncToInt32(std::ceil(std::fabs(pen->Height * pen->ScaleY * s)));
        if (Pen && Pen->TipShape >= 2) Pattern = Pen->RenderLineStamp(s);
    }
    HalfThickness = Thickness / 2.0;
    EndReach = 0.8 * Thickness;
}

TLineImage::~TLineImage() = default;

// Keeps only the address of the transform, which must therefore outlive the segment. An arc's
// index is that of its centre entry, with its end points in the entries on either side.
void TLineImage::SetSegment(const std::vector<TFigureEntry>& table, std::int32_t index, TPenObjData* pen,
                            const TObjMatrix& transform) {
    Pen = pen;
    Transform = &transform;
    if (table[static_cast<std::size_t>(index)].Kind == 2) {
        SetArcSegment(table, index);
    } else {
        SetLineSegment(table, index);
    }
}

void TLineImage::SetLineSegment(const std::vector<TFigureEntry>& table, std::int32_t i) {
    const auto at = [&](std::int32_t k) -> const TFigureEntry& { return table[static_cast<std::size_t>(k)]; };
    const TFigureEntry& e = at(i);
    const double theta = e.InDir;
    Sin = std::sin(theta);
    Cos = std::cos(theta);
    const double x0 = at(i - 1).X, y0 = at(i - 1).Y;
    // Both origins are the start point in the segment's own axes, so a pixel there measures 0
    // along and 0 across. For a start at (10, 5) and direction 0, pixel (13, 6) lies 3 along and 1
    // across.
    AlongOrigin = Sin * y0 + Cos * x0;
    AcrossOrigin = Cos * y0 - Sin * x0;
    Length = e.Length;
    Offset = e.StartLength;
    // A figure flipped on one axis has its sides exchanged, and LinePixel then counts the pattern
    // rows from the other edge.
    NotMirrored = !Figure || Figure->ScaleX * Figure->ScaleY > 0;
    RoundEnds = !Pen || Pen->TipShape == 0 || Pen->TipShape == 2;
    // An entry of kind 0 has no segment ending at it, so there is nothing to join there. The first
    // segment can only have a neighbour when the figure is closed.
    StartJoin = (Closed || i >= 2) && at(i - 1).Kind != 0;
    // The turn is taken backwards here and forwards at the end, so both neighbours get the same
    // cut line. For directions 0 and 90 degrees, the first ends at 135 degrees in its own axes;
    // the second starts at 45 in its own, which is again 135 in the image.
    if (StartJoin) JoinCut(at(i - 1).InDir - theta, 0.99 * kPi, StartCutCos, StartCutSin);
    EndJoin = false;
    if (i < PointCount - 1 && at(i + 1).Kind != 0) {
        EndJoin = true;
        JoinCut(e.OutDir - theta, 0.98 * kPi, EndCutCos, EndCutSin);
    } else if (i == PointCount - 1 && Closed) {
        EndJoin = true;
        JoinCut(at(0).OutDir - theta, 0.99 * kPi, EndCutCos, EndCutSin);
    }
}

void TLineImage::SetArcSegment(const std::vector<TFigureEntry>& table, std::int32_t i) {
    const auto at = [&](std::int32_t k) -> const TFigureEntry& { return table[static_cast<std::size_t>(k)]; };
    const TFigureEntry& e = at(i);
    NegativeSide = e.NegativeSide;
    Length = e.Length;
    Offset = e.StartLength;
    ArcStartX = at(i - 1).X;
    ArcStartY = at(i - 1).Y;
    ArcEndX = at(i + 1).X;
    ArcEndY = at(i + 1).Y;
    RoundEnds = !Pen || Pen->TipShape == 0 || Pen->TipShape == 2;
    StartJoin = (Closed || i >= 2) && at(i - 1).Kind != 0;
    if (StartJoin) {
        const double phi = at(i - 1).OutDir;
        // Unlike a straight segment's cut, this is an angle in the image's axes, because ArcPixel
        // measures from the arc's end point in x and y. Arriving at 0 and leaving at 90 degrees
        // gives -45, which keeps the pixels on the leaving side.
        const double cut = phi + WrapAngle(at(i - 1).InDir - phi) / 2 - kPi / 2;
        StartCutCos = std::cos(cut);
        StartCutSin = std::sin(cut);
    }
    const auto endCut = [&](const TFigureEntry& next) {
        const double phi = next.OutDir;
        // The same bisector turned half way round: 0 and 90 degrees give 135, so the matching test
        // in ArcPixel keeps the arriving side.
        const double cut = phi - WrapAngle(phi - next.InDir) / 2 + kPi / 2;
        EndCutCos = std::cos(cut);
        EndCutSin = std::sin(cut);
        EndJoin = true;
    };
    EndJoin = false;
    // The arc's end is entry i + 1, so the neighbour after it is looked for at i + 2 and the
    // limits sit one lower than for a straight segment.
    if (i < PointCount - 2 && at(i + 2).Kind != 0) {
        endCut(at(i + 1));
    } else if (i == PointCount - 2 && Closed) {
        endCut(at(0));
    }
}

// The pixel must lie inside the target's place rectangle, which the tile functions ensure by
// clipping, and alpha must not be negative. Coverage 128 of a colour with alpha 200 writes alpha
// 100.
void TLineImage::Put(std::int32_t x, std::int32_t y, std::int32_t alpha, std::uint32_t c) {
    const std::uint32_t a = static_cast<std::uint32_t>(std::min(alpha, 255)) * (c >> 24) / 255;
    std::uint32_t& pixel = Target->Row(y - Target->PlaceRect.top)[x - Target->PlaceRect.left];
    // A more opaque write replaces the pixel; mixing the bits of two colours would make a third.
    if ((pixel >> 24) < a) pixel = a << 24 | (c & 0x00FFFFFFu);
}

// The segment's offset is added so that the pattern runs on across joins: at offset 25, position
// 3.5 and a length of 10 the column is 8. Anything outside the picture gives 0, which Put never
// writes because its alpha is not above the pixel's.
std::uint32_t TLineImage::PatternAt(std::int32_t row, double f) const {
    if (!Pattern || !Pattern->HasBuffer() || PatternLength <= 0) return 0;
    const std::int64_t column =
        PositiveMod(Trunc64(f + Offset) + std::int64_t{65536} * PatternLength, PatternLength);
    if (row < 0 || row >= Pattern->Height || column >= Pattern->Width) return 0;
    return Pattern->Row(row)[column];
}

bool TLineImage::Coverage(double across, double along, double off, std::int32_t& alpha,
                          std::int32_t& row) const {
    const double t = Thickness;
    alpha = 255;
    row = static_cast<std::int32_t>(std::floor(across));
    // Each edge fades over one pixel. With T = 4, a pixel at -0.25 gets alpha 191 in row 0, and
    // one at 3.5 gets 127 in row 3.
    if (across < 0) {
        alpha = static_cast<std::int32_t>((across + 1) * 255);
        row = 0;
    } else if (across > t - 1) {
        alpha = static_cast<std::int32_t>((t - across) * 255);
        row = Thickness - 1;
    }
    // Beyond an end by g: a round end fades over one pixel outside half the line; a flat end
    // without a neighbour over one pixel past the end point.
    const auto end = [&](double g, bool join) {
        if (RoundEnds) {
            // The radius comes from the exact thickness, not from the rounded T. For a thickness
            // of 6, a pixel 3 past the end and 1.5 off the line is about 3.35 from the end point
            // and keeps some 65 percent.
            const double r = LineThickness / 2;
            const double rho = FastSqrt(g * g + off * off);
            if (rho > r + 1) return false;
            if (rho > r) alpha = static_cast<std::int32_t>((1 - (rho - r)) * alpha);
        } else if (!join) {
            if (g > 1) return false;
            alpha = static_cast<std::int32_t>(alpha * (1 - g));
        }
        return true;
    };
    if (along < 0 && !end(-along, StartJoin)) return false;
    if (along > Length && !end(along - Length, EndJoin)) return false;
    return alpha > 0;
}

template <bool Patterned>
void TLineImage::LinePixel(std::int32_t x, std::int32_t y) {
    const double e = -Sin * x + Cos * y - AcrossOrigin;
    const double f = Cos * x + Sin * y - AlongOrigin;
    const double h = NotMirrored ? e + HalfThickness : HalfThickness - e;
    if (!(h > -1 && h < Thickness)) return;  // also for a position that is not a number
    // Pixels past the cut belong to the neighbouring segment. The small tolerance lets both sides
    // draw the cut line itself, so no gap opens between them.
    if (StartJoin && -StartCutSin * f + StartCutCos * e > 0.01) return;
    if (EndJoin && -EndCutSin * (f - Length) + EndCutCos * e < -0.01) return;
    std::int32_t alpha = 0, row = 0;
    if (!Coverage(h, f, e, alpha, row)) return;
    Put(x, y, alpha, Patterned ? PatternAt(row, f) : Color);
}

template <bool Patterned>
void TLineImage::ArcPixel(std::int32_t x, std::int32_t y) {
    const double dx = x - SubCentreX, dy = y - SubCentreY;
    const double rho = FastSqrt(dx * dx + dy * dy);
    // The side is flipped for arcs with NegativeSide, so that d keeps its sense relative to the
    // direction of travel.
    const double d = NegativeSide ? SubRadius - rho : rho - SubRadius;
    const double e = d + HalfThickness;
    if (!(e >= -1 && e <= Thickness)) return;
    // Stands when the pixel is the circle's centre or the chord has no length, where the
    // projection below would divide by zero.
    double f = (SubStartLength + SubEndLength) / 2;
    const double span = EndProjection - StartProjection;
    if (rho != 0 && std::fabs(span) > 1e-12) {
        // The pixel is moved onto the circle, projected on the chord and scaled to the piece's
        // lengths. With projections -4 to 4 and lengths 20 to 30, a projection of 2 gives 27.5.
        const double lambda = (dx * ChordCos + dy * ChordSin) * SubRadius / rho;
        f = SubStartLength + (lambda - StartProjection) / span * (SubEndLength - SubStartLength);
    }
    if (StartJoin && f < 0) {
        const double u = x - ArcStartX, w = y - ArcStartY;
        // The cut is an endless line and the piece a full circle, so the distance limit is needed
        // to keep far parts of the circle from showing.
        if (-StartCutSin * u + StartCutCos * w < 0.01 || FastSqrt(u * u + w * w) > EndReach) return;
    } else if (EndJoin && f > Length) {
        const double u = x - ArcEndX, w = y - ArcEndY;
        if (-EndCutSin * u + EndCutCos * w < -0.01 || FastSqrt(u * u + w * w) > EndReach) return;
    } else {
        // Each piece takes the pixels of its own stretch with a little overlap: 20 to 30 accepts
        // 19 to 32. The first and last pieces also take what lies beyond the arc, for its ends.
        const bool mine = (SubStartLength == 0 && f <= SubEndLength + 1) ||
                          (SubEndLength >= Length - 1 && f >= SubStartLength - 1) ||
                          (SubStartLength - 1 <= f && f <= SubEndLength + 2);
        if (!mine) return;
    }
    std::int32_t alpha = 0, row = 0;
    if (!Coverage(e, f, d, alpha, row)) return;
    Put(x, y, alpha, Patterned ? PatternAt(row, f) : Color);
}

void TLineImage::LinePixelSolid(std::int32_t x, std::int32_t y) { LinePixel<false>(x, y); }
void TLineImage::LinePixelPattern(std::int32_t x, std::int32_t y) { LinePixel<true>(x, y); }
void TLineImage::ArcPixelSolid(std::int32_t x, std::int32_t y) { ArcPixel<false>(x, y); }
void TLineImage::ArcPixelPattern(std::int32_t x, std::int32_t y) { ArcPixel<true>(x, y); }

// ---- the figure's line walk ------------------------------------------------------------------

void TDrawObjData::DrawLines(TImg& image, double /*totalLength*/, const TObjMatrix& transform,
                             const std::vector<TFigureEntry>& table, double viewScaleX, double viewScaleY) {
    if (!image.HasBuffer()) return;
    // Margin around a tile: half the line rounded up, plus 2 for the fading. A thickness of 5
    // gives 5, and the end tiles get 10, or 20 for the two flat tips.
    const std::int64_t p = Trunc64(std::ceil(LineThickness / 2)) + 2;
    TLineImage line(PenChild, PointCount(), viewScaleX, viewScaleY);
    const bool square = line.Pen && (line.Pen->TipShape == 1 || line.Pen->TipShape == 3);
    const std::int64_t q = square ? 4 * p : 2 * p;
    line.Figure = &Owner();
    line.Target = &image;
    line.Transform = &transform;
    line.LineThickness = LineThickness;
    line.PatternLengthExact = PatternLength;
    line.Closed = Closed;
    // The tile functions reach the line through this member; it points at a local object and must
    // be cleared before returning.
    LineImage = &line;
    const auto forward = [&](double x, double y) {
        return DoublePoint{transform.ForwardX(x, y), transform.ForwardY(x, y)};
    };
    for (std::int32_t i = 1; i < EntryCount; ++i) {
        const TFigureEntry& e = table[static_cast<std::size_t>(i)];
        if (e.Kind == 0) continue;
        line.SetSegment(table, i, line.Pen, transform);
        // Otherwise the new segment's first tile would skip pixels that were shaded only for the
        // segment before.
        LastTile = {};
        if (e.Kind == 2) {
            const double ox = e.X, oy = e.Y, r = e.Radius;
            // The step carries the sign of the sweep, so arcs run either way. Points are computed
            // on the untransformed circle and only then mapped, which lets a skewed or unevenly
            // scaled arc follow its true shape.
            const double step = (e.OutDir - e.InDir) / 32;
            double t = e.InDir;
            DoublePoint start = forward(ox + r * std::cos(t), oy + r * std::sin(t));
            const DoublePoint centre = forward(ox, oy);
            double startLength = 0;
            std::int32_t cx = TruncToInt32(start.x), cy = TruncToInt32(start.y);
            for (int k = 1; k <= 32; ++k) {
                const DoublePoint mid =
                    forward(ox + r * std::cos(t + step / 2), oy + r * std::sin(t + step / 2));
                t += step;
                const DoublePoint end = forward(ox + r * std::cos(t), oy + r * std::sin(t));
                const double endLength = startLength + std::hypot(end.x - start.x, end.y - start.y);
                double sx = 0, sy = 0;
                ArcCornerPoint(start, mid, end, sx, sy);
                line.SubStartX = start.x;
                line.SubStartY = start.y;
                line.SubEndX = end.x;
                line.SubEndY = end.y;
                line.SubCentreX = sx;
                line.SubCentreY = sy;
                line.SubStartLength = startLength;
                line.SubEndLength = endLength;
                // Measured from the middle point, and the chord's direction below gives ArcPixel
                // its axis for positions along the piece.
                line.SubRadius = std::hypot(mid.x - sx, mid.y - sy);
                const double chi = SafeArcTan2(end.y - start.y, end.x - start.x);
                line.ChordCos = std::cos(chi);
                line.ChordSin = std::sin(chi);
                line.StartProjection = (start.x - sx) * line.ChordCos + (start.y - sy) * line.ChordSin;
                line.EndProjection = (end.x - sx) * line.ChordCos + (end.y - sy) * line.ChordSin;
                const std::int32_t ex = TruncToInt32(end.x), ey = TruncToInt32(end.y);
                // Only the first and last pieces need the wide margin, for the ends and joins that
                // reach past the arc.
                DrawArcTile(image, Spanned(cx, cy, ex, ey, k == 1 || k == 32 ? q : p), centre.x, centre.y);
                cx = ex;
                cy = ey;
                startLength = endLength;
                start = end;
            }
            // The arc uses two entries, its centre and its end, so the end entry must not be
            // walked as a segment.
            ++i;
            continue;
        }
        const TFigureEntry& b = table[static_cast<std::size_t>(i - 1)];
        const std::int64_t x0 = TruncToInt32(b.X), y0 = TruncToInt32(b.Y);
        const std::int64_t x1 = TruncToInt32(e.X), y1 = TruncToInt32(e.Y);
        auto px = static_cast<std::int32_t>(x0), py = static_cast<std::int32_t>(y0);
        for (int k = 1; k <= 16; ++k) {
            // Worked out from both ends in 64 bits, so rounding does not pile up and the last tile
            // ends exactly on the point: from 0 to 40 the first stops are 2 and 5.
            const auto nx = static_cast<std::int32_t>((k * x1 + (16 - k) * x0) / 16);
            const auto ny = static_cast<std::int32_t>((k * y1 + (16 - k) * y0) / 16);
            DrawLineTile(image, Spanned(px, py, nx, ny, k == 1 || k == 16 ? q : p));
            px = nx;
            py = ny;
        }
    }
    LineImage = nullptr;
}

void TDrawObjData::DrawLineTile(TImg& image, IntRect tile) {
    TLineImage& line = *LineImage;
    const IntRect area = Intersect(tile, image.PlaceRect);
    const bool patterned = line.Pattern != nullptr;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        const bool skipRow = y >= LastTile.top && y < LastTile.bottom;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            if (skipRow && x >= LastTile.left && x < LastTile.right) {
                // Jumps to the last column already shaded; the loop's increment then moves past
                // it. Shading again would give the same pixels, so this only saves time.
                x = LastTile.right - 1;
                continue;
            }
            if (patterned) {
                line.LinePixelPattern(x, y);
            } else {
                line.LinePixelSolid(x, y);
            }
        }
    }
    LastTile = tile;
}

// Does not skip the previous tile as DrawLineTile does: each piece has its own circle, so a shared
// pixel may belong to this piece alone.
void TDrawObjData::DrawArcTile(TImg& image, IntRect tile, double centreX, double centreY) {
    TLineImage& line = *LineImage;
    const IntRect area = Intersect(tile, image.PlaceRect);
    const bool patterned = line.Pattern != nullptr;
    const double ox = line.SubCentreX - centreX, oy = line.SubCentreY - centreY;
    const double apart = ox * ox + oy * oy;
    // A piece whose circle lies far from the arc's centre is nearly straight: only the side of it
    // away from the arc's centre is shaded, so the mirror of the piece is not drawn.
    const bool farSide = apart / 9 > line.SubRadius * line.SubRadius;
    const std::int64_t kx = TruncToInt32(centreX), ky = TruncToInt32(centreY);
    const std::int64_t limit = Trunc64(apart);
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        for (std::int32_t x = area.left; x < area.right; ++x) {
            if (farSide) {
                // Differences of 32-bit values: each square fits in 64 bits unsigned, and a sum
                // beyond them is held at the top, beyond every limit.
                const std::int64_t dx = x - kx, dy = y - ky;
                const auto ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
                const auto ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
                std::uint64_t squared = 0;
                if (__builtin_add_overflow(ax * ax, ay * ay, &squared)) squared = UINT64_MAX;
                // Drops the pixels nearer to the arc's centre than the piece's own centre is.
                if (limit > 0 && squared < static_cast<std::uint64_t>(limit)) continue;
            }
            if (patterned) {
                line.ArcPixelPattern(x, y);
            } else {
                line.ArcPixelSolid(x, y);
            }
        }
    }
    LastTile = tile;
}

}  // namespace tallisk
