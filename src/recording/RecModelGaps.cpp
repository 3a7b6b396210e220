#include "recording/RecModelGaps.h"

#include <algorithm>
#include <cstring>

#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// Copies the pixels of `rect` that `from`'s drawn-area map marks from its snapshot into `to`'s,
// resampled to its size first.
void CopySnapshotPixels(TRecObjData& from, TRecObjData& to, const IntRect& rect) {
    if (to.layerSnapshot.empty() || from.layerSnapshot.empty()) return;
    const std::int32_t w = from.snapshotWidth, h = from.snapshotHeight;
    if (to.snapshotWidth != w || to.snapshotHeight != h) ResampleSnapshot(to, w, h);
    if (to.snapshotWidth != w || to.snapshotHeight != h) return;
    const std::uint8_t* map = from.DrawnAreaMap();
    const IntRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, w),
                    std::min(rect.bottom, h)};
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x;
            if (map[i]) to.layerSnapshot[i] = from.layerSnapshot[i];
        }
}

// Hands the pixels `r` just put back (its drawn-area map, within `rect` of the layer) to every
// other recording or playing recorder whose snapshot was taken later.
void PassRestoreToLaterRecorders(TRecObjData& r, const IntRect& rect) {
    if (!CommToKXLinkF) return;
    for (TObj* part : CommToKXLinkF->ListRecordersAndPlayers()) {
        TRecObjData* other = part ? RecorderOfPart(part) : nullptr;
        if (!other || other == &r || other->layerSnapshot.empty() || other->snapshotMs <= r.snapshotMs)
            continue;
        CopySnapshotPixels(r, *other, rect);
    }
}

}  // namespace

void RestoreDrawnArea(TRecObjData& r, bool keep) {
    if (r.layerSnapshot.empty() || !QzExeDM) return;
    TQzDrawDataCache* layer = QzExeDM->FindOrLoadLayer(r.snapshotPage);
    if (!layer || !layer->Planes) return;
    if (layer->Width != r.snapshotWidth || layer->Height != r.snapshotHeight)
        ResampleSnapshot(r, layer->Width, layer->Height);
    const std::int32_t w = layer->Width, h = layer->Height;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::uint8_t* map = r.DrawnAreaMap();
    std::uint8_t* pixels = layer->LayerPixels();
    std::uint8_t* flags = layer->FlagPlane();
    std::int32_t minX = w, minY = h, maxX = -1, maxY = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (!map[i]) continue;
        pixels[i] = r.layerSnapshot[i];
        flags[i] |= 1;
        const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(w));
        const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(w));
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxX >= 0) {
        const IntRect area{minX, minY, maxX + 1, maxY + 1};
        // Later recorders took their snapshots over what is now put back: theirs get it too.
        PassRestoreToLaterRecorders(r, area);
        // From layer pixels to the board's, with a margin for the pen's smoothing.
        IntRect board = area;
        const std::int32_t bw = QzExeDM->ViewWidth, bh = QzExeDM->ViewHeight;
        if (bw > 0 && bh > 0 && (bw != w || bh != h))
            board = {static_cast<std::int32_t>(std::int64_t{area.left} * bw / w),
                     static_cast<std::int32_t>(std::int64_t{area.top} * bh / h),
                     static_cast<std::int32_t>(std::int64_t{area.right} * bw / w),
                     static_cast<std::int32_t>(std::int64_t{area.bottom} * bh / h)};
        board = InflateRect(board, 2, 2);
        if (bw > 0 && bh > 0)
            board = {std::max(board.left, 0), std::max(board.top, 0), std::min(board.right, bw),
                     std::min(board.bottom, bh)};
        const IntRect shown =
            QzExeDM->BoardRectToView(board.left, board.top, board.right, board.bottom, false);
        QzExeDM->ReportLayerDrawn(&shown, r.snapshotPage, r.state == RecRecording ? nullptr : &r.Owner(), 1);
        // The layer on the screen changed under the view: it is shown as it is now, or a page turn
        // that follows finds the restored layer like the next page's and leaves the played drawing
        // showing.
        if (layer == QzExeDM->LayerCache && QzExeDM->ViewImage)
            QzExeDM->InvalidateBoardRect(InflateRect(shown, 1, 1));
    }
    if (!keep) {
        r.DropSnapshot();
        r.snapshotWidth = r.snapshotHeight = 0;
    }
}

}  // namespace tallisk
