// What a run-mode click does to a part: its click handlers, its own mouse mode and the mode that
// acts on its parent.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/ShownLook.h"
#include "run/SimMain.h"

namespace tallisk {

void StoreShownLook(const TObj& part, TPlacement& placement) {
    placement.Alpha = static_cast<std::int16_t>(part.Alpha);
    placement.X = part.X;
    placement.Y = part.Y;
    placement.ScaleX = part.GetScaleX();
    placement.ScaleY = part.GetScaleY();
    placement.Angle = part.Angle;
    placement.PagePos = part.PagePos;
}

using namespace run_internal;

namespace {

// The main window runs the click handlers once more after the step counter moved on.
constexpr std::int32_t kRepeatClickCommand = 90;

enum OwnMode : std::int32_t { kOwnNextPage = 1, kOwnRunCount = 3, kOwnRunStop = 4 };
enum ParentMode : std::int32_t {
    kParentJumpPage = 1,
    kParentRunCount = 2,
    kParentRunStop = 3,
    kParentStop = 4,
    kParentLinkRun = 8,
};

// The page list change of an added page names no page it came from.
constexpr std::int32_t kNewPageFrom = 0xFFFFF;
constexpr std::int32_t kNewPageMs = 1000;

// The part's placement on the parent's page, made (on top) when the page holds none.
TPlacement& PlaceOnPage(TObj& parent, TObj& part, std::int32_t page) {
    if (TPlacement* known = part.FindPlacement(page)) return *known;
    auto& placements = parent.PageList[static_cast<std::size_t>(page)].Placements;
    placements.push_back(std::make_unique<TPlacement>());
    placements.back()->Child = &part;
    return *placements.back();
}

// That placement, holding the part as it shows now.
TPlacement& PlaceAsShown(TObj& parent, TObj& part, std::int32_t page) {
    TPlacement& at = PlaceOnPage(parent, part, page);
    StoreShownLook(part, at);
    return at;
}

bool Animating(TObj& part) { return part.Settings.AnimRunning() != 0; }

bool IsLinkMode(std::int32_t mode) { return (mode >= 5 && mode <= 8) || mode == 14; }

// The first page after the parent's current one (wrapping round to it) that places the part; -1
// when none does.
std::int32_t NextPageShowing(TObj& parent, TObj& part) {
    const std::int32_t count = parent.PageCount();
    for (std::int32_t step = 1; step <= count; ++step) {
        const std::int32_t page = (parent.CurPage + step) % count;
        for (TObj* child : PlacedChildren(parent, page))
            if (child == &part) return page;
    }
    return -1;
}

}  // namespace

void TSimMainF::JumpToClickPage(TObj& parent, std::int32_t jump, TObj* source) {
    const std::int32_t count = std::max(parent.PageCount(), 1);
    switch (jump) {
        case -6:
            parent.ChangePagePos(source, -1, std::fmod(std::ceil(count + parent.PagePos - 1), count));
            break;
        case -5:
            parent.ChangePagePos(source, -1, (parent.CurPage + 1) % count);
            break;
        case -4:
            if (parent.PagePos > 0) StepPage(parent, -1, source);
            break;
        case -3:
            if (parent.PagePos < count - 1) StepPage(parent, 1, source);
            break;
        case -2:
            StepPage(parent, -1, source);
            break;
        case -1:
            StepPage(parent, 1, source);
            break;
        default:
            if (jump >= 0) parent.ChangePagePos(source, -1, jump);
            break;
    }
}

void TSimMainF::ClickObject(TObj& part, std::int32_t held, TObj* source, TTouchData* given) {
    if (!EngineRunning) return;
    TTouchData& contact = given ? *given : GetCurrentContact();
    std::int32_t own = 0;
    std::int32_t parentMode = 0;
    if (held < 0) {
        held = 0;
        own = part.GetMouseMode();
        parentMode = part.GetMouseParentMode();
    } else {
        own = contact.PressMode & 0x0F;
        parentMode = contact.PressMode >> 4;
    }
    if (held > kClickHoldMs) return;

    if (!part.Referrers.empty()) {
        contact.ScriptClicking = 1;
        const bool ran = RunHandlersOf(part, TSimMainF::ClickEvent);
        contact.ScriptClicking = 0;
        if (ran) RunMainWindow().PostCommand(kRepeatClickCommand, &part, static_cast<std::intptr_t>(SimTime));
    }
    // Only the user's own click launches what an execution part points at; clicks from peers and
    // replays never start programs here.
    if (!source && part.Kind == KindExe && part.KindData) part.KindData->OnLocalUserClick();
    // A peer's click neither steps an execution part nor acts through one on its parent.
    if (source && source == NetServices().ReceiveRecorder()) {
        if (part.Kind == KindExe) own = 0;
        if (part.Parent && part.Parent->Kind == KindExe) parentMode = 0;
    }

    if (parentMode == 0) {
        switch (own) {
            case kOwnNextPage:
                if (Animating(part) || part.Settings.GlideRunning() != 0) {
                    StopAnimation(part, source);
                    StopGotoPage(part);
                } else if (part.PageCount() >= 2) {
                    StepPage(part, 1, source);
                }
                break;
            case kOwnRunStop:
                if (Animating(part)) {
                    StopAnimation(part, source);
                    break;
                }
                [[fallthrough]];
            case kOwnRunCount:
                StartAnimation(part, -1, 0, source);
                break;
            default:
                break;
        }
    }
    TObj* parent = part.Parent;
    if (!parent) return;
    switch (parentMode) {
        case kParentJumpPage:
            JumpToClickPage(*parent, part.Settings.MouseJumpPage(), source);
            break;
        case kParentRunStop:
            if (Animating(*parent)) {
                StopAnimation(*parent, source);
                break;
            }
            [[fallthrough]];
        case kParentRunCount:
            StartAnimation(*parent, part.Settings.AnimCount(), 0, source);
            break;
        case kParentStop:
            StopAnimation(*parent, source);
            break;
        default:
            if (IsLinkMode(parentMode)) LinkJump(*parent, part, parentMode, contact);
            break;
    }
}

void TSimMainF::LinkJump(TObj& parent, TObj& part, std::int32_t parentMode, TTouchData& contact) {
    if (parent.Settings.GlideRunning() != 0) {
        StopGotoPage(parent);
        return;
    }
    const std::int32_t current = parent.CurPage;
    std::int32_t target = NextPageShowing(parent, part);
    if (target == current && DrawingToolsOn) target = AddLinkPage(parent, part);
    CarryDroppedPart(parent, part, contact, current, target);
    if (target < 0) return;
    GlideToPage(parent, current, target, false);
    if (parent.Settings.GlideRunning() == 0) return;
    // The end of the glide acts on the link: in parent mode 8 the parent glides on to each next
    // page that shows the part, at the part's page time, for the part's number of runs.
    parent.AnimDriver = parentMode == kParentLinkRun ? &part : nullptr;
    parent.AnimStepTime = part.GetPageTime(part.CurPage);
    parent.Settings.SetRunsLeft(part.Settings.AnimCount());
}

std::int32_t TSimMainF::AddLinkPage(TObj& parent, TObj& part) {
    TChangeHub& hub = ChangeHub();
    const std::int32_t page = parent.PageCount();
    const std::int32_t id = parent.NewPageId();
    hub.RecordPageListUndo(parent, kNewPageFrom, id, nullptr);
    hub.RecordObjInfoUndo(parent, nullptr);
    parent.InsertPage(page, "", id);
    parent.SetPageTime(page, kNewPageMs);
    parent.SetPageAnimEffect(page, parent.GetPageAnimEffect(parent.CurPage));
    parent.AdjustChildPageRefs(-1, page);
    hub.NotifyPageListChanged(parent, kNewPageFrom, id, nullptr);
    hub.NotifyObjInfoChanged(parent, nullptr);
    TObj::SetDirtyFlags(parent, parent.DirtyFlags | DirtyAll);
    parent.FirePageListChanged();
    hub.RecordParentChildUndo(part, nullptr);
    TPlacement& at = PlaceAsShown(parent, part, page);
    // One turn less, so that the glide turns the part once round on its way.
    at.Angle -= 2 * std::numbers::pi;
    hub.NotifyParentChildChanged(part, nullptr);
    return page;
}

void TSimMainF::CarryDroppedPart(TObj& parent, TObj& link, TTouchData& contact, std::int32_t from,
                                 std::int32_t to) {
    TObj* carried = contact.DragPart;
    while (carried && carried->Parent != &parent) carried = carried->Parent;
    if (!carried || carried == &link || to < 0) return;
    const TPlacement* a = link.FindPlacement(from);
    const TPlacement* b = link.FindPlacement(to);
    const double dx = a && b ? b->X - a->X : 0;
    const double dy = a && b ? b->Y - a->Y : 0;
    TChangeHub& hub = ChangeHub();
    hub.RecordParentChildUndo(*carried, nullptr);
    const bool placed = carried->FindPlacement(to) != nullptr;
    TPlacement& at = PlaceAsShown(parent, *carried, to);
    at.X += dx;
    at.Y += dy;
    if (!placed) carried->RemoveFromParent(from, nullptr);
    hub.NotifyParentChildChanged(*carried, nullptr);
    TObj::SetDirtyFlags(parent, parent.DirtyFlags | DirtyAll);
}

}  // namespace tallisk
