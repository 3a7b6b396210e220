/*
 * Puts recorded layer changes onto the layer of a board page, or swaps them with what is there. A
 * blob is first cut into runs that stay within one row. When the recorded size equals the layer's,
 * the runs are copied straight across; otherwise they pass through a work buffer at the recorded
 * size, whose mask tells which pixels came from the blob, and are blended into the layer. A
 * recorder nested in another part has its runs carried through that part's frame, and a running
 * export receives them in its own layer copy. On the board, written pixels are also flagged in the
 * layer's flag plane, if it has one, and the changed rectangle is reported at the end.
 */
#include "recording/RecLayerDiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/BoardGeometry.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "parts/Obj.h"
#include "recording/CommToKXLink.h"
#include "recording/RecObjData.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// One run of a layer-change blob, cut at the end of its row.
struct TLayerRun {
    // Row and column count in pixels of the recorded layer, not of the layer on the board.
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t length = 0;
    std::size_t data = 0;  // offset of its bytes in the blob's data
};

// The runs of a blob, every count checked against the recorded layer and the bytes the blob holds
// (blobs come from files and from peers).  False for a blob that holds no usable run.
bool ReadRuns(const TRecArrayData& blob, std::int32_t& rw, std::int32_t& rh, std::vector<TLayerRun>& runs) {
    if (blob.kind != BlobLayer || !blob.ranges || blob.ranges->size() < 2 || blob.data.size() < 4)
        return false;
    // The first four data bytes are the recorded width and height, low byte first: 0x80, 0x02
    // reads as 640. The pixel bytes follow from offset 4.
    rw = blob.data[0] | blob.data[1] << 8;
    rh = blob.data[2] | blob.data[3] << 8;
    if (rw <= 0 || rh <= 0) return false;
    const std::int64_t pixels = std::int64_t{rw} * rh;
    const std::vector<std::int32_t>& list = *blob.ranges;
    std::size_t offset = 4;
    // The first two list entries are not runs; ExchangeLayerDiff flips a bit in the second. After
    // them come pairs of start and exclusive end, and an odd entry left over is ignored.
    for (std::size_t i = 2; i + 1 < list.size(); i += 2) {
        // Positions are stored 4 higher than the pixel index, so a stored start of 4 means the
        // first pixel.
        const std::int64_t start = std::int64_t{list[i]} - 4;
        const std::int64_t end = std::int64_t{list[i + 1]} - 4;
        // A bad pair ends the reading, but the runs found before it are kept and still applied.
        // Later pairs cannot be used, since the place of their bytes depends on the lengths before
        // them.
        if (start < 0 || end <= start || end > pixels) return !runs.empty();
        if (offset + static_cast<std::size_t>(end - start) > blob.data.size()) return !runs.empty();
        for (std::int64_t p = start; p < end;) {
            // With a recorded width of 10, pixels 8 to 22 become three runs: row 0 column 8 length
            // 2, row 1 column 0 length 10, and row 2 column 0 length 3. Their bytes stay
            // consecutive in the blob.
            const std::int64_t rowEnd = std::min(end, (p / rw + 1) * rw);
            runs.push_back({static_cast<std::int32_t>(p / rw), static_cast<std::int32_t>(p % rw),
                            static_cast<std::int32_t>(rowEnd - p), offset});
            offset += static_cast<std::size_t>(rowEnd - p);
            p = rowEnd;
        }
    }
    return !runs.empty();
}

struct TRunBounds {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // right: end column; bottom: last row
};

// Needs at least one run, which a true result from ReadRuns guarantees.
TRunBounds BoundsOf(const std::vector<TLayerRun>& runs) {
    TRunBounds b{runs.front().column, runs.front().row, runs.front().column + runs.front().length,
                 runs.front().row};
    for (const TLayerRun& run : runs) {
        b.left = std::min(b.left, run.column);
        b.right = std::max(b.right, run.column + run.length);
        b.top = std::min(b.top, run.row);
        b.bottom = std::max(b.bottom, run.row);
    }
    return b;
}

// The product is formed in 64 bits before the division, which truncates toward zero. A source side
// of 0 or less gives 0.
std::int32_t Scale(std::int64_t v, std::int64_t to, std::int64_t from) {
    return from > 0 ? static_cast<std::int32_t>(v * to / from) : 0;
}

// A rectangle of layer pixels (w x h) in the board's unzoomed view pixels.
IntRect LayerToBoardView(const IntRect& r, std::int32_t w, std::int32_t h, const TQzExeDM& engine) {
    return {Scale(r.left, engine.ViewWidth, w), Scale(r.top, engine.ViewHeight, h),
            Scale(r.right, engine.ViewWidth, w), Scale(r.bottom, engine.ViewHeight, h)};
}

// Callers pass null for a map they do not have or do not want marked.
void Mark(std::uint8_t* map, std::int64_t at) {
    if (map) map[at] = 1;
}

// The changed rectangle (board view pixels) grows by one, is shown when the page is the open
// board's current page, and goes to the change hub as drawn by the recorder's owner.
void ReportChange(TRecObjData& r, TQzExeDM& engine, TQzDrawDataCache& layer, std::int32_t page,
                  const IntRect& changed) {
    layer.Dirty = true;
    TObj* open = TCommToKXLinkF::ShownBoard();
    const bool current = open && engine.Board == open && page == open->CurPage;
    const IntRect grown = InflateRect(changed, 1, 1);
    IntRect view = engine.BoardRectToView(grown.left, grown.top, grown.right, grown.bottom, current);
    engine.ReportLayerDrawn(&view, page, &r.Owner(), 1);
}

// The swap of a run's bytes with the blob, through a row-sized temporary.
void SwapBytes(std::uint8_t* a, std::uint8_t* b, std::size_t n) {
    std::uint8_t row[4096];
    while (n > 0) {
        // Runs longer than the temporary take several rounds: 5000 bytes go as 4096 and then 904.
        const std::size_t k = std::min(n, sizeof row);
        std::memcpy(row, a, k);
        std::memcpy(a, b, k);
        std::memcpy(b, row, k);
        a += k;
        b += k;
        n -= k;
    }
}

// Applies (`exchange` false) or swaps the runs on a layer of another size through a work buffer.
IntRect ThroughWorkBuffer(TRecObjData& r, TQzDrawDataCache& layer, TRecArrayData& blob, std::int32_t rw,
                          std::int32_t rh, const std::vector<TLayerRun>& runs, bool exchange) {
    const TRunBounds b = BoundsOf(runs);
    // One pixel of margin on each side gives the blend neighbours beyond the runs. Since b.bottom
    // is the last row and not the end, the margin below takes + 2.
    const IntRect region{b.left - 1, b.top - 1, b.right + 1, b.bottom + 2};
    // The buffer starts with the layer's present pixels brought to the recorded size. The edges of
    // the runs then blend with what is already drawn, and an exchange finds the old bytes here.
    TLayerWork work = SampleLayerRegion(layer.LayerPixels(), layer.Width, layer.Height, rw, rh, region);
    if (work.bytes.empty()) return {};
    for (const TLayerRun& run : runs) {
        const std::size_t at =
            static_cast<std::size_t>(run.row - region.top) * static_cast<std::size_t>(work.Width()) +
            (run.column - region.left);
        // The blob receives the resampled old pixels, so at differing sizes a second exchange need
        // not restore the layer byte for byte.
        if (exchange)
            SwapBytes(work.Pixels() + at, blob.data.data() + run.data, static_cast<std::size_t>(run.length));
        else
            std::memcpy(work.Pixels() + at, blob.data.data() + run.data,
                        static_cast<std::size_t>(run.length));
        // WriteScaledRegion skips layer pixels that touch no masked pixel, so the margin alone
        // changes nothing.
        std::memset(work.Mask() + at, 1, static_cast<std::size_t>(run.length));
    }
    // The drawn-area map is indexed by layer pixel, so it is used only when its size matches the
    // layer's. An exchange leaves it alone.
    std::uint8_t* drawn = !exchange && r.snapshotWidth == layer.Width && r.snapshotHeight == layer.Height
                              ? r.DrawnAreaMap()
                              : nullptr;
    WriteScaledRegion(layer.LayerPixels(), layer.Width, layer.Height, layer.FlagPlane(), drawn, rw, rh, work);
    // The rectangle is in recorded pixels, so the callers scale it by rw and rh and not by the
    // layer's size.
    return region;
}

}  // namespace

// Blends four neighbouring layer bytes, with fx and fy from 0 to 15 in sixteenths toward the right
// and the bottom. The top two bits of a byte are its weight, and the other six are three channels
// of two bits. The channels are averaged by weight, so a byte of weight 0 adds no colour. With
// 0xF0 on the left, 0 on the right, fx 4 and fy 0, the weight drops from 3 to 2 while the first
// channel stays full: 0xB0.
std::uint8_t BlendLayerBytes(std::uint8_t tl, std::uint8_t tr, std::uint8_t bl, std::uint8_t br,
                             std::int32_t fx, std::int32_t fy) {
    struct Pair {
        std::int32_t s = 0, c1 = 0, c2 = 0, c3 = 0;
    };
    const auto pair = [fx](std::uint8_t p, std::uint8_t q) {
        Pair out;
        // The sum of the two weights reaches at most 48, that is 16 sixteenths times 3.
        const std::int32_t a = (16 - fx) * (p >> 6), b = fx * (q >> 6);
        out.s = a + b;
        if (out.s > 0) {
            // The shifts bring the three channels to one scale, 0 to 48 in steps of 16, so the
            // rounding at the end is alike for them.
            out.c1 = (a * (p & 0x30) + b * (q & 0x30)) / out.s;
            out.c2 = ((a * (p & 0x0C) + b * (q & 0x0C)) << 2) / out.s;
            out.c3 = ((a * (p & 0x03) + b * (q & 0x03)) << 4) / out.s;
        }
        return out;
    };
    const Pair top = pair(tl, tr), bottom = pair(bl, br);
    const std::int32_t w = top.s * (16 - fy), v = bottom.s * fy, u = w + v;
    // Without any weight the result is 0, and the divisions by u below are avoided.
    if (u <= 0) return 0;
    const auto mix = [&](std::int32_t t, std::int32_t b) { return (w * t + v * b) / u; };
    const std::int32_t c1 = mix(top.c1, bottom.c1), c2 = mix(top.c2, bottom.c2), c3 = mix(top.c3, bottom.c3);
    // Adding 8 before dividing by 16 rounds to the nearest of the four levels. With fx and fy both
    // 0, a top left byte that has weight comes out unchanged.
    return static_cast<std::uint8_t>(((u / 16 + 8) / 16) << 6 | ((c1 + 8) & 0xF0) | ((c2 + 8) / 16) << 2 |
                                     (c3 + 8) / 16);
}

// On a missing layer, an empty region or a size of 0 or less the result has no bytes, which is
// what the caller tests.
TLayerWork SampleLayerRegion(const std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::int32_t rw,
                             std::int32_t rh, const IntRect& region) {
    TLayerWork work;
    if (region.IsEmpty() || !layer || dw <= 0 || dh <= 0 || rw <= 0 || rh <= 0) return work;
    work.region = region;
    // Room for two planes of the region's size, pixels and mask. The mask stays zero until the
    // caller marks its runs.
    work.bytes.assign(static_cast<std::size_t>(region.Width()) * region.Height() * 2 + 4, 0);
    ResampleLayerRegion(layer, dw, dh, rw, rh, work);
    return work;
}

namespace {

// The source index and its fraction in sixteenths of recorded position `i` on a side of `d`
// layer pixels and `n` recorded ones.
void SourceOf(std::int64_t i, std::int64_t d, std::int64_t n, std::int32_t& index, std::int32_t& fraction) {
    // Positions outside the recorded side are clamped, so the margin of a region can be sampled
    // too: below 0 gives index 0 with fraction 0, and n or more gives the source of the last
    // position with fraction 15. For d 100, n 40 and i 3 the index is 7 and the fraction 8, which
    // is 7.5. The index stays below d.
    std::int64_t s = 0;
    if (i < 0)
        s = 0;
    else if (i < n)
        s = d * i / n;
    else
        s = d * (n - 1) / n;
    index = static_cast<std::int32_t>(s);
    fraction = static_cast<std::int32_t>(std::clamp<std::int64_t>(d * i * 16 / n - s * 16, 0, 15));
}

}  // namespace

// Fills the pixel plane of the work buffer and leaves its mask as it is. At the last row or column
// of the layer the neighbour is the pixel itself.
void ResampleLayerRegion(const std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::int32_t rw,
                         std::int32_t rh, TLayerWork& work) {
    const IntRect& g = work.region;
    for (std::int32_t row = g.top; row < g.bottom; ++row) {
        std::int32_t y = 0, fy = 0;
        SourceOf(row, dh, rh, y, fy);
        const std::int32_t y1 = std::min(y + 1, dh - 1);
        for (std::int32_t column = g.left; column < g.right; ++column) {
            std::int32_t x = 0, fx = 0;
            SourceOf(column, dw, rw, x, fx);
            const std::int32_t x1 = std::min(x + 1, dw - 1);
            const std::uint8_t tl = layer[std::int64_t{y} * dw + x], tr = layer[std::int64_t{y} * dw + x1];
            const std::uint8_t bl = layer[std::int64_t{y1} * dw + x], br = layer[std::int64_t{y1} * dw + x1];
            std::uint8_t out = 0;
            // Below 64 none of the four bytes has weight and the blend would give 0 anyway, so it
            // is skipped.
            if ((tl | tr | bl | br) >= 64) out = BlendLayerBytes(tl, tr, bl, br, fx, fy);
            work.Pixels()[static_cast<std::size_t>(row - g.top) * static_cast<std::size_t>(g.Width()) +
                          (column - g.left)] = out;
        }
    }
}

// Goes over the layer's pixels and looks up the recorded position of each one, so enlarging leaves
// no gaps. The work buffer must already hold the runs and their mask.
void WriteScaledRegion(std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::uint8_t* changed,
                       std::uint8_t* drawn, std::int32_t rw, std::int32_t rh, TLayerWork& work) {
    const IntRect& g = work.region;
    if (g.IsEmpty() || dw <= 0 || dh <= 0 || rw <= 0 || rh <= 0) return;
    const IntRect dest = Intersect(
        {Scale(g.left, dw, rw), Scale(g.top, dh, rh), Scale(g.right, dw, rw), Scale(g.bottom, dh, rh)},
        {0, 0, dw, dh});
    const std::int32_t w = g.Width();
    const std::uint8_t* pixels = work.Pixels();
    const std::uint8_t* mask = work.Mask();
    for (std::int32_t y = dest.top; y < dest.bottom; ++y) {
        // For rh 30, dh 40 and y 5, m is 3 and fy is 60 - 48 = 12, which is row 3.75.
        const std::int64_t m = std::int64_t{rh} * y / dh;
        if (m < g.top || m >= g.bottom) continue;
        const auto fy = static_cast<std::int32_t>(std::int64_t{rh} * y * 16 / dh - m * 16);
        const std::int64_t r0 = m - g.top, r1 = std::min<std::int64_t>(r0 + 1, g.Height() - 1);
        for (std::int32_t x = dest.left; x < dest.right; ++x) {
            const std::int64_t o = std::int64_t{rw} * x / dw;
            if (o < g.left || o >= g.right) continue;
            const auto fx = static_cast<std::int32_t>(std::int64_t{rw} * x * 16 / dw - o * 16);
            const std::int64_t c0 = o - g.left, c1 = std::min<std::int64_t>(c0 + 1, w - 1);
            const std::int64_t a = r0 * w + c0, b = r0 * w + c1, c = r1 * w + c0, d = r1 * w + c1;
            // A pixel with no blob pixel among its four sources keeps its exact value and is not
            // put through the resampling.
            if (!(mask[a] | mask[b] | mask[c] | mask[d])) continue;
            const std::int64_t at = std::int64_t{y} * dw + x;
            layer[at] = BlendLayerBytes(pixels[a], pixels[b], pixels[c], pixels[d], fx, fy);
            Mark(changed, at);
            Mark(drawn, at);
        }
    }
}

// Like WriteScaledRegion, but the recorded pixels lie in the frame of the recorder's parent, which
// may be moved, scaled or turned within the root. It returns the clipped bounding box in layer
// pixels, which can be larger than the area written.
IntRect WriteTransformedRegion(TRecObjData& r, std::uint8_t* layer, std::int32_t dw, std::int32_t dh,
                               std::uint8_t* changed, std::int32_t rw, std::int32_t rh, TLayerWork& work) {
    TObj* parent = r.Owner().Parent;
    TObj* root = parent ? parent->Root : nullptr;
    if (!parent || !root || root->Width <= 0 || root->Height <= 0 || parent->Width <= 0 ||
        parent->Height <= 0)
        return {};
    // The parent's frame carried to the root's: origin and both unit axes, y downward as layer rows run.
    double xs[3] = {0, 1, 0}, ys[3] = {0, 0, -1};
    parent->PointsToAncestor(root, xs, ys, 3);
    // The three points give the parent's origin and the ends of its two unit axes. Subtracting the
    // origin leaves the axes as the columns of a 2 x 2 matrix.
    const double ox = xs[0], oy = -ys[0];
    const double ax = xs[1] - ox, ay = -ys[1] - oy, bx = xs[2] - ox, by = -ys[2] - oy;
    const double det = ax * by - bx * ay;
    // A parent squeezed to a line or a point has no inverse, and nothing is written.
    if (std::fabs(det) < 1e-12) return {};
    const double pw = parent->Width, ph = parent->Height, sw = root->Width, sh = root->Height;
    const auto toLayer = [&](double column, double row, double& lx, double& ly) {
        // Positions count from the centre. With rw 200 and a parent width of 100, column 150 lies
        // 25 units to the right of it.
        const double px = (column - std::trunc(rw / 2.0)) * pw / rw,
                     py = (row - std::trunc(rh / 2.0)) * ph / rh;
        lx = (ox + ax * px + bx * py) * dw / sw;
        ly = (oy + ay * px + by * py) * dh / sh;
    };
    const IntRect& g = work.region;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    // Under a turn any corner may be the outermost, so the box is taken over the four of them.
    for (const auto& [c, rr] :
         {std::pair{g.left, g.top}, {g.right, g.top}, {g.left, g.bottom}, {g.right, g.bottom}}) {
        double lx = 0, ly = 0;
        toLayer(c, rr, lx, ly);
        minX = std::min(minX, lx);
        maxX = std::max(maxX, lx);
        minY = std::min(minY, ly);
        maxY = std::max(maxY, ly);
    }
    // toLayer gives positions relative to the layer's centre; adding the half sizes makes them
    // indices. The loop below subtracts the same halves again.
    const std::int32_t hw = dw / 2, hh = dh / 2;
    const IntRect dest = Intersect(
        {static_cast<std::int32_t>(std::floor(minX)) + hw, static_cast<std::int32_t>(std::floor(minY)) + hh,
         static_cast<std::int32_t>(std::ceil(maxX)) + hw + 1,
         static_cast<std::int32_t>(std::ceil(maxY)) + hh + 1},
        {0, 0, dw, dh});
    const std::int32_t w = g.Width();
    std::uint8_t* drawn = r.snapshotWidth == dw && r.snapshotHeight == dh ? r.DrawnAreaMap() : nullptr;
    for (std::int32_t y = dest.top; y < dest.bottom; ++y) {
        for (std::int32_t x = dest.left; x < dest.right; ++x) {
            const double qx = (x - hw) * sw / dw - ox, qy = (y - hh) * sh / dh - oy;
            // The inverse matrix takes the layer pixel back into the parent's frame, and the next
            // step turns that into a recorded column and row.
            const double px = (by * qx - bx * qy) / det, py = (-ay * qx + ax * qy) / det;
            const double column = px * rw / pw + std::trunc(rw / 2.0),
                         row = py * rh / ph + std::trunc(rh / 2.0);
            const auto c = static_cast<std::int64_t>(std::floor(column)),
                       rr = static_cast<std::int64_t>(std::floor(row));
            // The box of a turned region also covers pixels outside the region itself, which are
            // passed over here.
            if (c < g.left || c >= g.right || rr < g.top || rr >= g.bottom) continue;
            const auto fx = static_cast<std::int32_t>((column - c) * 16),
                       fy = static_cast<std::int32_t>((row - rr) * 16);
            const std::int64_t c0 = c - g.left, c1 = std::min<std::int64_t>(c0 + 1, w - 1);
            const std::int64_t r0 = rr - g.top, r1 = std::min<std::int64_t>(r0 + 1, g.Height() - 1);
            const std::int64_t a = r0 * w + c0, b = r0 * w + c1, cc = r1 * w + c0, d = r1 * w + c1;
            const std::uint8_t* mask = work.Mask();
            if (!(mask[a] | mask[b] | mask[cc] | mask[d])) continue;
            const std::uint8_t* pixels = work.Pixels();
            const std::int64_t at = std::int64_t{y} * dw + x;
            layer[at] = BlendLayerBytes(pixels[a], pixels[b], pixels[cc], pixels[d], fx, fy);
            Mark(changed, at);
            Mark(drawn, at);
        }
    }
    return dest;
}

namespace {

// The runs of a layer blob and the page layer they go to; null while no board runs, for a damaged
// blob or without the layer.
TQzDrawDataCache* OpenDiff(TRecArrayData& blob, std::int32_t page, std::int32_t& rw, std::int32_t& rh,
                           std::vector<TLayerRun>& runs, TQzExeDM*& engine) {
    // The blob is read before the layer is looked up, so a damaged one does not cause a page to be
    // loaded. `engine` may be used once a layer has been returned.
    if (!BoardRunning || !ReadRuns(blob, rw, rh, runs)) return nullptr;
    engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
    TQzDrawDataCache* layer = engine ? engine->FindOrLoadLayer(page) : nullptr;
    return layer && layer->Planes ? layer : nullptr;
}

// The runs in a zeroed work buffer one pixel larger than they are, for a record part nested in
// another part, whose strokes go through that part's place, scale and turn.
IntRect WriteNested(TRecObjData& r, std::uint8_t* layer, std::int32_t dw, std::int32_t dh, std::uint8_t* changed,
                    const TRecArrayData& blob, std::int32_t rw, std::int32_t rh,
                    const std::vector<TLayerRun>& runs) {
    // Unlike ThroughWorkBuffer, this does not sample the layer first, because the recorded pixels
    // and the layer's do not share a frame. The margin has no weight, so edge pixels lose strength
    // but keep their colour.
    const TRunBounds b = BoundsOf(runs);
    TLayerWork work;
    work.region = {b.left - 1, b.top - 1, b.right + 1, b.bottom + 2};
    const IntRect& region = work.region;
    work.bytes.assign(static_cast<std::size_t>(region.Width()) * region.Height() * 2 + 4, 0);
    for (const TLayerRun& run : runs) {
        const std::size_t at =
            static_cast<std::size_t>(run.row - region.top) * static_cast<std::size_t>(region.Width()) +
            (run.column - region.left);
        std::memcpy(work.Pixels() + at, blob.data.data() + run.data, static_cast<std::size_t>(run.length));
        std::memset(work.Mask() + at, 1, static_cast<std::size_t>(run.length));
    }
    return WriteTransformedRegion(r, layer, dw, dh, changed, rw, rh, work);
}

// The board of a running export is drawn from the export's own copy of its page layer, taken at
// the recorded size: the played strokes go there, and the board's page stays as it is.
void ApplyToExportLayer(TRecObjData& r, TQzExeDM& engine, TObj& root, const TRecArrayData& blob,
                        std::int32_t rw, std::int32_t rh, const std::vector<TLayerRun>& runs) {
    // The export's copy is written in place, hence the cast. It already has the recorded size, so
    // runs outside a nested part need no scaling.
    auto* layer = const_cast<std::uint8_t*>(engine.GetPageLayerScaled(root, rw, rh, root.CurPage));
    if (!layer) return;
    TObj* parent = r.Owner().Parent;
    // A parent that has a parent itself is not the top part, so its own placement has to be
    // applied.
    if (parent && parent->Parent) {
        WriteNested(r, layer, rw, rh, nullptr, blob, rw, rh, runs);
    } else {
        for (const TLayerRun& run : runs)
            std::memcpy(layer + std::int64_t{run.row} * rw + run.column, blob.data.data() + run.data,
                        static_cast<std::size_t>(run.length));
    }
    // The other dirty flags are kept.
    TObj::SetDirtyFlags(root, root.DirtyFlags | DirtyFrame);
}

}  // namespace

// Writes the runs one way and leaves the blob unchanged, so it can be applied again.
void ApplyLayerDiff(TRecObjData& r, std::int32_t page, TRecArrayData& blob) {
    std::int32_t rw = 0, rh = 0;
    std::vector<TLayerRun> runs;
    TQzExeDM* engine = nullptr;
    TObj* root = r.Owner().Root;
    // For a recorder under the export's root this branch returns in every case, even when nothing
    // could be applied, so the board's own page is not touched. The page used is the root's
    // current one, not `page`.
    if (SimMainF && SimMainF->ExportRunning && root && root == SimMainF->ExportRoot) {
        engine = CommToKXLinkF ? CommToKXLinkF->Engine() : nullptr;
        if (BoardRunning && engine && ReadRuns(blob, rw, rh, runs))
            ApplyToExportLayer(r, *engine, *root, blob, rw, rh, runs);
        return;
    }
    TQzDrawDataCache* layer = OpenDiff(blob, page, rw, rh, runs, engine);
    if (!layer) return;
    const std::int32_t dw = layer->Width, dh = layer->Height;
    // This has to come before the writing, because the drawn-area map is marked only when the
    // snapshot has the layer's size.
    if (!r.layerSnapshot.empty() && (r.snapshotWidth != dw || r.snapshotHeight != dh))
        ResampleSnapshot(r, dw, dh);
    const TRunBounds b = BoundsOf(runs);
    TObj* parent = r.Owner().Parent;
    IntRect changed;
    if (parent && parent->Parent) {
        const IntRect written =
            WriteNested(r, layer->LayerPixels(), dw, dh, layer->FlagPlane(), blob, rw, rh, runs);
        // WriteNested returns layer pixels, so dw and dh are the sizes to scale from.
        changed = LayerToBoardView(written, dw, dh, *engine);
    } else if (rw == dw && rh == dh) {
        std::uint8_t* pixels = layer->LayerPixels();
        std::uint8_t* flags = layer->FlagPlane();
        std::uint8_t* drawn = r.snapshotWidth == dw && r.snapshotHeight == dh ? r.DrawnAreaMap() : nullptr;
        for (const TLayerRun& run : runs) {
            const std::int64_t at = std::int64_t{run.row} * dw + run.column;
            std::memcpy(pixels + at, blob.data.data() + run.data, static_cast<std::size_t>(run.length));
            if (flags) std::memset(flags + at, 1, static_cast<std::size_t>(run.length));
            if (drawn) std::memset(drawn + at, 1, static_cast<std::size_t>(run.length));
        }
        // The bottom bound is the last row, so + 2 gives an end one row beyond the changed ones.
        changed = LayerToBoardView({b.left, b.top, b.right, b.bottom + 2}, dw, dh, *engine);
    } else {
        const IntRect region = ThroughWorkBuffer(r, *layer, blob, rw, rh, runs, false);
        if (region.IsEmpty()) return;
        changed = LayerToBoardView(region, rw, rh, *engine);
    }
    ReportChange(r, *engine, *layer, page, changed);
}

// Swaps the runs with the layer, so the blob then holds what was there before and the next call
// puts it back. At equal sizes this is exact as long as the runs do not overlap. Bit 0x200 of the
// second list entry flips on each exchange that finds a layer. The drawn-area map is not marked.
void ExchangeLayerDiff(TRecObjData& r, std::int32_t page, TRecArrayData& blob) {
    std::int32_t rw = 0, rh = 0;
    std::vector<TLayerRun> runs;
    TQzExeDM* engine = nullptr;
    TQzDrawDataCache* layer = OpenDiff(blob, page, rw, rh, runs, engine);
    if (!layer) return;
    (*blob.ranges)[1] ^= 0x200;
    const std::int32_t dw = layer->Width, dh = layer->Height;
    IntRect changed;
    if (rw == dw && rh == dh) {
        std::uint8_t* pixels = layer->LayerPixels();
        std::uint8_t* flags = layer->FlagPlane();
        for (const TLayerRun& run : runs) {
            const std::int64_t at = std::int64_t{run.row} * dw + run.column;
            SwapBytes(pixels + at, blob.data.data() + run.data, static_cast<std::size_t>(run.length));
            if (flags) std::memset(flags + at, 1, static_cast<std::size_t>(run.length));
        }
        const TRunBounds b = BoundsOf(runs);
        changed = LayerToBoardView({b.left, b.top, b.right, b.bottom + 2}, dw, dh, *engine);
    } else {
        const IntRect region = ThroughWorkBuffer(r, *layer, blob, rw, rh, runs, true);
        if (region.IsEmpty()) return;
        changed = LayerToBoardView(region, rw, rh, *engine);
    }
    ReportChange(r, *engine, *layer, page, changed);
}

// Brings the snapshot and its drawn-area map to another layer size. An empty snapshot or a size of
// 0 or less leaves everything as it is.
void ResampleSnapshot(TRecObjData& r, std::int32_t width, std::int32_t height) {
    const std::int32_t ow = r.snapshotWidth, oh = r.snapshotHeight;
    if (r.layerSnapshot.empty() || ow <= 0 || oh <= 0 || width <= 0 || height <= 0) return;
    // The buffer holds two planes, pixels and then the map, each with two rows more than the
    // height. For 100 x 50 a plane takes 5200 bytes and the map starts there.
    const std::size_t plane = static_cast<std::size_t>(width) * (static_cast<std::size_t>(height) + 2);
    std::vector<std::uint8_t> fresh(plane * 2 + 4, 0);
    const std::uint8_t* old = r.layerSnapshot.data();
    const std::uint8_t* oldMap = old + static_cast<std::size_t>(ow) * (static_cast<std::size_t>(oh) + 2);
    for (std::int32_t i = 0; i < height; ++i) {
        std::int32_t y = 0, fy = 0;
        SourceOf(i, oh, height, y, fy);
        const std::int32_t y1 = std::min(y + 1, oh - 1);
        for (std::int32_t j = 0; j < width; ++j) {
            std::int32_t x = 0, fx = 0;
            SourceOf(j, ow, width, x, fx);
            const std::int32_t x1 = std::min(x + 1, ow - 1);
            const std::int64_t a = std::int64_t{y} * ow + x, b = std::int64_t{y} * ow + x1;
            const std::int64_t c = std::int64_t{y1} * ow + x, d = std::int64_t{y1} * ow + x1;
            const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(width) + j;
            fresh[at] = BlendLayerBytes(old[a], old[b], old[c], old[d], fx, fy);
            // The map is a yes or no and is not blended: a pixel counts as drawn if any of its
            // four sources was.
            fresh[plane + at] = (oldMap[a] | oldMap[b] | oldMap[c] | oldMap[d]) ? 1 : 0;
        }
    }
    // The sizes determine where the map starts, so they have to change together with the data.
    r.layerSnapshot = std::move(fresh);
    r.snapshotWidth = width;
    r.snapshotHeight = height;
}

}  // namespace tallisk
