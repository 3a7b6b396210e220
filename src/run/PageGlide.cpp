// Page glides: a part moves to a target page position over time ("@goto"), or between two pages so
// that its children travel straight from their placements on one to those on the other (clicks and
// part messages); and the page steps of the page buttons, the pointer and the keys.
#include <algorithm>
#include <cmath>

#include "common/Globals.h"
#include "parts/Obj.h"
#include "parts/ObjHitTest.h"
#include "parts/Services.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/SimMain.h"

namespace tallisk {

using namespace run_internal;

namespace {

constexpr std::uint8_t kGlideToPosition = 1;
constexpr std::uint8_t kGlideBetweenPages = 3;
constexpr std::int32_t kDefaultGlideMs = 1000;
constexpr std::int32_t kPagePositionCode = 1;

const TPlacement* PlacementOf(const TObj& part, std::int32_t page, const TObj* child) {
    if (page < 0 || page >= part.PageCount()) return nullptr;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement && placement->Child == child) return placement.get();
    }
    return nullptr;
}

// A scale counts as changed from about a tenth on: 1.0 to 1.05 does not, 1.0 to 1.2 does. A zero
// on one page alone counts as a change, a zero on both does not.
bool ScaleDiffers(double from, double to) {
    const double ratio = from / to;
    return ratio <= 0.9 || ratio >= 1.1;
}

// Whether going from one page to the other changes what is seen enough to be worth a glide.
bool PagesDifferVisibly(const TObj& part, std::int32_t from, std::int32_t to) {
    // Children placed on both pages are compared, so one that appears or goes away is no reason to
    // glide. An empty page, or a recording with DispAnim on the page being left, rules a glide out
    // beforehand.
    const std::vector<TObj*> onFrom = PlacedChildren(part, from);
    if (onFrom.empty() || PlacedChildren(part, to).empty()) return false;
    for (const TObj* child : onFrom) {
        if (child->Kind == KindRecording && child->Settings.DispAnim()) return false;
    }
    const double handle = SelectionHandleSize();
    for (const TObj* child : onFrom) {
        if (child->Local || IsPenOrBucket(child->Kind)) continue;
        const TPlacement* a = PlacementOf(part, from, child);
        const TPlacement* b = PlacementOf(part, to, child);
        if (!a || !b) continue;
        if (std::abs(a->X - b->X) >= handle || std::abs(a->Y - b->Y) >= handle ||
            ScaleDiffers(a->ScaleX, b->ScaleX) || ScaleDiffers(a->ScaleY, b->ScaleY) ||
            std::abs(a->Angle - b->Angle) >= 0.1)
            return true;
    }
    return false;
}

std::int32_t PreviousPage(const TObj& part) {
    // From 2.4 this gives 2, the start of the page being shown; from 2.0 it gives 1, and from 0 it
    // wraps to the last page.
    const auto target = static_cast<std::int32_t>(std::ceil(part.PagePos)) - 1;
    return target < 0 ? part.PageCount() - 1 : target;
}

bool HasFraction(double pos) { return pos - std::trunc(pos) > 1e-8; }

// The child a link click left the glide to follow, while it still is one of the part's children
// (compared by address only: it may have gone meanwhile).
TObj* FollowedChild(const TObj& part) {
    TObj* driver = part.AnimDriver;
    const auto& children = part.Children;
    const bool child =
        std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == driver; });
    return driver && child ? driver : nullptr;
}

}  // namespace

// Sets up a glide that AdvanceGlide then carries out step by step. The position may lie beyond the
// last page: with 4 pages, 4 means on over the end to page 0. Asking for the position the part
// already has ends a glide under way.
void TSimMainF::GotoPage(TObj& part, double position) {
    if (!BoardRunning) {
        part.ChangePagePos(&part, -1, position);
        return;
    }
    TObjSettings& s = part.Settings;
    if (position != part.PagePos) {
        s.SetGlideTarget(position);
        part.AnimDriver = nullptr;
        part.AnimStepTime = kDefaultGlideMs;
        // A glide under way now heads for the new target.
        if (s.GlideRunning() != 0) return;
        s.GlideRunning() = kGlideToPosition;
        s.SetGlideStart(part.PagePos);
        part.SetTargetPage(-1);
        if (!s.AnimRunning()) AddAnimated(part);
    } else if (s.GlideRunning() != 0) {
        s.GlideRunning() = 0;
        s.SetGlideTarget(-1.0);
        if (!s.AnimRunning()) RemoveAnimated(part);
    }
}

// Leaves the part at the position it has reached. A running animation keeps the list entry and
// resumes with the next step.
void TSimMainF::StopGotoPage(TObj& part) {
    TObjSettings& s = part.Settings;
    if (s.GlideRunning() == 0) return;
    s.GlideRunning() = 0;
    s.SetGlideTarget(-1.0);
    part.AnimDriver = nullptr;
    part.AnimStepTime = kDefaultGlideMs;
    if (!s.AnimRunning()) RemoveAnimated(part);
}

// The way is coded as one page length, whatever the distance: from page 1 to page 5 GlideStart
// runs from 1 to 2 while TargetPage holds 5, and on arrival AdvanceGlide puts the part on page 5.
// An earlier glide is dropped first, since both kinds share these fields.
void TSimMainF::GlideToPage(TObj& part, std::int32_t from, std::int32_t to, bool force) {
    StopGotoPage(part);
    to = std::clamp(to, 0, std::max(part.PageCount() - 1, 0));
    if (!PagesDifferVisibly(part, from, to) && !force) {
        part.ChangePagePos(nullptr, -1, to);
        return;
    }
    TObjSettings& s = part.Settings;
    s.GlideRunning() = kGlideBetweenPages;
    s.SetGlideStart(from == part.CurPage ? part.PagePos : from);
    s.SetGlideTarget(from + 1.0);
    part.SetTargetPage(to);
    if (!s.AnimRunning()) AddAnimated(part);
}

// Turning the page while something moves stops it and goes straight to the page. Otherwise the
// step glides when the page has an effect or the children move enough; recordings and sounds turn
// at once.
void TSimMainF::StepPage(TObj& part, std::int32_t direction, TObj* sender) {
    const std::int32_t count = std::max(part.PageCount(), 1);
    const bool forward = direction > 0;
    if (part.Settings.GlideRunning() != 0 || part.Settings.AnimRunning()) {
        const std::int32_t target = forward ? part.GetNextPage() : PreviousPage(part);
        if (part.Settings.GlideRunning() != 0)
            StopGotoPage(part);
        else
            StopAnimation(part, sender);
        part.ChangePagePos(sender, -1, target);
        return;
    }
    const std::int32_t target = forward ? (part.CurPage + 1) % count : PreviousPage(part);
    const bool fraction = HasFraction(part.PagePos);
    if (fraction) TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
    const std::int32_t effect = part.GetPageAnimEffect(forward ? part.CurPage : target);
    // From 2.4 a step back goes to page 2, which is also CurPage; comparing 2 with itself would
    // find no difference, so page 3 is taken as the one being left.
    const std::int32_t shown =
        !forward && fraction && part.CurPage + 1 < part.PageCount() ? part.CurPage + 1 : part.CurPage;
    const bool glide = (effect & 0xFF) != 0 || PagesDifferVisibly(part, shown, target);
    if (glide && part.Kind != KindRecording && part.Kind != KindSound) {
        const double old = part.PagePos;
        ChangeHub().NotifyPropertyChanged(part, kPagePositionCode, nullptr, &old, -1);
        // From page 3 of 4 the target becomes 4 instead of 0, so that the glide moves on forward;
        // in back and forth mode it returns to 0 through the pages.
        if (forward && target < part.CurPage && part.Settings.AnimModeCode() != kAnimBackAndForth)
            GotoPage(part, target + count);  // runs on past the last page, then wraps
        else
            GotoPage(part, target);
        return;
    }
    if (forward && part.Kind == KindRecording && part.CurPage == 1 &&
        RunRecording().RecordingFinished(part)) {
        // Paging a finished recording to page 1 again restarts it.
        part.ChangePagePos(sender, -1, 0.0);
        part.ChangePagePos(sender, -1, 1.0);
        return;
    }
    part.ChangePagePos(sender, -1, target);
}

// The rate depends on the kind of glide: between pages AnimStepTime is the time for the whole way,
// toward a position each page crossed takes its own page time. When a glide ends under a running
// animation, GlideStart holds the place from which the animation goes on.
bool TSimMainF::AdvanceGlide(TObj& part) {
    if (Paused && !part.Parent) return false;
    TObjSettings& s = part.Settings;
    const std::int32_t count = part.PageCount();
    double a = s.GlideStart();
    a = std::clamp(std::isnan(a) ? 0.0 : a, 0.0, std::max(count - 1e-8, 0.0));
    double target = s.GlideTarget();
    const double d = a > target ? -1 : 1;
    bool arrived = false;
    double next = a;
    if (s.GlideRunning() == kGlideBetweenPages) {
        if (a >= target) {
            arrived = true;
        } else {
            // At 1000 ms a step adds 0.01. With a followed child and a target page behind the
            // current position the time is 0, and the way is done in a single step.
            const std::int32_t g = part.AnimDriver && a > part.TargetPage() ? 0 : part.AnimStepTime;
            next = g > 0 ? a + static_cast<double>(kStepMs) / g : std::floor(a) + 1;
            arrived = next >= target;
        }
        if (arrived) {
            next = part.TargetPage();
            part.SetTargetPage(-1);
        }
        s.SetGlideStart(next);
        if (s.StepAnim()) next = std::floor(next);
        if (next != part.PagePos) part.ChangePagePos(nullptr, part.TargetPage(), next);
        if (!arrived) return true;
        s.GlideRunning() = 0;
        if (s.AnimRunning()) return true;
        if (TObj* driver = FollowedChild(part)) {
            // A click on a child glides on to the next page that shows that child.
            for (std::int32_t k = 1; k < count; ++k) {
                const std::int32_t o = (part.CurPage + k) % count;
                if (!driver->FindPlacement(o)) continue;
                s.GlideRunning() = kGlideBetweenPages;
                s.SetGlideStart(part.CurPage);
                s.SetGlideTarget(part.CurPage + 1.0);
                part.SetTargetPage(o);
                // A next page before the current one means passing the end, which uses up a pass;
                // the last pass goes to the page at once and ends the following. RunsLeft of 0
                // sets no limit.
                if (o <= part.CurPage && s.RunsLeft() != 0) {
                    s.SetRunsLeft(static_cast<std::uint16_t>(s.RunsLeft() - 1));
                    if (s.RunsLeft() == 0) {
                        part.ChangePagePos(nullptr, -1, o);
                        StopGotoPage(part);
                        return true;
                    }
                }
                // A negative time on the current page holds the part here and undoes the glide
                // just set up.
                if (part.GetPageTime(part.CurPage) < 0) StopGotoPage(part);
                return true;
            }
        }
    } else {
        const double t = std::max(part.GetPageTime(static_cast<std::int32_t>(std::floor(a))), 0);
        if (t > 0)
            next = a + d * kStepMs / t;
        else
            next = d > 0 ? std::floor(a) + 1 : std::floor(a) - 1e-8;
        if (d > 0) {
            if (next >= target) {
                arrived = true;
                next = target;
            }
            // Position and target shift together, so distance and direction stay: with 4 pages,
            // 4.02 heading for 5 becomes 0.02 heading for 1.
            if (count <= next) {
                target -= count;
                next -= count;
            }
        } else {
            if (next <= target) {
                arrived = true;
                next = target;
            } else if (next < 0) {
                target += count;
                next += count;
            }
        }
        s.SetGlideTarget(target);
        s.SetGlideStart(next);
        part.SetTargetPage(static_cast<std::int32_t>(std::trunc(target)));
        if (s.StepAnim()) next = std::floor(next);
        if (next != part.PagePos) {
            const double up = std::ceil(next);
            // Going back, the page above the position is the second one: at 2.4 on the way to 1 it
            // is page 3. Otherwise it is the target page.
            const std::int32_t toward = target < next && up < count
                                            ? static_cast<std::int32_t>(up)
                                            : static_cast<std::int32_t>(std::trunc(target));
            part.ChangePagePos(nullptr, toward, next);
        }
        if (!arrived) return true;
        s.GlideRunning() = 0;
        if (s.AnimRunning()) return true;
    }
    // The glide is over: nothing is followed any more.
    part.AnimDriver = nullptr;
    // The part has neither glide nor animation now; AdvanceAnimations notices the shorter list and
    // does not skip the successor.
    RemoveAnimated(part);
    return false;
}

}  // namespace tallisk
