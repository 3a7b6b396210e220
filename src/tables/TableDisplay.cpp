// Drawing a table part: the cached picture on a page, and the dispatcher that lays out the
// margins, the background and each display.
#include <algorithm>

#include "container/VFile.h"
#include "imaging/Animeffect.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"
#include "kinds/KindStorage.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "tables/TableObjData.h"

namespace tallisk {

void TTableObjData::Draw(TImg& destination, const IntRect& /*clip*/, const TObjMatrix& transform,
                         std::int32_t alpha, double /*viewScaleX*/, double /*viewScaleY*/,
                         TObj* /*reference*/) {
    if (alpha <= 0 || !destination.HasBuffer()) return;
    TObj& owner = Owner();
    const std::int32_t w = owner.Width;
    const std::int32_t h = owner.Height;
    if (w <= 0 || h <= 0) return;
    const IntRect rect = CentredRect(w, h);
    std::unique_ptr<TImg> picture;
    TVFile* cache = PictureStream();
    if (ImageStale) {
        picture = std::make_unique<TImg>(rect);
        RenderToCache(picture.get());
    } else if (cache && cache->GetSize() == std::int64_t{w} * 4 * h) {
        picture = std::make_unique<TImg>(*cache, rect, rect);
    } else {
        if (!owner.Root || !owner.Root->PFile) return;
        TVFile stored(owner.Root->PFile.get(), KindFileName(owner, "1"));
        picture = ReadPictureFile(stored, w, h);
        if (cache) picture->WritePixels(*cache, false);
    }
    picture->SourceFile = nullptr;
    if (const std::int32_t effect = owner.GetActiveAnimEffect(); effect != 0 && AnimEffectDM) {
        const double progress = owner.GetEffectProgress();
        if (progress > 1e-8)
            AnimEffectDM->DrawTransition(*picture, nullptr, owner.GetAnimEffect(), progress,
                                         &owner.TransitionState);
    }
    DrawImageTransformed(*picture, destination, destination.PlaceRect, transform.Inverse(), alpha, 0, 0);
}

std::string TTableObjData::DrawDisplays(TImg& image) {
    Drawing = true;
    DrawnPagePos = Owner().PagePos;
    DrawnRect = {};
    DrawBackground(image, Settings);
    Drawing = false;
    return {};
}

void TTableObjData::DrawBackground(TImg& image, const TTableSettings& s) {
    if (!image.HasBuffer()) return;
    if (s.backtype == 1) image.Fill(s.backcolor1 | 0xFF000000u);
}

}  // namespace tallisk
