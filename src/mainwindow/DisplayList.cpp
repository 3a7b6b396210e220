/*
 * Keeps a flat list of shown parts in step with the part tree and works out which board rectangles
 * to repaint. A pass starts with BeginPass, walks the tree with MarkPartTree, which lines up one
 * item per visited part through SyncDisplayItem, and ends with FlushDirtyRects, which removes the
 * items the walk did not reach. AddFocusFrameRepaint has to come before that flush, since the
 * flush empties DirtyRects. Between passes, TExpandedList gives queries a view that adds temporary
 * items for children the list does not hold yet.
 */
#include "mainwindow/DisplayList.h"

#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "common/Globals.h"
#include "parts/Connector.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "parts/ObjHitTest.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

IntRect Grown(const IntRect& r, std::int32_t by) { return InflateRect(r, by, by); }

// Null when CurPage is outside the page list, so such a part counts as having no children. The
// result points into the part itself and lasts only as long as its page list stays unchanged.
const std::vector<std::unique_ptr<TPlacement>>* CurrentPlacements(const TObj& part) {
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return nullptr;
    return &part.PageList[static_cast<std::size_t>(part.CurPage)].Placements;
}

}  // namespace

// The items themselves stay, so unchanged parts keep their bounds; clearing Seen is what later
// exposes the parts that have gone.
void TDisplayList::BeginPass() {
    OrderCounter = 0;
    DirtyRects.clear();
    for (auto& item : DisplayItems) item->Seen = false;
}

void TDisplayList::AppendDirty(const IntRect& r) {
    DirtyRects.insert(DirtyRects.end(), {r.left, r.top, r.right, r.bottom});
}

std::int32_t TDisplayList::MarkPartTree(TObj& part, bool dirty, std::int32_t position) {
    // Cleared before the part is visited: if the flag is set again during the pass,
    // ClearRedrawFlags sees it and keeps DirtyRedraw for the next pass.
    part.DirtyFlags &= static_cast<std::uint8_t>(~DirtyInvalidate);
    // Passed down to the children, so a dirty parent has its whole visited subtree recomputed.
    dirty = dirty || (part.DirtyFlags & DirtyRedraw);
    TObj* focus = SimMainServices().FocusPart();
    // A figure draws its own pens and buckets.
    if (IsPenOrBucket(part.Kind) && part.Parent && part.Parent->Kind == KindDraw && &part != ShownPart &&
        &part != focus)
        return position;
    position = SyncDisplayItem(part, dirty, position);
    const auto* placements = CurrentPlacements(part);
    if (!placements) return position;
    // Children may change the list while they are visited: go by index.
    for (std::size_t i = 0; i < placements->size(); ++i) {
        TObj* child = (*placements)[i]->Child;
        if (!child) continue;
        // While running, Local and Clip children below the first level are their parent's to draw.
        const bool visit = (focus && child->ContainsPart(focus)) || !BoardRunning || !child->Local ||
                           !child->Clip || child->Parent == ShownPart || child == focus ||
                           (focus && child->Parent == focus);
        if (visit) position = MarkPartTree(*child, dirty, position);
    }
    return position;
}

void TDisplayList::ComputeItem(TDisplayItem& item, TObj& part, std::int32_t focusGrowth) {
    item.Bounds = part.GetTransformedBounds(ShownPart, ViewScaleX, ViewScaleY, &item.Transform);
    if (&part == SimMainServices().FocusPart()) item.Bounds = Grown(item.Bounds, focusGrowth);
    if (!ShowConnectors) return;
    for (const auto& c : part.Connectors) {
        // The connector radius is scaled by the mean of both view scales: radius 4 at scales 1 and
        // 2 gives 6, and the square below is then 13 wide, centre included.
        const auto r = static_cast<std::int32_t>(c->Radius * (ViewScaleX + ViewScaleY) * 0.5);
        const auto x = static_cast<std::int32_t>(std::floor(item.Transform.ForwardX(c->RelX, c->RelY) + 0.5));
        const auto y = static_cast<std::int32_t>(std::floor(item.Transform.ForwardY(c->RelX, c->RelY) + 0.5));
        item.Bounds = UnionRect(item.Bounds, {x - r, y - r, x + r + 1, y + r + 1});
    }
}

// The search starts at `position`, never before it, which keeps the list in drawing order. If A,
// B, C becomes A, C, B, then C is found at index 2 and B, no longer found from index 3, gets a new
// item there; the old B stays unseen and is dropped by the flush.
std::int32_t TDisplayList::SyncDisplayItem(TObj& part, bool dirty, std::int32_t position) {
    ++OrderCounter;
    const auto start = DisplayItems.begin() + std::min<std::ptrdiff_t>(position, std::ssize(DisplayItems));
    const auto found =
        std::find_if(start, DisplayItems.end(), [&](const auto& i) { return i->Part == &part; });
    if (found == DisplayItems.end()) {
        auto item = std::make_unique<TDisplayItem>();
        item->OrderStamp = OrderCounter;
        item->Seen = true;
        item->Part = &part;
        ComputeItem(*item, part, SelectionFrameMargin());
        AppendDirty(item->Bounds);
        DisplayItems.insert(start, std::move(item));
        return position + 1;
    }
    TDisplayItem& item = **found;
    item.OrderStamp = OrderCounter;
    item.Seen = true;
    // A clean item keeps its stored bounds and transform, so moving a part needs DirtyRedraw on it
    // or on a visited ancestor. Old and new bounds both become dirty, because the part has to
    // vanish from one place and appear in the other.
    if (dirty) {
        AppendDirty(Grown(item.Bounds, 1));
        ComputeItem(item, part, static_cast<std::int32_t>(SelectionFrameMargin() * 1.5));
        AppendDirty(item.Bounds);
    }
    return static_cast<std::int32_t>(found - DisplayItems.begin()) + 1;
}

void TDisplayList::AddFocusFrameRepaint() {
    if (FocusFrameRect.IsEmpty()) return;
    const IntRect frame = Grown(FocusFrameRect, 1);
    for (std::size_t i = 0; i + 3 < DirtyRects.size(); i += 4) {
        const IntRect r{DirtyRects[i], DirtyRects[i + 1], DirtyRects[i + 2], DirtyRects[i + 3]};
        if (r.left == r.right) continue;
        // Growing by one lets a rectangle that merely borders the frame count as touching it. One
        // hit is enough, and the break also keeps the loop from meeting the frame just appended,
        // which would match itself again and again.
        if (RectsOverlap(Grown(r, 1), FocusFrameRect)) {
            AppendDirty(frame);
            break;
        }
    }
    FocusFrameRect = {};
}

void TDisplayList::FlushDirtyRects(const std::function<void(const IntRect&)>& repaint) {
    // Runs backwards so that an erase does not shift the items still to be tested.
    for (std::size_t i = DisplayItems.size(); i-- > 0;) {
        if (DisplayItems[i]->Seen) continue;
        AppendDirty(DisplayItems[i]->Bounds);
        DisplayItems.erase(DisplayItems.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // One pass: each entry swallows the later entries that meet it as it grows.
    const std::size_t n = DirtyRects.size() / 4;
    auto at = [&](std::size_t k) {
        return IntRect{DirtyRects[4 * k], DirtyRects[4 * k + 1], DirtyRects[4 * k + 2],
                       DirtyRects[4 * k + 3]};
    };
    std::vector<IntRect> merged;
    for (std::size_t e = 0; e < n; ++e) {
        IntRect r = at(e);
        if (r.left == r.right) continue;
        // Entries already passed are not tried again after r grows. With spans 0..10, 20..30 and
        // 5..25, the first skips the second and swallows the third, leaving 0..25 and 20..30, so
        // merged rectangles may still overlap.
        for (std::size_t f = e + 1; f < n; ++f) {
            const IntRect other = at(f);
            if (other.left == other.right || !RectsOverlap(r, other)) continue;
            r = UnionRect(r, other);
            DirtyRects[4 * f] = DirtyRects[4 * f + 2] = 0;
        }
        merged.push_back(r);
    }
    // `merged` is a separate copy, so a repaint that appends dirty rectangles does not disturb the
    // loop.
    DirtyRects.clear();
    for (const IntRect& r : merged) repaint(r);
}

void TDisplayList::ClearRedrawFlags() {
    for (auto& item : DisplayItems) {
        TObj* part = item->Part;
        if (part && !(part->DirtyFlags & DirtyInvalidate))
            part->DirtyFlags &= static_cast<std::uint8_t>(~(DirtyRedraw | DirtyFrame));
    }
}

// Climbs the Parent links, so it has to be called while the subtree is still linked to the part.
// The items keep their bounds, and the next flush repaints the area they covered.
void TDisplayList::ForgetPart(const TObj* part) {
    if (!part) return;
    for (auto& item : DisplayItems) {
        for (const TObj* p = item->Part; p; p = p->Parent) {
            if (p == part) {
                item->Part = nullptr;
                break;
            }
        }
    }
}

void TDisplayList::Clear() {
    DisplayItems.clear();
    DirtyRects.clear();
    FocusFrameRect = {};
}

TDisplayItem* TDisplayList::FindItem(const TObj* part) const {
    // Searching from the end matters during a pass, when a moved part can have an old and a new
    // item: the new one lies later. The test on `part` keeps null from matching forgotten items.
    for (auto it = DisplayItems.rbegin(); it != DisplayItems.rend(); ++it)
        if ((*it)->Part == part && part) return it->get();
    return nullptr;
}

// Items() mixes pointers into the display list with temporary ones, so the object must not be used
// after the list has changed.
TExpandedList::TExpandedList(const TDisplayList& list) : list_(list) {
    const auto& items = list.DisplayItems;
    // A list cleared for a new board or window size is built again by the next repaint pass; a
    // query before that (a start handler's @Set on the part under it) walks the shown part's
    // tree as it stands.
    if (items.empty() && list.ShownPart) {
        auto shown = std::make_unique<TDisplayItem>();
        shown->Part = list.ShownPart;
        list.ShownPart->GetTransformedBounds(list.ShownPart, ViewScaleX, ViewScaleY, &shown->Transform);
        items_.push_back(shown.get());
        temporary_.push_back(std::move(shown));
        std::size_t position = 0;
        ExpandChildItems(*list.ShownPart, position);
        return;
    }
    for (std::size_t i = 0; i < items.size();) {
        TDisplayItem* item = items[i].get();
        // Advanced first, so that ExpandChildItems starts at the item after the parent and the
        // loop resumes behind the items it consumed.
        ++i;
        if (!item->Part) continue;
        items_.push_back(item);
        TObj& part = *item->Part;
        if ((part.DirtyFlags & DirtyRedraw) && (part.Settings.RunFlags() & 0x10)) {
            // The stored transform may predate the change, so it is refreshed in the list's own
            // item; Bounds stays as last repainted.
            part.GetTransformedBounds(list.ShownPart, ViewScaleX, ViewScaleY, &item->Transform);
            ExpandChildItems(part, i);
        }
    }
}

void TExpandedList::ExpandChildItems(TObj& part, std::size_t& position) {
    const auto* placements = CurrentPlacements(part);
    if (!placements) return;
    const auto& items = list_.DisplayItems;
    for (const auto& placement : *placements) {
        TObj* child = placement->Child;
        if (!child) continue;
        // Only the item at `position` is compared; a child that is not next in the list gets a
        // temporary item.
        if (position < items.size() && items[position]->Part == child) {
            items_.push_back(items[position].get());
            ++position;
            continue;
        }
        auto temp = std::make_unique<TDisplayItem>();
        temp->Part = child;
        // The returned bounds are dropped: a temporary item carries only its part and transform,
        // so readers cannot rely on its Bounds.
        child->GetTransformedBounds(list_.ShownPart, ViewScaleX, ViewScaleY, &temp->Transform);
        items_.push_back(temp.get());
        temporary_.push_back(std::move(temp));
        ExpandChildItems(*child, position);
    }
}

}  // namespace tallisk
