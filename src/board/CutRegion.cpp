/*
 * Builds the byte plane that says which layer pixels belong to a cut, then uses it to split
 * pictures and the drawn layer. A lasso, rectangle or figure builder fills the plane first; the
 * extract, erase and take functions then only read it. Each of them maps its own pixels to a plane
 * index: output pixels by a scale, part pictures by a matrix, layer pixels directly. Erasing from
 * a part picture or the layer also asks RegionInteriorAt, which keeps a rim along the edge,
 * whereas ExtractCutPiece divides the pixels without a rim.
 */
#include "board/CutRegion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/ObjMatrix.h"

namespace tallisk {

namespace {

std::uint8_t* Row(std::uint8_t* plane, std::int32_t width, std::int32_t y) {
    // The offset is computed in 64 bits, so that y * width cannot overflow on a large layer.
    return plane + std::int64_t{y} * width;
}

void FillRows(std::uint8_t* plane, std::int32_t width, std::int32_t from, std::int32_t to,
              std::uint8_t value) {
    // Both ends are inclusive, and a reversed range does nothing. BuildLassoRegion relies on this
    // when the stroke lies near the top or bottom and there is nothing to wall off.
    if (to < from) return;
    std::memset(Row(plane, width, from), value,
                static_cast<std::size_t>(std::int64_t{to - from + 1} * width));
}

}  // namespace

void BuildLassoRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height,
                      const IntRect& strokeRect) {
    if (!plane || width <= 0 || height <= 0) return;
    // The seed must start outside the loop. A stroke touching the left or top edge could cover or
    // enclose the corner there, so the seed moves to the opposite side, separately for each axis.
    const std::int32_t seedX = strokeRect.left < 1 ? width - 1 : 0;
    std::int32_t seedY = strokeRect.top < 1 ? height - 1 : 0;
    std::int32_t minRow = -1, maxRow = -1;
    for (std::int32_t y = 0; y + 1 < height; ++y) {
        const std::uint8_t* row = Row(plane, width, y);
        if (std::any_of(row, row + width - 1, [](std::uint8_t b) { return b != 0; })) {
            if (minRow < 0) minRow = y;
            maxRow = y;
        }
    }
    // Walling off the rows far from the stroke keeps the flood fill short on a tall layer.
    if (minRow >= 0) {
        // The wall byte 195 is 0xC3: at least 192, so it stops the flood, and with both low bits
        // set, so it already counts as outside. With the stroke on rows 100..200 of 1000 and the
        // seed at the top, rows 0..97 and 202..999 are walled and the seed moves to row 98. Rows
        // 98, 99 and 201 stay free, so the flood can pass round the stroke.
        if (seedY == 0) {
            if (minRow - 2 >= 0) seedY = minRow - 2;
            FillRows(plane, width, 0, minRow - 3, 195);
            FillRows(plane, width, maxRow + 2, height - 1, 195);
        } else {
            // Seeding from below needs one more free row there: with the stroke ending at row 200,
            // the seed sits on row 202 and the wall starts at 203. A seed row inside the wall
            // would stop the flood at once.
            if (maxRow + 2 < height) seedY = maxRow + 2;
            FillRows(plane, width, 0, minRow - 3, 195);
            FillRows(plane, width, maxRow + 3, height - 1, 195);
        }
    }
    // The fill has to come last, since it depends on both the walls and the moved seed.
    TQzExeDM::MaskFillSpan(plane, width, height, seedX, seedY);
}

void BuildRectRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height, std::int32_t left,
                     std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (!plane || width <= 0 || height <= 0) return;
    // Everything starts outside, so a rectangle that is reversed or wholly off the layer leaves a
    // region with nothing inside.
    std::memset(plane, kRegionOutside, static_cast<std::size_t>(std::int64_t{width} * height));
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    for (std::int32_t y = top; y <= bottom; ++y)
        if (right >= left)
            std::memset(Row(plane, width, y) + left, kRegionBorder,
                        static_cast<std::size_t>(right - left + 1));
}

void BuildFigureRegion(std::uint8_t* plane, std::int32_t width, std::int32_t height,
                       const std::vector<std::int32_t>& points) {
    if (!plane || width <= 0 || height <= 0) return;
    std::memset(plane, kRegionOutside, static_cast<std::size_t>(std::int64_t{width} * height));
    if (points.size() < 4) return;
    // Tenths become whole pixels by integer division: {100, 200, 300, 400, 2} is the rectangle
    // from (10, 20) to (30, 40). The corners may come in either order and are sorted below.
    std::int32_t x1 = points[0] / 10, y1 = points[1] / 10, x2 = points[2] / 10, y2 = points[3] / 10;
    const std::int32_t kind = points.size() % 2 == 1 ? points.back() : 0;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width - 1);
    y2 = std::min(y2, height - 1);
    if (kind == 2) {
        BuildRectRegion(plane, width, height, x1, y1, x2, y2);
    } else if (kind == 3) {
        const std::int32_t cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
        // The radius is the larger half extent of the box. For x 10..30 and y 20..30 the centre is
        // (20, 25) and r2 = max(100, 25) = 100.
        const std::int64_t r2 =
            std::max(std::int64_t{x1 - cx} * (x1 - cx), std::int64_t{y1 - cy} * (y1 - cy));
        // The extra 1 only widens the scanned square, so that rounding the root down cannot lose a
        // column; the test against r2 still decides each pixel.
        const auto r = static_cast<std::int32_t>(std::sqrt(static_cast<double>(r2)) + 1);
        for (std::int32_t y = std::max(cy - r, 0); y <= std::min(cy + r, height - 1); ++y)
            for (std::int32_t x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x)
                if (std::int64_t{x - cx} * (x - cx) + std::int64_t{y - cy} * (y - cy) <= r2)
                    Row(plane, width, y)[x] = kRegionBorder;
    }
}

IntRect RegionInsideBounds(const std::uint8_t* plane, std::int32_t width, std::int32_t height) {
    // The box starts inside out, so the first inside pixel sets all four sides, and a region
    // without one stays empty.
    IntRect box{width, height, 0, 0};
    if (!plane) return {};
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = plane + std::int64_t{y} * width;
        for (std::int32_t x = 0; x < width; ++x) {
            if (IsOutsideRegion(row[x])) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box.IsEmpty() ? IntRect{} : box;
}

bool RegionInteriorAt(const std::uint8_t* plane, std::int32_t width, const IntRect& clip, std::int32_t x,
                      std::int32_t y, std::int32_t r) {
    // Positions beyond `clip` are not looked at, so the edge of `clip` itself does not count as an
    // edge of the region. With r = 2 in the open, 25 bytes are tested.
    for (std::int32_t v = std::max(y - r, clip.top); v <= std::min(y + r, clip.bottom - 1); ++v)
        for (std::int32_t u = std::max(x - r, clip.left); u <= std::min(x + r, clip.right - 1); ++u)
            if (IsOutsideRegion(plane[std::int64_t{v} * width + u])) return false;
    return true;
}

std::unique_ptr<TImg> CopyImageRect(const TImg& image, const IntRect& box) {
    auto out = std::make_unique<TImg>(box);
    if (!out->HasBuffer() || !image.HasBuffer()) return out;
    // `box` is in the image's place coordinates, while the rows of the new image count from zero.
    for (std::int32_t y = box.top; y < box.bottom; ++y)
        for (std::int32_t x = box.left; x < box.right; ++x)
            out->Row(y - box.top)[x - box.left] = image.PixelAt(x, y);
    return out;
}

std::unique_ptr<TImg> ExtractCutPiece(const std::uint8_t* region, std::int32_t layerWidth,
                                      std::int32_t layerHeight, TImg& canvas, double kx, double ky, bool crop,
                                      std::uint32_t background) {
    if (!region || !canvas.HasBuffer()) return nullptr;
    // Canvas and copy start equal; each pixel that maps onto the layer is then cleared in exactly
    // one of them, so the cut neither doubles nor loses it.
    TImg copy(canvas);
    // The scales are fixed point with 10 fractional bits. With kx = 1.5, KX is 1536, and x = -100
    // on a layer 1920 wide gives column -100 * 1536 / 1024 + 960 = 810.
    const auto KX = static_cast<std::int64_t>(kx * 1024), KY = static_cast<std::int64_t>(ky * 1024);
    const IntRect place = canvas.PlaceRect;
    for (std::int32_t y = place.top; y < place.bottom; ++y) {
        const std::int64_t row = std::int64_t{y} * KY / 1024 + layerHeight / 2;
        if (row < 0 || row >= layerHeight) continue;
        std::uint32_t* keep = canvas.Row(y - place.top);
        std::uint32_t* taken = copy.Row(y - place.top);
        for (std::int32_t x = place.left; x < place.right; ++x) {
            const std::int64_t col = std::int64_t{x} * KX / 1024 + layerWidth / 2;
            if (col < 0 || col >= layerWidth) continue;
            if (IsOutsideRegion(region[row * layerWidth + col]))
                taken[x - place.left] = 0;
            else
                keep[x - place.left] = 0;
        }
    }
    // Emptiness is tested before `crop` is considered, so a cut that took no visible pixel returns
    // null in both modes.
    IntRect box = copy.OpaqueBounds();
    if (box.IsEmpty()) return nullptr;
    if (!crop) box = place;
    // Tiny pieces grow toward 16 x 16 so that they can still be picked up.
    for (std::int32_t round = 0; round < 16 && box.Width() < 16; ++round) {
        // Each round adds a column on both sides, so a piece 10 wide reaches 16 after three
        // rounds. At a canvas edge only the other side grows, and the round limit ends the loop
        // when the canvas itself is narrower than 16.
        if (box.left > place.left) --box.left;
        if (box.right < place.right && box.Width() < 16) ++box.right;
    }
    for (std::int32_t round = 0; round < 16 && box.Height() < 16; ++round) {
        if (box.top > place.top) --box.top;
        if (box.bottom < place.bottom && box.Height() < 16) ++box.bottom;
    }
    std::unique_ptr<TImg> piece = CopyImageRect(copy, box);
    // Only the colour is filled in; alpha stays 0, so these pixels remain invisible.
    const std::uint32_t colour = background & 0x00FFFFFFu;
    for (std::int32_t y = 0; y < piece->Height; ++y)
        for (std::uint32_t* p = piece->Row(y); p != piece->Row(y) + piece->Width; ++p)
            if ((*p >> 24) == 0) *p = colour;
    return piece;
}

std::unique_ptr<TImg> EraseCutFromImage(const std::uint8_t* region, std::int32_t layerWidth,
                                        std::int32_t layerHeight, std::unique_ptr<TImg> image,
                                        const IntRect& rect, const TObjMatrix& m, bool crop) {
    if (!region || !image || !image->HasBuffer()) return image;
    const IntRect place = image->PlaceRect;
    const IntRect layer{0, 0, layerWidth, layerHeight};
    const IntRect clip = Intersect(rect, layer);
    for (std::int32_t y = place.top; y < place.bottom; ++y) {
        std::uint32_t* row = image->Row(y - place.top);
        for (std::int32_t x = place.left; x < place.right; ++x) {
            // The pixel's centre is mapped, and floor keeps negative coordinates apart: -0.5
            // becomes column -1 from the centre, where a plain cast would merge it with 0.
            const auto col =
                static_cast<std::int32_t>(std::floor(m.ForwardX(x + 0.5, y + 0.5))) + layerWidth / 2;
            const auto line =
                static_cast<std::int32_t>(std::floor(m.ForwardY(x + 0.5, y + 0.5))) + layerHeight / 2;
            if (!clip.Contains(col, line)) continue;
            // A cheap test that rejects most bytes outside the region before the 5 x 5
            // neighbourhood is read.
            if ((region[std::int64_t{line} * layerWidth + col] & 3) != 0) continue;
            // The rim is measured over the whole layer, so it also runs along the region's box.
            if (RegionInteriorAt(region, layerWidth, layer, col, line, 2)) row[x - place.left] &= 0x00FFFFFFu;
        }
    }
    if (!crop) return image;
    const IntRect box = image->OpaqueBounds();
    // When everything was erased there is no box to shrink to, so the picture keeps its full size
    // with all pixels transparent.
    if (box.IsEmpty()) return image;
    return CopyImageRect(*image, box);
}

std::unique_ptr<TImg> TakeDrawnPixels(std::uint8_t* layer, std::uint8_t* flags, std::int32_t layerWidth,
                                      std::int32_t layerHeight, const std::uint8_t* region,
                                      const IntRect& rect, bool erase) {
    const IntRect clip = Intersect(rect, IntRect{0, 0, layerWidth, layerHeight});
    if (!layer || !region || clip.IsEmpty()) return nullptr;
    auto image = std::make_unique<TImg>(clip);
    bool any = false;
    for (std::int32_t y = clip.top; y < clip.bottom; ++y) {
        for (std::int32_t x = clip.left; x < clip.right; ++x) {
            const std::int64_t i = std::int64_t{y} * layerWidth + x;
            if (IsOutsideRegion(region[i]) || !IsDrawn(layer[i])) continue;
            // The pixel is copied before any erasing, and rim pixels are copied too, so the rim
            // appears both in the picture and on the layer.
            image->Row(y - clip.top)[x - clip.left] = LayerPixelToArgb(layer[i]);
            any = true;
            // The rim test reads the region, which does not change here, so the order in which
            // layer pixels are erased has no effect on it.
            if (erase &&
                RegionInteriorAt(region, layerWidth, IntRect{0, 0, layerWidth, layerHeight}, x, y, 1)) {
                layer[i] = 0;
                if (flags) flags[i] = 1;
            }
        }
    }
    if (!any) return nullptr;
    return image;
}

}  // namespace tallisk
