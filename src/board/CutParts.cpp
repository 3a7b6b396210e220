/*
 * Helpers for cutting and part-making that read or change one part at a time, plus a pixel tint
 * that works on images alone. The part helpers go straight to the part's page list, settings bytes
 * and root, and several fall back quietly when something is absent: an empty list, a skipped call
 * or a white background.
 */
#include "board/CutParts.h"

#include <algorithm>

#include "container/PFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "run/SimMain.h"

namespace tallisk {

std::vector<TObj*> PlacedOnCurrentPage(const TObj& part) {
    std::vector<TObj*> placed;
    // An out-of-range current page gives an empty list, so callers need no check of their own
    // before indexing.
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return placed;
    for (const auto& placement : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements)
        if (placement->Child) placed.push_back(placement->Child);
    return placed;
}

std::int32_t DragModeOf(const TObj& part) { return part.Settings.Bytes[6] & 0x0F; }

void SetDragMode(TObj& part, std::int32_t mode) {
    part.Settings.DragByte() = static_cast<std::uint8_t>(mode & 0x0F);
}

void MarkImagePageFirst(TObj& part) {
    part.Settings.RunFlags() = static_cast<std::uint8_t>(part.Settings.RunFlags() | 0x10);
}

TObj& NewImagePart(TObj& parent, const std::string& name, const TImg& picture) {
    TObj& part = *new TObj(&parent, name, KindImage, 0x8000);
    // An empty picture still gives a part of 1 x 1, never one with a zero side.
    part.SetSize(std::max(picture.Width, 1), std::max(picture.Height, 1), nullptr);
    if (part.KindData) part.KindData->SetPageImage(0, picture, nullptr);
    return part;
}

void TakeIntoRun(TObj& part) {
    if (SimMainF) SimMainF->TakeIntoRun(part);
}

std::uint32_t DocumentBackground(const TObj& part) {
    const TObj* root = part.Root ? part.Root : &part;
    return root->PFile ? root->PFile->Header.BackgroundColor() & 0xFFFFFFu : 0xFFFFFFu;
}

void TintByMask(TImg& image, const TImg& mask, std::uint32_t colour, std::int32_t opacity) {
    if (!image.HasBuffer()) return;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) {
            // The mask is read in place coordinates, so image and mask may have different origins
            // and sizes.
            const std::uint32_t m = mask.PixelAt(x + image.PlaceRect.left, y + image.PlaceRect.top) >> 24;
            if (m == 0) continue;
            // `opacity` must stay within 0..255, or 255 - a wraps round. Opacity 128 under a full
            // mask gives a = 128, and a white channel tinted with black becomes 255 * 127 / 255 =
            // 127.
            const std::uint32_t a = static_cast<std::uint32_t>(opacity) * m / 255;
            std::uint32_t out = row[x] & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t o = (row[x] >> shift) & 0xFFu, n = (colour >> shift) & 0xFFu;
                out |= ((o * (255 - a) + n * a) / 255) << shift;
            }
            row[x] = out;
        }
    }
}

}  // namespace tallisk
