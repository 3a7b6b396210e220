/*
 * Tells whether a part lies inside a region, crosses it or misses it. The part is rendered alone
 * into an image, then compared in two passes: its opaque pixels go forward through the transform
 * to find one beyond the rect, and the rect's cells go back through the inverse to be matched
 * against the image. Both passes feed the same findings, and the verdict is read from them at the
 * end.
 */
#include "board/PartCoverage.h"

#include <cmath>
#include <vector>

#include "board/CutRegion.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

// Children kept out of cutting (local parts) are hidden while the part is drawn alone.
TImg RenderAlone(TObj& part) {
    std::vector<std::pair<TObj*, std::int32_t>> hidden;
    for (auto& child : part.Children)
        if (child->Local) {
            hidden.emplace_back(child.get(), child->Alpha);
            child->Alpha = 0;
        }
    // Local is off while the bounds and the image are made and is put back afterwards, as are the
    // children's alphas, so the part leaves as it came.
    const bool local = part.Local;
    part.Local = false;
    IntRect bounds = part.GetBoundsWithChildren(&part, 1.0, 1.0, false, false);
    if (bounds.IsEmpty())
        bounds = {-(part.Width / 2), -(part.Height / 2), part.Width - part.Width / 2,
                  part.Height - part.Height / 2};
    TImg image(bounds);
    part.RenderPage(&part, image, part.PagePos, 1.0, 1.0);
    part.Local = local;
    for (auto& [child, alpha] : hidden) child->Alpha = alpha;
    return image;
}

bool OpaqueAt(const TImg& image, double x, double y) {
    const auto ix = static_cast<std::int32_t>(std::floor(x)), iy = static_cast<std::int32_t>(std::floor(y));
    return image.PlaceRect.Contains(ix, iy) && (image.PixelAt(ix, iy) >> 24) != 0;
}

}  // namespace

TPartCoverage PartPixelsInLayerRect(const std::uint8_t* region, std::int32_t layerWidth,
                                    std::int32_t layerHeight, const IntRect& rect, TObj& part,
                                    const TObjMatrix& m, std::int64_t* count) {
    if (count) *count = 0;
    if (!region || layerWidth <= 0 || layerHeight <= 0 || rect.IsEmpty()) return CoverageNone;
    const TImg image = RenderAlone(part);
    if (!image.HasBuffer()) return CoverageNone;
    bool outside = false, uncovered = false;
    const IntRect grown{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
    const IntRect place = image.PlaceRect;
    for (std::int32_t y = place.top; y < place.bottom && !outside; ++y)
        for (std::int32_t x = place.left; x < place.right; ++x) {
            if ((image.PixelAt(x, y) >> 24) == 0) continue;
            const double lx = m.ForwardX(x + 0.5, y + 0.5), ly = m.ForwardY(x + 0.5, y + 0.5);
            // The margin of one cell keeps a pixel centre that lands just over the edge from
            // counting as outside; cells within the rect are judged one by one in the second pass.
            if (lx < grown.left || lx >= grown.right || ly < grown.top || ly >= grown.bottom) {
                outside = true;
                break;
            }
        }
    std::int64_t inside = 0;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const std::int32_t row = y + layerHeight / 2;
        if (row < 0 || row >= layerHeight) continue;
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            // Centred to array coordinates: in a layer 100 wide, x = -50 is column 0.
            const std::int32_t col = x + layerWidth / 2;
            if (col < 0 || col >= layerWidth) continue;
            const double px = m.InverseX(x + 0.5, y + 0.5), py = m.InverseY(x + 0.5, y + 0.5);
            const bool opaque = OpaqueAt(image, px, py);
            if (IsOutsideRegion(region[std::int64_t{row} * layerWidth + col])) {
                if (opaque) outside = true;
            } else if (opaque) {
                ++inside;
            } else {
                uncovered = true;
            }
        }
    }
    // The part also has to reach past the rect: if one of four points just beyond its corners, for
    // a side from 0 to 10 at -2 and 11, misses the image, the region counts as not fully covered.
    if (!uncovered) {
        const std::int32_t xs[2] = {rect.left - 2, rect.right + 1}, ys[2] = {rect.top - 2, rect.bottom + 1};
        for (std::int32_t cx : xs)
            for (std::int32_t cy : ys) {
                const auto px = static_cast<std::int32_t>(std::floor(m.InverseX(cx + 0.5, cy + 0.5)));
                const auto py = static_cast<std::int32_t>(std::floor(m.InverseY(cx + 0.5, cy + 0.5)));
                if (!place.Contains(px, py)) uncovered = true;
            }
    }
    if (count) *count = inside;
    if (inside == 0) return CoverageNone;
    // Gaps matter just for a crossed part; one with nothing outside is whole even when cells stay
    // uncovered.
    if (!outside) return CoverageWhole;
    return uncovered ? CoverageCrossedGap : CoverageCrossed;
}

}  // namespace tallisk
