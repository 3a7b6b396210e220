/*
 * Runs one add, replace or draw operation on a part and then the follow-up its code asks for.
 * AddOrReplaceParts settles the target, raises the global flags and the progress display, lets
 * RunOperation pick the worker by code, and lowers them again before it selects a part or posts a
 * command. The remaining functions are helpers that clear the board's background, make a part's
 * background transparent and ready a part for the run.
 */
#include "files/AddOrReplace.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "board/BoardGeometry.h"
#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "files/AddOrReplaceDraw.h"
#include "files/AddOrReplacePlace.h"
#include "files/PageOperations.h"
#include "files/ReplaceParts.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

std::uint8_t AddingOrReplacing = 0;
std::uint8_t SuppressLayerOverlay = 0;

namespace {

TObj* RunOperation(const TAddOrReplaceRequest& request, TObj& source, TObj& target, std::int32_t code,
                   std::int32_t x, std::int32_t y) {
    // Only the branches that return a worker's result can hand back a part; the others return
    // null, and the caller then falls back on the source. An unlisted code goes on to
    // AddPartToTarget unchanged.
    switch (code) {
        case 102:
            DrawIntoPenLayerInFront(request, source);
            return nullptr;
        case 107:
            DrawPageIntoPenLayer(request, source);
            return nullptr;
        case 103:
            DrawIntoParent(request, source);
            return nullptr;
        case 108:
            DrawChildrenIntoPart(request, source);
            return nullptr;
        case 110:
            return PageToPart(request, source);
        case 111:
            return PlaceChildrenOnTheirOwn(request, source, target);
        case 106:
            return ReplacePart(request, source, target);
        case 109:
            ReplacePicture(request, source, target);
            return nullptr;
        case 112:
        case 135:
            AddHidingPage(source, code);
            return nullptr;
        case 114:
            ToggleLocal(source);
            return nullptr;
        case 115:
        case 120:
        case 125:
        case 126:
            AddPagesOfPart(request, source, target, code);
            return nullptr;
        case 116:
            return CopyOntoNewBoardPage(request, source, target);
        case 117:
            PlayWhenShownOrCopyPage(request, source);
            return nullptr;
        case 129:
            AddBlankBoardPage(request, target);
            return nullptr;
        case AddNewPageAndAdd:
            return AddOnNewPage(request, source, target, x, y);
        case 139:
            RenameAfterText(source, target);
            return nullptr;
        default:
            return AddPartToTarget(request, source, &target, code, x, y);
    }
}

void SelectAndPost(TObj* part, std::int32_t command, bool withPart) {
    if (!part) return;
    // Selected first, so that the part is already the selection when the command goes out.
    SimMainServices().SelectRunObject(part);
    if (withPart)
        PostBoardCommand(command, part, 4);
    else
        PostBoardCommand(command);
}

IntRect OwnBox(const TObj& part) {
    // The origin is the middle and halves are cut to whole numbers, so a width of 5 gives -2 to 3
    // and keeps its full size.
    const std::int32_t left = -(part.Width / 2);
    const std::int32_t top = -(part.Height / 2);
    return {left, top, left + part.Width, top + part.Height};
}

}  // namespace

// The high four bits of the byte are ignored: 0x16 counts as 6.
bool IsBackgroundPart(const TObj& part) { return (part.Settings.Bytes[6] & 0x0F) >= 6; }

void ClearBoardBackground(TObj& board) {
    const std::int32_t page = board.CurPage;
    const bool picture = board.KindData && (board.Kind == KindImage || board.Kind == KindImage8);
    // The old picture is kept so that the clearing can be undone.
    std::unique_ptr<TImg> kept =
        picture ? board.KindData->ReadPageImage(page, board.Width, board.Height) : nullptr;
    if (page >= 0 && page < board.PageCount()) {
        // Gathered before removal, since taking a part off changes the placements being walked.
        std::vector<TObj*> background;
        for (const auto& placement : board.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child && IsBackgroundPart(*placement->Child))
                background.push_back(placement->Child);
        for (auto it = background.rbegin(); it != background.rend(); ++it)
            (*it)->RemoveFromParent(page, nullptr);
    }
    if (picture) {
        TImg empty(OwnBox(board));
        empty.Fill(0);
        board.KindData->SetPageImage(page, empty, nullptr);
        // The undo notice needs the old picture, so it is sent only when one could be read.
        if (kept) ChangeHub().NotifyObjImageChanged(board, empty, page, nullptr, kept.get());
    }
    board.MarkDirty();
}

void RemovePartBackground(TObj& part, std::int32_t flags, bool keepBox) {
    const std::uint32_t key =
        part.Root && part.Root->PFile ? part.Root->PFile->Header.BackgroundColor() : 0xFFFFFF;
    // Taken before the pictures change, so that `keepBox` can hold the part to its earlier size.
    const IntRect box = OwnBox(part);
    // A launcher keeps its kind: its icon as it shows now loses the background.
    if (part.Kind == KindExe) {
        auto* exe = dynamic_cast<TExeObjData*>(part.KindData.get());
        if (!exe) return;
        TImg icon(box);
        part.RenderSelfOnly(&part, icon, -1.0, 1.0, 1.0);
        icon.RemoveBackground(flags, key);
        exe->SetImage(&icon);
        return;
    }
    if (part.Kind != KindImage && part.Kind != KindImage8) part.ChangeKind(KindImage, nullptr);
    if (!part.KindData) return;
    const std::int32_t pages = part.PageCount();
    for (std::int32_t i = 0; i < pages; ++i) {
        UpdateProgress("背景色変換中", i * 100 / std::max(pages, 1));
        std::unique_ptr<TImg> image = part.KindData->ReadPageImage(i, part.Width, part.Height);
        if (!image) continue;
        image->RemoveBackground(flags, key);
        part.KindData->SetPageImage(i, *image, nullptr);
    }
    const IntRect children = part.GetBoundsWithChildren(&part, 1.0, 1.0, true, false);
    // The new box covers the children and either the earlier box or the bounds of the changed
    // pictures; if the union is empty the part keeps its box.
    const IntRect fit =
        keepBox ? UnionNonEmpty(box, children) : UnionNonEmpty(part.KindData->GetBounds(), children);
    if (!fit.IsEmpty()) part.SetBoundsRect(fit.left, fit.top, fit.right, fit.bottom, nullptr);
}

void RefreshPartForRun(TObj& part) {
    // The run's own steps are skipped when there is no SimMainF; the page change and the redraw
    // mark happen either way.
    if (SimMainF) SimMainF->PrepareObjectsForRun(part);
    SimMainServices().ChangeObjectPage(part, static_cast<std::int32_t>(part.PagePos));
    if (SimMainF) SimMainF->ActivateObjectTree(&part);
    TObj::SetDirtyFlags(part, part.DirtyFlags | DirtyAll);
}

TObj* AddOrReplaceParts(const TAddOrReplaceRequest& request, TObj* source, TObj* target, std::int32_t code,
                        std::int32_t x, std::int32_t y) {
    if (!target) target = request.Board;
    if (!source || !target) return nullptr;

    // Set for the operation only when a panel part is given and the drag did not start in the main
    // window.
    if (request.PanelPart && !request.DragFromMainWindow) SuppressLayerOverlay = 1;
    AddingOrReplacing = 1;
    BeginProgress("追加・置換え中", true);

    TObj* result = RunOperation(request, *source, *target, code, x, y);

    // The display and both flags are put back before the follow-up, so selecting or posting does
    // not look like part of the operation.
    BeginProgress("", false);
    SuppressLayerOverlay = 0;
    AddingOrReplacing = 0;

    // Operations that make no part leave the source as the one to select. Code 111 checks `result`
    // itself and does nothing without one.
    TObj* acted = result ? result : source;
    switch (code) {
        case AddAndShowActions:
            SelectAndPost(acted, 1, true);
            break;
        case AddAndEdit:
            SelectAndPost(acted, 34, false);
            break;
        case AddAndAnimate:
            SelectAndPost(acted, 6, false);
            break;
        case 111:
            if (result) {
                SimMainServices().SelectRunObject(result);
                if (QzExeDM) QzExeDM->PopupMiniPanel(result, request.PointerX, request.PointerY);
            }
            break;
        case AddAtCentreAndSelect:
            SimMainServices().SelectRunObject(acted);
            break;
        default:
            break;
    }
    return result;
}

}  // namespace tallisk
