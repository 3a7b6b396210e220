// The part action panel's own work on parts and pages: duplicates, a part placed on further pages
// of its parent, and the commands that act on a part or on every part of the shown page.
#include <algorithm>
#include <functional>

#include "board/CutParts.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// The part's placement on page `page` of its parent, made when missing; it takes the part's
// present place, scale, alpha, turn and page position.
void PlaceLikeNow(TObj& part, std::int32_t page) {
    TObj& parent = *part.Parent;
    TPlacement* placement = part.FindPlacement(page);
    if (!placement) {
        auto& list = parent.PageList[static_cast<std::size_t>(page)].Placements;
        list.push_back(std::make_unique<TPlacement>());
        placement = list.back().get();
        placement->Child = &part;
    }
    placement->X = part.X;
    placement->Y = part.Y;
    placement->ScaleX = part.GetScaleX();
    placement->ScaleY = part.GetScaleY();
    placement->Alpha = static_cast<std::int16_t>(part.Alpha);
    placement->Angle = part.Angle;
    placement->PagePos = part.PagePos;
}

}  // namespace

TObj* TQzExeDM::DuplicatePart(TObj& part) {
    if (!part.Parent) return nullptr;
    BeginProgress("複写中 - " + part.Name, false);
    // The copy joins the parent on its current page, compiled with its referrers.
    TObj& copy = *new TObj(part.Parent, part, true, 0x8000);
    copy.Settings.RunFlags() |= 0x10;
    TObj::UnlinkConnectors(copy, nullptr);
    part.MarkDirty();
    // Its statements run once, as those of a part just added do.
    ProgServices().CompileObject(copy, true);
    ProgServices().RecompileReferrers(copy);
    // Parent frames point Y up: 8 right and 8 down.
    copy.SetX(part.X + 8);
    copy.SetY(part.Y - 8);
    if (DragModeOf(copy) == 0) SetDragMode(copy, 4);
    TakeIntoRun(copy);
    ChangeHub().NotifyObjReplaced(nullptr, &copy, -1, nullptr);
    BeginProgress("", false);
    return &copy;
}

void TQzExeDM::BeginPlacing(TObj& parent) {
    // The child order is kept for undo, and the board's ink is stored before its pages change.
    ChangeHub().RecordParentChildUndo(parent, nullptr);
    if (LayerDirty && &parent == Board) {
        SaveCurrentLayer();
        BoardLayerChanged = true;
        LayerDirty = false;
    }
}

void TQzExeDM::PlacePartOnNextPage(TObj& part) {
    TObj* parent = part.Parent;
    if (!parent) return;
    BeginPlacing(*parent);
    const std::int32_t next = parent->CurPage + 1;
    if (next >= parent->PageCount()) InsertBoardPage(parent, false, false);
    // At the page limit no page was added: the part stays where it is.
    if (next >= parent->PageCount()) return;
    BeginProgress("複写中 - " + part.Name, false);
    PlaceLikeNow(part, next);
    ChangeHub().NotifyParentChildChanged(*parent, nullptr);
    parent->ChangePagePos(nullptr, -1, next);
    BeginProgress("", false);
}

void TQzExeDM::PlacePartOnEveryPage(TObj& part) {
    if (!part.Parent) return;
    BeginProgress("複写中 - " + part.Name, false);
    UpdateProgress("", -1);
    PlaceOnEveryPage(part);
    BeginProgress("", false);
}

void TQzExeDM::PlaceOnEveryPage(TObj& part) {
    TObj* parent = part.Parent;
    if (!parent) return;
    BeginPlacing(*parent);
    const std::int32_t count = parent->PageCount();
    for (std::int32_t page = 0; page < count; ++page) {
        UpdateProgress("", page * 100 / count);
        PlaceLikeNow(part, page);
    }
    ChangeHub().NotifyParentChildChanged(*parent, nullptr);
    parent->MarkDirty();
}

void TQzExeDM::RemovePartFromEveryPage(TObj& part) {
    if (&part == Board || !part.Parent) return;
    ChangeHub().RecordParentChildUndo(*part.Parent, nullptr);
    part.RemoveFromParent(-1, nullptr);
}

void TQzExeDM::ForPartOrPageParts(TObj& part, const std::function<void(TObj&)>& act) {
    if (&part != Board) {
        act(part);
        return;
    }
    // The list is taken first: an action may change the page's placements.
    for (TObj* child : PlacedOnCurrentPage(part)) act(*child);
}

bool TQzExeDM::FrontLayerEmpty() {
    if (!LayerPixels) SelectPageLayer();
    if (!LayerPixels || LayerWidth <= 0 || LayerHeight <= 0) return true;
    const std::uint8_t* end = LayerPixels + static_cast<std::int64_t>(LayerWidth) * LayerHeight;
    return std::all_of(static_cast<const std::uint8_t*>(LayerPixels), end,
                       [](std::uint8_t v) { return v == 0; });
}

bool TQzExeDM::BackgroundEmpty(TObj* current) {
    if (!current || (current->Kind != KindImage && current->Kind != 8) || !current->KindData) return true;
    const std::unique_ptr<TImg> page =
        current->KindData->ReadPageImage(current->CurPage, current->Width, current->Height);
    if (!page) return true;
    for (std::int32_t y = 0; y < page->Height; ++y) {
        const std::uint32_t* row = page->Row(y);
        if (std::any_of(row, row + page->Width, [](std::uint32_t v) { return v != 0; })) return false;
    }
    return true;
}

}  // namespace tallisk
