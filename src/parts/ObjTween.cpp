// The page position of a part and what it does to the children: clamping, applying a page,
// tweening between placements, effect words and page times, the next page and visibility.
#include <algorithm>
#include <cmath>

#include "common/NumberText.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// Whether a child still stands on a page of the part (events may have removed it meanwhile).
bool StillPlaced(const TObj& part, std::int32_t page, const TObj* child) {
    // The page is checked again on each call because event handlers may also have removed pages.
    // The child pointer is only compared, not followed, so it may belong to a part already
    // destroyed.
    if (page < 0 || page >= part.PageCount()) return false;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement->Child == child) return true;
    }
    return false;
}

// Compares addresses without following the pointer, so a child deleted by a handler can be tested
// too.
bool IsChildOf(const TObj& part, const TObj* child) {
    for (const auto& c : part.Children) {
        if (c.get() == child) return true;
    }
    return false;
}

// The per-page list is optional and may be shorter than the page list; pages it does not cover use
// the default word.
std::int32_t EffectWordOf(const TObj& part, std::int32_t page) {
    if (part.PageEffects && page >= 0 && static_cast<std::size_t>(page) < part.PageEffects->size())
        return (*part.PageEffects)[static_cast<std::size_t>(page)];
    return part.Settings.DefaultEffect();
}

double Sane(double v) { return std::isnan(v) ? 0 : v; }

// A page position bounded to a part's pages (a NaN counts as 0).
double BoundPagePos(double v, const TObj& part) {
    // NaN has to go first, since std::clamp would let it through. The upper bound lies just below
    // the page count, so with 3 pages the highest position still truncates to page 2. For a part
    // without pages both bounds are 0.
    return std::clamp(Sane(v), 0.0, std::max(0.0, part.PageCount() - 1e-8));
}

}  // namespace

// The list of times is created on the first call, with the default time for each page. Pages added
// after that get 1000 when the list is extended. Setting the same time again does not mark the
// part dirty.
void TObj::SetPageTime(std::int32_t page, std::int32_t ms) {
    if (page < 0 || page >= PageCount()) return;
    if (!PageTimes) PageTimes.emplace(PageList.size(), Settings.DefaultPageTime());
    if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
    std::int32_t& slot = (*PageTimes)[static_cast<std::size_t>(page)];
    if (slot == ms) return;
    slot = ms;
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
}

// This is not const because it may extend a list that has fallen behind the pages. An invalid page
// gives the default time.
std::int32_t TObj::GetPageTime(std::int32_t page) {
    if (!PageTimes) return Settings.DefaultPageTime();
    if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
    if (page < 0 || static_cast<std::size_t>(page) >= PageTimes->size()) return Settings.DefaultPageTime();
    return (*PageTimes)[static_cast<std::size_t>(page)];
}

// Bounds a position to the pages and repairs CurPage if it lies beyond them. With 3 pages, 5
// becomes just under 3, and with StepAnim then exactly 2. Rounding down must come last, or the
// bound would bring back a fraction.
void TObj::Clamp(double& x) {
    const std::int32_t count = PageCount();
    if (std::isnan(x) || x < 0 || count <= 0) x = 0;
    if (count > 0 && x > count - 1e-8) x = count - 1e-8;
    if (Settings.StepAnim()) x = std::floor(x);
    // The page list may have shrunk under the current page.
    if (CurPage >= count) CurPage = static_cast<std::int32_t>(x);
}

// Moves position and page together without touching children, firing events or sending notices.
void TObj::SetPagePosQuiet(double x) {
    StorePagePos(x);
    CurPage = static_cast<std::int32_t>(PagePos);
}

// Stores only the position. CurPage keeps its value, unless Clamp had to pull it back into range.
void TObj::StorePagePos(double x) {
    Clamp(x);
    PagePos = x;
}

// Applies the page with mode 1, so ApplyPage fires the events itself, but the change hub is not
// told. Use ChangePagePos when it should be.
void TObj::SetPagePos(double x) {
    Clamp(x);
    if (x == PagePos) return;
    PagePos = x;
    Settings.SetGlideStart(x);
    ApplyPage(1, nullptr);
}

void TObj::ChangePagePos(TObj* sender, std::int32_t target, double x) {
    Clamp(x);
    if (x == PagePos) return;
    // A recording leaving its first page may play instead of paging; the position then stays where
    // it was.
    if (Kind == KindRecording && CurPage == 0 && x >= 1 && KindData && KindData->PlayInsteadOfPaging())
        return;
    // This runs while CurPage is still the old page, before anything is switched.
    if (static_cast<std::int32_t>(x) != CurPage)
        ChangeHub().StopPlayersHiddenByPage(*this, static_cast<std::int32_t>(x));
    // The old position and target are saved before they are overwritten, because the notice at the
    // end of SetPagePosFrom carries both.
    const double old = PagePos;
    const std::int32_t oldTarget = TargetPage();
    SetTargetPage(target);
    PagePos = x;
    Settings.SetGlideStart(x);
    SetPagePosFrom(sender, &old, oldTarget);
}

// Completes a change whose new PagePos is already stored. A null old means the previous value is
// unknown: the change then counts as real, event 15 fires in any case and the notice carries no
// old value.
void TObj::SetPagePosFrom(TObj* sender, const double* old, std::int32_t oldTarget) {
    if (old && *old == PagePos) return;
    if (MainWindowServices().OpenBoard() == this) MainWindowServices().RefreshCaptionAndMenu();
    ApplyPage(0, sender);
    FireEvent(*this, 1);
    // By now ApplyPage has updated CurPage, so this compares the old whole page with the new one:
    // going from 1.2 to 1.7 fires no event 15, going to 2.0 does.
    if (!old || static_cast<std::int32_t>(*old) != CurPage) FireEvent(*this, 15);
    const double value[2] = {old ? *old : 0, static_cast<double>(oldTarget)};
    ChangeHub().NotifyPropertyChanged(*this, 131, sender, old ? value : nullptr, -1);
}

// Carries a stored PagePos through: first back into the parent's placement, then into CurPage,
// then down to the children on the page. Mode 0 leaves events 1 and 15 of this part to the caller,
// modes 1 and 2 fire them here, and mode 2 also skips part of the dirty marking.
void TObj::ApplyPage(std::int32_t mode, TObj* sender) {
    // When the parent itself is the sender, the position has just come from its placements, and
    // writing it back would alter them.
    if (Parent && Parent != sender) {
        if (TPlacement* q = FindPlacement(Parent->CurPage)) {
            q->TargetPage = static_cast<std::int16_t>(TargetPage());
            const double f = Parent->PagePos - std::trunc(Parent->PagePos);
            TPlacement* r = f != 0 ? FindNextPlacement() : nullptr;
            // The position shown between two pages is (1 - f) * q + f * r, and this solves it for
            // the nearer placement, so the divisor is at least 0.5. With f = 0.25, r at 4 and a
            // position of 2.5, q becomes (2.5 - 1) / 0.75 = 2, which blends back to 2.5.
            if (r && f < 0.5) {
                q->PagePos = (PagePos - f * r->PagePos) / (1 - f);
            } else if (r) {
                r->PagePos = (PagePos - (1 - f) * q->PagePos) / f;
            } else {
                q->PagePos = PagePos;
            }
        } else {
            // Without a placement on the parent's current page there is nowhere to store the
            // position. The flag makes the parent copy this part's values into its placement the
            // next time it takes over a page with it.
            StateWord |= StatePlacementPending;
        }
    }
    // The old page's children are listed now, because CurPage changes below and handlers may edit
    // the placements.
    std::vector<TObj*> oldList;
    if (CurPage >= 0 && CurPage < PageCount()) {
        for (const auto& placement : PageList[static_cast<std::size_t>(CurPage)].Placements)
            oldList.push_back(placement->Child);
    }
    const std::int32_t d = static_cast<std::int32_t>(std::floor(Sane(PagePos)));
    const bool changed = d != CurPage;
    // Nothing needs marking when both low dirty bits are already set.
    if (mode != 2 && (DirtyFlags & 0x03) != 0x03) {
        if (GetActiveAnimEffect() != 0) SetDirtyFlags(*this, DirtyFlags | DirtyAll);
        if (changed) {
            bool mark = false;
            if (IsImageKind(Kind)) {
                const bool sameKind =
                    ((EffectWordOf(*this, CurPage) >> 24) & 0xF) == ((EffectWordOf(*this, d) >> 24) & 0xF);
                // An image stays unmarked if the two pages match and bits 24 to 27 of their effect
                // words agree.
                mark = !(KindData && KindData->PagesMatch(CurPage, d) && sameKind);
            } else {
                mark = Kind == KindDraw || Kind == KindRecording || Kind == KindText || Kind == KindSound ||
                       Kind == KindMidi || Kind == KindTable;
            }
            if (mark) SetDirtyFlags(*this, DirtyFlags | DirtyAll);
            if (Kind == KindTable && KindData) KindData->MarkChanged(sender);
        }
    }
    const std::int32_t oldPage = CurPage;
    CurPage = d;
    const double f = PagePos - d;

    if (d >= 0 && d < PageCount() && !PageList[static_cast<std::size_t>(d)].Placements.empty()) {
        // Working from a copied list keeps the loops valid when handlers change the placements.
        // The placement itself is looked up afresh for each child for the same reason.
        std::vector<TObj*> shown;
        for (const auto& placement : PageList[static_cast<std::size_t>(d)].Placements)
            shown.push_back(placement->Child);
        auto placementOf = [&](TObj* k) { return k->FindPlacement(d); };
        // On a new page, or exactly on one, the children take the placement's values as they are.
        // Between pages the next block then blends them towards the next placement.
        if (f == 0 || changed) {
            for (TObj* k : shown) {
                TPlacement* q = placementOf(k);
                if (!q) continue;
                std::uint8_t bits = 0;
                // The child changed while it had no placement here, so this once the values flow
                // the other way, from child to placement. The comparisons below then find nearly
                // everything equal.
                if (k->StateWord & StatePlacementPending) {
                    k->StateWord &= static_cast<std::uint16_t>(~StatePlacementPending);
                    q->X = k->X;
                    q->Y = k->Y;
                    q->Alpha = static_cast<std::int16_t>(k->Alpha);
                    q->ScaleX = k->ScaleX;
                    q->ScaleY = k->ScaleY;
                    q->Angle = k->Angle;
                    q->PagePos = k->PagePos;
                }
                auto take = [&](double& member, double value, std::uint8_t bit) {
                    if (member != value) {
                        member = value;
                        bits |= bit;
                    }
                };
                // Each bit records a value that really changed, and the event loop further down
                // reads them: 0x01 X, 0x02 Y, 0x04 alpha, 0x08 and 0x10 the scales, 0x20 angle,
                // 0x40 page position, 0x80 a different whole page while blending.
                take(k->X, q->X, 0x01);
                take(k->Y, q->Y, 0x02);
                if (k->Alpha != q->Alpha) {
                    k->Alpha = q->Alpha;
                    bits |= 0x04;
                }
                take(k->ScaleX, q->ScaleX, 0x08);
                take(k->ScaleY, q->ScaleY, 0x10);
                take(k->Angle, q->Angle, 0x20);
                q->PagePos = Sane(q->PagePos);
                const double v = std::clamp(q->PagePos, 0.0, std::max(0.0, k->PageCount() - 1e-8));
                // Recordings and children with an animation or glide of their own running keep
                // their position.
                if (v != k->PagePos && k->Kind != KindRecording && !k->Settings.AnimRunning() &&
                    !k->Settings.GlideRunning()) {
                    // Only the position is stored; the child's CurPage stays old, so that its own
                    // ApplyPage below can notice the page change.
                    k->PagePos = v;
                    k->SetTargetPage(-1);
                    bits |= 0x40;
                }
                k->PageSwitchBits = bits;
            }
        }
        if (f != 0) {
            const bool board = MainWindowServices().OpenBoard() == this;
            for (TObj* k : shown) {
                TPlacement* q = placementOf(k);
                if (!q) continue;
                // If the page did not change, the pass above was skipped and the bits are left
                // from an earlier run. After a page change they are fresh, and the blend adds to
                // them.
                if (!changed) k->PageSwitchBits = 0;
                TPlacement* r = k->FindNextPlacement();
                if (!r) continue;
                auto blend = [&](double& member, double a, double b, std::uint8_t bit, std::int32_t code) {
                    // Equal ends are left out, so rounding cannot shift a value that does not
                    // move. Otherwise, with f = 0.25, going from 100 to 200 gives 125.
                    if (a == b) return;
                    const double v = (1 - f) * a + f * b;
                    if (v == member) return;
                    const double old = member;
                    member = v;
                    k->PageSwitchBits |= bit;
                    if (board) ChangeHub().NotifyPlacementApplied(*k, code, &old, sender);
                };
                blend(k->X, q->X, r->X, 0x01, 2);
                blend(k->Y, q->Y, r->Y, 0x02, 3);
                blend(k->ScaleX, q->ScaleX, r->ScaleX, 0x08, 6);
                blend(k->ScaleY, q->ScaleY, r->ScaleY, 0x10, 8);
                blend(k->Angle, q->Angle, r->Angle, 0x20, 5);
                if (q->Alpha != r->Alpha) {
                    // Adding 0.5 before the cast rounds to the nearest whole alpha: from 255 to 0
                    // at f = 0.25 this is 191.75, cut to 191.
                    const auto v = static_cast<std::int32_t>(q->Alpha * (1 - f) + r->Alpha * f + 0.5);
                    if (v != k->Alpha) {
                        const double old = k->Alpha;
                        k->Alpha = v;
                        k->PageSwitchBits |= 0x04;
                        if (board) ChangeHub().NotifyPlacementApplied(*k, 4, &old, sender);
                    }
                }
                q->PagePos = Sane(q->PagePos);
                r->PagePos = Sane(r->PagePos);
                if (q->PagePos != r->PagePos) {
                    // A child with StepAnim does not blend; it holds the first placement's
                    // position until the parent's page turns.
                    double v = k->Settings.StepAnim() ? q->PagePos : (1 - f) * q->PagePos + f * r->PagePos;
                    v = std::clamp(v, 0.0, std::max(0.0, k->PageCount() - 1e-8));
                    if (v != k->PagePos && k->Kind != KindRecording && !k->Settings.AnimRunning() &&
                        !k->Settings.GlideRunning()) {
                        if (static_cast<std::int32_t>(k->PagePos) != static_cast<std::int32_t>(v))
                            k->PageSwitchBits |= 0x80;
                        k->PagePos = v;
                        k->SetTargetPage(-1);
                        k->PageSwitchBits |= 0x40;
                    }
                }
            }
        }
        // Events fire only after all children have their new values, so a handler does not see a
        // half-updated page.
        for (TObj* k : shown) {
            // Handlers run by the events below may take children off the page.
            if (!StillPlaced(*this, d, k)) continue;
            const std::uint8_t bits = k->PageSwitchBits;
            if (!bits) continue;
            if (mode != 2) SetDirtyFlags(*k, k->DirtyFlags | DirtyAll);
            if (bits & 0x01) FireEvent(*k, 2);
            if (bits & 0x02) FireEvent(*k, 3);
            if (bits & 0x04) FireEvent(*k, 4);
            if (bits & 0x08) FireEvent(*k, 6), FireEvent(*k, 7);
            if (bits & 0x10) FireEvent(*k, 8), FireEvent(*k, 9);
            if (bits & 0x20) FireEvent(*k, 5);
            if (bits & 0x40) {
                FireEvent(*k, 1);
                if (bits & 0x80) FireEvent(*k, 15);
            }
            // The check is repeated because the events just fired may have removed this child.
            if (!StillPlaced(*this, d, k)) continue;
            // Passing this part as sender stops the child from writing the position back into the
            // placement it came from. Mode 2 is handed down; other modes become 1, so the child
            // fires its own events.
            if (bits & 0x40) k->ApplyPage(mode == 2 ? 2 : 1, this);
            // 0x3B covers X, Y, both scales and the angle, the values a connector's absolute
            // position depends on. Alpha and page position do not move connectors.
            if ((bits & 0x3B) && !k->Connectors.empty()) {
                for (const auto& connector : k->Connectors) connector->UpdateAbsolutePosition();
            }
        }
    }

    if (changed) {
        // Finds the children that appear on or leave the page. Old ones are marked, the new page's
        // loop clears the mark of those that stay and dirties those without one, and the last loop
        // dirties those still marked. With A, B before and B, C after, C and A become dirty and B
        // does not.
        for (TObj* child : oldList) {
            if (IsChildOf(*this, child)) child->PageSwitchMark = 1;
        }
        if (d >= 0 && d < PageCount()) {
            for (const auto& placement : PageList[static_cast<std::size_t>(d)].Placements) {
                TObj* child = placement->Child;
                if (!child->PageSwitchMark) SetDirtyFlags(*child, child->DirtyFlags | DirtyAll);
                child->PageSwitchMark = 0;
            }
        }
        for (TObj* child : oldList) {
            if (!IsChildOf(*this, child) || !child->PageSwitchMark) continue;
            SetDirtyFlags(*child, child->DirtyFlags | DirtyAll);
            child->PageSwitchMark = 0;
        }
        if (SimMainServices().CurrentPart() == this && sender && sender == NetServices().ReceiveRecorder())
            SimMainServices().SelectRunObject(nullptr);
        // CurPage already names the new page here, so the old one is passed along.
        SimMainServices().ChangeObjectPage(*this, oldPage);
        if (KindData && (Kind == KindRecording || Kind == KindSound || Kind == KindMidi ||
                         Kind == KindTable || Kind == KindExe))
            KindData->OnPageChanged(sender);
    }
    // A single-page part has no page to change to, so it is told about each applied position
    // instead.
    if (Kind == KindExe && PageCount() == 1 && KindData) KindData->OnPageChanged(sender);
    if (mode == 1 || mode == 2) {
        FireEvent(*this, 1);
        if (changed) FireEvent(*this, 15);
    }
}

// Here oldName is the previous name of the current page; if it equals the name now, nothing
// happens. Null skips that comparison. Mode 0 leaves event 15 to this method, which fires it even
// though the page number is the same.
void TObj::SetPageNameFrom(TObj* sender, const std::string* oldName) {
    if (oldName && *oldName == GetPageName(CurPage)) return;
    ApplyPage(0, sender);
    FireEvent(*this, 15);
    ChangeHub().NotifyPropertyChanged(*this, 15, sender, oldName, -1);
}

// Sets this part from its placement on the parent's current page, blended with the next placement
// when the parent stands between pages. Does nothing without a parent or without a placement
// there.
void TObj::ApplyPlacement(TObj* sender) {
    if (!Parent) return;
    TPlacement* q = FindPlacement(Parent->CurPage);
    if (!q) return;
    const double f = Parent->PagePos - std::trunc(Parent->PagePos);
    TPlacement* r = f != 0 ? FindNextPlacement() : nullptr;
    double x, y, sx, sy, angle, pagePos;
    std::int32_t alpha;
    if (r) {
        auto blend = [f](double a, double b) { return (1 - f) * a + f * b; };
        x = blend(q->X, r->X);
        y = blend(q->Y, r->Y);
        sx = blend(q->ScaleX, r->ScaleX);
        sy = blend(q->ScaleY, r->ScaleY);
        angle = blend(q->Angle, r->Angle);
        alpha = TruncToInt32(blend(q->Alpha, r->Alpha) + 0.5);
        q->PagePos = Sane(q->PagePos);
        r->PagePos = Sane(r->PagePos);
        pagePos = BoundPagePos(Settings.StepAnim() ? q->PagePos : blend(q->PagePos, r->PagePos), *this);
    } else {
        x = q->X;
        y = q->Y;
        sx = q->ScaleX;
        sy = q->ScaleY;
        angle = q->Angle;
        q->PagePos = Sane(q->PagePos);
        pagePos = BoundPagePos(q->PagePos, *this);
        // A part absent from the next page fades out towards it.
        alpha = f == 0 ? q->Alpha : TruncToInt32((1 - f) * q->Alpha + 0.5);
    }
    // The differences are noted before the members are overwritten, and all members are stored
    // before the first setter runs, so whatever a setter triggers finds the complete new state.
    const bool changedX = x != X;
    const bool changedY = y != Y;
    const bool changedAlpha = alpha != Alpha;
    const bool changedScaleX = sx != ScaleX;
    const bool changedScaleY = sy != ScaleY;
    const bool changedAngle = angle != Angle;
    const bool changedPage = pagePos != PagePos;
    X = x;
    Y = y;
    Alpha = alpha;
    ScaleX = sx;
    ScaleY = sy;
    Angle = angle;
    if (changedPage) {
        PagePos = pagePos;
        SetTargetPage(-1);
    }
    // The values shown between two pages (blended, or faded towards a page without the part) are
    // not the placements': solving them back into the placements would change those (a fade left
    // in a page's alpha, rounding in its position).
    ShowingPlacement = true;
    if (changedX) SetXFrom(sender, nullptr);
    if (changedY) SetYFrom(sender, nullptr);
    if (changedAlpha) SetAlphaFrom(sender, nullptr);
    if (changedScaleX) SetScaleXFrom(sender, nullptr);
    if (changedScaleY) SetScaleYFrom(sender, nullptr);
    if (changedAngle) SetAngleFrom(sender, nullptr);
    ShowingPlacement = false;
    if (changedPage) SetPagePosFrom(sender, nullptr, TargetPage());
}

// Progress of the page effect from 0 to 1. If the low byte t of the effect word is 1 to 15, the
// effect fills only the last t * 250 ms of the page time; otherwise it runs over the whole page.
// With t = 2 and 2000 ms, m is 0.25: progress stays 0 up to f = 0.75 and is 0.5 at f = 0.875.
double TObj::GetEffectProgress() {
    const double f = PagePos - CurPage;
    const std::int32_t t = GetAnimEffect() & 0xFF;
    if (t == 0 || t >= 16) return f;
    const std::int32_t total = GetPageTime(CurPage);
    // This also keeps the division below from meeting a zero page time.
    if (total < 1) return 0;
    // The cap at 1 covers page times shorter than the effect, which then starts with the page.
    const double m = std::min(t * 250.0 / total, 1.0);
    return std::max((f - (1 - m)) / m, 0.0);
}

void TObj::SetPageAnimEffect(std::int32_t page, std::int32_t word) {
    if (page < 0 || page >= PageCount()) return;
    // A part with one page keeps its word in the default setting, and any per-page list is dropped
    // so that it cannot override it.
    if (PageCount() == 1) {
        PageEffects.reset();
        if (Settings.DefaultEffect() == word) return;
        Settings.SetDefaultEffect(word);
        SetDirtyFlags(*this, DirtyFlags | DirtyAll);
        return;
    }
    // A new list starts with the default word on each page, so the other pages keep the effect
    // they had.
    if (!PageEffects) PageEffects.emplace(PageList.size(), Settings.DefaultEffect());
    if (PageEffects->size() < PageList.size()) PageEffects->resize(PageList.size(), 0);
    std::int32_t& slot = (*PageEffects)[static_cast<std::size_t>(page)];
    if (slot == word) return;
    slot = word;
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
}

// Sets the word and reports the old one to the change hub; page -1 means the current page. An
// invalid page or an unchanged word sends no notice.
void TObj::SetPageAnimEffectFrom(std::int32_t word, TObj* sender, std::int32_t page) {
    if (page == -1) page = CurPage;
    if (page < 0 || page >= PageCount()) return;
    const auto at = static_cast<std::size_t>(page);
    const bool listed = PageEffects && at < PageEffects->size();
    const std::int32_t old = listed ? (*PageEffects)[at] : Settings.DefaultEffect();
    std::int32_t* slot = nullptr;
    if (listed) {
        slot = &(*PageEffects)[at];
    } else if (PageCount() == 1) {
        if (word == old) return;
        Settings.SetDefaultEffect(word);
    } else {
        if (!PageEffects) PageEffects.emplace(PageList.size(), Settings.DefaultEffect());
        if (PageEffects->size() < PageList.size()) PageEffects->resize(PageList.size(), 0);
        slot = &(*PageEffects)[at];
    }
    if (slot) {
        if (word == old) return;
        *slot = word;
    }
    ChangeHub().NotifyPropertyChanged(*this, 97, sender, &old, page);
}

std::int32_t TObj::GetAnimEffect() const { return EffectWordOf(*this, CurPage); }

std::int32_t TObj::GetPageAnimEffect(std::int32_t page) const {
    return EffectWordOf(*this, page == -1 ? CurPage : page);
}

// Returns the effect word if the effect would be visible now, else 0. Kinds not listed have no
// page effect, and the mode sits in bits 16 to 23 of the word.
std::int32_t TObj::GetActiveAnimEffect() {
    switch (Kind) {
        case KindImage:
        case KindDraw:
        case KindText:
        case KindImage8:
        case KindTable:
        case KindWmf:
            break;
        default:
            return 0;
    }
    const std::int32_t word = GetAnimEffect();
    const std::int32_t mode = (word >> 16) & 0xFF;
    if (mode == 1 || mode == 2 || mode == 3 || mode == 5) return word;
    // A blend only shows when the two pages really look different.
    if (mode != 4 || PageCount() <= 1) return 0;
    if (IsImageKind(Kind)) {
        const std::int32_t shown = TruncToInt32(PagePos);
        // ApplyPage asks while PagePos is already new but CurPage still old; the page to compare
        // with is then the one PagePos points at. At other times it is the next page.
        const std::int32_t other = shown != CurPage ? shown : GetNextPage();
        return KindData && KindData->PagesMatch(CurPage, other) ? 0 : word;
    }
    if (Kind == KindText) return KindData && KindData->HasOtherPagesLook() ? word : 0;
    return 0;
}

// Follows the target page only while the position is between pages and a target is set; otherwise
// it is the following page, wrapping round, so page 2 of 3 leads to 0. Taking at least 1 as the
// count avoids a division by zero.
std::int32_t TObj::GetNextPage() const {
    const std::int32_t count = std::max(PageCount(), 1);
    if (PagePos - std::trunc(PagePos) <= 1e-8 || TargetPage() < 0) return (CurPage + 1) % count;
    return TargetPage() % count;
}

// Searches down through the placements, each child at its own current page, so a part on a hidden
// page of a child is not found.
bool TObj::ShowsOnCurrentPage(const TObj* part) const {
    if (part == this) return true;
    if (CurPage < 0 || CurPage >= PageCount()) return false;
    for (const auto& placement : PageList[static_cast<std::size_t>(CurPage)].Placements) {
        if (placement->Child && placement->Child->ShowsOnCurrentPage(part)) return true;
    }
    return false;
}

// Answers the same question for a given position without changing any part. Children are taken at
// the page position their placement gives them, not at the one they have now.
bool TObj::ShowsAtPagePos(const TObj* part, double x) const {
    if (part == this) return true;
    // The check must come before the conversion to an index, which is not defined for NaN or
    // negative values.
    if (std::isnan(x) || x < 0 || x >= PageCount()) return false;
    const double whole = std::trunc(x);
    const bool fractional = x - whole > 1e-8;
    for (const auto& placement : PageList[static_cast<std::size_t>(whole)].Placements) {
        const TObj* child = placement->Child;
        if (!child) continue;
        double d = Sane(placement->PagePos);
        if (fractional && part) {
            // Between pages the next placement is that of the part searched for, weighted by
            // that part's own fraction.
            TObj* searched = const_cast<TObj*>(part);
            if (const TPlacement* next = searched->FindPlacementAfter(x)) {
                const double f = part->PagePos - std::trunc(part->PagePos);
                d = (1 - f) * d + f * Sane(next->PagePos);
            }
        }
        d = std::clamp(d, 0.0, std::max(0.0, child->PageCount() - 1.0));
        if (child->ShowsAtPagePos(part, d)) return true;
    }
    return false;
}

// Searches from the current page onwards and wraps round: on page 2 of 4 the order is 2, 3, 0, 1.
// If the current page already holds the part, it wins. Only direct children count, and without a
// match the position stays.
void TObj::GoToPageShowing(const TObj* part) {
    const std::int32_t count = PageCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t page = (CurPage + i) % count;
        if (page < 0) continue;
        for (const auto& placement : PageList[static_cast<std::size_t>(page)].Placements) {
            if (placement->Child != part) continue;
            SetPagePos(page);
            // Returning at once matters, because SetPagePos can run handlers that change the
            // placements being looped over.
            return;
        }
    }
}

}  // namespace tallisk
