#include "recording/RecModelGaps.h"

#include <cstring>

#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "parts/Obj.h"
#include "recording/RecLayerDiff.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"

namespace tallisk {

void RestoreDrawnArea(TRecObjData& r, bool keep) {
    if (r.layerSnapshot.empty() || !QzExeDM) return;
    TQzDrawDataCache* layer = QzExeDM->FindOrLoadLayer(r.snapshotPage);
    if (!layer || !layer->Planes) return;
    if (layer->Width != r.snapshotWidth || layer->Height != r.snapshotHeight)
        ResampleSnapshot(r, layer->Width, layer->Height);
    const std::size_t count =
        static_cast<std::size_t>(layer->Width) * static_cast<std::size_t>(layer->Height);
    const std::uint8_t* map = r.DrawnAreaMap();
    std::uint8_t* pixels = layer->LayerPixels();
    std::uint8_t* flags = layer->FlagPlane();
    bool restored = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!map[i]) continue;
        pixels[i] = r.layerSnapshot[i];
        flags[i] |= 1;
        restored = true;
    }
    if (restored)
        QzExeDM->ReportLayerDrawn(nullptr, r.snapshotPage, r.state == RecRecording ? nullptr : &r.Owner(), 1);
    // The layer on the screen changed under the view: it is shown as it is now, or a page turn that
    // follows finds the restored layer like the next page's and leaves the played drawing showing.
    if (restored && layer == QzExeDM->LayerCache && QzExeDM->ViewImage)
        QzExeDM->InvalidateBoardRect(QzExeDM->ViewImage->PlaceRect);
    if (!keep) {
        r.DropSnapshot();
        r.snapshotWidth = r.snapshotHeight = 0;
    }
}

}  // namespace tallisk
