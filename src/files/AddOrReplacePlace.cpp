/*
 * Moves parts out of a container by copying them onto a board and then taking the originals off
 * their pages. Originals and copies are kept as pairs in one flat list, and the later steps walk
 * that list: placements on the other pages, geometry on the current page, notifications,
 * connectors, removal. The originals have to stay placed until their frames have been read, so
 * removal comes after all geometry work. If a simulation is running, the copies join it last.
 */
#include "files/AddOrReplacePlace.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "files/AddOrReplaceDraw.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/ObjMatrix.h"
#include "parts/Services.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Pen and paint layers are never content, and a KindDraw part counts only while its Lock is set.
bool IsContentChild(const TObj& part) {
    if (part.Kind == KindPen || part.Kind == KindPaint) return false;
    return part.Kind != KindDraw || part.Lock;
}

// The pages of the parent on which `shower` shows the part.
std::vector<std::int32_t> PagesShowing(const TObj& parent, const TObj& shower, const TObj& part) {
    std::vector<std::int32_t> pages;
    for (std::int32_t page = 0; page < parent.PageCount(); ++page)
        if (shower.ShowsAtPagePos(&part, page)) pages.push_back(page);
    return pages;
}

// Takes the part off every page of its parent on which `shower` shows it (the last removal may
// destroy it).
void TakeOffEverywhere(TObj& part, const TObj& shower) {
    if (!part.Parent) return;
    // The page list is complete before the first removal, so the loop never asks about a part that
    // may already be gone.
    for (const std::int32_t page : PagesShowing(*part.Parent, shower, part))
        part.RemoveFromParent(page, nullptr);
}

// One pixel with a non-zero top byte is enough: 0x01000000 counts as visible, 0x00FFFFFF does not.
// A part without data or without a readable picture counts as having nothing visible.
bool HasVisiblePixel(TObj& part) {
    if (!part.KindData) return false;
    const std::unique_ptr<TImg> picture = part.KindData->ReadPageImage(part.CurPage, part.Width, part.Height);
    if (!picture) return false;
    for (std::int32_t y = 0; y < picture->Height; ++y)
        for (std::int32_t x = 0; x < picture->Width; ++x)
            if ((picture->Row(y)[x] >> 24) != 0) return true;
    return false;
}

TObj& CopyOnCurrentPage(TObj& parent, TObj& original) {
    TObj& copy = *new TObj(&parent, original, true, 0x8000);
    // Only the low four bits are replaced, by 4; the high four bits stay, so 0xA6 becomes 0xA4.
    copy.Settings.DragByte() = static_cast<std::uint8_t>((copy.Settings.DragByte() & 0xF0) | 4);
    return copy;
}

}  // namespace

TObj* PlaceChildrenOnTheirOwn(const TAddOrReplaceRequest& request, TObj& source, TObj& target) {
    std::vector<TObj*> contents;
    for (TObj* child : PlacedOnCurrentPage(source))
        if (IsContentChild(*child)) contents.push_back(child);
    // A source that has a Root but no parent also ends up here, and the check below then returns
    // null before anything is changed.
    const bool moveSelf = source.Parent != source.Root || contents.empty();

    TObj* work = &target;
    std::vector<TObj*> pairs;  // original, copy, original, copy...
    if (moveSelf) {
        if (!source.Parent || !source.Root) return nullptr;
        // When the source itself moves, its own Root is the destination and the target argument
        // plays no part.
        work = source.Root;
        source.SetZOrder(source.Parent->CurPage, 99999, nullptr);
        pairs = {&source, &CopyOnCurrentPage(*work, source)};
    } else {
        for (TObj* child : contents) {
            pairs.push_back(child);
            pairs.push_back(&CopyOnCurrentPage(target, *child));
        }
    }

    // The other pages of the working target show the copies where they showed the originals.
    for (std::int32_t page = 0; page < work->PageCount(); ++page) {
        // The current page is left out because it is written further down through the copy's own
        // fields and the Apply calls.
        if (page == work->CurPage) continue;
        for (std::size_t k = 0; k < pairs.size(); k += 2) {
            TObj& original = *pairs[k];
            TObj& copy = *pairs[k + 1];
            if (!work->ShowsAtPagePos(&original, page)) continue;
            TObjMatrix m;
            TPartLook base{1.0, 1.0, 0.0};
            std::int32_t alpha = 255;
            original.ComputeTransformMatrix(work, page, m, base.ScaleX, base.ScaleY, base.Angle, alpha);
            const TPartLook look = KeptLook(copy, m, base);
            auto placement = std::make_unique<TPlacement>();
            placement->Child = &copy;
            placement->Alpha = static_cast<std::int16_t>(alpha);
            // Position comes from the matrix translation with the sign of Y turned: a translation
            // of (40, 25) is stored as X 40, Y -25.
            placement->X = m.m[8];
            placement->Y = -m.m[11];
            placement->ScaleX = look.ScaleX;
            placement->ScaleY = look.ScaleY;
            placement->Angle = look.Angle;
            placement->PagePos = copy.PagePos;
            work->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::move(placement));
        }
    }

    // The current page: the copies take the originals' place and look, their Lock flags off while the
    // geometry is written.
    std::vector<TObj*> unlocked;
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        TObj& original = *pairs[k];
        TObj& copy = *pairs[k + 1];
        TObj::ClearLockInSubtree(copy, unlocked);
        TObjMatrix m;
        original.GetBoundsRect(work, 1.0, &m);
        const TPartLook look = KeptLook(copy, m, TPartLook{copy.ScaleX, copy.ScaleY, copy.Angle});
        copy.X = m.m[8];
        copy.Y = -m.m[11];
        copy.ScaleX = look.ScaleX;
        copy.ScaleY = look.ScaleY;
        copy.Angle = look.Angle;
    }
    // Applying is a second pass, so every original's frame has been read and every copy's fields
    // are set before the first Apply call.
    for (std::size_t k = 1; k < pairs.size(); k += 2) {
        TObj& copy = *pairs[k];
        copy.ApplyX(true, nullptr);
        copy.ApplyY(true, nullptr);
        copy.ApplyScaleX(true, nullptr);
        copy.ApplyScaleY(true, nullptr);
        copy.ApplyAngle(true, nullptr);
    }
    for (TObj* part : unlocked) TObj::SetLockFlag(*part, true);

    for (std::size_t k = 1; k < pairs.size(); k += 2)
        ChangeHub().NotifyObjReplaced(nullptr, pairs[k], -1, nullptr);
    for (std::size_t k = 1; k < pairs.size(); k += 2)
        ChangeHub().NotifyParentChildChanged(*pairs[k], nullptr);
    // The whole list is passed with each original directly before its copy; changing that order
    // would mismatch the relinking.
    TObj::RelinkCopiedConnectors(pairs);
    for (TObj* part : pairs)
        if (!part->Connectors.empty()) ChangeHub().RecordConnectorUndo(*part, nullptr);

    std::vector<TObj*> copies;
    for (std::size_t k = 1; k < pairs.size(); k += 2) copies.push_back(pairs[k]);
    // The list cannot be empty here: moving the source gives one pair, and the other branch runs
    // only with at least one content child.
    TObj* result = copies.front();
    if (moveSelf) {
        TakeOffEverywhere(source, *source.Parent);
    } else if (IsImageKind(source.Kind) && !HasVisiblePixel(source)) {
        if (request.Board) TakeOffEverywhere(source, *request.Board);
        result = nullptr;
    } else {
        // The source stays with its own picture, and only its content children leave, last pair
        // first, each from the pages where its own parent shows it.
        for (std::size_t k = pairs.size(); k >= 2; k -= 2)
            if (pairs[k - 2]->Parent) TakeOffEverywhere(*pairs[k - 2], *pairs[k - 2]->Parent);
        result = &source;
    }

    // This uses the list of copies and not the result, so the copies also join the run when null
    // is returned for a dissolved container.
    if (SimMainF)
        for (TObj* copy : copies) SimMainF->TakeIntoRun(*copy);
    return result;
}

}  // namespace tallisk
