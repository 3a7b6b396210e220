// Part geometry: frames, transforms up the tree, bounds, effective alpha and box changes.
#include "parts/ObjMatrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/Geometry.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"

namespace tallisk {

// Solves entries 0 to 5 from entries 6 to 11, so the forward half must be filled first. For a
// scale of 2 and a shift of 10 along x, the determinant is 4, m[0] is 0.5 and m[2] is -5, which
// takes 10 back to 0. When the determinant is almost 0 the inverse is all zero, and every view
// point then maps to the local origin.
void TObjMatrix::SolveInverse() {
    const double det = m[6] * m[10] - m[7] * m[9];
    if (std::fabs(det) > 1e-8) {
        m[0] = m[10] / det;
        m[1] = -m[7] / det;
        m[2] = -(m[8] * m[10] - m[7] * m[11]) / det;
    } else {
        m[0] = m[1] = m[2] = 0;
    }
    const double det2 = m[7] * m[9] - m[6] * m[10];
    if (std::fabs(det2) > 1e-8) {
        m[3] = m[9] / det2;
        m[4] = -m[6] / det2;
        m[5] = -(m[8] * m[9] - m[6] * m[11]) / det2;
    } else {
        m[3] = m[4] = m[5] = 0;
    }
}

// Kinds that do not answer a rectangle count as their box.
IntRect TKindData::GetBounds() { return CentredRect(Owner().Width, Owner().Height); }
IntRect TKindData::GetPointBounds() { return CentredRect(Owner().Width, Owner().Height); }
IntRect TKindData::MeasureText(std::int32_t /*flag*/) { return CentredRect(Owner().Width, Owner().Height); }
IntRect TKindData::GetOuterRect() { return CentredRect(Owner().Width, Owner().Height); }
IntRect TKindData::GetInnerRect() { return CentredRect(Owner().Width, Owner().Height); }

namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

// Saturates at the int32 limits, so sums made in 64 bits cannot wrap when stored in a rectangle.
std::int32_t ClampInt(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Takes both rectangles as they stand. An empty one would still stretch the result to its
// coordinates, so callers test the accumulated rectangle with IsEmpty first.
IntRect Union(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// One level up with the given values: scales, rotation (when there is one), position.
void StepUp(double sx, double sy, double angle, double x0, double y0, double* xs, double* ys,
            std::int32_t n) {
    const bool turn = angle != 0;
    const double c = turn ? std::cos(angle) : 1;
    const double s = turn ? std::sin(angle) : 0;
    // The order is scale, turn, move, and the points are overwritten in place. Positions count Y
    // upward while the points count it downward, so y0 is subtracted: (10, 0) with scale 2, no
    // angle and position (5, 3) becomes (25, -3). A positive angle turns (1, 0) towards negative
    // y.
    for (std::int32_t i = 0; i < n; ++i) {
        double x = xs[i] * sx;
        double y = ys[i] * sy;
        if (turn) {
            const double xr = x * c + y * s;
            y = -x * s + y * c;
            x = xr;
        }
        xs[i] = x + x0;
        ys[i] = y - y0;
    }
}

// Carries points up from `part` to `ancestor` (or through the root); true when a level scaled or
// turned them.
bool PointsUp(const TObj& part, const TObj* ancestor, double* xs, double* ys, std::int32_t n) {
    bool changed = false;
    // An ancestor that is not in the chain does not stop the loop, so the points then pass through
    // the root's own position as well. A plain move leaves `changed` false, which lets
    // GetTransformedBounds use a simple translation matrix.
    for (const TObj* p = &part; p && p != ancestor; p = p->Parent) {
        const double sx = p->GetScaleX();
        const double sy = p->GetScaleY();
        if (sx != 1 || sy != 1 || p->Angle != 0) changed = true;
        StepUp(sx, sy, p->Angle, p->X, p->Y, xs, ys, n);
    }
    return changed;
}

// Grows a figure's rectangle by the line of its pen child.
void GrowByPenLine(TObj& part, IntRect& r, double vx, double vy) {
    if (part.Kind != KindDraw || !part.KindData) return;
    const TObj* pen = part.KindData->FindPenChild();
    if (!pen) return;
    // The line width is the pen's height times its vertical scale, doubled for styles 1 and 3. A
    // pen of height 4 at scale 1.5 gives 6, or 12 when doubled, and at view scale 2 every side
    // then grows by 24. The 64-bit value keeps the doubling from overflowing.
    std::int64_t line = std::abs(std::int64_t{TruncToInt32(pen->GetScaleY() * pen->Height)});
    if (pen->KindData) {
        const std::uint8_t style = pen->KindData->PenRecordFirstByte();
        if (style == 1 || style == 3) line *= 2;
    }
    const std::int64_t gx = TruncToInt32(static_cast<double>(line) * vx);
    const std::int64_t gy = TruncToInt32(static_cast<double>(line) * vy);
    r = {ClampInt(r.left - gx), ClampInt(r.top - gy), ClampInt(r.right + gx), ClampInt(r.bottom + gy)};
}

// floor of the smallest and ceiling of the largest corner; (-1, -1, 1, 1) when a bound leaves int32.
IntRect CornerBounds(const double xs[4], const double ys[4], double& minX, double& minY, double& maxX,
                     double& maxY) {
    // The raw extremes are handed back even when the rectangle falls back to the small box,
    // because the caller uses them to detect a collapsed shape.
    minX = MinOfValues({xs, 4});
    maxX = MaxOfValues({xs, 4});
    minY = MinOfValues({ys, 4});
    maxY = MaxOfValues({ys, 4});
    const double l = std::floor(minX), t = std::floor(minY), r = std::ceil(maxX), b = std::ceil(maxY);
    for (double v : {l, t, r, b}) {
        // Written as a negated range test so that NaN, which fails every comparison, is caught
        // too.
        if (!(v >= kInt32Min && v <= kInt32Max)) return {-1, -1, 1, 1};
    }
    return {static_cast<std::int32_t>(l), static_cast<std::int32_t>(t), static_cast<std::int32_t>(r),
            static_cast<std::int32_t>(b)};
}

// The union rule of the children's bounds: nothing wider or higher than 10000 is taken.
void UniteBounded(IntRect& acc, const IntRect& r) {
    // The first rectangle is judged by its edges, each within 10000 of the origin. Later ones are
    // judged by the size of the union, and one that would make it too large is dropped whole
    // rather than cut: 0..100 joined with 0..10500 stays 0..100.
    if (acc.IsEmpty()) {
        for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) {
            if (v > 10000 || v < -10000) return;
        }
        acc = r;
        return;
    }
    const IntRect u = Union(acc, r);
    if (u.Width() > 10000 || u.Height() > 10000) return;
    acc = u;
}

// The kind data re-fits its content to a new box (local frame).
void ResizeKindData(TObj& part, const IntRect& r, TObj* sender) {
    if (!part.KindData) return;
    switch (part.Kind) {
        case KindImage:
        case KindImage8:
        case KindText:
        case KindExe:
        case KindTool:
        case KindShape:
            part.KindData->Resize(r.left, r.top, r.right, r.bottom, sender);
            break;
        case KindTable:
            // A table is not stretched; it is marked as changed and its "!1" stream is emptied.
            part.KindData->MarkChanged(sender);
            if (part.Root && part.Root->PFile) {
                TVFile cache(part.Root->PFile.get(), part.GetPath() + "!1");
                cache.Clear();
            }
            break;
        default:
            break;
    }
}

// A span wider than 10000 shrinks to 10000 about its middle.
void LimitSpan(std::int64_t& low, std::int64_t& high) {
    // For example 0..30000 has its middle at 15000 and becomes 10000..20000. The 64-bit arguments
    // let the difference and the sum of int32 edges be formed without overflow.
    if (high - low <= 10000) return;
    const std::int64_t mid = (low + high) / 2;
    low = mid - 5000;
    high = mid + 5000;
}

// Call this after both new sizes are stored: it compares them with the old ones and fires event 7
// for the width and 9 for the height, each only on a real change.
void FireSizeEvents(TObj& part, std::int32_t oldWidth, std::int32_t oldHeight) {
    if (part.Width != oldWidth) TObj::FireEvent(part, 7);
    if (part.Height != oldHeight) TObj::FireEvent(part, 9);
}

// The attached board's box changed: the drawing module and the view follow.
void FollowAttachedBoard(TObj& part, const TObj& sizeOf) {
    TDrawingModuleServices& module = DrawingModuleServices();
    // Does nothing for a part that is not the attached board, so callers need not check first.
    if (module.AttachedBoard() != &part) return;
    module.SetBoardSize(sizeOf.Width, sizeOf.Height);
    RenderWindowServices().FormResize();
    module.ResetZoom();
}

}  // namespace

// Uses the live position, scale and angle of each level, unlike PointsToAncestorAtPage, which
// reads the placements. The points are converted in place.
void TObj::PointsToAncestor(const TObj* ancestor, double* xs, double* ys, std::int32_t n) const {
    PointsUp(*this, ancestor, xs, ys, n);
}

// Works in two passes, because page positions are known from the ancestor downward while points
// must be carried from the part upward. The returned scales and angle belong to this part's own
// level only, whereas alpha is multiplied through all levels.
void TObj::PointsToAncestorAtPage(const TObj* ancestor, double page, double* xs, double* ys, std::int32_t n,
                                  double& scaleX, double& scaleY, double& angle, std::int32_t& alpha) {
    scaleX = 1;
    scaleY = 1;
    angle = 0;
    alpha = 255;
    std::vector<TObj*> chain;
    for (TObj* p = this; p && p != ancestor; p = p->Parent) chain.push_back(p);
    // The placements in force at a level shown at page position b, and the weight of the second.
    struct Level {
        TPlacement* a;
        TPlacement* b;
        double f;
    };
    auto placements = [](TObj& level, double b) {
        const double whole = std::trunc(b);
        Level l{level.FindPlacement(static_cast<std::int32_t>(whole)), nullptr, 0};
        // At position 2.25 the placement of page 2 weighs 0.75 and the following one 0.25. Without
        // a following placement the first stands for both and the weight stays 0.
        if (b - whole >= 1e-8) l.b = level.FindPlacementAfter(b);
        if (l.b) {
            l.f = b - whole;
        } else {
            l.b = l.a;
        }
        return l;
    };
    std::vector<double> shownAt(chain.size());
    double b = page;
    for (std::size_t k = chain.size(); k-- > 0;) {
        TObj& level = *chain[k];
        const Level l = placements(level, b);
        shownAt[k] = b;
        // A level that is not placed on the page ends the call before any point has moved, with
        // scales 1, angle 0 and alpha 255.
        if (!l.a) return;
        // The blended PagePos tells which page of this level is shown, and that is where the next
        // level down is looked up. Values 1 and 3 with weight 0.25 give 1.5; the result is then
        // held within the level's pages.
        b = (1 - l.f) * l.a->PagePos + l.f * l.b->PagePos;
        if (b < 0) b = 0;
        if (b >= level.PageCount()) b = level.PageCount() - 1;
    }
    for (std::size_t k = 0; k < chain.size(); ++k) {
        // The first placement cannot be null here, since the first pass returned if any level
        // lacked one.
        const Level l = placements(*chain[k], shownAt[k]);
        const double f = l.f;
        const double e = 1 - f;
        const double sx = e * l.a->ScaleX + f * l.b->ScaleX;
        const double sy = e * l.a->ScaleY + f * l.b->ScaleY;
        // Angles are blended as plain numbers, without seeking the shorter way round.
        const double turn = e * l.a->Angle + f * l.b->Angle;
        if (k == 0) {
            scaleX = sx;
            scaleY = sy;
            angle = turn;
        }
        StepUp(sx, sy, turn, e * l.a->X + f * l.b->X, e * l.a->Y + f * l.b->Y, xs, ys, n);
        const double a = e * l.a->Alpha + f * l.b->Alpha;
        // Adding 127 before dividing by 255 rounds to the nearest value: 128 and 128 give 16511 /
        // 255, which is 64.
        alpha = TruncToInt32((alpha * a + 127) * (1.0 / 255));
    }
}

void TObj::ComputeTransformMatrix(const TObj* ancestor, double page, TObjMatrix& m, double& scaleX,
                                  double& scaleY, double& angle, std::int32_t& alpha) {
    // The origin and the two unit points are carried up together. Their differences are the matrix
    // columns and the moved origin is the translation. If a level is not placed, the points come
    // back unmoved and the matrix is the identity.
    double xs[3] = {0, 1, 0};
    double ys[3] = {0, 0, 1};
    PointsToAncestorAtPage(ancestor, page, xs, ys, 3, scaleX, scaleY, angle, alpha);
    m.m[6] = xs[1] - xs[0];
    m.m[7] = xs[2] - xs[0];
    m.m[8] = xs[0];
    m.m[9] = ys[1] - ys[0];
    m.m[10] = ys[2] - ys[0];
    m.m[11] = ys[0];
    m.SolveInverse();
}

bool TObj::CornersToAncestor(const TObj* ancestor, double xs[4], double ys[4]) const {
    // The corners run top left, top right, bottom right, bottom left. Halves are kept as doubles
    // so that odd sizes stay centred. GetTransformedBounds relies on the first corner being the
    // top left.
    const double hw = Width * 0.5;
    const double hh = Height * 0.5;
    const double cx[4] = {-hw, hw, hw, -hw};
    const double cy[4] = {-hh, -hh, hh, hh};
    std::copy(cx, cx + 4, xs);
    std::copy(cy, cy + 4, ys);
    return PointsUp(*this, ancestor, xs, ys, 4);
}

bool TObj::TextCornersToAncestor(const TObj* ancestor, double xs[4], double ys[4]) const {
    const IntRect r = KindData ? KindData->GetOuterRect() : CentredRect(Width, Height);
    const double cx[4] = {static_cast<double>(r.left), static_cast<double>(r.right),
                          static_cast<double>(r.right), static_cast<double>(r.left)};
    const double cy[4] = {static_cast<double>(r.top), static_cast<double>(r.top),
                          static_cast<double>(r.bottom), static_cast<double>(r.bottom)};
    std::copy(cx, cx + 4, xs);
    std::copy(cy, cy + 4, ys);
    return PointsUp(*this, ancestor, xs, ys, 4);
}

IntRect TObj::GetTransformedBounds(const TObj* reference, double vx, double vy, TObjMatrix* m) {
    // A vertical scale of 0 means the same as the horizontal one.
    if (vy == 0) vy = vx;
    if (reference == this) {
        if (m) m->m = {1 / vx, 0, 0, 0, 1 / vy, 0, vx, 0, 0, 0, vy, 0};
        const std::int64_t w = std::abs(std::int64_t{TruncToInt32(Width * vx)});
        const std::int64_t h = std::abs(std::int64_t{TruncToInt32(Height * vy)});
        // The right edge is the left edge plus the full size, so an odd size survives: 5 gives
        // -2..3.
        IntRect r{ClampInt(-(w / 2)), ClampInt(-(h / 2)), ClampInt(-(w / 2) + w), ClampInt(-(h / 2) + h)};
        GrowByPenLine(*this, r, vx, vy);
        if (Kind == KindText && KindData) {
            const IntRect o = KindData->GetOuterRect();
            r = {TruncToInt32(o.left * vx), TruncToInt32(o.top * vy), TruncToInt32(o.right * vx),
                 TruncToInt32(o.bottom * vy)};
        }
        return r;
    }
    double xs[4], ys[4];
    const auto viewScale = [&](double* cx, double* cy, bool& changed) {
        if (vx != 1) {
            for (int i = 0; i < 4; ++i) cx[i] *= vx;
            // A view scale other than 1 rules out the plain translation matrix, so it has to raise
            // the flag as well.
            changed = true;
        }
        if (vy != 1) {
            for (int i = 0; i < 4; ++i) cy[i] *= vy;
            changed = true;
        }
    };
    bool changed = CornersToAncestor(reference, xs, ys);
    viewScale(xs, ys, changed);
    double minX, minY, maxX, maxY;
    IntRect r = CornerBounds(xs, ys, minX, minY, maxX, maxY);
    GrowByPenLine(*this, r, vx, vy);
    // Where the first corner lies in the local frame: the box's, or the text's outer rectangle's.
    double localLeft = -Width * 0.5;
    double localTop = -Height * 0.5;
    if (Kind == KindText && KindData) {
        bool textChanged = TextCornersToAncestor(reference, xs, ys);
        viewScale(xs, ys, textChanged);
        r = CornerBounds(xs, ys, minX, minY, maxX, maxY);
        const IntRect o = KindData->GetOuterRect();
        localLeft = o.left;
        localTop = o.top;
    }
    if (!m) return r;
    const double x0 = xs[0];
    const double y0 = ys[0];
    auto translation = [&](double linear) {
        // The shift is taken from one corner known in both frames. A part of width 100 at X 30 has
        // its left edge at -50 locally and at -20 in the ancestor, so the forward shift is 30 and
        // the inverse -30.
        m->m = {linear, 0, localLeft - x0, 0, linear, localTop - y0,
                linear, 0, x0 - localLeft, 0, linear, y0 - localTop};
    };
    // A box collapsed to a line or a point has no usable inverse, so its linear terms are set to 0
    // instead of being solved.
    if (minX == maxX || minY == maxY) {
        translation(0);
    } else if (!changed) {
        translation(1);
    } else {
        double px[3] = {0, 1, 0};
        double py[3] = {0, 0, 1};
        PointsToAncestor(reference, px, py, 3);
        // The view scale applies after the ancestor's frame, so vx multiplies the whole x row,
        // translation included, and vy the whole y row.
        m->m[6] = (px[1] - px[0]) * vx;
        m->m[7] = (px[2] - px[0]) * vx;
        m->m[8] = px[0] * vx;
        m->m[9] = (py[1] - py[0]) * vy;
        m->m[10] = (py[2] - py[0]) * vy;
        m->m[11] = py[0] * vy;
        m->SolveInverse();
    }
    return r;
}

IntRect TObj::GetBoundsRect(const TObj* reference, double viewScale, TObjMatrix* m) {
    return GetTransformedBounds(reference, viewScale, viewScale, m);
}

IntRect TObj::GetBoundsWithChildren(const TObj* reference, double vx, double vy, bool selfEmpty,
                                    bool allPages) {
    IntRect acc;
    if (!selfEmpty) {
        acc = GetTransformedBounds(reference, vx, vy, nullptr);
        // An oversized own rectangle is replaced by a small box about the origin, so that children
        // can still be added to it.
        if (acc.Width() > 10000 || acc.Height() > 10000) acc = {-8, -8, 8, 8};
    }
    if (!allPages) {
        if (CurPage < 0 || CurPage >= PageCount()) return acc;
        const auto& list = PageList[static_cast<std::size_t>(CurPage)].Placements;
        for (std::size_t i = 0; i < list.size(); ++i) {
            TObj* k = list[i]->Child;
            if (!k) continue;
            // A local child counts only when it is clipped and the reference is its direct parent.
            if (k->Local && !(k->Clip && reference == k->Parent)) continue;
            if (IsPenOrBucket(k->Kind)) continue;
            UniteBounded(acc, k->GetBoundsWithChildren(reference, vx, vy, false, false));
        }
        return acc;
    }
    for (std::size_t page = 0; page < PageList.size(); ++page) {
        const auto& list = PageList[page].Placements;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const TPlacement& q = *list[i];
            TObj* k = q.Child;
            if (!k) continue;
            if (BoardRunning) {
                if (k->Local && !(k->Clip && reference == k->Parent)) continue;
                if (!k->Local && k->Clip) continue;
            }
            if (IsPenOrBucket(k->Kind)) continue;
            // Bounds are computed from the child's live fields, so each placement is written into
            // them for the measurement and the saved values go back straight afterwards. The
            // nested call looks at current pages only, so deeper levels are not tried on all their
            // pages.
            const double saved[5] = {k->X, k->Y, k->ScaleX, k->ScaleY, k->Angle};
            k->X = q.X;
            k->Y = q.Y;
            k->ScaleX = q.ScaleX;
            k->ScaleY = q.ScaleY;
            k->Angle = q.Angle;
            const IntRect r = k->GetBoundsWithChildren(reference, vx, vy, false, false);
            k->X = saved[0];
            k->Y = saved[1];
            k->ScaleX = saved[2];
            k->ScaleY = saved[3];
            k->Angle = saved[4];
            UniteBounded(acc, r);
        }
    }
    return acc;
}

IntRect TObj::GetContentRect(bool withChildren) {
    IntRect r = CentredRect(Width, Height);
    if (KindData) {
        switch (Kind) {
            case KindImage:
            case KindImage8:
            case KindExe:
                r = KindData->GetBounds();
                break;
            case KindDraw:
                r = KindData->GetPointBounds();
                break;
            case KindText:
                r = KindData->MeasureText(0);
                break;
            default:
                break;
        }
    }
    if (withChildren) {
        // Measured against the part itself at scale 1, so the children's bounds are in the same
        // local frame as the content. The part's own box is left out because r already stands for
        // it.
        const IntRect c = GetBoundsWithChildren(this, 1.0, 1.0, true, false);
        r = r.IsEmpty() ? c : Union(r, c);
    }
    if (r.Width() < 16) {
        // Lifts narrow content to 16 or 17 while keeping it centred: width 10 grows by 3 on each
        // side to 16, and width 15 by 1 to 17. The height below follows the same rule.
        const std::int64_t g = (17 - r.Width()) / 2;
        r.left = ClampInt(r.left - g);
        r.right = ClampInt(r.right + g);
    }
    if (r.Height() < 16) {
        const std::int64_t g = (17 - r.Height()) / 2;
        r.top = ClampInt(r.top - g);
        r.bottom = ClampInt(r.bottom + g);
    }
    return r;
}

IntRect TObj::GetLocalRect() const {
    if (Kind == KindShape && KindData) return KindData->GetInnerRect();
    return CentredRect(Width, Height);
}

std::int32_t TObj::GetEffectiveAlpha(const TObj* reference) const {
    std::int32_t a = 255;
    if (!BoardRunning) {
        for (const TObj* p = this; p && p != reference; p = p->Parent) {
            // While the board is not running, a local level is shown at half strength instead of
            // being hidden. A local part of alpha 128 comes to 127 * 128 / 255 = 63.
            if (p->Local && !IsPenOrBucket(p->Kind) && !(p->Clip && reference == p->Parent)) a /= 2;
            a = a * p->Alpha / 255;
        }
        return a;
    }
    const TObj* focus = SimMainServices().FocusPart();
    // While the board runs, a local part without Clip is invisible unless tool 3, the grid setting
    // or a focus part containing it reveals it, and then it starts from 127. Only the part itself
    // is tested here, not its ancestors.
    if (Local && !Clip && this != reference) {
        TDrawingModuleServices& module = DrawingModuleServices();
        const bool shown = BoardToolServices().ActiveTool() == 3 ||
                           (module.GridShown() && module.ShowHiddenWithGrid()) ||
                           (focus && focus->ContainsPart(this));
        if (!shown) return 0;
        a = 127;
    }
    for (const TObj* p = this; p && p != reference; p = p->Parent) {
        a = a * p->Alpha / 255;
        // The walk stops at the focus part, so the alpha of anything above it is ignored. A full
        // 255 becomes 223.
        if (focus && p == focus) return a * 224 / 256;
    }
    return a;
}

// Goes through SetBoundsRect, so the size limit, the least size and the fixed sizes of some kinds
// all apply.
void TObj::SetSize(std::int32_t width, std::int32_t height, TObj* sender) {
    const IntRect r = CentredRect(width, height);
    SetBoundsRect(r.left, r.top, r.right, r.bottom, sender);
}

void TObj::SetSizeInPlace(std::int32_t width, std::int32_t height, TObj* sender) {
    if (width == Width && height == Height) return;
    const std::int32_t oldWidth = Width;
    const std::int32_t oldHeight = Height;
    Width = width;
    Height = height;
    // The new size is stored before the kind data re-fits and before the events fire. Unlike
    // SetBoundsRect, this path leaves the position, the placements and the children alone and does
    // not limit the size.
    ResizeKindData(*this, CentredRect(width, height), sender);
    FireSizeEvents(*this, oldWidth, oldHeight);
    FollowAttachedBoard(*this, Root ? *Root : *this);
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
}

void TObj::FitSizeToRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         TObj* sender) {
    TObj* receiver = NetServices().ReceiveRecorder();
    // A change sent by the receive recorder itself is ignored.
    if (receiver && sender == receiver) return;
    std::int64_t l = left, t = top, r = right, b = bottom;
    LimitSpan(l, r);
    LimitSpan(t, b);
    const std::int64_t w = r - l;
    const std::int64_t h = b - t;
    // Only the size of the rectangle matters, not where it lies. Reversed or empty rectangles are
    // refused here, before the message pump is suppressed, so every suppression is matched by the
    // resume at the end.
    if ((w == Width && h == Height) || w < 1 || h < 1) return;
    SuppressMessagePump();
    const double savedPagePos = PagePos;
    // Parks the part on its whole current page during the change; the former, possibly fractional
    // position returns at the end.
    SetPagePos(CurPage);
    const bool savedLock = Lock;
    // The lock is lifted while the size events fire and put back before the page is applied.
    SetLockFlag(*this, false);
    const std::int32_t oldWidth = Width;
    const std::int32_t oldHeight = Height;
    Width = static_cast<std::int32_t>(w);
    Height = static_cast<std::int32_t>(h);
    FireSizeEvents(*this, oldWidth, oldHeight);
    SetLockFlag(*this, savedLock);
    if (Kind == KindText && KindData) KindData->MarkChanged(sender);
    ApplyPage(1, sender);
    UpdateConnectorPositions(*this, sender);
    SetPagePos(savedPagePos);
    ResumeMessagePump();
}

void TObj::SetBoundsRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         TObj* sender) {
    std::int64_t l = left, t = top, r = right, b = bottom;
    // Ordered before the size limit, so that a reversed rectangle cannot slip past it.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    LimitSpan(l, r);
    LimitSpan(t, b);
    // These kinds keep a fixed box of 32 by 32 whatever rectangle is asked for.
    if (IsPenOrBucket(Kind) || Kind == KindSound || Kind == KindMidi) {
        l = -16;
        t = -16;
        r = 16;
        b = 16;
    }
    if (r == l) ++r;
    if (b == t) ++b;
    // The centre is cut towards 0, so an odd box such as -2..3 counts as centred and causes no
    // move.
    const auto cx = static_cast<std::int64_t>(std::trunc(static_cast<double>(l + r) * 0.5));
    const auto cy = static_cast<std::int64_t>(std::trunc(static_cast<double>(t + b) * 0.5));
    if (r - l == Width && b - t == Height && cx == 0 && cy == 0) return;
    // Enforces a least size of 2 about the centre: 10..11 has its centre cut to 10 and becomes
    // 9..11.
    if (r - l < 2) {
        l = cx - 1;
        r = cx + 1;
    }
    if (b - t < 2) {
        t = cy - 1;
        b = cy + 1;
    }
    const IntRect box{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
                      static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
    const double savedPagePos = PagePos;
    SetPagePos(CurPage);

    double dx = static_cast<double>(cx);
    double dy = static_cast<double>(cy);
    // One step up turns the new centre into the part's new position in its parent's frame, with
    // the part's own scale and angle applied. This must happen while X and Y still hold the old
    // position.
    if (Parent) PointsToAncestor(Parent, &dx, &dy, 1);
    if (Kind == KindDraw) {
        // A drawing is not stretched: its points receive the centre offset, while the other kinds
        // re-fit to the new box.
        if (KindData) KindData->ShiftPoints(static_cast<double>(cx), static_cast<double>(cy));
    } else {
        ResizeKindData(*this, box, sender);
    }
    // The negated move of the part in its parent's frame. With X 100, Y 50, no scaling or turning
    // and a centre at (10, 4), dx is 110 and dy -46, so ex is -10 and ey -4. Each placement then
    // moves by +10 and -4, matching SetX and SetY below.
    const double ex = X - dx;
    const double ey = -Y - dy;
    if (Parent) {
        for (std::int32_t page = 0; page < Parent->PageCount(); ++page) {
            if (TPlacement* p = FindPlacement(page)) {
                p->X -= ex;
                p->Y += ey;
            }
        }
    }
    for (TPageEntry& entry : PageList) {
        for (auto& p : entry.Placements) {
            // The local origin moves to the new centre, so children are shifted the opposite way
            // and stay where they appear. With cx 10, a child at X 30 goes to 20; Y counts upward,
            // so cy is added.
            p->X -= static_cast<double>(cx);
            p->Y += static_cast<double>(cy);
        }
    }
    if (CurPage >= 0 && CurPage < PageCount()) {
        // Children on the current page also hold live positions, which need the same shift as
        // their placements. They are gathered first, so the calls below do not run while the
        // placement list is being walked.
        std::vector<TObj*> shown;
        for (const auto& p : PageList[static_cast<std::size_t>(CurPage)].Placements) {
            if (p->Child) shown.push_back(p->Child);
        }
        for (TObj* child : shown) {
            child->X -= static_cast<double>(cx);
            child->Y += static_cast<double>(cy);
        }
        for (TObj* child : shown) {
            child->ApplyX(true, nullptr);
            child->ApplyY(true, nullptr);
        }
    }
    SetX(dx);
    SetY(-dy);
    const std::int32_t oldWidth = Width;
    const std::int32_t oldHeight = Height;
    // Stored only after the content, the placements and the children have been adjusted, and
    // before the events, so that handlers find the new size.
    Width = box.right - box.left;
    Height = box.bottom - box.top;
    FireSizeEvents(*this, oldWidth, oldHeight);
    if (Kind == KindWmf && KindData) KindData->Render();
    FollowAttachedBoard(*this, *this);
    SetPagePos(savedPagePos);
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    if (MainWindowServices().OpenBoard() == this) {
        RenderWindowServices().ComputeViewTransform();
        if (DrawingModuleServices().Exists() && DrawingModuleServices().AttachedBoard())
            BoardToolServices().SelectPageLayer();
    }
}

}  // namespace tallisk
