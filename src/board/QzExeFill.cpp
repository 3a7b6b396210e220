// The bucket fill: every pixel connected to the start pixel whose visible colour (board picture and
// layer) is similar to the start's takes the pen's byte; a ring closes the gap to the strokes
// around it.  The same scan-line walk fills byte masks for the region tools.  Pending spans live on
// an explicit stack, so a fill of any size needs no deep recursion.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "board/BoardGeometry.h"
#include "board/LayerOps.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "imaging/Image.h"

namespace tallisk {

namespace {

// The scan-line flood fill with 4-neighbourhood.  From a start cell a span is walked left and
// right while `walkable` (x, y, first) allows it (`first` at each walk's start cell); `mark`
// writes every walked cell (the left walk leaves the start cell to the right walk); `span` sees
// each span; `seed` (x, y) tells whether a cell of the rows above and below starts a nested span.
// Nested spans are walked in the order a recursive fill would walk them.
template <typename Walkable, typename Mark, typename Span, typename Seed>
std::int64_t SpanFill(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                      Walkable&& walkable, Mark&& mark, Span&& span, Seed&& seed) {
    struct Frame {
        std::int32_t y, left, right;
        std::int32_t side;  // 0 the row above, 1 the row below
        std::int32_t next;  // the next column to look at in that row
    };
    std::int64_t count = 0;
    const auto walk = [&](std::int32_t sx, std::int32_t sy, Frame& frame) {
        std::int32_t left = 0;
        for (std::int32_t i = sx; i >= 0; --i) {
            if (!walkable(i, sy, i == sx)) {
                left = i + 1;
                break;
            }
            if (i != sx) {
                mark(i, sy);
                ++count;
            }
        }
        std::int32_t right = sx - 1;
        for (std::int32_t i = sx; i < width; ++i) {
            if (!walkable(i, sy, i == sx)) break;
            mark(i, sy);
            ++count;
            right = i;
        }
        if (right >= left) span(left, right, sy);
        frame = {sy, left, right, 0, left};
    };
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    std::vector<Frame> stack(1);
    walk(x, y, stack.back());
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::int32_t row = f.side == 0 ? f.y - 1 : f.y + 1;
        bool nested = false;
        if (row >= 0 && row < height) {
            for (std::int32_t j = f.next; j <= f.right; ++j) {
                if (!seed(j, row)) continue;
                f.next = j + 1;
                Frame inner{};
                walk(j, row, inner);
                stack.push_back(inner);
                nested = true;
                break;
            }
        }
        if (nested) continue;
        if (f.side == 0) {
            f.side = 1;
            f.next = f.left;
        } else {
            stack.pop_back();
        }
    }
    return count;
}

// The channels of a colour 0xAARRGGBB.
std::int32_t Channel(std::uint32_t c, int shift) { return static_cast<std::int32_t>((c >> shift) & 0xFF); }

}  // namespace

bool TQzExeDM::SimilarColour(std::uint32_t a, std::uint32_t b) {
    const std::int32_t alphaA = Channel(a, 24), alphaB = Channel(b, 24);
    if (std::abs(alphaA - alphaB) >= 8) return false;
    const std::int64_t m = (alphaA + alphaB) / 2;
    for (int shift = 0; shift <= 16; shift += 8)
        if (m * std::abs(Channel(a, shift) - Channel(b, shift)) >= 2040) return false;
    return true;
}

std::uint32_t TQzExeDM::VisibleColourAt(std::int32_t x, std::int32_t y) const {
    if (!LayerPixels || x < 0 || y < 0 || x >= LayerWidth || y >= LayerHeight) return 0;
    const TImg* picture = FillPicture ? FillPicture : ViewImage.get();
    std::uint32_t under = 0;
    if (picture && picture->HasBuffer()) {
        const std::int64_t vx =
            ViewWidth == LayerWidth ? x : (std::int64_t{x} * ViewWidth + LayerWidth / 2) / LayerWidth;
        const std::int64_t vy =
            ViewHeight == LayerHeight ? y : (std::int64_t{y} * ViewHeight + LayerHeight / 2) / LayerHeight;
        if (vx >= 0 && vy >= 0 && vx < picture->Width && vy < picture->Height)
            under = picture->Row(static_cast<std::int32_t>(vy))[vx];
    }
    const std::uint8_t b = LayerPixels[std::int64_t{y} * LayerWidth + x];
    if (!IsDrawn(b)) return under;
    const std::uint32_t ink = LayerPixelToArgb(b);
    if (under == 0) return ink;
    const std::uint32_t a = ink >> 24;
    if (a == 255) return ink;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (((under >> shift) & 0xFF) * (256 - a) + ((ink >> shift) & 0xFF) * a) >> 8 << shift;
    return out;
}

std::int64_t TQzExeDM::FillSimilarSpan(std::int32_t x, std::int32_t y, std::uint8_t fill,
                                       std::uint32_t reference) {
    if (!LayerPixels) return 0;
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    std::uint32_t previous = 0;
    // The similarity test runs only where the visible colour changes along a walk.
    const auto walkable = [&](std::int32_t i, std::int32_t row, bool first) {
        const std::uint32_t c = VisibleColourAt(i, row);
        const bool ok = (!first && c == previous) || SimilarColour(c, reference);
        previous = c;
        return ok;
    };
    const auto mark = [&](std::int32_t i, std::int32_t row) {
        const std::int64_t k = std::int64_t{row} * LayerWidth + i;
        LayerPixels[k] = fill;
        flags[k] = 1;
        if (FillMask) FillMask[static_cast<std::size_t>(k)] = 255;
    };
    const auto span = [&](std::int32_t left, std::int32_t right, std::int32_t row) {
        FillRect = {std::min(FillRect.left, left), std::min(FillRect.top, row),
                    std::max(FillRect.right, right + 1), std::max(FillRect.bottom, row + 1)};
    };
    const auto seed = [&](std::int32_t j, std::int32_t row) {
        return LayerPixels[std::int64_t{row} * LayerWidth + j] != fill &&
               SimilarColour(VisibleColourAt(j, row), reference);
    };
    return SpanFill(LayerWidth, LayerHeight, x, y, walkable, mark, span, seed);
}

void TQzExeDM::DilateFillMask(std::uint8_t* mask, std::int32_t width, std::int32_t height) {
    if (!mask) return;
    const auto at = [&](std::int64_t x, std::int64_t y) -> std::uint8_t& { return mask[y * width + x]; };
    for (std::int32_t y = 2; y < height - 2; ++y) {
        for (std::int32_t x = 2; x < width - 2; ++x) {
            if (at(x, y) != 255) continue;
            for (std::int32_t dy = -2; dy <= 2; ++dy) {
                const std::int32_t reach = dy == -2 || dy == 2 ? 1 : 2;
                for (std::int32_t dx = -reach; dx <= reach; ++dx) at(x + dx, y + dy) |= 0x80;
            }
        }
    }
}

void TQzExeDM::PaintFillRing(const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                             std::uint8_t fill) {
    if (!mask || !LayerPixels || width != LayerWidth || height != LayerHeight) return;
    std::uint8_t* flags = LayerPixels + FlagPlaneOffset;
    const std::uint8_t ring = fill == 0 ? 0 : static_cast<std::uint8_t>(fill | 0xC0);
    for (std::int64_t i = 0; i < std::int64_t{width} * height; ++i) {
        if (mask[i] != 0x80 || LayerPixels[i] >= 192) continue;
        LayerPixels[i] = ring;
        flags[i] = 1;
    }
}

std::int64_t TQzExeDM::MaskFillSpan(std::uint8_t* mask, std::int32_t x, std::int32_t y) {
    return MaskFillSpan(mask, LayerWidth, LayerHeight, x, y);
}

std::int64_t TQzExeDM::MaskFillSpan(std::uint8_t* mask, std::int32_t width, std::int32_t height,
                                    std::int32_t x, std::int32_t y) {
    if (!mask) return 0;
    const auto cell = [&](std::int32_t i, std::int32_t row) -> std::uint8_t& {
        return mask[std::int64_t{row} * width + i];
    };
    return SpanFill(
        width, height, x, y, [&](std::int32_t i, std::int32_t row, bool) { return cell(i, row) < 192; },
        [&](std::int32_t i, std::int32_t row) { cell(i, row) |= 3; },
        [](std::int32_t, std::int32_t, std::int32_t) {},
        [&](std::int32_t j, std::int32_t row) { return cell(j, row) == 0; });
}

std::int64_t FloodFillMask(std::uint8_t* mask, std::int32_t width, std::int32_t height, std::int32_t x,
                           std::int32_t y) {
    if (!mask) return 0;
    const auto cell = [&](std::int32_t i, std::int32_t row) -> std::uint8_t& {
        return mask[std::int64_t{row} * width + i];
    };
    return SpanFill(
        width, height, x, y, [&](std::int32_t i, std::int32_t row, bool) { return cell(i, row) == 1; },
        [&](std::int32_t i, std::int32_t row) { cell(i, row) = 2; },
        [](std::int32_t, std::int32_t, std::int32_t) {},
        [&](std::int32_t j, std::int32_t row) { return cell(j, row) == 1; });
}

IntRect TQzExeDM::BucketFill(double x, double y, std::uint8_t fill, std::uint32_t reference, bool dilate) {
    if (!LayerPixels || ViewWidth <= 0 || ViewHeight <= 0 || !ViewImage) return {};
    std::int32_t lx = 0, ly = 0;
    WindowToLayer(x, y, lx, ly);
    FillRect = {lx, ly, lx, ly};
    const std::int64_t cells = std::int64_t{LayerWidth} * (LayerHeight + 2);
    FillMask = NewLayerBuffer(LayerWidth, LayerHeight, false);
    // Tapping into ink fills the ink alone, whatever the picture under it.
    std::unique_ptr<TImg> clear;
    const TImg* keptPicture = FillPicture;
    if (lx >= 0 && ly >= 0 && lx < LayerWidth && ly < LayerHeight &&
        IsDrawn(LayerPixels[std::int64_t{ly} * LayerWidth + lx])) {
        clear = std::make_unique<TImg>(ViewImage->PlaceRect);
        FillPicture = clear.get();
        reference = LayerPixelToArgb(LayerPixels[std::int64_t{ly} * LayerWidth + lx]);
    }
    const std::int64_t count = FillSimilarSpan(lx, ly, fill, reference);
    const bool refused = fill != 0 && count > std::int64_t{LayerWidth} * LayerHeight / 2;
    if (FillMask) {
        if (refused) std::memset(FillMask.get(), 0, static_cast<std::size_t>(cells));
        if (dilate) DilateFillMask(FillMask.get(), LayerWidth, LayerHeight);
        PaintFillRing(FillMask.get(), LayerWidth, LayerHeight, fill);
    }
    FillMask.reset();
    LayerDirty = true;
    FillPicture = keptPicture;
    // A fill of more than half the layer was a tap on the open background: the layer as before.
    if (refused && SnapshotPixels && SnapshotWidth == LayerWidth && SnapshotHeight == LayerHeight)
        PutBackSnapshot();

    IntRect r{static_cast<std::int32_t>(std::int64_t{FillRect.left} * ViewWidth / LayerWidth),
              static_cast<std::int32_t>(std::int64_t{FillRect.top} * ViewHeight / LayerHeight),
              static_cast<std::int32_t>(std::int64_t{FillRect.right} * ViewWidth / LayerWidth),
              static_cast<std::int32_t>(std::int64_t{FillRect.bottom} * ViewHeight / LayerHeight)};
    r = InflateRect(r, 2, 2);
    r = BoardRectToView(r.left, r.top, r.right, r.bottom, false);
    InvalidateBoardRect(r);
    ReportLayerDrawn(&r, Board ? Board->CurPage : 0, nullptr, 1);
    return r;
}

void TQzExeDM::BeginPartCreation() {}

}  // namespace tallisk
