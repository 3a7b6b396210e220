// The snapshot of the current layer before each edit, the exchange of layer and snapshot (taking
// the last edit back and doing it again), and the engine's side of every layer report.
#include <algorithm>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/LayerOps.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Rounds up for a positive divisor: 7 / 2 gives 4. For a negative value C++ division already cuts
// towards zero, so -7 / 2 gives -3.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : a / b; }
// Rounds down for a positive divisor: -7 / 2 gives -4, where plain division would give -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Copies `count` bytes into a zeroed target, leaving out the empty stretches: the target's pages
// under an empty layer stay untouched.
void CopyIntoZeroed(std::uint8_t* target, const std::uint8_t* source, std::int64_t count) {
    constexpr std::int64_t kChunk = 256;
    std::int64_t i = 0;
    for (; i + kChunk <= count; i += kChunk) {
        std::uint64_t any = 0;
        // ORs 32 words together, so one test tells whether the chunk holds anything. The memcpy
        // into a word avoids unaligned reads.
        for (std::int64_t k = 0; k < kChunk; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, source + i + k, 8);
            any |= word;
        }
        if (any) std::memcpy(target + i, source + i, kChunk);
    }
    // The rest, shorter than a chunk, is copied without a test.
    if (i < count) std::memcpy(target + i, source + i, static_cast<std::size_t>(count - i));
}

}  // namespace

// Gives the snapshot and the work plane the layer's size. When the size already fits, nothing is
// touched, so an existing snapshot survives the call.
void TQzExeDM::EnsureSnapshotBuffers() {
    if (SnapshotWidth == LayerWidth && SnapshotHeight == LayerHeight && SnapshotPixels) return;
    SnapshotPixels = NewLayerBuffer(LayerWidth, LayerHeight, false);
    SnapshotZeroed = SnapshotPixels != nullptr;
    WorkPlane = NewLayerBuffer(LayerWidth, LayerHeight, false);
    // After a failed allocation the size is 0, so the next call tries again.
    SnapshotWidth = SnapshotPixels ? LayerWidth : 0;
    SnapshotHeight = SnapshotPixels ? LayerHeight : 0;
    // A new buffer holds nothing of the layer yet, so the next snapshot has to copy it whole.
    SnapshotStaleRect = {0, 0, LayerWidth, LayerHeight};
}

// Brings the snapshot up to date by copying only what has changed since the last one. The area
// comes from LayerChangedRect, which ReportLayerDrawn extends, so writes to the layer have to be
// reported to be picked up here.
void TQzExeDM::SnapshotLayer() {
    EnsureSnapshotBuffers();
    DropSnapshot();
    if (!SnapshotPixels || !LayerPixels) return;
    // Bit 0 says that the snapshot can be exchanged or restored; it is set after DropSnapshot has
    // dealt with the previous one.
    SnapshotValid |= 1;
    if (!LayerChangedRect.IsEmpty()) SnapshotStaleRect = UnionNonEmpty(SnapshotStaleRect, LayerChangedRect);
    const IntRect whole{0, 0, LayerWidth, LayerHeight};
    const IntRect stale =
        SnapshotStaleRect.IsEmpty() ? IntRect{} : Intersect(InflateRect(SnapshotStaleRect, 1, 1), whole);
    // Skipping empty chunks works only on a zeroed target; in a used buffer, old pixels would
    // remain where the layer is now empty.
    if (stale == whole && SnapshotZeroed) {
        CopyIntoZeroed(SnapshotPixels.get(), LayerPixels, std::int64_t{LayerWidth} * LayerHeight);
    } else if (stale == whole) {
        std::memcpy(SnapshotPixels.get(), LayerPixels,
                    static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight));
    } else if (!stale.IsEmpty()) {
        CopyPlaneRect(LayerPixels, SnapshotPixels.get(), LayerWidth, stale);
    }
    SnapshotZeroed = false;
    SnapshotStaleRect = {};
}

// Copies the full plane whatever the changed rectangles say, so the result doesn't rest on earlier
// reports.
void TQzExeDM::SnapshotWholeLayer() {
    EnsureSnapshotBuffers();
    DropSnapshot();
    if (!SnapshotPixels || !LayerPixels) return;
    std::memcpy(SnapshotPixels.get(), LayerPixels,
                static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight));
    SnapshotZeroed = false;
    SnapshotValid |= 1;
    SnapshotStaleRect = {};
}

// Writes the snapshot's pixels into the layer and flags each changed one, which is how
// ReportLayerDrawn finds them. Callers must have checked that both buffers exist and have the same
// size.
void TQzExeDM::PutBackSnapshot() {
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    const std::uint8_t* before = SnapshotPixels.get();
    for (std::int32_t y = 0; y < LayerHeight; ++y) {
        const std::int64_t row = std::int64_t{y} * LayerWidth;
        // Most edits touch few rows, so equal rows are skipped with one comparison.
        if (std::memcmp(LayerPixels + row, before + row, static_cast<std::size_t>(LayerWidth)) == 0) continue;
        for (std::int64_t i = row; i < row + LayerWidth; ++i) {
            if (LayerPixels[i] == before[i]) continue;
            LayerPixels[i] = before[i];
            flags[i] = 1;
        }
    }
}

// Exchanges layer and snapshot, so one call takes the edit back and a second call does it again.
void TQzExeDM::CommitLayerChange() {
    if (!(SnapshotValid & 1) || !LayerPixels || SnapshotWidth != LayerWidth || SnapshotHeight != LayerHeight)
        return;
    LayerBuffer copy = NewLayerBuffer(LayerWidth, LayerHeight, false);
    // The copy is made before anything changes, so running out of memory leaves layer and snapshot
    // as they were.
    if (!copy) return;
    const std::size_t bytes = static_cast<std::size_t>(std::int64_t{LayerWidth} * LayerHeight);
    std::memcpy(copy.get(), LayerPixels, bytes);
    LayerDirty = true;
    PutBackSnapshot();
    EnsureSnapshotBuffers();
    // The layer as it was before the exchange becomes the snapshot.
    SnapshotPixels = std::move(copy);
    SnapshotZeroed = false;
    InvalidateChangedBand();
    ReportLayerDrawn(nullptr, Board ? Board->CurPage : 0, nullptr, 1);
}

void TQzExeDM::SwapLayerIfDrawing() {
    if (ActiveTool == ToolEraser || IsPenSlot(ActiveTool)) CommitLayerChange();
}

void TQzExeDM::RevertToSnapshot() {
    if (!(SnapshotValid & 1) || !LayerPixels || SnapshotWidth != LayerWidth || SnapshotHeight != LayerHeight)
        return;
    LayerDirty = true;
    // This has to come before PutBackSnapshot: afterwards the two planes are equal and no
    // differing area could be found. CommitLayerChange can do it last because its planes still
    // differ after the exchange.
    InvalidateChangedBand();
    PutBackSnapshot();
    EnsureSnapshotBuffers();
    ReportLayerDrawn(nullptr, Board ? Board->CurPage : 0, nullptr, 1);
}

void TQzExeDM::InvalidateChangedBand() {
    if (!LayerPixels || !SnapshotPixels || SnapshotWidth != LayerWidth || SnapshotHeight != LayerHeight)
        return;
    IntRect r = DifferingRect(LayerPixels, SnapshotPixels.get(), LayerWidth, LayerHeight);
    if (r.IsEmpty()) return;
    // Scales the layer area to the view with a pixel of margin on each side. With a view of 500
    // and a layer of 1000, columns 100 to 199 become 49 to 100, and the exclusive right edge is
    // 101.
    if (ViewWidth != LayerWidth || ViewHeight != LayerHeight) {
        const std::int64_t xmax = r.right - 1, ymax = r.bottom - 1;
        const std::int64_t x0 = std::int64_t{ViewWidth} * r.left / LayerWidth - 1;
        const std::int64_t x1 = std::int64_t{ViewWidth} * xmax / LayerWidth + 1;
        const std::int64_t y0 = std::int64_t{ViewHeight} * r.top / LayerHeight - 1;
        const std::int64_t y1 = std::int64_t{ViewHeight} * ymax / LayerHeight + 1;
        r = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 + 1),
             static_cast<std::int32_t>(y1 + 1)};
    }
    if (IsZoomed()) {
        r = InflateRect(r, 2, 2);
        r = BoardRectToView(r.left, r.top, r.right, r.bottom, false);
    }
    InvalidateBoardRect(r.left, r.top, r.right + 1, r.bottom + 1);
}

bool TQzExeDM::EraseWholeLayer() {
    if (!LayerPixels) return false;
    const std::int64_t count = std::int64_t{LayerWidth} * LayerHeight;
    // An empty layer returns early, so the existing snapshot isn't replaced by an edit that
    // changes nothing.
    if (std::all_of(LayerPixels, LayerPixels + count, [](std::uint8_t b) { return b == 0; })) return false;
    SnapshotLayer();
    LayerDirty = true;
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    // The flags come before the clearing, which wipes out the record of which pixels were set.
    for (std::int64_t i = 0; i < count; ++i)
        if (LayerPixels[i]) flags[i] = 1;
    std::memset(LayerPixels, 0, static_cast<std::size_t>(count));
    if (ViewImage) InvalidateBoardRect(ViewImage->PlaceRect);
    ReportLayerDrawn(nullptr, Board ? Board->CurPage : 0, nullptr, 1);
    return true;
}

// Turns the flags left by drawing into a change report, then clears them. Without a rectangle the
// whole layer is searched; if no written pixel is found, nothing is reported.
void TQzExeDM::ReportLayerDrawn(const IntRect* windowRect, std::int32_t page, TObj* source,
                                std::int32_t flags) {
    TQzDrawDataCache* entry = LayerCache && LayerCache->Page == page && LayerCache->Board == Board
                                  ? LayerCache
                                  : FindOrLoadLayer(page);
    if (!entry || !entry->Planes) return;
    const std::int32_t w = entry->Width;
    const std::int32_t h = entry->Height;
    std::uint8_t* plane = entry->FlagPlane();
    const IntRect whole{0, 0, w, h};
    IntRect rect = whole;
    if (windowRect) {
        // Window pixels through the zoom to unzoomed view pixels, then to layer pixels.
        IntRect v = *windowRect;
        // Edges round outwards so that partly covered pixels are included. With a ViewRect from
        // 100, 400 wide, in an image 800 wide, window x = 50 maps to 125.
        if (ViewImage && IsZoomed() && ViewImage->Width > 0 && ViewImage->Height > 0) {
            const std::int64_t zw = ViewRect.Width(), zh = ViewRect.Height();
            v = {static_cast<std::int32_t>(ViewRect.left + FloorDiv(v.left * zw, ViewImage->Width)),
                 static_cast<std::int32_t>(ViewRect.top + FloorDiv(v.top * zh, ViewImage->Height)),
                 static_cast<std::int32_t>(ViewRect.left + CeilDiv(v.right * zw, ViewImage->Width)),
                 static_cast<std::int32_t>(ViewRect.top + CeilDiv(v.bottom * zh, ViewImage->Height))};
        }
        const std::int64_t vw = std::max(ViewWidth, 1), vh = std::max(ViewHeight, 1);
        rect = {static_cast<std::int32_t>(FloorDiv(std::int64_t{v.left} * w, vw)),
                static_cast<std::int32_t>(FloorDiv(std::int64_t{v.top} * h, vh)),
                static_cast<std::int32_t>(CeilDiv(std::int64_t{v.right} * w, vw)),
                static_cast<std::int32_t>(CeilDiv(std::int64_t{v.bottom} * h, vh))};
        // The margin of 4 makes room for rounding and for the marked neighbours; clipping keeps
        // the loops inside the plane.
        rect = Intersect(InflateRect(rect, 4, 4), whole);
        if (rect.IsEmpty()) return;
    }
    // Neighbours of every written pixel get bit 2, so that the undo entry holds the soft edges.
    const std::int32_t y0 = std::max(rect.top, 1), y1 = std::min(rect.bottom, h - 1);
    const std::int32_t x0 = std::max(rect.left, 1), x1 = std::min(rect.right, w - 1);
    bool written = x0 < x1 && y0 < y1 && MarkWrittenNeighbours(plane, w, {x0, y0, x1, y1});
    if (!written) {
        // Written pixels on the layer's own border rows and columns, which the walk above skips.
        for (std::int32_t y = rect.top; y < rect.bottom && !written; ++y) {
            const std::uint8_t* row = plane + std::int64_t{y} * w;
            const bool outside = y < y0 || y >= y1;
            for (std::int32_t x = rect.left; x < rect.right && !written; ++x)
                if ((outside || x < x0 || x >= x1) && (row[x] & 1)) written = true;
        }
        if (!written) return;
    }
    entry->Dirty = true;
    // The flags are still set during this call and are cleared just below; the other order would
    // leave nothing in the plane to read.
    ChangeHub().NotifyLayerDrawn(page, windowRect ? &rect : nullptr, source, flags);
    // The bounds in locals: the plane's bytes could alias the rectangle, whose address went out
    // above, which would keep the compiler from widening the loop to whole vectors.
    const std::int32_t left = rect.left, right = rect.right;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        std::uint8_t* row = plane + std::int64_t{y} * w;
        // Clears the low four bits, which include the written and neighbour marks, and keeps the
        // upper four.
        for (std::int32_t x = left; x < right; ++x) row[x] &= 0xF0;
    }
    // Only the current layer has a snapshot to keep up to date, so reports for other pages don't
    // widen its rectangle.
    if (entry == LayerCache) LayerChangedRect = UnionNonEmpty(LayerChangedRect, rect);
}

}  // namespace tallisk
