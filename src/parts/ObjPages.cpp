// Pages, placements, page ids and times, and applying a page position to the children.
#include <algorithm>
#include <cmath>
#include <set>

#include "machine/Connector.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

namespace {

bool IsImageKind(std::int32_t kind) { return kind == KindImage || kind == KindImage8; }

std::string TrimControls(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

// The absolute value of the decimal number at the start of a page entry; values of 0xFFFFF or
// more saturate there (they are refused as ids anyway).
std::int32_t EntryIdCandidate(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v >= NoPage) return NoPage;
    }
    return static_cast<std::int32_t>(v);
}

// Whether a child still stands on a page of the part (events may have removed it meanwhile).
bool StillPlaced(const TObj& part, std::int32_t page, const TObj* child) {
    if (page < 0 || page >= part.PageCount()) return false;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement->Child == child) return true;
    }
    return false;
}

bool IsChildOf(const TObj& part, const TObj* child) {
    for (const auto& c : part.Children) {
        if (c.get() == child) return true;
    }
    return false;
}

std::int32_t EffectWordOf(const TObj& part, std::int32_t page) {
    if (part.PageEffects && page >= 0 && static_cast<std::size_t>(page) < part.PageEffects->size())
        return (*part.PageEffects)[static_cast<std::size_t>(page)];
    return part.Settings.DefaultEffect();
}

std::int32_t NextPage(const TObj& part) {
    const std::int32_t count = std::max(part.PageCount(), 1);
    const double whole = std::trunc(part.PagePos);
    if (part.PagePos - whole <= 1e-8 || part.TargetPage() < 0) return (part.CurPage + 1) % count;
    return part.TargetPage() % count;
}

std::int32_t ActiveAnimEffect(TObj& part) {
    switch (part.Kind) {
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
    const std::int32_t word = EffectWordOf(part, part.CurPage);
    const std::int32_t mode = (word >> 16) & 0xFF;
    if (mode == 1 || mode == 2 || mode == 3 || mode == 5) return word;
    if (mode != 4 || part.PageCount() <= 1) return 0;
    if (IsImageKind(part.Kind)) {
        const std::int32_t shown = static_cast<std::int32_t>(part.PagePos);
        const std::int32_t other = shown != part.CurPage ? shown : NextPage(part);
        return part.KindData && part.KindData->PagesMatch(part.CurPage, other) ? 0 : word;
    }
    if (part.Kind == KindText) return part.KindData && part.KindData->HasOtherPagesLook() ? word : 0;
    return 0;
}

double Sane(double v) { return std::isnan(v) ? 0 : v; }

}  // namespace

TPlacement* TObj::FindPlacement(std::int32_t page) {
    if (!Parent || page < 0 || page >= Parent->PageCount()) return nullptr;
    auto& list = Parent->PageList[static_cast<std::size_t>(page)].Placements;
    if (list.empty()) return nullptr;
    if (PlacementIndexCache.size() <= static_cast<std::size_t>(page))
        PlacementIndexCache.resize(static_cast<std::size_t>(page) + 1, -1);
    std::int32_t& cached = PlacementIndexCache[static_cast<std::size_t>(page)];
    if (cached >= 0 && static_cast<std::size_t>(cached) < list.size() &&
        list[static_cast<std::size_t>(cached)]->Child == this)
        return list[static_cast<std::size_t>(cached)].get();
    cached = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->Child == this) {
            cached = static_cast<std::int32_t>(i);
            return list[i].get();
        }
    }
    return nullptr;
}

TPlacement* TObj::FindNextPlacement() {
    if (!Parent || Parent->PageCount() == 1) return nullptr;
    std::int32_t p = Parent->TargetPage();
    if (p == Parent->CurPage || p < 0 || p >= Parent->PageCount()) {
        p = Parent->CurPage + 1;
        if (p >= Parent->PageCount()) p = 0;
    }
    return FindPlacement(p);
}

std::string TObj::GetPageName(std::int32_t page) const {
    if (page < 0 || page >= PageCount()) return {};
    const std::string& text = PageList[static_cast<std::size_t>(page)].Text;
    const std::size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(tab + 1);
}

void TObj::AssignPageIds() {
    if (PageList.empty()) {
        PageIdList.reset();
        return;
    }
    std::vector<std::int32_t> ids(PageList.size(), 0);
    std::set<std::int32_t> held;
    std::vector<std::size_t> queued;
    for (std::size_t i = 0; i < PageList.size(); ++i) {
        const std::string& text = PageList[i].Text;
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos || tab == 0) {
            queued.push_back(i);
            continue;
        }
        const std::int32_t candidate = EntryIdCandidate(text);
        ids[i] = candidate;
        if (candidate < NoPage && held.insert(candidate).second) continue;
        queued.push_back(i);
    }
    std::int32_t next = 0;
    for (std::size_t i : queued) {
        while (held.count(next)) ++next;
        ids[i] = next;
        held.insert(next);
        PageList[i].Text = std::to_string(next) + "\t" + TrimControls(PageList[i].Text);
    }
    PageIdList = std::move(ids);
}

void TObj::SetPageTime(std::int32_t page, std::int32_t ms) {
    if (page < 0 || page >= PageCount()) return;
    if (!PageTimes) PageTimes.emplace(PageList.size(), Settings.DefaultPageTime());
    if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
    std::int32_t& slot = (*PageTimes)[static_cast<std::size_t>(page)];
    if (slot == ms) return;
    slot = ms;
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
}

std::int32_t TObj::GetPageTime(std::int32_t page) {
    if (!PageTimes) return Settings.DefaultPageTime();
    if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
    if (page < 0 || static_cast<std::size_t>(page) >= PageTimes->size()) return Settings.DefaultPageTime();
    return (*PageTimes)[static_cast<std::size_t>(page)];
}

void TObj::Clamp(double& x) const {
    const std::int32_t count = PageCount();
    if (std::isnan(x) || x < 0 || count <= 0) x = 0;
    if (count > 0 && x > count - 1e-8) x = count - 1e-8;
    if (Settings.StepAnim()) x = std::floor(x);
}

void TObj::SetPagePosQuiet(double x) {
    Clamp(x);
    PagePos = x;
    CurPage = static_cast<std::int32_t>(x);
}

void TObj::SetPagePos(double x) {
    Clamp(x);
    if (CurPage >= PageCount()) CurPage = static_cast<std::int32_t>(x);
    if (x == PagePos) return;
    PagePos = x;
    Settings.SetGlideStart(x);
    ApplyPage(1, nullptr);
}

void TObj::ChangePagePos(TObj* sender, std::int32_t target, double x) {
    Clamp(x);
    if (CurPage >= PageCount()) CurPage = static_cast<std::int32_t>(x);
    if (x == PagePos) return;
    if (Kind == KindRecording && CurPage == 0 && x >= 1 && KindData && KindData->PlayInsteadOfPaging())
        return;
    if (static_cast<std::int32_t>(x) != CurPage)
        ChangeHub().StopPlayersHiddenByPage(*this, static_cast<std::int32_t>(x));
    const double old = PagePos;
    const std::int32_t oldTarget = TargetPage();
    SetTargetPage(target);
    PagePos = x;
    Settings.SetGlideStart(x);
    SetPagePosFrom(sender, &old, oldTarget);
}

void TObj::SetPagePosFrom(TObj* sender, const double* old, std::int32_t oldTarget) {
    if (old && *old == PagePos) return;
    if (MainWindowServices().OpenBoard() == this) MainWindowServices().RefreshCaptionAndMenu();
    ApplyPage(0, sender);
    FireEvent(*this, 1);
    if (!old || static_cast<std::int32_t>(*old) != CurPage) FireEvent(*this, 15);
    const double value[2] = {old ? *old : 0, static_cast<double>(oldTarget)};
    ChangeHub().NotifyPropertyChanged(*this, 131, sender, old ? value : nullptr, -1);
}

void TObj::ApplyPage(std::int32_t mode, TObj* sender) {
    if (Parent && Parent != sender) {
        if (TPlacement* q = FindPlacement(Parent->CurPage)) {
            q->TargetPage = static_cast<std::int16_t>(TargetPage());
            const double f = Parent->PagePos - std::trunc(Parent->PagePos);
            TPlacement* r = f != 0 ? FindNextPlacement() : nullptr;
            if (r && f < 0.5) {
                q->PagePos = (PagePos - f * r->PagePos) / (1 - f);
            } else if (r) {
                r->PagePos = (PagePos - (1 - f) * q->PagePos) / f;
            } else {
                q->PagePos = PagePos;
            }
        } else {
            StateWord |= StatePlacementPending;
        }
    }
    std::vector<TObj*> oldList;
    if (CurPage >= 0 && CurPage < PageCount()) {
        for (const auto& placement : PageList[static_cast<std::size_t>(CurPage)].Placements)
            oldList.push_back(placement->Child);
    }
    const std::int32_t d = static_cast<std::int32_t>(std::floor(Sane(PagePos)));
    const bool changed = d != CurPage;
    if (mode != 2 && (DirtyFlags & 0x03) != 0x03) {
        if (ActiveAnimEffect(*this) != 0) SetDirtyFlags(*this, DirtyFlags | DirtyAll);
        if (changed) {
            bool mark = false;
            if (IsImageKind(Kind)) {
                const bool sameKind =
                    ((EffectWordOf(*this, CurPage) >> 24) & 0xF) == ((EffectWordOf(*this, d) >> 24) & 0xF);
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
        std::vector<TObj*> shown;
        for (const auto& placement : PageList[static_cast<std::size_t>(d)].Placements)
            shown.push_back(placement->Child);
        auto placementOf = [&](TObj* k) { return k->FindPlacement(d); };
        if (f == 0 || changed) {
            for (TObj* k : shown) {
                TPlacement* q = placementOf(k);
                if (!q) continue;
                std::uint8_t bits = 0;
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
                if (v != k->PagePos && k->Kind != KindRecording && !k->Settings.AnimRunning() &&
                    !k->Settings.GlideRunning()) {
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
                if (!changed) k->PageSwitchBits = 0;
                TPlacement* r = k->FindNextPlacement();
                if (!r) continue;
                auto blend = [&](double& member, double a, double b, std::uint8_t bit, std::int32_t code) {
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
            if (!StillPlaced(*this, d, k)) continue;
            if (bits & 0x40) k->ApplyPage(mode == 2 ? 2 : 1, this);
            if ((bits & 0x3B) && !k->Connectors.empty()) {
                for (const auto& connector : k->Connectors) connector->UpdateAbsolutePosition();
            }
        }
    }

    if (changed) {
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
        SimMainServices().ChangeObjectPage(*this, oldPage);
        if (KindData && (Kind == KindRecording || Kind == KindSound || Kind == KindMidi ||
                         Kind == KindTable || Kind == KindExe))
            KindData->OnPageChanged(sender);
    } else if (Kind == KindExe && PageCount() == 1 && KindData) {
        KindData->OnPageChanged(sender);
    }
    if (mode == 1 || mode == 2) {
        FireEvent(*this, 1);
        if (changed) FireEvent(*this, 15);
    }
}

bool TObj::ShowsAtPagePos(const TObj* part, double x) const {
    if (part == this) return true;
    if (std::isnan(x) || x < 0 || x >= PageCount()) return false;
    const auto page = static_cast<std::size_t>(x);
    for (const auto& placement : PageList[page].Placements) {
        const TObj* child = placement->Child;
        if (!child) continue;
        const double d = std::clamp(Sane(placement->PagePos), 0.0, std::max(0.0, child->PageCount() - 1.0));
        if (child->ShowsAtPagePos(part, d)) return true;
    }
    return false;
}

}  // namespace tallisk
