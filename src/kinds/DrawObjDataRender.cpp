// Drawing a figure: the geometry table of its outline in image pixels, the fill scan-converted
// into a coverage mask for the bucket-fill child, and the lines over it.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/Geometry.h"
#include "common/NumberText.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "kinds/DrawMath.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Renders a figure in a temporary image and then blends that onto the target, so alpha and
// transitions act on the figure as a whole. Render turns the points into a table of entries in
// image pixels, replaces each arc's position by its local centre, and measures lengths and
// directions along the way. FillArea then scans that table row by row into a mask for the paint
// child, and DrawLines draws over the result. The table must be complete before either of them
// runs, and the line size and closed state are left in the figure's fields.
constexpr double kPi = std::numbers::pi;
constexpr double kStraightTurn = 0.0872664626;  // 5 degrees

double Positive(double a) { return a < 0 ? a + 2 * kPi : a; }

// The absolute difference of two angles brought into [-pi, pi).
double AngleDistance(double x, double y) { return std::fabs(std::fmod(x - y + 7 * kPi, 2 * kPi) - kPi); }

TPenObjData* PenData(TObj* pen) { return pen ? dynamic_cast<TPenObjData*>(pen->KindData.get()) : nullptr; }
TPaintObjData* PaintData(TObj* paint) {
    return paint ? dynamic_cast<TPaintObjData*>(paint->KindData.get()) : nullptr;
}

// The crossings of one image row with the outline, collected for the scan conversion.
class RowCrossings {
public:
    // Keeps references to the table and the transform, so both must outlive this object.
    RowCrossings(const std::vector<TFigureEntry>& table, std::int32_t n, const TObjMatrix& t,
                 const TImg& image)
        : table_(table), n_(n), t_(t), left_(image.PlaceRect.left), width_(image.Width) {}

    // Walks the edges from entry i - 1 to i and closes the outline from the last entry back to the
    // first. Kind 0 is not tested, so the step between two sub-paths counts as an edge as well.
    // The returned list is reused, and the next call overwrites it.
    const std::vector<double>& Collect(double y) {
        xs_.clear();
        for (std::int32_t i = 1; i <= n_; ++i) {
            if (i < n_ && At(i).Kind == 2) {
                ArcCrossings(i, y);
                // An arc covers two steps, from i - 1 through i to i + 1, so its end entry is
                // skipped.
                ++i;
                continue;
            }
            const TFigureEntry& p0 = At(i - 1);
            const TFigureEntry& p1 = At(i % n_);
            // The smaller y is excluded and the larger included, so a corner shared by two edges
            // is not counted twice. For edges 0 to 10 and 10 to 20, row 10 meets the first alone.
            // Level edges give no crossing.
            if ((p1.Y < y && y <= p0.Y) || (p0.Y < y && y <= p1.Y)) {
                Add(std::fabs(p0.Y - p1.Y) <= 1e-80 ? (p0.X + p1.X) / 2
                                                    : p0.X + (y - p0.Y) * (p1.X - p0.X) / (p1.Y - p0.Y));
            }
        }
        std::sort(xs_.begin(), xs_.end());
        return xs_;
    }

private:
    const TFigureEntry& At(std::int32_t i) const { return table_[static_cast<std::size_t>(i)]; }
    void Add(double x) {
        // Infinite and NaN values are dropped here because the sort needs values with a proper
        // order.
        if (std::isfinite(x)) xs_.push_back(x);
    }

    // Intersects the row with the arc in the figure's local frame, where the arc is part of a true
    // circle even if the transform stretches it, and maps the hits back to the image. It depends
    // on Render having put the local centre into X and Y of the arc entry.
    void ArcCrossings(std::int32_t i, double y) {
        const TFigureEntry& a = At(i - 1);
        const TFigureEntry& e = At(i);
        const TFigureEntry& b = At(i + 1);
        const double ox = e.X, oy = e.Y, r = e.Radius;
        // The row as a line in the figure's local frame.
        const double sx = t_.InverseX(left_, y), sy = t_.InverseY(left_, y);
        const double delta =
            SafeArcTan2(t_.InverseY(left_ + width_, y) - sy, t_.InverseX(left_ + width_, y) - sx);
        const double c = std::cos(delta), s = std::sin(delta);
        // The distance along the row to the foot of the perpendicular from the centre, and the
        // length of that perpendicular. With radius 10 and perp 6, h is 8, so the hits lie 8 to
        // either side of the foot.
        const double along = s * (oy - sy) + c * (ox - sx);
        const double perp = c * (oy - sy) - s * (ox - sx);
        // The small margin lets a row that just touches the circle through, with h = 0 and two
        // equal hits. NaN is refused too.
        if (!(std::fabs(perp) <= r + 0.01)) return;
        const double h = std::fabs(perp) < r ? std::sqrt(r * r - perp * perp) : 0;
        const double l1x = sx + (along - h) * c, l1y = sy + (along - h) * s;
        const double l2x = sx + (along + h) * c, l2y = sy + (along + h) * s;
        double q1x = t_.ForwardX(l1x, l1y), q1y = t_.ForwardY(l1x, l1y);
        double q2x = t_.ForwardX(l2x, l2y), q2y = t_.ForwardY(l2x, l2y);
        const double psi = SafeArcTan2(b.Y - a.Y, b.X - a.X);
        const double ps = std::sin(psi), pc = std::cos(psi);
        const auto arcSide = [&](double qx, double qy) {
            // The distance from the chord in pixels, positive on the side where the arc bulges; a
            // clearly negative value means the hit belongs to the other part of the circle.
            return e.Side * (-(qx - a.X) * ps + (qy - a.Y) * pc);
        };
        const double side1 = arcSide(q1x, q1y), side2 = arcSide(q2x, q2y);
        // The arc's ends lie on opposite sides of the row, so it must add one crossing. The test
        // is half-open like the one for straight edges, which keeps the count right where an arc
        // meets a line.
        if ((b.Y < y && y <= a.Y) || (a.Y < y && y <= b.Y)) {
            if (side1 < -0.001) {
                Add(q2x);
                return;
            }
            if (side2 < -0.001) {
                Add(q1x);
                return;
            }
            // Both meet the arc's side of the chord: the one nearer the end the row passes takes it.
            const double a1 = std::atan2(l1y - oy, l1x - ox), a2 = std::atan2(l2y - oy, l2x - ox);
            const double d1a = AngleDistance(a1, e.InDir), d1b = AngleDistance(a1, e.OutDir);
            const double d2a = AngleDistance(a2, e.InDir), d2b = AngleDistance(a2, e.OutDir);
            const bool swap =
                ((d1b < d1a && d1b < d2a) || d2a < d1a) && !(d2b < d1a && d2b < d1b && d2b < d2a);
            // From here q1x is the hit nearer the arc's start by angle and q2x the one nearer its
            // end. If the row is closer in height to b, the start's hit is added, otherwise the
            // end's.
            if (swap) std::swap(q1x, q2x);
            Add(std::fabs(b.Y - y) <= std::fabs(a.Y - y) ? q1x : q2x);
            return;
        }
        // Both ends are on the same side of the row, so the arc crosses it twice or not at all;
        // adding both or neither keeps the pairing of crossings intact.
        if (std::fabs(a.Y - b.Y) >= 0.5) {
            if (side1 > -0.01 && side2 > -0.01) {
                Add(q1x);
                Add(q2x);
            }
            return;
        }
        bool both = true;
        // With nearly level ends the row runs almost along the chord, so the side is judged by
        // height instead, using the arc point kept in LocalX and LocalY. With a.Y = 100 and that
        // point at 140, row 120 takes both hits and row 90 none. A nearly full circle takes both
        // on each row that meets it.
        if (std::fabs(e.InDir - e.OutDir) <= 2 * kPi - 0.5) {
            const double ym = t_.ForwardY(e.LocalX, e.LocalY);
            both = (a.Y <= ym && a.Y < y) || (a.Y > ym && y <= a.Y);
        }
        if (both) {
            Add(q1x);
            Add(q2x);
        }
    }

    const std::vector<TFigureEntry>& table_;
    std::int32_t n_;
    const TObjMatrix& t_;
    double left_;
    double width_;
    std::vector<double> xs_;
};

}  // namespace

void TDrawObjData::Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
                        double viewScaleX, double viewScaleY, TObj* reference) {
    if (alpha <= 0 || Points.empty() || !image.HasBuffer()) return;
    TObj& owner = Owner();
    IntRect area = Intersect(clip, image.PlaceRect);
    const bool effect = owner.GetActiveAnimEffect() != 0 && owner.GetEffectProgress() > 1e-8;
    if (!effect) {
        // Only where the figure can put pixels: its outline's box grown by the reach of its line
        // (transitions work on the whole rectangle, so they keep it).
        const IntRect local = UpdateBounds();
        const auto& m = transform.m;
        // Render may take its line scale from the view or from the transform, so the larger of the
        // two is used here to keep thick lines from being cut off. PenChild is current because
        // UpdateBounds has just looked it up.
        const double scale =
            std::max((viewScaleX + viewScaleY) / 2, (std::hypot(m[6], m[7]) + std::hypot(m[9], m[10])) / 2);
        const double thick = PenChild ? std::fabs(PenChild->GetScaleY() * PenChild->Height) * scale : 1;
        // A thickness of 10 gives 4 * (5 + 2) + 2 = 30 pixels on each side. The cap keeps the
        // later conversions to integers within reach for huge pens.
        const double reach = 4 * (std::ceil(std::min(thick, 1e7) / 2) + 2) + 2;
        const double xs[4] = {double(local.left), double(local.right), double(local.left),
                              double(local.right)};
        const double ys[4] = {double(local.top), double(local.top), double(local.bottom),
                              double(local.bottom)};
        // All four corners are transformed, since after a rotation any of them can be the
        // outermost one.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (int i = 0; i < 4; ++i) {
            const double x = transform.ForwardX(xs[i], ys[i]), y = transform.ForwardY(xs[i], ys[i]);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        area = Intersect(area,
                         IntRect{TruncToInt32(std::floor(x0 - reach)), TruncToInt32(std::floor(y0 - reach)),
                                 TruncToInt32(std::ceil(x1 + reach)), TruncToInt32(std::ceil(y1 + reach))});
    }
    if (area.IsEmpty()) return;
    TImg temp(area);
    if (!temp.HasBuffer()) return;
    Render(temp, transform, viewScaleX, viewScaleY, reference);
    if (effect && AnimEffectDM)
        AnimEffectDM->DrawTransition(temp, nullptr, owner.GetAnimEffect(), owner.GetEffectProgress(),
                                     &owner.TransitionState);
    temp.DrawOnto(image, temp.PlaceRect, alpha);
}

void TDrawObjData::Render(TImg& image, const TObjMatrix& transform, double viewScaleX, double viewScaleY,
                          TObj* reference) {
    if (Points.empty()) return;
    // Repeated here because Draw skips UpdateBounds while a transition runs, and the pen or paint
    // may have changed.
    FindPenChild();
    FindPaintChild();
    const auto& m = transform.m;
    if (reference && reference->Parent && SimMainF && SimMainF->Root &&
        SimMainF->Root->ContainsPart(reference)) {
        // For a reference part inside SimMainF's Root, the scales are the lengths of the
        // transform's two rows instead of the values passed in.
        viewScaleX = std::sqrt(m[6] * m[6] + m[7] * m[7]);
        viewScaleY = std::sqrt(m[9] * m[9] + m[10] * m[10]);
    }
    const double s = (viewScaleX + viewScaleY) / 2;
    LineThickness = PenChild ? PenChild->GetScaleY() * PenChild->Height * s : 1.0;
    PatternLength = PenChild ? PenChild->GetScaleX() * PenChild->Width * s : 1.0;

    const std::int32_t count = PointCount();
    // The extra entries leave room for the copy that a single point needs below.
    std::vector<TFigureEntry> table(static_cast<std::size_t>(count) + 2);
    const auto at = [&](std::int32_t i) -> TFigureEntry& { return table[static_cast<std::size_t>(i)]; };
    for (std::int32_t i = 0; i < count; ++i) {
        TDrawPoint& p = Points[static_cast<std::size_t>(i)];
        // Corrects the stored points as well as the table. Since the previous entry is already
        // corrected, kinds 0, 2, 2, 1 become 0, 2, 1, 1, and an arc is left with plain neighbours
        // on both sides.
        if (p.Kind == 2 && (i == 0 || i == count - 1 || at(i - 1).Kind == 2)) p.Kind = 1;
        TFigureEntry& e = at(i);
        e.Kind = p.Kind;
        e.LocalX = p.X;
        e.LocalY = p.Y;
        e.X = transform.ForwardX(p.X, p.Y);
        e.Y = transform.ForwardY(p.X, p.Y);
    }
    for (std::int32_t i = 1; i < count - 1; ++i) {
        if (at(i).Kind != 2) continue;
        const double in = SafeArcTan2(at(i).Y - at(i - 1).Y, at(i).X - at(i - 1).X);
        const double out = SafeArcTan2(at(i + 1).Y - at(i).Y, at(i + 1).X - at(i).X);
        // Bends of up to 5 degrees are drawn as two lines, as their circle would be very large.
        // This changes the table alone, and it has to run while X and Y of the entries still hold
        // pixel positions.
        if (std::fabs(WrapAngle(out - in)) <= kStraightTurn) at(i).Kind = 1;
    }
    EntryCount = count;
    if (count == 1) {
        // Doubling a single point gives the loops below one segment of length zero to measure.
        at(1) = at(0);
        EntryCount = 2;
    }

    std::vector<DoublePoint> local(Points.size());
    for (std::size_t i = 0; i < Points.size(); ++i) local[i] = {Points[i].X, Points[i].Y};
    double u = 0;
    for (std::int32_t i = 1; i < EntryCount; ++i) {
        TFigureEntry& e = at(i);
        if (e.Kind == 2 && i < EntryCount - 1) {
            TFigureEntry& a = at(i - 1);
            TFigureEntry& b = at(i + 1);
            const double psi = SafeArcTan2(b.Y - a.Y, b.X - a.X);
            // The arc point's signed distance from the chord, which fixes the side used by the
            // fill. It must be taken before X and Y are overwritten with the centre.
            const double offset = -(e.X - a.X) * std::sin(psi) + (e.Y - a.Y) * std::cos(psi);
            e.Side = offset > 0 ? 1 : -1;
            e.NegativeSide = e.Side == -1;
            double ox = 0, oy = 0;
            CornerCurvePoint(local, i, ox, oy);
            const double r = std::hypot(e.LocalX - ox, e.LocalY - oy);
            double mid = Positive(std::atan2(e.LocalY - oy, e.LocalX - ox));
            const double from = Positive(std::atan2(a.LocalY - oy, a.LocalX - ox));
            double to = Positive(std::atan2(b.LocalY - oy, b.LocalX - ox));
            // Unrolls the angles so that going from InDir to OutDir passes the arc point. Start
            // 350, middle 0 and end 10 degrees become 350 to 370; start 10, middle 0 and end 350
            // become 10 to -10, a turn the other way.
            if (to < from) to += 2 * kPi;
            if (mid < from) mid += 2 * kPi;
            if (to < mid) to -= 2 * kPi;
            e.InDir = from;
            e.OutDir = to;
            e.Radius = r;
            const double cx = transform.ForwardX(ox, oy), cy = transform.ForwardY(ox, oy);
            const double rho0 = std::atan2(a.Y - cy, a.X - cx);
            const double rho1 = std::atan2(b.Y - cy, b.X - cx);
            const double turn = e.Side == -1 ? kPi / 2 : -kPi / 2;
            // At the arc's ends the line runs at a right angle to the radius, so the neighbours
            // get these tangent directions rather than the direction of the chord.
            a.OutDir = rho0 + turn;
            b.InDir = rho1 + turn;
            e.X = ox;
            e.Y = oy;
            double length = 0;
            double px = m[6] * (ox + r * std::cos(from)) + m[7] * (oy + r * std::sin(from));
            double py = m[9] * (ox + r * std::cos(from)) + m[10] * (oy + r * std::sin(from));
            // The transform can make the arc an ellipse, so its length is summed from 32 short
            // chords in pixels. The translation is left out because it cancels in the differences.
            for (int k = 1; k <= 32; ++k) {
                const double t = from + k * (to - from) / 32;
                const double lx = ox + r * std::cos(t), ly = oy + r * std::sin(t);
                const double qx = m[6] * lx + m[7] * ly, qy = m[9] * lx + m[10] * ly;
                length += std::hypot(qx - px, qy - py);
                px = qx;
                py = qy;
            }
            e.Length = length;
            e.StartLength = u;
            // Advances by one percent more than the stored Length, so StartLength of the next
            // segment is not the plain sum of the lengths before it.
            u += length * 1.01;
            // The arc's end entry is passed over: its Length and StartLength stay 0, and the arc
            // entry carries the measure for both steps.
            ++i;
            continue;
        }
        const TFigureEntry& a = at(i - 1);
        const double dx = e.X - a.X, dy = e.Y - a.Y;
        e.Length = std::sqrt(dx * dx + dy * dy);
        e.StartLength = u;
        const double direction = e.Length == 0 ? 0 : std::atan2(dy, dx);
        at(i - 1).OutDir = direction;
        e.InDir = direction;
        u += e.Length;
    }

    TFigureEntry& first = at(0);
    TFigureEntry& last = at(EntryCount - 1);
    if (std::hypot(first.X - last.X, first.Y - last.Y) >= LineThickness / 4) {
        Closed = false;
        first.InDir = first.OutDir;
    } else {
        Closed = true;
        first.InDir = last.InDir;
    }
    last.OutDir = last.InDir;

    TPaintObjData* paint = PaintData(PaintChild);
    bool filled = false;
    if (PaintChild && paint && PaintChild->Alpha != 0 && paint->FillMode != 3) {
        FillArea(image, *PaintChild, transform, table, viewScaleX, viewScaleY, reference);
        filled = true;
    }
    TPenObjData* pen = PenData(PenChild);
    if (!PenChild || !pen || PenChild->Alpha == 0 || pen->PenType == 3) return;
    if (!filled) {
        DrawLines(image, u, transform, table, viewScaleX, viewScaleY);
        return;
    }
    // Over a fill, the lines get an image of their own and are then laid on top, so DrawLines
    // works without the fill's pixels beneath it in both cases.
    TImg lines(image.PlaceRect);
    if (!lines.HasBuffer()) return;
    DrawLines(lines, u, transform, table, viewScaleX, viewScaleY);
    lines.DrawOnto(image, lines.PlaceRect, 255);
}

void TDrawObjData::FillArea(TImg& image, TObj& paint, const TObjMatrix& transform,
                            const std::vector<TFigureEntry>& table, double viewScaleX, double viewScaleY,
                            TObj* reference) {
    TPaintObjData* data = PaintData(&paint);
    if (!data || !image.HasBuffer()) return;
    const std::int32_t w = image.Width, h = image.Height;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::int32_t firstRow = 100000, lastRow = -100000;
    // Uses PointCount rather than EntryCount, so the copy of a single point is left out of the
    // scan.
    RowCrossings crossings(table, PointCount(), transform, image);
    const double left = image.PlaceRect.left;
    for (std::int32_t v = 0; v < h; ++v) {
        const std::vector<double>& xs = crossings.Collect(static_cast<double>(v) + image.PlaceRect.top);
        std::uint8_t* row = mask.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(w);
        // Sorted crossings are taken in pairs, so pixels between the first and second are inside,
        // between the second and third outside, and so on; this leaves holes where sub-paths nest.
        // A last crossing without a partner fills to the right edge.
        for (std::size_t k = 0; k < xs.size(); k += 2) {
            const double x0 = std::max(xs[k] - left, 0.0);
            double x1 = (k + 1 < xs.size() ? xs[k + 1] : 1e7) - left;
            if (!(x0 < w && x1 >= 0)) continue;
            if (x1 >= w) x1 = w - 1;
            // Rounds inward: crossings at 3.2 and 7.8 cover pixels 4 to 7, and 3.2 to 3.8 covers
            // none. With x1 held to w - 1, the from > to test also stops a start that rounds up to
            // w, which would write past the row.
            const auto from = static_cast<std::int32_t>(std::ceil(x0));
            const auto to = static_cast<std::int32_t>(std::floor(x1));
            if (from > to) continue;
            std::fill(row + from, row + to + 1, std::uint8_t{255});
            if (firstRow == 100000) firstRow = v;
            lastRow = std::max(lastRow, v);
        }
    }
    // When no pixel is covered, Fill keeps the values of an earlier render.
    if (firstRow > lastRow) return;
    const IntRect box = Owner().GetTransformedBounds(reference, viewScaleX, viewScaleY, nullptr);
    Fill.MeanScale = (viewScaleX + viewScaleY) / 2;
    Fill.FirstRow = firstRow;
    Fill.LastRow = lastRow;
    // The centre and size come from the part's transformed bounds, not from the covered pixels,
    // and the centre is given relative to the image. The sum is taken in 64 bits so that large
    // coordinates do not overflow.
    Fill.CentreX = static_cast<std::int32_t>((std::int64_t{box.left} + box.right) / 2 - image.PlaceRect.left);
    Fill.CentreY = static_cast<std::int32_t>((std::int64_t{box.top} + box.bottom) / 2 - image.PlaceRect.top);
    Fill.Width = static_cast<std::int32_t>(std::min<std::int64_t>(box.Width(), INT32_MAX));
    Fill.Height = static_cast<std::int32_t>(std::min<std::int64_t>(box.Height(), INT32_MAX));
    data->FillMask(image, mask.data(), Fill);
}

}  // namespace tallisk
