/*
 * Shows a picture by handing over its pixels, or by copying when that is refused.
 */
#include "mainwindow/BoardEngineLink.h"

#include "imaging/Image.h"

namespace tallisk {

void TBoardWithoutToolsLink::UpdateViewImage(TImg* source, const IntRect& rect, std::int32_t, std::int32_t) {
    if (source && !presenter_.PresentTaking(*source, rect)) presenter_.Present(*source, rect);
}

}  // namespace tallisk
