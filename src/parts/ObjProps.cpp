// Property setters, change flags, stacking order and events.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/Globals.h"
#include "common/NumberText.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

// Replaces the part's flags instead of adding to them, so callers that want to add pass
// `DirtyFlags | bits`. Ancestors only gain bits: the high four are merged into each of them, which
// lets a change deep in the tree be noticed from the top.
void TObj::SetDirtyFlags(TObj& part, std::uint8_t value) {
    part.DirtyFlags = value;
    const std::uint8_t high = value & 0xF0;
    if (!(value & DirtyRedraw)) {
        for (TObj* p = part.Parent; p; p = p->Parent) p->DirtyFlags |= high;
        return;
    }
    BoardUpdatePending = true;
    SimMainServices().DropRunImage(part);
    // `k` trails one level behind `p`, so each ancestor is tested against its own direct child on
    // the way to the changed part, not against the part itself.
    TObj* k = &part;
    for (TObj* p = part.Parent; p; k = p, p = p->Parent) {
        if (p->Kind == KindDraw && IsPenOrBucket(k->Kind)) p->DirtyFlags |= 0x03;
        if (p->Kind == KindTable && p->KindData && p->KindData->UsesPartAsPicture(k->Name)) {
            // The table is told of the part that really changed, which may lie deeper than the
            // picture `k`.
            p->KindData->MarkChanged(&part);
            p->DirtyFlags |= 0x03;
        }
        if (p->Kind == KindText && p->KindData && p->KindData->UsesPartAsPicture(k->Name))
            p->DirtyFlags |= 0x03;
        p->DirtyFlags |= high;
    }
    // The root's run image is dropped too; when the part is the root, that was done above.
    if (part.Root && part.Root != &part) SimMainServices().DropRunImage(*part.Root);
}

namespace {

// The parent's scale factors along the part's own axes (Lock).
void LockFactors(const TObj& part, double& kx, double& ky) {
    // The parent must exist; callers test for it first.
    const TObj& parent = *part.Parent;
    const double sx = std::fabs(parent.ScaleX);
    const double sy = std::fabs(parent.ScaleY);
    if (part.Angle == 0) {
        kx = sx;
        ky = sy;
        return;
    }
    // With a turned part each of its axes mixes both parent scales. For a quarter turn under a
    // parent scaled 2 by 3, c is about 0 and s is -1, so kx is 3 and ky is 2.
    const double c = std::cos(-part.Angle);
    const double s = std::sin(-part.Angle);
    kx = std::hypot(c * sx, s * sy);
    ky = std::hypot(s * sx, c * sy);
}

// Keeps the size of a scale between 1e-8 and 10000 and preserves its sign: -20000 becomes -10000.
// Zero, including negative zero, becomes +1e-8, so a stored scale does not collapse to nothing.
double ClampScale(double v) {
    const double m = std::fabs(v);
    const double sign = std::signbit(v) && v != 0 ? -1.0 : 1.0;
    if (m > 10000) return sign * 10000;
    if (m < 1e-8) return sign * 1e-8;
    return v;
}

}  // namespace

// A locked part stores its scale with the parent's factor multiplied in, as SetLockFlag does.
// Dividing it out gives the part's own scale: stored 6 under a factor of 2 reads as 3. A factor
// near zero yields 1e-8 instead of a huge quotient.
double TObj::GetScaleX() const {
    if (!Lock || !Parent) return ScaleX;
    double kx, ky;
    LockFactors(*this, kx, ky);
    return kx < 1e-8 ? 1e-8 : ScaleX / kx;
}

double TObj::GetScaleY() const {
    if (!Lock || !Parent) return ScaleY;
    double kx, ky;
    LockFactors(*this, kx, ky);
    return ky < 1e-8 ? 1e-8 : ScaleY / ky;
}

// Common tail of the geometry setters. The field must already hold the new value; `field` and
// `slot` pick the matching members of the part and its placement. The order is clamp, mark dirty,
// store in the placement, move connectors, then fire, so handlers find everything up to date.
void TObj::ApplyGeometry(double TObj::*field, double TPlacement::*slot, bool isScale, bool clampToRoot,
                         std::int32_t rootHalf, bool fire, TObj* sender, std::int32_t event1,
                         std::int32_t event2) {
    if (isScale) this->*field = ClampScale(this->*field);
    if (Parent) SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    // When the parent is the sender, or a placement is being shown, the value is not written back
    // into the placements.
    if (Parent && sender != Parent && !ShowingPlacement) {
        TPlacement* p = FindPlacement(Parent->CurPage);
        if (!p) {
            StateWord |= StatePlacementPending;
        } else {
            const double value = this->*field;
            // Between two pages the value is a blend of both placements, so one of them has to be
            // solved for rather than simply set.
            TPlacement* q = Parent->PagePos != Parent->CurPage ? FindNextPlacement() : nullptr;
            if (q) {
                const double d = Parent->PagePos - Parent->CurPage;
                const double e = 1 - d;
                TPlacement* written = p;
                // Solves value = e * p + d * q for the nearer page. With p 10, q 20, d 0.25 and a
                // wanted 17, p becomes (17 - 5) / 0.75 = 16, and 12 + 5 gives 17 again. Choosing
                // the side this way keeps the divisor at 0.5 or more.
                if (d < 0.5) {
                    p->*slot = (value - d * (q->*slot)) / e;
                } else {
                    q->*slot = (value - e * (p->*slot)) / d;
                    written = q;
                }
                // Solving can throw the stored position well past the wanted one, so for children
                // of the root it is held within half the parent's size on either side of zero.
                if (clampToRoot && !Parent->Parent)
                    written->*slot = std::clamp(written->*slot, static_cast<double>(-rootHalf),
                                                static_cast<double>(rootHalf));
            } else {
                p->*slot = value;
            }
        }
    }
    UpdateConnectorPositions(*this, sender);
    if (fire) {
        FireEvent(*this, event1);
        if (event2) FireEvent(*this, event2);
    }
}

void TObj::ApplyX(bool fire, TObj* sender) {
    // Integer halving: a parent 1001 wide gives a limit of 500.
    const std::int32_t half = Parent ? Parent->Width / 2 : 0;
    ApplyGeometry(&TObj::X, &TPlacement::X, false, true, half, fire, sender, 2, 0);
}

void TObj::ApplyY(bool fire, TObj* sender) {
    const std::int32_t half = Parent ? Parent->Height / 2 : 0;
    ApplyGeometry(&TObj::Y, &TPlacement::Y, false, true, half, fire, sender, 3, 0);
}

void TObj::ApplyScaleX(bool fire, TObj* sender) {
    // A scale change fires two events, 6 before 7; the vertical one uses 8 and 9.
    ApplyGeometry(&TObj::ScaleX, &TPlacement::ScaleX, true, false, 0, fire, sender, 6, 7);
}

void TObj::ApplyScaleY(bool fire, TObj* sender) {
    ApplyGeometry(&TObj::ScaleY, &TPlacement::ScaleY, true, false, 0, fire, sender, 8, 9);
}

void TObj::ApplyAngle(bool fire, TObj* sender) {
    ApplyGeometry(&TObj::Angle, &TPlacement::Angle, false, false, 0, fire, sender, 5, 0);
}

// Follows the same steps as ApplyGeometry, but the placement's alpha is a 16-bit integer, so the
// solved value needs rounding and a range check. Connectors are not touched, as alpha moves
// nothing.
void TObj::ApplyAlpha(bool fire, TObj* sender) {
    if (Parent) SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    // The sign is dropped before the cap, so -300 ends as 255.
    Alpha = std::abs(Alpha);
    if (Alpha >= 256) Alpha = 255;
    if (Parent && sender != Parent && !ShowingPlacement) {
        if (TPlacement* p = FindPlacement(Parent->CurPage)) {
            TPlacement* q = Parent->PagePos != Parent->CurPage ? FindNextPlacement() : nullptr;
            auto limit = [](double v) {
                return static_cast<std::int16_t>(
                    std::clamp(static_cast<std::int64_t>(v), std::int64_t{0}, std::int64_t{255}));
            };
            if (q) {
                const double d = Parent->PagePos - Parent->CurPage;
                const double e = 1 - d;
                if (d < 0.5) {
                    // The 0.5 rounds to nearest, and `limit` catches what solving pushes out of
                    // range: alpha 255 with q at 0 and d 0.25 asks for 340 and stores 255.
                    p->Alpha = limit((Alpha - d * q->Alpha) / e + 0.5);
                } else {
                    q->Alpha = limit((Alpha - e * p->Alpha) / d + 0.5);
                }
            } else {
                p->Alpha = static_cast<std::int16_t>(Alpha);
            }
        }
    }
    if (fire) FireEvent(*this, 4);
}

// An unchanged value returns early, with no dirty marks and no events. Otherwise the field is
// stored first, because ApplyX reads the new value from it; the setters below follow the same
// pattern.
void TObj::SetX(double v) {
    if (v == X) return;
    X = v;
    ApplyX(true, nullptr);
}

void TObj::SetY(double v) {
    if (v == Y) return;
    Y = v;
    ApplyY(true, nullptr);
}

void TObj::SetScaleX(double v) {
    if (v == ScaleX) return;
    ScaleX = v;
    ApplyScaleX(true, nullptr);
}

void TObj::SetScaleY(double v) {
    if (v == ScaleY) return;
    ScaleY = v;
    ApplyScaleY(true, nullptr);
}

void TObj::SetAngle(double v) {
    if (v == Angle) return;
    Angle = v;
    ApplyAngle(true, nullptr);
}

void TObj::SetAlpha(std::int32_t v) {
    // The absolute value is taken in 64 bits because the lowest 32-bit number has no positive
    // counterpart. The cap at 255 is left to ApplyAlpha.
    const std::int32_t a = static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(v), 0x7FFFFFFF));
    if (a == Alpha) return;
    Alpha = a;
    ApplyAlpha(true, nullptr);
}

// Converts the stored scales along with the flag so that GetScaleX and GetScaleY keep their
// answers. Own scale 3 under a factor of 2 is stored as 6 when locked and goes back to 3 when
// unlocked.
void TObj::SetLockFlag(TObj& part, bool on) {
    if (part.Lock == on) return;
    SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    // Without a parent there are no factors to apply, and LockFactors could not be called.
    if (!part.Parent) {
        part.Lock = on;
        return;
    }
    double kx, ky;
    LockFactors(part, kx, ky);
    auto apply = [&](double& sx, double& sy) {
        if (on) {
            sx *= kx;
            sy *= ky;
        } else {
            sx /= kx;
            sy /= ky;
        }
    };
    apply(part.ScaleX, part.ScaleY);
    // The placements of all the parent's pages are converted too; otherwise showing a page would
    // bring back a scale in the old form.
    for (std::int32_t page = 0; page < part.Parent->PageCount(); ++page) {
        if (TPlacement* p = part.FindPlacement(page)) apply(p->ScaleX, p->ScaleY);
    }
    // Set before the apply calls, since these fire events and a handler reading the scale needs
    // the flag that matches the stored number.
    part.Lock = on;
    if (kx != 1) part.ApplyScaleX(true, nullptr);
    if (ky != 1) part.ApplyScaleY(true, nullptr);
}

void TObj::FireEvent(TObj& part, std::int32_t code) {
    // Handlers may recompile and change the list while they run: go by index over what is there.
    for (std::size_t i = 0; i < part.Referrers.size(); ++i) {
        // Taken as a copy, because a handler that changes the list could invalidate a reference
        // into it.
        const THandler handler = part.Referrers[i];
        if (handler.Event != code || handler.Entry == -1 || !handler.Target) continue;
        MachineServices().RunCode(*handler.Target, handler.Entry, &part, code);
    }
    // After the part's own handlers, selected events travel on through connectors. The tests are
    // ordered: a text part with two or more pages passes on event 1 and not event 10.
    bool pass = false;
    if (part.Kind == KindTable) {
        pass = code == 14;
    } else if (part.PageCount() >= 2) {
        pass = code == 1;
    } else {
        pass = part.Kind == KindText && code == 10;
    }
    if (pass) PropagateThroughConnectors(part, part, code);
}

void TObj::SetText(const std::string& v) {
    if (v == Text) return;
    Text = v;
    ApplyText(true, nullptr);
}

void TObj::ApplyText(bool fire, TObj* sender) {
    if (Kind == KindText) {
        SetDirtyFlags(*this, DirtyFlags | DirtyAll);
        // Comparing first avoids setting the text again and reloading the editor when the kind
        // data already holds it.
        if (KindData && KindData->GetPlainText() != Text) {
            KindData->SetPlainText(Text, sender);
            KindData->ReloadTextEditor();
        }
    } else {
        // Other kinds do not show their text: only the data changed.
        SetDirtyFlags(*this, DirtyFlags | DirtyData);
    }
    if (fire) FireEvent(*this, 10);
}

namespace {

// The common body of the linked setters: apply without events, fire, report.
template <class T>
void LinkedSet(TObj& part, TObj* sender, const T* old, const T& now, void (TObj::*apply)(bool, TObj*),
               std::int32_t code, std::int32_t event2) {
    // The field already holds the new value here, and `old` points to the previous one. A null
    // `old` skips the comparison, so the change is applied and reported in any case.
    if (old && *old == now) return;
    (part.*apply)(false, sender);
    // What the events' handlers set reaches the placements as ever.
    const bool showing = std::exchange(part.ShowingPlacement, false);
    TObj::FireEvent(part, code);
    if (event2) TObj::FireEvent(part, event2);
    // Reported after the events, so the hub hears of the change once the handlers have run.
    ChangeHub().NotifyPropertyChanged(part, code, sender, old, -1);
    part.ShowingPlacement = showing;
}

}  // namespace

// The caller writes X first and passes its former value; calling this before the write would look
// like no change. The codes here and below match those the plain setters fire.
void TObj::SetXFrom(TObj* sender, const double* old) {
    LinkedSet(*this, sender, old, X, &TObj::ApplyX, 2, 0);
}
void TObj::SetYFrom(TObj* sender, const double* old) {
    LinkedSet(*this, sender, old, Y, &TObj::ApplyY, 3, 0);
}
void TObj::SetAlphaFrom(TObj* sender, const std::int32_t* old) {
    LinkedSet(*this, sender, old, Alpha, &TObj::ApplyAlpha, 4, 0);
}
void TObj::SetTextFrom(TObj* sender, const std::string* old) {
    LinkedSet(*this, sender, old, Text, &TObj::ApplyText, 10, 0);
}
void TObj::SetScaleXFrom(TObj* sender, const double* old) {
    LinkedSet(*this, sender, old, ScaleX, &TObj::ApplyScaleX, 6, 7);
}
void TObj::SetScaleYFrom(TObj* sender, const double* old) {
    LinkedSet(*this, sender, old, ScaleY, &TObj::ApplyScaleY, 8, 9);
}
void TObj::SetAngleFrom(TObj* sender, const double* old) {
    LinkedSet(*this, sender, old, Angle, &TObj::ApplyAngle, 5, 0);
}

// Unlocks the parts below `part`, not `part` itself, and appends each one to `list` so the caller
// can lock them again. A child is unlocked before its own children, whose factors then come from
// its new scale; going through the list backwards meets the same factors again.
void TObj::ClearLockInSubtree(TObj& part, std::vector<TObj*>& list) {
    for (std::size_t i = 0; i < part.Children.size(); ++i) {
        TObj& child = *part.Children[i];
        if (child.Lock) {
            list.push_back(&child);
            SetLockFlag(child, false);
        }
        ClearLockInSubtree(child, list);
    }
}

void TObj::SetLocalDeep(TObj& part, bool on) {
    // The undo record has to be taken before Local and Clip change, while the notification follows
    // once they are set. Both are repeated for each part of the subtree.
    ChangeHub().RecordObjInfoUndo(part, nullptr);
    part.Local = on;
    // Switching on also clears Clip, but only for direct children of the root.
    if (on && part.Parent && !part.Parent->Parent) part.Clip = false;
    SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    ChangeHub().NotifyObjInfoChanged(part, nullptr);
    for (std::size_t i = 0; i < part.Children.size(); ++i) SetLocalDeep(*part.Children[i], on);
}

// The position in the page's placement list, counted from 0 at the bottom. A page with bit 0x8000
// set, which includes -1, means the parent's current page. The result 0 also stands for no parent,
// a bad page or no placement there.
std::int32_t TObj::GetZOrder(std::int32_t page) {
    if (!Parent) return 0;
    if (page & 0x8000) page = Parent->CurPage;
    if (page < 0 || page >= Parent->PageCount()) return 0;
    const auto& list = Parent->PageList[static_cast<std::size_t>(page)].Placements;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Child == this) return static_cast<std::int32_t>(i);
    }
    return 0;
}

bool TObj::IsTopmost() const {
    if (!Parent || Parent->CurPage < 0 || Parent->CurPage >= Parent->PageCount()) return false;
    const auto& list = Parent->PageList[static_cast<std::size_t>(Parent->CurPage)].Placements;
    // The last placement in the list is the top one.
    return !list.empty() && list.back()->Child == this;
}

void TObj::SetZOrder(std::int32_t page, std::int32_t index, TObj* sender) {
    if (!Parent) return;
    std::int32_t first = page;
    std::int32_t last = page;
    // Must be tested before the bit below, because -1 has that bit set as well. Here -1 means the
    // page at PagePos, and other values with the bit mean all pages.
    if (page == -1) {
        first = last = TruncToInt32(Parent->PagePos);
    } else if (page & 0x8000) {
        first = 0;
        last = Parent->PageCount() - 1;
    }
    const std::string text = std::to_string(index);
    for (std::int32_t i = first; i <= last; ++i) {
        // Sent for each page before anything moves, even if the part turns out to have no
        // placement there.
        ChangeHub().NotifyTextCommand(*this, 53, text, sender, i, std::string());
        // The hub's listeners may have changed the parent's pages.
        if (!Parent || i < 0 || i >= Parent->PageCount()) continue;
        auto& list = Parent->PageList[static_cast<std::size_t>(i)].Placements;
        if (list.empty()) continue;
        const auto count = static_cast<std::int32_t>(list.size());
        // An index out of range goes to the nearest end: 9 in a list of four becomes 3.
        const std::int32_t to = std::clamp(index, 0, count - 1);
        for (std::int32_t at = 0; at < count; ++at) {
            if (list[static_cast<std::size_t>(at)]->Child != this) continue;
            if (at != to) {
                // Ownership is taken out first, so erasing the slot does not destroy the
                // placement. `to` is the final position, counted after removal: moving A to 2 in
                // A, B, C, D leaves B, C, D and then gives B, C, A, D.
                std::unique_ptr<TPlacement> moving = std::move(list[static_cast<std::size_t>(at)]);
                list.erase(list.begin() + at);
                list.insert(list.begin() + to, std::move(moving));
                SetDirtyFlags(*this, DirtyFlags | DirtyAll);
            }
            break;
        }
    }
}

}  // namespace tallisk
