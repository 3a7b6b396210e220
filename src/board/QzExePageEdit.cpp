// Moving, shuffling and deleting the board's pages, the next-page button and the page menu items.
// Page n's layer is always the stream "DrawData." + n: every renumbering of the pages renames the
// streams in step, through temporary names where pages swap places.
#include <algorithm>
#include <cmath>
#include <random>

#include "board/BoardGeometry.h"
#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "parts/PageSnapshotParts.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

std::string TemporaryName(std::int32_t page) { return LayerStreamName(page) + "*"; }

// The stream `from` takes the name `to`; a page without a layer leaves none behind.
void MoveStream(TPFile* file, const std::string& from, const std::string& to) {
    if (!file || from == to) return;
    if (file->HasFile(from))
        file->RenameFile(from, to);
    else if (file->HasFile(to))
        file->DeleteFile(to);
}

}  // namespace

void TQzExeDM::ReleaseLayersForRenumbering() {
    FlushLayers();
    if (LayerCache && LayerCache->RefCount() != 0) LayerCache->Release();
    LayerCache = nullptr;
    DropLayerCaches(false);
}

TObj* TQzExeDM::PageItemTarget() const {
    TObj* selected = SimMainServices().FocusPart();
    return Board && selected && Board->ContainsPart(selected) ? selected : Board;
}

void TQzExeDM::EraseLastPageLayer() {
    // The board's only page stays and is emptied: its drawing goes first as an erase of its own,
    // which undo brings back (undoing the deletion brings back only the parts).
    if (!Board || Board->PageCount() != 1) return;
    SelectPageLayer();
    EraseWholeLayer();
}

void TQzExeDM::RemoveBoardPage() {
    if (!Board) return;
    EraseLastPageLayer();
    ReleaseLayersForRenumbering();
    // The part tree renumbers the layer streams of the open board with its pages.
    Board->DeletePage(Board->CurPage, nullptr);
    SelectPageLayer();
    BoardWindowServices().MarkBoardChanged();
    Board->FirePageListChanged();
    ChangeHub().EndUndoStep();
}

void TQzExeDM::MoveBoardPage(bool forward, std::int32_t target) {
    if (!Board) return;
    const std::int32_t current = Board->CurPage;
    if (target < 0) target = forward ? current + 1 : current - 1;
    target = std::min(target, Board->PageCount() - 1);
    if (target < 0) return;
    ReleaseLayersForRenumbering();
    TPFile* file = Board->PFile.get();
    MoveStream(file, LayerStreamName(current), TemporaryName(current));
    if (current < target) {
        for (std::int32_t i = current; i < target; ++i)
            MoveStream(file, LayerStreamName(i + 1), LayerStreamName(i));
    } else {
        for (std::int32_t d = current; d > target; --d)
            MoveStream(file, LayerStreamName(d - 1), LayerStreamName(d));
    }
    MoveStream(file, TemporaryName(current), LayerStreamName(target));
    Board->MovePage(current, target, nullptr);
    Board->ChangePagePos(nullptr, -1, target);
    SelectPageLayer();
    BoardWindowServices().MarkBoardChanged();
    ChangeHub().EndUndoStep();
}

void TQzExeDM::MovePageRange(std::int32_t start, std::int32_t end, std::int32_t target) {
    if (!Board) return;
    TPFile* file = Board->PFile.get();
    const std::int32_t g = target - start;
    if (g < 0) {
        for (std::int32_t j = target; j < start; ++j) MoveStream(file, LayerStreamName(j), TemporaryName(j));
        for (std::int32_t j = start; j <= end; ++j)
            MoveStream(file, LayerStreamName(j), LayerStreamName(j + g));
        for (std::int32_t j = target; j < start; ++j)
            MoveStream(file, TemporaryName(j), LayerStreamName(end + j - start + 1));
        for (std::int32_t p = start; p <= end; ++p) Board->MovePage(p, p + g, nullptr);
    } else if (g > 0) {
        for (std::int32_t l = end + 1; l <= end + g; ++l)
            MoveStream(file, LayerStreamName(l), TemporaryName(l));
        for (std::int32_t j = end; j >= start; --j)
            MoveStream(file, LayerStreamName(j), LayerStreamName(j + g));
        for (std::int32_t l = end + 1; l <= end + g; ++l)
            MoveStream(file, TemporaryName(l), LayerStreamName(l + start - end - 1));
        for (std::int32_t k = end; k >= start; --k) Board->MovePage(k, k + g, nullptr);
    }
}

void TQzExeDM::ShufflePageRange(std::int32_t start, std::int32_t end, std::int32_t interval,
                                const std::function<std::int32_t(std::int32_t)>& random) {
    if (!Board || interval < 1) return;
    TPFile* file = Board->PFile.get();
    const std::int32_t e = interval;
    // Destinations stay within start..end, as the dialog says.
    const std::int32_t limit = end + 1;
    for (std::int32_t g = start; g < end - e; g += e) {
        const std::int32_t m = (limit - g) / e;
        if (m <= 0) continue;
        const std::int32_t o = 1 + (m <= 1 ? 0 : random(m - 1));
        const std::int32_t t = g + e * o;
        if (t + e > limit) continue;
        for (std::int32_t i = 0; i < e; ++i) MoveStream(file, LayerStreamName(g + i), TemporaryName(g + i));
        for (std::int32_t i = g; i < t; ++i) MoveStream(file, LayerStreamName(i + e), LayerStreamName(i));
        for (std::int32_t i = 0; i < e; ++i) MoveStream(file, TemporaryName(g + i), LayerStreamName(t + i));
        for (std::int32_t i = e - 1; i >= 0; --i) Board->MovePage(g + i, t + i, nullptr);
    }
}

void TQzExeDM::DeletePageRange(std::int32_t start, std::int32_t end) {
    if (!Board) return;
    for (std::int32_t page = end; page >= start; --page) {
        if (Board->PageCount() == 1) {
            EraseLastPageLayer();
            ReleaseLayersForRenumbering();
        }
        Board->DeletePage(page, nullptr);
    }
}

void TQzExeDM::EditPagesWithDialog() {
    if (!Board) return;
    std::int32_t operation = 0, start = 0, end = 0, third = 0;
    if (!PageEditDialog().EditPages(operation, start, end, third)) return;
    const std::int32_t last = Board->PageCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    ReleaseLayersForRenumbering();
    switch (operation) {
        case PageEditMove:
            // The moved range stays whole: it may not run past the last page.
            MovePageRange(start, end, std::clamp(third, 0, last - (end - start)));
            break;
        case PageEditShuffle: {
            std::mt19937 generator{std::random_device{}()};
            ShufflePageRange(start, end, std::max(std::clamp(third, 0, last), 1), [&](std::int32_t n) {
                return std::uniform_int_distribution<std::int32_t>(0, n - 1)(generator);
            });
            break;
        }
        case PageEditDelete:
            DeletePageRange(start, end);
            break;
        default:
            break;
    }
    SelectPageLayer();
    // The page is applied afresh.
    Board->SetPagePos(Board->CurPage + 0.1);
    Board->SetPagePos(Board->CurPage);
    // The window shows the drawing of the page that is now the current one: it may be another.
    if (ViewImage) InvalidateBoardRect(ViewImage->PlaceRect);
    DrawPageNumberButton();
    BoardWindowServices().MarkBoardChanged();
    ChangeHub().EndUndoStep();
}

bool TQzExeDM::LiveCameraPageShown() {
    return Board && Board->GetPageKind(Board->CurPage) == 3 && RemovePageSnapshots(*Board, -1, false) == 0 &&
           BoardMediaServices().CameraCaptureLive();
}

void TQzExeDM::NextPageOrAppend() {
    TBoardWindowServices& window = BoardWindowServices();
    if (!Board || !window.InputEnabled()) return;
    TBoardMediaServices& media = BoardMediaServices();
    // The first step on a live camera page freezes its picture; a page that holds its snapshot
    // already turns.
    if (LiveCameraPageShown()) {
        media.CaptureIntoPage();
        window.MarkBoardChanged();
        return;
    }
    if (Board->CurPage < Board->PageCount() - 1) {
        Board->ChangePagePos(nullptr, -1, std::floor(Board->PagePos) + 1);
        return;
    }
    InsertBoardPage(Board, false, true);
    const std::int32_t kind = Board->GetPageKind(Board->CurPage);
    if (kind == 3) PostBoardCommand(65);
    if (kind == 1 && window.Borderless() && !BoardWindowModes().TransparentMode())
        BoardWindowModes().SetOverlayMode(true);
    if (BoardWindowModes().TransparentMode()) BoardWindowModes().RestartOverlayPageTiming();
}

void TQzExeDM::OpenPageMiniPanel() {
    ShowMiniPanel(8, TruncInt(LastPointX), TruncInt(LastPointY));
    if (Board) TObj::SetDirtyFlags(*Board, DirtyAll);
}

void TQzExeDM::ZeroPageMItemClick() {
    if (TObj* target = PageItemTarget()) target->ChangePagePos(nullptr, -1, 0);
}

void TQzExeDM::PrvPageMItemClick() {
    TObj* target = PageItemTarget();
    if (target && target->PagePos > 0) target->ChangePagePos(nullptr, -1, std::ceil(target->PagePos) - 1);
}

void TQzExeDM::NextPageMItemClick() {
    TObj* target = PageItemTarget();
    if (!target) return;
    if (target->CurPage < target->PageCount() - 1) {
        target->ChangePagePos(nullptr, -1, std::floor(target->PagePos) + 1);
    } else if (DrawingToolsOn) {
        if (target == Board)
            PostBoardCommand(47);
        else
            InsertBoardPage(target, true, true);
    }
}

}  // namespace tallisk
