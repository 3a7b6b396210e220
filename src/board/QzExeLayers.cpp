// The engine's list of decoded page layers, the current page's layer and the flushing of changed
// layers into the pages' streams.
#include <algorithm>
#include <cmath>

#include "board/QzExe.h"

namespace tallisk {

namespace {}  // namespace

void TQzExeDM::SaveEntry(TQzDrawDataCache& entry) {
    entry.Save();
    PageLayerCache.reset();
    PageLayerCacheBoard = nullptr;
    PageLayerCachePage = -1;
}

// Writes an entry whose size is about to change when it or the engine holds unsaved drawing.
void TQzExeDM::SaveBeforeResize(TQzDrawDataCache& entry) {
    if (!entry.Dirty && !LayerDirty) return;
    SaveEntry(entry);
    if (LayerDirty) {
        BoardLayerChanged = true;
        LayerDirty = false;
    }
}

TQzDrawDataCache* TQzExeDM::FindOrLoadLayer(std::int32_t page, bool* madeBlank) {
    if (madeBlank) *madeBlank = false;
    for (std::size_t i = 0; i < LayerCaches.size(); ++i) {
        if (LayerCaches[i]->Page != page) continue;
        if (i != 0)
            std::rotate(LayerCaches.begin(), LayerCaches.begin() + static_cast<std::ptrdiff_t>(i),
                        LayerCaches.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return LayerCaches.front().get();
    }
    if (static_cast<std::int32_t>(LayerCaches.size()) >= LayerCacheLimit) {
        // The least recently used entry that nobody holds goes; when all are held the list grows.
        for (std::size_t i = LayerCaches.size(); i-- > 0;) {
            TQzDrawDataCache& entry = *LayerCaches[i];
            if (entry.RefCount() != 0) continue;
            if (entry.Dirty) SaveEntry(entry);
            LayerCaches.erase(LayerCaches.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    auto entry = std::make_unique<TQzDrawDataCache>(Board, page);
    const bool blank = entry->Load(FineDrawing);
    if (madeBlank) *madeBlank = blank;
    LayerCaches.insert(LayerCaches.begin(), std::move(entry));
    return LayerCaches.front().get();
}

TQzDrawDataCache* TQzExeDM::SelectPageLayer() {
    std::int32_t width = 0, height = 0;
    LayerSizeRule(Board, FineDrawing, width, height);
    const std::int32_t page = Board ? Board->CurPage : 0;
    // A layer loaded by this call with nothing in its stream is all zero.
    bool blank = false;
    if (LayerCache && LayerCache->Page == page && LayerCache->Board == Board) {
        if (LayerCache->Width != width || LayerCache->Height != height) {
            SaveBeforeResize(*LayerCache);
            LayerCache->Rescale(FineDrawing);
        }
    } else {
        if (LayerCache) {
            // Unsaved drawing of the layer that stops being current moves to its entry, so that
            // selecting another page never loses it.
            if (LayerDirty) {
                LayerCache->Dirty = true;
                BoardLayerChanged = true;
                LayerDirty = false;
            }
            if (LayerCache->RefCount() != 0) LayerCache->Release();
            LayerCache = nullptr;
        }
        TQzDrawDataCache* entry = FindOrLoadLayer(page, &blank);
        if (entry->Width != width || entry->Height != height) {
            SaveBeforeResize(*entry);
            entry->Rescale(FineDrawing);
            blank = false;
        }
        entry->AddRef();
        LayerCache = entry;
    }
    LayerPixels = LayerCache->LayerPixels();
    LayerWidth = LayerPixels ? LayerCache->Width : 0;
    LayerHeight = LayerPixels ? LayerCache->Height : 0;
    FlagPlaneOffset = std::int64_t{LayerHeight + 2} * LayerWidth;
    EnsureSnapshotBuffers();
    // A blank layer and a snapshot still all zero differ nowhere: the next snapshot copies nothing
    // and the fresh layer's memory stays untouched.
    SnapshotStaleRect = blank && SnapshotZeroed ? IntRect{} : IntRect{0, 0, LayerWidth, LayerHeight};
    return LayerCache;
}

void TQzExeDM::SaveCurrentLayer() {
    if (!LayerCache || !(LayerCache->Dirty || LayerDirty)) return;
    SaveEntry(*LayerCache);
    if (LayerDirty) BoardLayerChanged = true;
    LayerDirty = false;
}

void TQzExeDM::FlushLayers() {
    SaveCurrentLayer();
    for (const auto& entry : LayerCaches)
        if (entry->Dirty) SaveEntry(*entry);
}

void TQzExeDM::DropLayerCaches(bool discard) {
    if (LayerCaches.empty() && !LayerCache) return;
    if (LayerDirty && LayerCache && Board &&
        LayerCache->Page == static_cast<std::int32_t>(std::trunc(Board->PagePos))) {
        LayerCache->Dirty = true;
        BoardLayerChanged = true;
        LayerDirty = false;
    }
    for (const auto& entry : LayerCaches) {
        if (!discard && entry->Dirty) {
            SaveEntry(*entry);
            entry->Dirty = false;
        }
        if (entry->RefCount() != 0) entry->Release();
    }
    LayerCaches.clear();
    LayerCache = nullptr;
    LayerPixels = nullptr;
    LayerWidth = LayerHeight = 0;
    FlagPlaneOffset = 0;
}

void TQzExeDM::ClearAllLayerCaches() {
    for (const auto& entry : LayerCaches) entry->ClearPixels();
}

}  // namespace tallisk
