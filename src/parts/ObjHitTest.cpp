/*
 * Decides whether a point hits a part, measures how far a point lies from it, and paints the
 * selection frames of a part and its shown children. Points arrive in the part's local frame,
 * while margins and handle sizes are in view pixels, so the code uses both halves of TObjMatrix:
 * entries 0 to 5 lead from view to local, entries 6 to 11 from local to view. DrawSelectionFrame
 * works out rectangles, matrices and handle lengths, and DrawSelectionRect then colours the pixels
 * through LookOf and Blend. Colours for the grid look and the overlay key come from the installed
 * TSelectionFrameServices.
 */
#include "parts/ObjHitTest.h"

#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

// Converting a double outside the int64 range is undefined in C++, so the value is held within
// 9.0e18 either way and NaN becomes 0.
std::int64_t TruncWide(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

// The box that pointing and frames use: a text part's outer rectangle, else the centred box.
IntRect HitBox(TObj& part) {
    if (part.Kind == KindText && part.KindData) return part.KindData->GetOuterRect();
    return CentredRect(part.Width, part.Height);
}

TFrameLook LookOf(const TObj& part, std::int32_t index) {
    if (index == 11) {
        TFrameLook look = SelectionFrameServices().GridFrameLook(index);
        look.Edge |= 0xFF000000u;
        look.Inside |= 0xFF000000u;
        return look;
    }
    // The low four bits hold the drag mode, and only 1 to 5 count as draggable. The edge is
    // magenta for drag and mouse together, blue for drag alone, red for mouse alone and black for
    // neither.
    const std::int32_t dragMode = part.Settings.Bytes[6] & 0x0F;
    const bool drag = dragMode >= 1 && dragMode <= 5;
    const bool mouse = part.Settings.Bytes[5] != 0 ||
                       (part.Kind == KindTable && part.KindData && part.KindData->HasInputEnabled());
    TFrameLook look;
    look.Edge = drag && mouse ? 0xFFFF00FFu : drag ? 0xFF0000FFu : mouse ? 0xFFFF0000u : 0xFF000000u;
    look.Inside = 0xFFFFFFFFu;
    look.Opacity = index == 5 ? 192 : 48;
    return look;
}

// Blends `colour` at opacity `op` into `pixel`, weighing against the alpha the pixel had before
// any blend of this frame.  With nothing to weigh (both 0) the pixel stays.
void Blend(std::uint32_t& pixel, std::uint32_t alphaBefore, std::uint32_t colour, std::uint32_t op) {
    // With alpha 255 before, opacity 48, an old channel of 0 and a new one of 255, the result is
    // 48 * 255 / 303 = 40 and the alpha stays 255. On a pixel of alpha 0 the colour is taken whole
    // and the alpha becomes 48.
    const std::uint32_t sum = alphaBefore + op;
    if (sum == 0) return;
    std::uint32_t out = std::max(alphaBefore, op) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t p = (pixel >> shift) & 0xFF;
        const std::uint32_t c = (colour >> shift) & 0xFF;
        out |= ((alphaBefore * p + op * c) / sum) << shift;
    }
    pixel = out;
}

}  // namespace

TSelectionFrameServices& SelectionFrameServices() { return platform::SlotOf<TSelectionFrameServices>().Get(); }

void SetSelectionFrameServices(TSelectionFrameServices* services) {
    platform::SlotOf<TSelectionFrameServices>().installed = services;
}

// Integer division drops the fraction: at 125 percent the handle is 30 and the margin below is 42.
std::int32_t SelectionHandleSize() { return DisplayPercent * 24 / 100; }
std::int32_t SelectionFrameMargin() { return DisplayPercent * 34 / 100; }

std::int32_t SelectionFrameIndex(const TObj& part) {
    // The mask keeps the index within the 16 entries. Mode 5 gives 6 + 6 = 12, and modes 8 to 15
    // fall back to 6.
    static constexpr std::int32_t kStep[16] = {0, 1, 2, 3, 4, 6, 7, 9, 0, 0, 0, 0, 0, 0, 0, 0};
    return 6 + kStep[part.Settings.Bytes[6] & 0x0F];
}

bool TObj::HitTest(const TObj* reference, double x, double y, std::int32_t margin, const TObjMatrix& m) {
    const auto& v = m.m;
    IntRect box = HitBox(*this);
    if (margin == 0) {
        const std::int32_t hs = SelectionHandleSize();
        // The length of an inverse matrix row is the local distance covered by one view pixel. For
        // a part shown at double size it is 0.5, so a handle of 24 pixels becomes 12 local units.
        // Each side of the box is then pushed out to at least that distance from the centre, which
        // keeps small parts easy to hit.
        const double mx = std::sqrt(v[0] * v[0] + v[1] * v[1]) * hs;
        const double my = std::sqrt(v[3] * v[3] + v[4] * v[4]) * hs;
        if (box.left > -mx) box.left = TruncToInt32(-mx);
        if (box.right < mx) box.right = TruncToInt32(mx);
        if (box.top > -my) box.top = TruncToInt32(-my);
        if (box.bottom < my) box.bottom = TruncToInt32(my);
        if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;
    } else {
        // A nonzero margin widens the box on every side by that many view pixels, instead of
        // enforcing a least size.
        const double mx = std::sqrt(v[0] * v[0] + v[1] * v[1]) * margin;
        const double my = std::sqrt(v[3] * v[3] + v[4] * v[4]) * margin;
        if (box.left - mx > x || box.right + mx < x || box.top - my > y || box.bottom + my < y) return false;
    }
    const TObj* focus = SimMainServices().FocusPart();
    // From here the point is inside the box, and only clipping can still reject it. Clipping
    // applies to a part that has Clip but not Local, unless the part or its parent has the focus.
    if (focus == this || (focus && focus == Parent) || !Clip || Local) return true;
    if (this == reference || !Parent) return true;
    double px = x;
    double py = y;
    // Only the step to the parent's frame: the parent's own position is not wanted.
    PointsToAncestor(Parent, &px, &py, 1);
    return std::abs(px) <= Parent->Width / 2 && std::abs(py) <= Parent->Height / 2;
}

std::int32_t TObj::DistanceToBox(double x, double y, const TObjMatrix& m) {
    const IntRect box = HitBox(*this);
    const double dx = x < box.left ? box.left - x : x > box.right ? x - box.right : 0;
    const double dy = y < box.top ? box.top - y : y > box.bottom ? y - box.bottom : 0;
    // Only the linear half of the matrix is used, since a distance has no position. The result is
    // the squared length in view pixels, and 0 for a point inside the box.
    const double vx = m.m[6] * dx + m.m[7] * dy;
    const double vy = m.m[9] * dx + m.m[10] * dy;
    return TruncToInt32(vx * vx + vy * vy);
}

IntRect TObj::DrawSelectionFrame(TImg* image, const TObj* reference, double vx, double vy, std::int32_t& hw,
                                 std::int32_t& hh) {
    // The reference must be this part or one of its ancestors. A chain that ends before reaching
    // it, or a level not placed on its parent's current page, gives an empty rectangle and leaves
    // hw and hh unset.
    for (TObj* p = this; p != reference; p = p->Parent) {
        if (!p->Parent || !p->FindPlacement(p->Parent->CurPage)) return {};
    }
    const std::int32_t hs = SelectionHandleSize();
    const TObj* focus = SimMainServices().FocusPart();
    // The sign selects the style in DrawSelectionRect: a negative value means a thin frame of that
    // many pixels, otherwise handles are drawn.
    const std::int32_t hs0 = focus ? hs : -8;
    const std::int32_t index = SelectionFrameIndex(*this);
    TObjMatrix m;
    IntRect rect = GetTransformedBounds(reference, vx, vy, &m);
    const std::int32_t margin = SelectionFrameMargin();
    rect = {rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin};
    const IntRect result = GetBoundsWithChildren(reference, vx, vy, false, false);
    // Without an image the call serves only to measure; hw and hh stay untouched.
    if (!image) return result;

    hw = hh = hs0;
    if (hs0 == hs) {
        const std::int32_t dw = TruncToInt32(Width * std::hypot(m.m[6], m.m[9]));
        const std::int32_t dh = TruncToInt32(Height * std::hypot(m.m[7], m.m[10]));
        // Short sides get shorter handles. With hs 24 and dw 90 the result is (90 - 48) / 2 = 21,
        // which leaves 24 pixels between the centre and the handle; below 48 it is held at 0.
        if (4 * hs >= dw) hw = std::max((dw - 2 * hs) / 2, 0);
        if (4 * hs >= dh) hh = std::max((dh - 2 * hs) / 2, 0);
    }
    DrawSelectionRect(*image, rect, m, index, hw, hw, hh);

    if (CurPage < 0 || CurPage >= PageCount()) return result;
    const auto& list = PageList[static_cast<std::size_t>(CurPage)].Placements;
    for (std::size_t i = 0; i < list.size(); ++i) {
        TObj* k = list[i]->Child;
        if (!k || k->Alpha == 0) continue;
        if (k->Local && k->Clip && reference != k->Parent && focus != k->Parent) continue;
        if (IsPenOrBucket(k->Kind)) continue;
        TObjMatrix mk;
        const IntRect r = k->GetTransformedBounds(reference, vx, vy, &mk);
        // Children always get the thin style, whatever the part itself uses.
        k->DrawSelectionRect(*image, r, mk, SelectionFrameIndex(*k), -8, hw, hh);
    }
    return result;
}

void TObj::DrawSelectionRect(TImg& image, const IntRect& rect, const TObjMatrix& m, std::int32_t index,
                             std::int32_t a, std::int32_t hw, std::int32_t hh) {
    if (!image.HasBuffer()) return;
    TFrameLook look = LookOf(*this, index);
    IntRect area{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
    area = Intersect(area, image.PlaceRect);
    if (area.IsEmpty()) return;

    // Local coordinates in 1/16384 units; 64-bit sums so that far pixels cannot wrap around.
    std::int64_t M[6];
    for (int i = 0; i < 6; ++i) M[i] = TruncWide(m.m[static_cast<std::size_t>(i)] * 16384);
    // Half the width in the same units: Width / 2 * 16384 is Width * 8192, so odd widths lose
    // nothing.
    const std::int64_t HW = std::int64_t{Width} * 8192;
    const std::int64_t HH = std::int64_t{Height} * 8192;
    const auto h = [](double p, double q) { return std::hypot(p, q); };
    const auto d = [](std::int64_t v) { return static_cast<double>(v); };

    const bool thin = a < 0;
    std::int64_t IX, IY, KX = 0, KY = 0, OX = 0, OY = 0, TX = 0, TY = 0, AX = 0, BX = 0, AY = 0, BY = 0;
    std::int64_t CX = 0, CY = 0, DX = 0, DY = 0, PX = 0, PY = 0;
    bool overlay = false;
    std::uint32_t overlayKey = 0;
    if (thin) {
        // The thin frame lies inside the box edge. With a of -8, IX is 8 view pixels in from the
        // edge and KX is 4, so the outer half takes the edge colour and the inner half the inside
        // colour.
        const std::int64_t t = -std::int64_t{a};
        IX = TruncWide(d(HW) - h(d(M[0] * t), d(M[1] * t)));
        IY = TruncWide(d(HH) - h(d(M[3] * t), d(M[4] * t)));
        KX = TruncWide(h(d(M[0] * t / 2), d(M[1] * t / 2)) + d(IX));
        KY = TruncWide(h(d(M[3] * t / 2), d(M[4] * t / 2)) + d(IY));
        if (index >= 6 && index <= 10) look.Opacity = std::min(look.Opacity * 2, 255);
    } else {
        const std::int32_t hs = SelectionHandleSize();
        const double px = h(d(M[0]), d(M[1]));
        const double py = h(d(M[3]), d(M[4]));
        OX = TruncWide(h(d(M[0] * hs), d(M[1] * hs)) + d(HW));
        OY = TruncWide(h(d(M[3] * hs), d(M[4] * hs)) + d(HH));
        IX = TruncWide(d(HW) - h(d(M[0] * hw), d(M[1] * hw)));
        IY = TruncWide(d(HH) - h(d(M[3] * hh), d(M[4] * hh)));
        TX = TruncWide(h(d(M[0] * hw), d(M[1] * hw)));
        TY = TruncWide(h(d(M[3] * hh), d(M[4] * hh)));
        AX = TruncWide(d(HW) - px);
        BX = TruncWide(px + d(HW));
        AY = TruncWide(d(HH) - py);
        BY = TruncWide(py + d(HH));
        CX = TruncWide(d(OX) - px);
        CY = TruncWide(d(OY) - py);
        DX = TruncWide(d(IX) - h(d(2 * M[0]), d(2 * M[1])));
        DY = TruncWide(d(IY) - h(d(2 * M[3]), d(2 * M[4])));
        const double lenX = std::hypot(m.m[6], m.m[9]);
        const double lenY = std::hypot(m.m[7], m.m[10]);
        // One view pixel in local units, used for the centre lines; a collapsed axis falls back to
        // one local unit and avoids a division by zero.
        PX = lenX == 0 ? 16384 : TruncWide(16384 / lenX);
        PY = lenY == 0 ? 16384 : TruncWide(16384 / lenY);
        overlay = SelectionFrameServices().OverlayMode();
        if (overlay) overlayKey = SelectionFrameServices().OverlayKey();
    }
    const auto op = static_cast<std::uint32_t>(std::clamp(look.Opacity, 0, 255));

    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = image.Row(y - image.PlaceRect.top);
        for (std::int32_t x = area.left; x < area.right; ++x) {
            // The box is symmetric about its centre, so absolute values let one quadrant's limits
            // serve all four.
            const std::int64_t ax = std::abs(M[0] * x + M[1] * y + M[2]);
            const std::int64_t ay = std::abs(M[3] * x + M[4] * y + M[5]);
            std::uint32_t& pixel = row[x - image.PlaceRect.left];
            // Taken before any blend, because a corner pixel may be blended twice and both must
            // weigh against the original alpha.
            const std::uint32_t before = pixel >> 24;
            if (thin) {
                if (ax >= HW || ay >= HH || (ax < IX && ay < IY)) continue;
                Blend(pixel, before, ax < KX && ay < KY ? look.Inside : look.Edge, op);
                continue;
            }
            if (ax >= OX || ay >= OY) continue;
            // The interior is not painted, apart from the overlay key. Pixels within about one
            // view pixel of a centre line fail this test and go on to the painting below.
            if (ax < IX && ay < IY && ax > PX && ay > PY) {
                if (overlay) pixel |= overlayKey;
                continue;
            }
            // Corner squares take the inside colour, with the box edge drawn over it as a line;
            // what is left of the frame takes the edge colour.
            if (DX < ax && ax < CX && DY < ay && ay < CY && ax > TX && ay > TY) {
                Blend(pixel, before, look.Inside, op);
                if ((AX < ax && ax < BX) || (AY < ay && ay < BY)) Blend(pixel, before, look.Edge, op);
            } else {
                Blend(pixel, before, look.Edge, op);
            }
        }
    }
}

}  // namespace tallisk
