// Pages, page ids, placements and the page operations of a part.
#include <algorithm>
#include <cmath>
#include <set>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/NumberText.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/Services.h"

namespace tallisk {

using namespace parts_internal;

namespace {

// The absolute value of the decimal number at the start of a page entry; values of 0xFFFFF or
// more saturate there (they are refused as ids anyway).
std::int32_t EntryIdCandidate(const std::string& text) {
    // Spaces and one sign are skipped, so " -12" gives 12, and text without leading digits gives
    // 0.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Leaving the loop here also keeps a long run of digits from overflowing the sum.
        if (v >= NoPage) return NoPage;
    }
    return static_cast<std::int32_t>(v);
}

// Moves one entry so that it ends up at index `to`, shifting those in between by one. In A B C D,
// moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C. An index outside the list leaves
// it unchanged.
template <class T>
void MoveEntry(std::vector<T>& list, std::int32_t from, std::int32_t to) {
    if (from < 0 || to < 0 || static_cast<std::size_t>(from) >= list.size() ||
        static_cast<std::size_t>(to) >= list.size() || from == to)
        return;
    if (from < to) {
        std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
    } else {
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    }
}

std::string LayerName(std::int32_t page) { return "DrawData." + std::to_string(page); }

// The child is only compared as a pointer and never read, so the search also works for a child
// that has since been destroyed. DeletePage depends on this.
TPlacement* PlacementOf(TObj& part, std::int32_t page, const TObj* child) {
    if (page < 0 || page >= part.PageCount()) return nullptr;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(page)].Placements) {
        if (placement->Child == child) return placement.get();
    }
    return nullptr;
}

}  // namespace

// --- placement lookup ---

TPlacement* TObj::FindPlacement(std::int32_t page) {
    if (!Parent || page < 0 || page >= Parent->PageCount()) return nullptr;
    auto& list = Parent->PageList[static_cast<std::size_t>(page)].Placements;
    if (list.empty()) return nullptr;
    // The cache has one slot per page of the parent and grows on demand; -1 marks a page whose
    // position is not known.
    if (PlacementIndexCache.size() <= static_cast<std::size_t>(page))
        PlacementIndexCache.resize(static_cast<std::size_t>(page) + 1, -1);
    std::int32_t& cached = PlacementIndexCache[static_cast<std::size_t>(page)];
    // A remembered index counts only if this child is still found there. Code that adds, removes
    // or reorders placements therefore need not reset the cache.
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

// Gives the placement on the page the parent goes to next: its target page if that is valid and
// not the current one, otherwise the following page. After the last page it wraps, so with three
// pages page 2 is followed by page 0.
TPlacement* TObj::FindNextPlacement() {
    if (!Parent || Parent->PageCount() == 1) return nullptr;
    std::int32_t p = Parent->TargetPage();
    if (p == Parent->CurPage || p < 0 || p >= Parent->PageCount()) {
        p = Parent->CurPage + 1;
        if (p >= Parent->PageCount()) p = 0;
    }
    return FindPlacement(p);
}

TPlacement* TObj::FindPlacementAfter(double x) {
    if (!Parent || Parent->PageCount() == 1) return nullptr;
    std::int32_t p = Parent->TargetPage();
    if (TruncToInt32(x) != CurPage || p < 0 || p >= Parent->PageCount()) {
        // The page following position x, with wrapping: among three pages 1.4 leads to page 2, and
        // 2.6 leads to 3 and so back to page 0.
        p = TruncToInt32(x + 1);
        if (p >= Parent->PageCount()) p = 0;
    }
    return FindPlacement(p);
}

// --- names and ids ---

std::string TObj::GetPageName(std::int32_t page) const {
    if (page < 0 || page >= PageCount()) return {};
    const std::string& text = PageList[static_cast<std::size_t>(page)].Text;
    // An entry reads as id, tab, name: "7", a tab and "Intro" give "Intro". Without a tab the
    // whole entry is the name.
    const std::size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(tab + 1);
}

void TObj::SetPageName(std::int32_t page, const std::string& name) {
    if (page < 0 || page >= PageCount()) return;
    std::string& text = PageList[static_cast<std::size_t>(page)].Text;
    const std::size_t tab = text.find('\t');
    // Erasing behind the tab keeps the id at the front, so renaming a page does not change its
    // identity.
    if (tab != std::string::npos) text.erase(tab + 1);
    text += name;
    FireEvent(*this, 15);
}

// Rebuilds the id list from the page texts in two passes. The first keeps the ids already there,
// and the second gives free numbers to pages without one or with one that is refused. Ids are
// unique afterwards, and a part without pages has no list.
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
        // When two pages carry the same number, the first keeps it and the later one waits for a
        // new one.
        if (candidate < NoPage && held.insert(candidate).second) continue;
        queued.push_back(i);
    }
    // All existing ids are known before any is given out, so a new number cannot collide with one
    // on a later page. Entries with id 3, no id and id 0 come out as 3, 1 and 0.
    std::int32_t next = 0;
    for (std::size_t i : queued) {
        while (held.count(next)) ++next;
        ids[i] = next;
        held.insert(next);
        // The number is also written into the text, from which the next rebuild reads it.
        PageList[i].Text = std::to_string(next) + "\t" + Trim(PageList[i].Text);
    }
    PageIdList = std::move(ids);
}

// This part's own ids are always rebuilt, but those of parts below it only where the list is
// missing.
void TObj::AssignPageIdsDeep() {
    AssignPageIds();
    // A lambda has no name by which to call itself, so it is handed to itself as the first
    // argument to allow recursion.
    auto walk = [](auto& self, TObj& part) -> void {
        for (const auto& child : part.Children) {
            if (!child->PageIdList) child->AssignPageIds();
            self(self, *child);
        }
    };
    walk(walk, *this);
}

namespace {

// The page-id list, built (or rebuilt after the page list changed behind it) when needed.
std::vector<std::int32_t>* Ids(TObj& part) {
    // Only the sizes are compared. Code that reorders pages must therefore move the id list too,
    // as MovePage does, because a mere change of order would not be noticed here.
    if (!part.PageIdList || part.PageIdList->size() != part.PageList.size()) part.AssignPageIds();
    return part.PageIdList ? &*part.PageIdList : nullptr;
}

}  // namespace

std::int32_t TObj::GetPageId(std::int32_t page) {
    std::vector<std::int32_t>* ids = Ids(*this);
    if (!ids || page < 0 || page >= PageCount()) return NoPage;
    std::int32_t& id = (*ids)[static_cast<std::size_t>(page)];
    // A value outside the valid range is replaced on first use. The reference survives the call,
    // as NewPageId finds a list of matching size and does not rebuild it.
    if (id >= NoPage || id < 0) id = NewPageId();
    return id;
}

// Proposes an unused id but does not record it; the caller has to store it. The machine number
// supplies the thousands, so parts edited on different machines get different ids. With 4 pages on
// machine 2 the search begins at 2004, runs to 2999 and goes on at 2000. NoPage means that no
// number was free.
std::int32_t TObj::NewPageId() {
    const std::vector<std::int32_t>* ids = Ids(*this);
    const std::int64_t machine = NetServices().Exists() ? NetServices().MachineNumber() : 0;
    for (std::int32_t k = 0; k < 1000; ++k) {
        const std::int64_t candidate = (PageCount() + k) % 1000 + machine * 1000;
        if (candidate < 0 || candidate >= NoPage) continue;
        const auto id = static_cast<std::int32_t>(candidate);
        if (!ids || std::find(ids->begin(), ids->end(), id) == ids->end()) return id;
    }
    return NoPage;
}

std::int32_t TObj::FindPageById(std::int32_t id) {
    if (id == NoPage) return NoPage;
    const std::vector<std::int32_t>* ids = Ids(*this);
    if (!ids) return NoPage;
    // The last hit is remembered, but used only if the id still stands at that index. Inserting,
    // moving or deleting pages therefore needs no reset of this cache.
    if (id == PageIdCacheId && PageIdCacheIndex >= 0 &&
        static_cast<std::size_t>(PageIdCacheIndex) < ids->size() &&
        (*ids)[static_cast<std::size_t>(PageIdCacheIndex)] == id)
        return PageIdCacheIndex;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        if ((*ids)[i] == id) {
            PageIdCacheId = id;
            PageIdCacheIndex = static_cast<std::int32_t>(i);
            return PageIdCacheIndex;
        }
    }
    // NoPage is returned instead of an index, so callers must test for it before using the result.
    return NoPage;
}

// --- insert, move, delete ---

namespace {

// Brings the optional per-page lists to one entry per page (made or padded to the page count).
void CompletePageLists(TObj& part, bool make) {
    // With `make` missing lists are created from the part's defaults, which already applied to its
    // pages, so no page changes its time. Without it missing lists stay missing. Lists that are
    // too short are padded in both cases.
    const std::size_t count = part.PageList.size();
    if (!part.PageTimes && make) part.PageTimes.emplace(count, part.Settings.DefaultPageTime());
    if (part.PageTimes && part.PageTimes->size() < count) part.PageTimes->resize(count, 1000);
    if (!part.PageEffects && make) part.PageEffects.emplace(count, part.Settings.DefaultEffect());
    if (part.PageEffects && part.PageEffects->size() < count) part.PageEffects->resize(count, 0);
}

// Inserts a page into all parallel lists at the same index; an index equal to the page count
// appends. An id of -1 asks for a new one.
void InsertPageEntry(TObj& part, std::int32_t index, const std::string& name, std::int32_t id, bool copy) {
    if (index < 0 || index > part.PageCount()) return;
    // The lists must match the old page count before the new entry goes in. Otherwise the
    // insertions below could fall beyond a list's end or belong to another page. It also ensures
    // that the time and effect lists exist, as they are used below without a test.
    CompletePageLists(part, true);
    // Built while the page list is still unchanged, so that inserting the id keeps both at the
    // same length.
    Ids(part);
    if (id == -1) id = part.NewPageId();
    const auto at = static_cast<std::ptrdiff_t>(index);
    TPageEntry entry;
    entry.Text = std::to_string(id) + "\t" + name;
    part.PageList.insert(part.PageList.begin() + at, std::move(entry));
    if (part.PageIdList) part.PageIdList->insert(part.PageIdList->begin() + at, id);
    part.PageTimes->insert(part.PageTimes->begin() + at, part.Settings.DefaultPageTime());
    part.PageEffects->insert(part.PageEffects->begin() + at, part.Settings.DefaultEffect());
    // A copy names the page before it as the source of its picture, and -1 means no source. A copy
    // inserted at index 0 therefore has none either.
    if (IsImageKind(part.Kind) && part.KindData) part.KindData->InsertPage(index, copy ? index - 1 : -1);
    part.AdjustChildPageRefs(-1, index);
}

}  // namespace

void TObj::InsertPage(std::int32_t index, const std::string& name, std::int32_t id) {
    InsertPageEntry(*this, index, name, id, false);
}

// Differs from InsertPage only in the picture of an image part; the placements of the preceding
// page are not copied.
void TObj::InsertPageCopy(std::int32_t index, const std::string& name, std::int32_t id) {
    InsertPageEntry(*this, index, name, id, true);
}

void TObj::MovePage(std::int32_t from, std::int32_t to, TObj* sender) {
    if (from < 0 || to < 0 || from >= PageCount() || to >= PageCount()) return;
    // Undo and notification identify the pages by id, so both are read while the indices still
    // refer to the old order.
    const std::int32_t a = GetPageId(from);
    const std::int32_t b = GetPageId(to);
    ChangeHub().RecordPageListUndo(*this, a, b, sender);
    AdjustChildPageRefs(from, to);
    if (IsImageKind(Kind) && KindData) {
        // The picture pages must follow the page list, or pages would show each other's pictures.
        KindData->MovePage(from, to);
    } else if (Kind == KindText && KindData && (from == 0) != (to == 0)) {
        KindData->SwapFirstPageLook();
    }
    // A list that is too short would make MoveEntry do nothing and fall out of step with the
    // pages. Missing lists are not created, since the default then holds for all pages.
    CompletePageLists(*this, false);
    MoveEntry(PageList, from, to);
    if (PageIdList) MoveEntry(*PageIdList, from, to);
    if (PageTimes) MoveEntry(*PageTimes, from, to);
    if (PageEffects) MoveEntry(*PageEffects, from, to);
    ChangeHub().NotifyPageListChanged(*this, a, b, sender);
}

// Swaps by two moves. For pages 1 and 3 of A B C D the first gives A C D B. The page that was at 3
// is now at 2, hence hi - 1, and moving it to 1 gives A D C B.
void TObj::SwapPages(std::int32_t a, std::int32_t b, TObj* sender) {
    const std::int32_t lo = std::min(a, b);
    const std::int32_t hi = std::max(a, b);
    MovePage(lo, hi, sender);
    MovePage(hi - 1, lo, sender);
}

// Keeps the children's jump targets on the same pages when page numbers shift. With a = -1 a page
// was inserted at b, with b = -1 page a was deleted, and otherwise page a moved to b. The page
// list event follows even if no child changed.
void TObj::AdjustChildPageRefs(std::int32_t a, std::int32_t b) {
    for (const auto& child : Children) {
        const std::int32_t v = child->Settings.MouseJumpPage();
        // Negative values are not page numbers, such as the -5 set for the page slider, and must
        // not be shifted.
        if (v < 0) continue;
        std::int32_t n = v;
        if (a == -1) {
            if (v >= b) n = v + 1;
        } else if (b == -1) {
            // Only targets behind the deleted page move up. One pointing at the deleted page keeps
            // its number and so refers to the page that takes its place.
            if (v > a) n = v - 1;
        } else if (v == a) {
            n = b;
        } else if (a < b && v > a && v <= b) {
            // Moving page 1 to 3 turns targets 2 and 3 into 1 and 2; the opposite move from 3 to 1
            // turns 1 and 2 into 2 and 3.
            n = v - 1;
        } else if (b < a && v >= b && v < a) {
            n = v + 1;
        }
        child->Settings.SetMouseJumpPage(static_cast<std::int16_t>(n));
    }
    FirePageListChanged();
}

// Takes the children off the page first, then drops its drawing layer, and only then removes the
// entry from the lists. A part always keeps at least one page, so its only page is emptied rather
// than erased.
void TObj::DeletePage(std::int32_t n, TObj* sender) {
    if (n < 0 || n >= PageCount()) return;
    // Removing children changes the placement list, so the loop below works on a copy of the
    // pointers.
    std::vector<TObj*> placed;
    for (const auto& placement : PageList[static_cast<std::size_t>(n)].Placements)
        placed.push_back(placement->Child);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        TObj* child = *it;
        // Removing one child may take others with it (through scripts and the run engine).
        if (n >= PageCount() || !PlacementOf(*this, n, child)) continue;
        // A child that is also on another page only loses its placement here; one found nowhere
        // else leaves the part altogether.
        child->RemoveFromParent(child->HasOtherPlacement(n) ? n : -1, sender);
    }
    // The id is read while the page still exists; the undo record and the later notification both
    // need it.
    const std::int32_t id = GetPageId(n);
    ChangeHub().RecordPageListUndo(*this, id, NoPage, sender);
    if (MainWindowServices().OpenBoard() == this && PFile) {
        BoardToolServices().DropLayerCaches(false);
        BoardToolServices().ClearLayerUnsaved();
        {
            TVFile layer(PFile.get(), LayerName(n));
            layer.Clear();
        }
        // Later layers move down one number, in rising order so that each target name is already
        // free. With five pages and n = 2, layer 3 becomes 2 and then 4 becomes 3. The page count
        // is still the old one here.
        for (std::int32_t i = n; i <= PageCount() - 2; ++i) PFile->RenameFile(LayerName(i + 1), LayerName(i));
        BoardToolServices().SelectPageLayer();
    }
    if (PageCount() >= 2) {
        std::int32_t current = CurPage;
        // The current page steps back if it lies at or behind the deleted one: deleting page 1
        // turns 3 into 2 and 1 into 0. Page 0 has nothing before it and stays 0.
        if (CurPage >= n && !(CurPage == 0 && n == 0)) current = CurPage - 1;
        if (IsImageKind(Kind) && KindData) {
            KindData->DeletePage(n);
        } else if (Kind == KindText && KindData) {
            KindData->OnPageDeleted(n);
        }
        AdjustChildPageRefs(n, -1);
        const bool changed = current != CurPage;
        if (changed) {
            // The position is set without the usual reactions, because the lists still contain the
            // page. The new page is applied further down.
            SetPagePosQuiet(current);
            CurPage = TruncToInt32(PagePos);
        }
        const auto at = static_cast<std::ptrdiff_t>(n);
        PageList.erase(PageList.begin() + at);
        // These optional lists may be shorter than the page list, so each is checked before
        // erasing.
        if (PageIdList && static_cast<std::size_t>(n) < PageIdList->size())
            PageIdList->erase(PageIdList->begin() + at);
        if (PageTimes && static_cast<std::size_t>(n) < PageTimes->size())
            PageTimes->erase(PageTimes->begin() + at);
        if (PageEffects && static_cast<std::size_t>(n) < PageEffects->size())
            PageEffects->erase(PageEffects->begin() + at);
        // After deleting page 0 the number 0 can remain although it now means another page, so an
        // unchanged number alone is no reason to skip this.
        if (changed || CurPage >= n) {
            if (SimMainServices().CurrentPart() == this && sender) SimMainServices().SelectRunObject(nullptr);
            SimMainServices().ChangeObjectPage(*this, CurPage);
            ApplyPage(1, sender);
            UpdatePageConnectorPositions(*this, sender);
        }
        ChangeHub().NotifyPageListChanged(*this, id, NoPage, sender);
        FirePageListChanged();
        // If only one page is left, this call removes the built-in controls; otherwise an existing
        // slider is laid out for the new page count.
        if (BoardRunning) ConfigurePageControls(*this, false, false, sender);
        SetDirtyFlags(*this, DirtyFlags | DirtyAll);
        return;
    }
    // The last page is emptied instead.
    if (IsImageKind(Kind) && KindData) {
        const TImg blank(Width, Height);
        KindData->SetPageImage(0, blank, sender);
    }
    while (!Children.empty()) {
        TObj* child = Children.back().get();
        child->RemoveFromParent(-1, sender);
        // A part that could not leave (nothing took it) must not stop the loop.
        if (!Children.empty() && Children.back().get() == child) break;
    }
    std::string& text = PageList[0].Text;
    const std::size_t tab = text.find('\t');
    // Only the name goes; the id and the tab stay, so the emptied page keeps its identity.
    // AssignPageIds then brings the id list into line with the text.
    text.erase(tab == std::string::npos ? 0 : tab + 1);
    AssignPageIds();
    SetPageTime(0, 1000);
    SetDirtyFlags(*this, DirtyFlags | DirtyAll);
    AdjustChildPageRefs(n, -1);
    ChangeHub().NotifyPageListChanged(*this, id, NoPage, sender);
}

// --- storing and placing ---

std::int32_t TObj::StoreChildrenIntoPage(std::int32_t n) {
    // The result is the number of placements on the page, counting those without a child. An index
    // past the end gives the page count, and a negative one gives 0.
    if (n >= PageCount()) return PageCount();
    if (n < 0) return 0;
    const auto& list = PageList[static_cast<std::size_t>(n)].Placements;
    for (const auto& placement : list) {
        const TObj* child = placement->Child;
        if (!child) continue;
        placement->Alpha = static_cast<std::int16_t>(child->Alpha);
        placement->TargetPage = static_cast<std::int16_t>(child->TargetPage());
        placement->X = child->X;
        placement->Y = child->Y;
        placement->ScaleX = child->ScaleX;
        placement->ScaleY = child->ScaleY;
        placement->Angle = child->Angle;
        placement->PagePos = child->PagePos;
    }
    return static_cast<std::int32_t>(list.size());
}

void TObj::PlaceOnAllPages() {
    if (!Parent) return;
    const std::int32_t count = Parent->PageCount();
    for (std::int32_t i = 0; i < count; ++i) {
        UpdateProgress("", i * 100 / count);
        // Pages on which the part already stands keep their own values; only missing placements
        // are made, from its present state.
        if (PlacementOf(*Parent, i, this)) continue;
        auto placement = std::make_unique<TPlacement>();
        placement->Child = this;
        placement->Alpha = static_cast<std::int16_t>(Alpha);
        placement->TargetPage = static_cast<std::int16_t>(TargetPage());
        placement->X = X;
        placement->Y = Y;
        placement->ScaleX = GetScaleX();
        placement->ScaleY = GetScaleY();
        placement->Angle = Angle;
        placement->PagePos = PagePos;
        Parent->PageList[static_cast<std::size_t>(i)].Placements.push_back(std::move(placement));
    }
    SetDirtyFlags(*Parent, Parent->DirtyFlags | DirtyAll);
}

// --- recording parts on a page ---

std::int32_t TObj::ResetRecordingsOnPage(bool redrawOnly) {
    if (CurPage < 0 || CurPage >= PageCount()) return 0;
    // Stopping a recording may alter the page's placements, so the loop runs over a copy of the
    // list.
    std::vector<TObj*> placed;
    for (const auto& placement : PageList[static_cast<std::size_t>(CurPage)].Placements)
        placed.push_back(placement->Child);
    for (TObj* child : placed) {
        if (!child) continue;
        if (child->Kind == KindRecording) {
            // With redrawOnly a recording is merely marked for redrawing and goes on as it is;
            // otherwise it is stopped.
            if (redrawOnly) {
                SetDirtyFlags(*child, child->DirtyFlags | DirtyAll);
            } else if (child->KindData) {
                child->KindData->Stop();
            }
        }
        // Nested parts are handled by their own current page, and their numbers do not enter the
        // result.
        if (!child->Children.empty()) child->ResetRecordingsOnPage(redrawOnly);
    }
    return static_cast<std::int32_t>(placed.size());
}

void TObj::FitPageTimeToRecordings(std::int32_t n) {
    if (n < 0 || n >= PageCount()) return;
    // A time has to be stored for a single page, so the list is created with the default for all
    // the others and padded if too short.
    if (!PageTimes) PageTimes.emplace(PageList.size(), Settings.DefaultPageTime());
    if (PageTimes->size() < PageList.size()) PageTimes->resize(PageList.size(), 1000);
    bool found = false;
    std::int32_t longest = 0;
    for (const auto& placement : PageList[static_cast<std::size_t>(n)].Placements) {
        const TObj* child = placement->Child;
        // Recordings with a negative horizontal scale, or with DispAnim off, do not count towards
        // the page time.
        if (!child || child->Kind != KindRecording || child->ScaleX < 0 || !child->Settings.DispAnim())
            continue;
        const std::int32_t duration = child->KindData ? child->KindData->GetDuration() : 0;
        // The first recording is taken whatever its duration, and later ones only if longer: 1200
        // and 4500 give 4500.
        if (!found || duration > longest) longest = duration;
        found = true;
    }
    // Without a recording that counts, the page keeps its time.
    if (found) (*PageTimes)[static_cast<std::size_t>(n)] = longest;
}

}  // namespace tallisk
