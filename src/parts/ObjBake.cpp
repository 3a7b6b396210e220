/*
 * Moves a part's scale or rotation out of its transform and into its content and size, while
 * keeping its look. BakeScaleOrRotation takes the part's matrix before and after neutralizing the
 * transform, derives one 2 x 2 map from the pair, and passes it to the content, the connectors,
 * the placements on the parent's other pages and the children's placements. BakeScaleIntoSizeHere
 * applies this to text, controls, tables and metafiles, then descends into the children on the
 * current page. BakeScaleIntoSize wraps that walk in one undo step when a user caused the resize.
 * Locks are lifted while a bake runs and put back at its end.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// A 2 x 2 map between a part's local frames before and after a bake.
struct Map2 {
    double a = 1, b = 0, c = 0, d = 1;
    // Works in place, so the new x waits in `nx` until y has used the old one. With a=0, b=-1,
    // c=1, d=0 the point (1, 0) becomes (0, 1).
    void Apply(double& x, double& y) const {
        const double nx = a * x + b * y;
        y = c * x + d * y;
        x = nx;
    }
};

// The message pump stays off for the whole bake, whichever way it ends.
class PumpOff {
public:
    PumpOff() { SuppressMessagePump(); }
    ~PumpOff() { ResumeMessagePump(); }
    // A copy would resume the pump a second time for one suppression.
    PumpOff(const PumpOff&) = delete;
    PumpOff& operator=(const PumpOff&) = delete;
};

// Pixel-like kinds get `k` and the target size, drawings get `f` for their points, and tables and
// metafiles are marked changed. Text does nothing here; its fonts are scaled at the end of the
// bake.
void TransformContent(TObj& part, const TObjMatrix& k, const Map2& f, std::int32_t w, std::int32_t h,
                      TObj* sender) {
    if (!part.KindData) return;
    TKindData& data = *part.KindData;
    switch (part.Kind) {
        case KindImage:
        case KindImage8:
        case KindExe:
        case KindTool:
        case KindShape:
            data.Transform(k, w, h);
            break;
        case KindDraw:
            data.TransformPoints(f.a, f.b, f.c, f.d);
            break;
        case KindTable:
            data.MarkChanged(sender);
            if (part.Root && part.Root->PFile) {
                TVFile cache(part.Root->PFile.get(), part.GetPath() + "!1");
                cache.Clear();
            }
            break;
        case KindWmf:
            data.MarkChanged(sender);
            break;
        default:
            break;
    }
}

// The placements of the part on its parent's other pages keep the look the bake gives the
// current page.
void AdjustOtherPages(TObj& part, bool scale, double nx, double ny, double s0x, double s0y, double a0,
                      const Map2& f) {
    TObj* parent = part.Parent;
    if (!parent || parent->PageCount() < 2) return;
    for (std::int32_t page = 0; page < parent->PageCount(); ++page) {
        if (page == parent->CurPage) continue;
        TPlacement* p = part.FindPlacement(page);
        if (!p) continue;
        if (scale) {
            // Dividing by the signed old scale keeps each page's look, mirroring included. With
            // the current page at 2, another at 3 and nx = 2/3, the other page gets 3 * (2/3) / 2
            // = 1.
            p->ScaleX *= nx / s0x;
            p->ScaleY *= ny / s0y;
            continue;
        }
        const double g = (f.a + f.b) * p->ScaleX;
        const double h = (f.c + f.d) * p->ScaleY;
        p->ScaleX = std::cos(a0) * g - std::sin(a0) * h;
        p->ScaleY = std::sin(a0) * g + std::cos(a0) * h;
        // The content now carries the turn a0, so each page gives it up: 1.5 with a0 = 0.5 leaves
        // 1.0.
        p->Angle -= a0;
    }
}

void MapConnectors(TObj& part, const Map2& f) {
    for (auto& c : part.Connectors) f.Apply(c->RelX, c->RelY);
    // Stops at the first null entry or one owned by another part, so just the leading run that
    // belongs to this part is mapped.
    for (TConnector* c : SimMainServices().SavedFocusConnectorsToEdit()) {
        if (!c || c->Owner != &part) break;
        f.Apply(c->RelX, c->RelY);
    }
}

// A child's placement follows the content map: position, then axes and angle.
void MapPlacement(TObj& part, TPlacement& p, const Map2& f) {
    // The child briefly takes on this placement's values so that GetBoundsRect yields its matrix
    // for that page, which need not be the current one. Its live values must be restored before
    // anything else uses it.
    TObj& q = *p.Child;
    const double saved[5] = {q.X, q.Y, q.ScaleX, q.ScaleY, q.Angle};
    q.X = p.X;
    q.Y = p.Y;
    q.ScaleX = p.ScaleX;
    q.ScaleY = p.ScaleY;
    q.Angle = p.Angle;
    TObjMatrix mq;
    q.GetBoundsRect(&part, 1.0, &mq);
    q.X = saved[0];
    q.Y = saved[1];
    q.ScaleX = saved[2];
    q.ScaleY = saved[3];
    q.Angle = saved[4];

    // Y is negated on the way in and out, because placements count it in the opposite direction to
    // the map. With a=0, b=-1, c=1, d=0, (10, 5) becomes (5, -10).
    double x = p.X;
    double y = -p.Y;
    f.Apply(x, y);
    p.X = x;
    p.Y = -y;

    // The mapped first axis gives the new direction and, by projection on itself, the horizontal
    // scale: (3, 4) gives 5. The second axis is projected on the perpendicular, so (-8, 6) gives
    // 10, and a negative result means a mirrored child. Any skew is dropped, since a placement
    // cannot hold it.
    double u0 = mq.m[6], u1 = mq.m[9];
    f.Apply(u0, u1);
    const double theta = u0 == 0 && u1 == 0 ? 0 : std::atan2(u1, u0);
    const double sx = std::cos(theta) * u0 + std::sin(theta) * u1;
    double w0 = mq.m[7], w1 = mq.m[10];
    f.Apply(w0, w1);
    const double sy = -std::sin(theta) * w0 + std::cos(theta) * w1;

    // Sound kinds keep their angle and the signs of their scale; just the magnitudes follow the
    // map.
    if (q.Kind == KindSound || q.Kind == KindMidi || q.Kind == KindRecording) {
        p.ScaleX = p.ScaleX < 0 ? -std::abs(sx) : std::abs(sx);
        p.ScaleY = p.ScaleY < 0 ? -std::abs(sy) : std::abs(sy);
        return;
    }
    p.ScaleX = sx;
    p.ScaleY = sy;
    if (q.Kind == KindControl) {
        p.Angle = 0;
        return;
    }
    constexpr double kTwoPi = 2 * std::numbers::pi;
    // `theta` runs opposite to the placement's angle, so their sum is the error, wrapped to
    // -pi..pi to preserve full turns. Angle 0.5 with theta -0.7 gives d = -0.2 and a new angle of
    // 0.7. The tolerance keeps rounding noise out of unchanged angles.
    double d = theta + p.Angle;
    d -= kTwoPi * std::floor((d + std::numbers::pi) / kTwoPi);
    if (std::abs(d) > 1e-8) p.Angle -= d;
}

// Covers all pages of the part, since the new content frame applies to each. Pen and bucket
// children keep their placements.
void MapChildren(TObj& part, const Map2& f) {
    for (std::int32_t page = 0; page < part.PageCount(); ++page) {
        auto& list = part.PageList[static_cast<std::size_t>(page)].Placements;
        const std::size_t n = list.size();
        for (std::size_t j = 0; j < n; ++j) {
            UpdateProgress(part.Name + " 変換中", static_cast<int>(j * 100 / n));
            TPlacement& p = *list[j];
            if (!p.Child || IsPenOrBucket(p.Child->Kind)) continue;
            MapPlacement(part, p, f);
        }
    }
}

}  // namespace

void TObj::BakeScaleOrRotation(bool scale, TObj* sender) {
    if (scale ? GetScaleX() == 1 && GetScaleY() == 1 : Angle == 0) return;
    PumpOff pump;
    const double savedPagePos = PagePos;
    // The bake works on a whole page; the fractional position returns as the last step.
    SetPagePos(CurPage);

    std::vector<TObj*> locked;
    ClearLockInSubtree(*this, locked);
    const bool ownLock = Lock;
    SetLockFlag(*this, false);

    // The scales serve as divisors below, so a zero is raised to 1e-8 first.
    if (std::abs(GetScaleX()) < 1e-8) SetScaleX(1e-8);
    if (std::abs(GetScaleY()) < 1e-8) SetScaleY(1e-8);
    const double s0x = GetScaleX();
    const double s0y = GetScaleY();
    const double a0 = Angle;

    double nx = 1;
    double ny = 1;
    if (Kind != KindDraw) {
        double tx = s0x;
        double ty = s0y;
        // Bakes to the largest scale found on the parent's pages, so that no page has to enlarge
        // the result. At scale 2 here and 3 elsewhere, nx is 2/3 and a width of 100 becomes 2 *
        // 100 / (2/3) = 300. Drawings skip this and end at scale 1.
        if (scale && Parent) {
            for (std::int32_t page = 0; page < Parent->PageCount(); ++page) {
                if (page == Parent->CurPage) continue;
                const TPlacement* p = FindPlacement(page);
                if (!p) continue;
                if (std::abs(p->ScaleX) > std::abs(tx)) tx = p->ScaleX;
                if (std::abs(p->ScaleY) > std::abs(ty)) ty = p->ScaleY;
            }
        }
        nx = std::abs(s0x) / std::abs(tx);
        ny = std::abs(s0y) / std::abs(ty);
    }

    TObjMatrix ma;
    // Must precede the setters below: `ma` and `a` describe the old transform, `mb` the neutral
    // one. `f` leads from the old local frame through the parent into the new one.
    const IntRect a = GetBoundsRect(Parent, 1.0, &ma);
    if (scale) {
        SetScaleX(nx);
        SetScaleY(ny);
    } else {
        SetAngle(0);
    }
    TObjMatrix mb;
    GetBoundsRect(Parent, 1.0, &mb);
    const auto& A = ma.m;
    const auto& B = mb.m;
    const Map2 f{B[0] * A[6] + B[1] * A[9], B[0] * A[7] + B[1] * A[10], B[3] * A[6] + B[4] * A[9],
                 B[3] * A[7] + B[4] * A[10]};
    TObjMatrix k;
    if (scale) {
        // `k` runs against the growth in size: with the numbers above it is 1/3, which takes the
        // new width of 300 back to the old 100.
        k.m[0] = nx / s0x;
        k.m[4] = ny / s0y;
    } else {
        k.m[0] = A[0] * s0x;
        k.m[1] = A[1] * s0y;
        k.m[3] = A[3] * s0x;
        k.m[4] = A[4] * s0y;
    }

    std::int32_t w, h;
    if (scale) {
        w = TruncToInt32(std::abs(s0x) * Width / nx + 0.5);
        h = TruncToInt32(std::abs(s0y) * Height / ny + 0.5);
    } else {
        // The turned part's bounds become its new size. The scale stays on the part after a
        // rotation bake, so it is divided out: bounds of 300 at scale 2 give 150.
        w = TruncToInt32(static_cast<double>(a.Width()) / std::abs(s0x) + 0.5);
        h = TruncToInt32(static_cast<double>(a.Height()) / std::abs(s0y) + 0.5);
    }
    const std::int32_t least = Kind == KindControl ? 8 : 1;
    w = std::clamp(w, least, 10000);
    h = std::clamp(h, least, 10000);

    TransformContent(*this, k, f, w, h, sender);
    AdjustOtherPages(*this, scale, nx, ny, s0x, s0y, a0, f);
    MapConnectors(*this, f);
    if (w != Width || h != Height) SetSizeInPlace(w, h, sender);
    // A scale bake leaves nx, ny and the old angle; a rotation bake leaves angle 0 and the old
    // scales.
    if (scale) {
        SetScaleX(nx);
        SetScaleY(ny);
        SetAngle(a0);
    } else {
        SetAngle(0);
        SetScaleX(s0x);
        SetScaleY(s0y);
    }
    if (KindData && Kind == KindDraw) KindData->FitSizeToPoints();
    if (KindData && Kind == KindWmf) {
        // Flips an axis when its sign was lost in the bake. After a rotation bake the old scale is
        // back, the products are positive and nothing flips.
        KindData->ToggleFlip(GetScaleX() * s0x < 0, GetScaleY() * s0y < 0);
        KindData->Render();
    }
    SetLockFlag(*this, ownLock);

    MapChildren(*this, f);
    // Runs after the children's placements are mapped and before their locks return.
    ApplyPage(1, sender);
    for (TObj* p : locked) SetLockFlag(*p, true);
    if (KindData && Kind == KindDraw) KindData->FitSizeToPoints();
    if (KindData && Kind == KindText) KindData->ScaleFontsToSize(w, h, sender);
    UpdateConnectorPositions(*this, sender);
    SetPagePos(savedPagePos);
}

namespace {

// Used by both the check and the bake, which must agree. Other kinds end the descent, so their
// children are not visited either.
bool TakesPartInSizeBake(const TObj& part) {
    return part.Kind == KindText || part.Kind == KindControl || part.Kind == KindTable ||
           part.Kind == KindWmf;
}

// Whether BakeScaleIntoSize changes the part or a child on its current page: the same choices as
// the bake, made without it.
bool SizeBakeChanges(const TObj& part) {
    if (!TakesPartInSizeBake(part)) return false;
    const double ax = std::abs(part.ScaleX);
    const double ay = std::abs(part.ScaleY);
    const bool scaled = ax != 1 || ay != 1;
    if (part.Kind == KindText) {
        if (!scaled || !part.KindData || !part.KindData->FitToText()) return false;
        // Text shrunk along one axis alone, such as 0.5 by 1, is not baked itself, but its
        // children still have to be checked.
        if (ax > 1 || ay > 1 || (ax < 1 && ay < 1)) return true;
    } else if (scaled || (part.Kind == KindControl && part.Angle != 0)) {
        return true;
    }
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return false;
    for (const auto& p : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements)
        if (p->Child && SizeBakeChanges(*p->Child)) return true;
    return false;
}

}  // namespace

void TObj::BakeScaleIntoSize(TObj* sender) {
    // A person's resize is one step of the history with the bake that ends it: undo gives back
    // the part as it was (its size at its scale, its placements on every page of its parent), not
    // only its look.
    if (!Parent || !IsUserSender(sender) || !ChangeHub().Exists() || !SizeBakeChanges(*this)) {
        BakeScaleIntoSizeHere(sender);
        return;
    }
    // Both the undo record and the copy must be made before the bake, while size, scale and
    // placements are still the old ones.
    ChangeHub().RecordParentChildUndo(*this, sender);
    TObj before(nullptr, *this, false, -2);
    BakeScaleIntoSizeHere(sender);
    ChangeHub().NotifyParentChildChanged(*this, sender);
    ChangeHub().NotifyObjReplaced(&before, this, -1, sender);
}

void TObj::BakeScaleIntoSizeHere(TObj* sender) {
    if (!TakesPartInSizeBake(*this)) return;
    const bool ownLock = Lock;
    SetLockFlag(*this, false);
    const bool negX = GetScaleX() < 0;
    const bool negY = GetScaleY() < 0;
    const double ax = std::abs(ScaleX);
    const double ay = std::abs(ScaleY);
    const bool scaled = ax != 1 || ay != 1;

    if (Kind == KindText) {
        if (!scaled || !KindData || !KindData->FitToText()) {
            SetLockFlag(*this, ownLock);
            return;
        }
        if (ax > 1 || ay > 1 || (ax < 1 && ay < 1)) {
            // Text is baked at its larger scale on both axes so the letters keep their
            // proportions, and the other axis absorbs the difference. With scales 2 and 1.5 and
            // height 100, 150 is shown; the bake makes the height 200, so ScaleY becomes 0.75.
            // `shown` keeps its own sign, while the baked axis gets its sign back afterwards.
            if (ax >= ay) {
                const double shown = ScaleY * Height;
                ScaleX = ScaleY = ax;
                BakeScaleOrRotation(true, sender);
                SetScaleY(shown / Height);
                if (negX) SetScaleX(-ScaleX);
            } else {
                const double shown = ScaleX * Width;
                ScaleX = ScaleY = ay;
                BakeScaleOrRotation(true, sender);
                SetScaleX(shown / Width);
                if (negY) SetScaleY(-ScaleY);
            }
        }
        if (KindData) {
            KindData->MarkForRelayout();
            KindData->ReloadTextEditor();
        }
    } else if (scaled) {
        // Baked with positive scales so the content is not mirrored; the signs go back on the part
        // afterwards.
        ScaleX = ax;
        ScaleY = ay;
        if (Kind == KindTable) ChangeHub().NotifyTextCommand(*this, 61, "2", nullptr, -1, "");
        BakeScaleOrRotation(true, sender);
        if (negX) SetScaleX(-ScaleX);
        if (negY) SetScaleY(-ScaleY);
    }
    if (Kind == KindControl && Angle != 0) BakeScaleOrRotation(false, sender);

    if (CurPage >= 0 && CurPage < PageCount()) {
        const auto& list = PageList[static_cast<std::size_t>(CurPage)].Placements;
        // The children are collected first, so the loop does not depend on the placement list
        // staying unchanged while they bake. They call this inner method, which keeps the whole
        // walk within one undo step.
        std::vector<TObj*> children;
        for (const auto& p : list)
            if (p->Child) children.push_back(p->Child);
        for (TObj* child : children) child->BakeScaleIntoSizeHere(sender);
    }
    SetLockFlag(*this, ownLock);
}

}  // namespace tallisk
