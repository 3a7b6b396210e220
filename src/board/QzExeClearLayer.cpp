// The eraser's clearing actions on the shown page: the drawing layer, the parts by kind, the
// background picture, front and back exchanged, and the undo data.
#include <algorithm>
#include <functional>

#include "board/BoardWindow.h"
#include "board/CutParts.h"
#include "board/LayerPixel.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

std::int32_t MouseModeOf(const TObj& part) { return part.Settings.Bytes[5] & 0x0F; }

// Takes the parts of the page that `remove` picks off the page.
void RemoveParts(TObj& board, const std::function<bool(const TObj&)>& remove) {
    for (TObj* part : PlacedOnCurrentPage(board))
        if (remove(*part)) part->RemoveFromParent(board.CurPage, nullptr);
}

// The image -> layer rule of the exchange: the nearest level of each channel.
std::uint8_t ExchangedLayerPixel(std::uint32_t pixel) {
    const auto level = [](std::uint32_t v) { return (3 * v + 128) / 255; };
    const std::uint32_t a = level(pixel >> 24);
    if (a == 0) return 0;
    return PackLayerPixel(a, level(pixel & 0xFFu), level((pixel >> 8) & 0xFFu), level((pixel >> 16) & 0xFFu));
}

}  // namespace

void TQzExeDM::ClearBackgroundPicture() {
    TObj& board = *Board;
    if (!IsImageKind(board.Kind) || !board.KindData) return;
    const std::int32_t w = board.Width, h = board.Height;
    std::unique_ptr<TImg> old = board.KindData->ReadPageImage(board.CurPage, w, h);
    TImg blank(w, h);
    board.KindData->SetPageImage(board.CurPage, blank, nullptr);
    ChangeHub().NotifyObjImageChanged(board, blank, board.CurPage, nullptr, old.get());
}

void TQzExeDM::ExchangeFrontAndBack() {
    TObj& board = *Board;
    if (!IsImageKind(board.Kind) || !board.KindData || board.Width <= 0 || board.Height <= 0) return;
    // A see-through or captured page first keeps what it shows as a snapshot and turns normal.
    if (board.GetPageKind(board.CurPage) != 0) {
        BoardWindowModes().MakePageSnapshot();
        board.SetPageKind(0);
    }
    SnapshotLayer();
    if (LayerCache) {
        LayerCache->Rescale(false);
        SelectPageLayer();
    }
    if (!LayerPixels) return;
    const std::int32_t w = board.Width, h = board.Height, lw = LayerWidth, lh = LayerHeight;

    // The background with its background parts, as the page shows them behind the layer.
    TImg back(w, h);
    std::unique_ptr<TImg> old = board.KindData->ReadPageImage(board.CurPage, w, h);
    if (old) old->DrawOnto(back, back.PlaceRect, 255);
    std::vector<TObj*> behind;
    for (TObj* part : PlacedOnCurrentPage(board)) {
        if (MouseModeOf(*part) < 5) continue;
        const IntRect bounds = part->GetBoundsWithChildren(&board, 1.0, 1.0, false, false);
        if (!bounds.IsEmpty()) {
            TImg drawn(bounds);
            part->RenderPage(&board, drawn, board.PagePos, 1.0, 1.0);
            drawn.DrawOnto(back, Intersect(bounds, back.PlaceRect), 255);
        }
        behind.push_back(part);
    }
    for (TObj* part : behind) part->RemoveFromParent(board.CurPage, nullptr);

    // The layer, nearest pixel at the board's size, becomes the background.
    TImg front(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            front.Row(y)[x] = LayerPixelToArgb(
                LayerPixels[std::int64_t{std::min(y * lh / h, lh - 1)} * lw + std::min(x * lw / w, lw - 1)]);
    board.KindData->SetPageImage(board.CurPage, front, nullptr);
    ChangeHub().NotifyObjImageChanged(board, front, board.CurPage, nullptr, old.get());

    // The old background, nearest pixel at the layer's size, becomes the layer.
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    for (std::int32_t y = 0; y < lh; ++y)
        for (std::int32_t x = 0; x < lw; ++x) {
            const std::uint8_t next =
                ExchangedLayerPixel(back.Row(std::min(y * h / lh, h - 1))[std::min(x * w / lw, w - 1)]);
            std::uint8_t& byte = LayerPixels[std::int64_t{y} * lw + x];
            if (byte == next) continue;
            byte = next;
            flags[std::int64_t{y} * lw + x] = 1;
            LayerDirty = true;
        }
    if (ViewImage) InvalidateBoardRect(ViewImage->PlaceRect);
    ReportLayerDrawn(nullptr, board.CurPage, nullptr, 1);
    SelectPageLayer();
}

void TQzExeDM::ClearFrontLayer(std::int32_t type) {
    if (!Board) return;
    TObj& board = *Board;
    switch (type) {
        case 1:
            EraseWholeLayer();
            break;
        case 2:
            CommitLayerChange();
            break;
        case 3:
            EraseWholeLayer();
            RemoveParts(board, [](const TObj&) { return true; });
            ClearBackgroundPicture();
            break;
        case 5:
            RemoveParts(board, [](const TObj& part) { return MouseModeOf(part) >= 5; });
            ClearBackgroundPicture();
            break;
        case 7:
            ExchangeFrontAndBack();
            break;
        case 8:
            ChangeHub().ClearUndoHistory();
            break;
        case 10:
            EraseWholeLayer();
            RemoveParts(board, [](const TObj& part) {
                const std::int32_t mode = MouseModeOf(part);
                return mode != 6 && mode != 7;
            });
            break;
        case 11:
            RemoveParts(board, [](const TObj& part) { return MouseModeOf(part) == 6; });
            break;
        default:
            break;
    }
    if (type == 3 || type == 5 || type == 7 || type == 10 || type == 11) {
        TObj::SetDirtyFlags(board, static_cast<std::uint8_t>(board.DirtyFlags | DirtyAll));
        BoardWindowServices().MarkBoardChanged();
    }
    ChangeHub().EndUndoStep();
}

}  // namespace tallisk
