/*
 * Holds a page layer decoded in memory and moves it between the page's stream, a blank plane and
 * other sizes. Load takes the stream's own size when the header is good and the rule's size
 * otherwise; Rescale can then bring the layer to the rule's size through ResampleTo. Resampling
 * blends four neighbouring source pixels, with colour weighted by alpha. Planes, Width and Height
 * change together, and Dirty is dropped by loading, by clearing and by writing a layer that has
 * drawn pixels.
 */
#include "board/QzDrawDataCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/LayerPixel.h"
#include "container/VFile.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

std::uint8_t Resampled(std::uint8_t a, std::uint8_t b, std::uint8_t e, std::uint8_t f, std::int64_t fx,
                       std::int64_t fy) {
    if (a == b && a == e && a == f) return a;
    if (a < kFirstDrawnByte && b < kFirstDrawnByte && e < kFirstDrawnByte && f < kFirstDrawnByte) return 0;
    const LayerSample upper = SampleLayerPair(a, b, fx, 16);
    const LayerSample lower = SampleLayerPair(e, f, fx, 16);
    // Each row's colour counts by its weight and its nearness: at fy = 64 the upper row has 192
    // parts and the lower 64. Two weightless rows would divide by zero, hence the early 0.
    const std::int64_t qu = upper.weight * (256 - fy);
    const std::int64_t ql = lower.weight * fy;
    const std::int64_t sum = qu + ql;
    if (sum == 0) return 0;
    const auto channel = [&](std::int64_t u, std::int64_t l) {
        return static_cast<std::uint32_t>((((u * qu + l * ql) / sum) + 8) >> 4);
    };
    return PackLayerPixel(static_cast<std::uint32_t>(((sum >> 8) + 128) >> 8),
                          channel(upper.blue, lower.blue), channel(upper.green, lower.green),
                          channel(upper.red, lower.red));
}

// The source position of a target index and its fraction 0..255.
void SourceStep(std::int64_t i, std::int64_t from, std::int64_t to, std::int64_t& index,
                std::int64_t& fraction) {
    // Enlarging 100 to 200, target 5 lies at 2.5: index 2 and fraction 128. The clamp catches
    // rounding in the floating-point step, so the fraction fits the byte it is stored in.
    index = i * from / to;
    fraction = static_cast<std::int64_t>(static_cast<double>(i) * 256.0 * static_cast<double>(from) /
                                             static_cast<double>(to) -
                                         256.0 * static_cast<double>(index));
    fraction = std::clamp<std::int64_t>(fraction, 0, 255);
}

}  // namespace

void LayerSizeRule(const TObj* board, bool fineDrawing, std::int32_t& width, std::int32_t& height) {
    if (!board) {
        width = height = 100;
        return;
    }
    width = board->Width;
    height = board->Height;
    // A board of 2048 x 1000 becomes 4096 x 2000; one of 2049 x 1000 stays as it is, since both
    // sides double or neither does.
    if (fineDrawing && 2 * std::int64_t{width} <= 4096 && 2 * std::int64_t{height} <= 4096) {
        width *= 2;
        height *= 2;
    }
}

void ResampleLayer(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* out,
                   std::int32_t newWidth, std::int32_t newHeight, bool repeatEdges) {
    if (width <= 0 || height <= 0 || newWidth <= 0 || newHeight <= 0) return;
    // The source column of each target column, its fraction and its right neighbour, and for each
    // source column the first target column that starts at or after it.
    std::vector<std::int32_t> column(static_cast<std::size_t>(newWidth)), next(column.size());
    std::vector<std::uint8_t> fraction(column.size());
    std::vector<std::int32_t> firstTarget(static_cast<std::size_t>(width) + 1, newWidth);
    for (std::int64_t x = newWidth; x-- > 0;) {
        std::int64_t sx = 0, fx = 0;
        SourceStep(x, width, newWidth, sx, fx);
        column[x] = static_cast<std::int32_t>(sx);
        next[x] = static_cast<std::int32_t>(sx + 1 < width ? sx + 1 : sx);
        fraction[x] = static_cast<std::uint8_t>(fx);
    }
    // The source columns never fall as x grows, so one sweep fills the table. From 100 to 200
    // columns, firstTarget[8] is 16.
    for (std::int32_t x = 0, s = 0; s <= width; ++s) {
        while (x < newWidth && column[x] < s) ++x;
        firstTarget[static_cast<std::size_t>(s)] = x;
    }
    static const std::uint8_t kEmpty[9] = {};
    const auto emptyWord = [](const std::uint8_t* p) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return word == 0 && p[8] == 0;
    };
    for (std::int64_t y = 0; y < newHeight; ++y) {
        std::int64_t sy = 0, fy = 0;
        SourceStep(y, height, newHeight, sy, fy);
        const std::uint8_t* upper = source + sy * width;
        const bool lastRow = sy + 1 >= height;
        // A missing lower row reads as empty, which fades the last row out, unless edges repeat.
        const std::uint8_t* lower = lastRow ? (repeatEdges ? upper : nullptr) : upper + width;
        std::uint8_t* row = out + y * newWidth;
        std::int32_t x = 0;
        while (x < newWidth) {
            // Eight source bytes (and the neighbour after them) empty in both rows give target
            // bytes of 0, which the zeroed target already holds.
            const std::int32_t block = column[x] & ~7;
            // The strict bound keeps the ninth byte, the right neighbour of the block's last
            // column, within the row. The jump goes to the first target column that samples beyond
            // the block.
            if (block + 8 < width && emptyWord(upper + block) && emptyWord(lower ? lower + block : kEmpty)) {
                x = std::max(firstTarget[static_cast<std::size_t>(block) + 8], x + 1);
                continue;
            }
            const std::int32_t sx = column[x], nx = next[x];
            const std::uint8_t e = lower ? lower[sx] : 0;
            const std::uint8_t f = lower ? lower[nx] : 0;
            const std::uint8_t value = Resampled(upper[sx], upper[nx], e, f, fraction[x], fy);
            if (value != 0) row[x] = value;
            ++x;
        }
    }
}

void TQzDrawDataCache::TakeBlank(std::int32_t width, std::int32_t height) {
    Planes = NewLayerBuffer(width, height, true);
    Width = Planes ? width : 0;
    Height = Planes ? height : 0;
}

bool TQzDrawDataCache::Load(bool fineDrawing) {
    Dirty = false;
    std::int32_t width = 0, height = 0;
    if (Board && Board->PFile) {
        TVFile stream(Board->PFile.get(), LayerStreamName(Page));
        if (ReadLayerSize(stream, width, height)) {
            if (width != Width || height != Height || !Planes) TakeBlank(width, height);
            // Decoding writes exactly width x height bytes, so reused planes need no clearing
            // first; the spare rows and the flags behind them are not touched.
            if (Planes) DecodeLayer(stream, Planes.get(), std::int64_t{width} * height);
            return false;
        }
    }
    LayerSizeRule(Board, fineDrawing, width, height);
    TakeBlank(width, height);
    return true;
}

void TQzDrawDataCache::WriteTo(TVFile& stream) {
    if (!Planes) {
        stream.Clear();
        return;
    }
    WriteLayerStream(stream, Width, Height, Planes.get());
    // A layer without a drawn pixel leaves the stream empty and so keeps its dirty mark.
    if (stream.GetSize() > 0) Dirty = false;
}

void TQzDrawDataCache::Save() {
    if (!Board || !Board->PFile) return;
    TVFile stream(Board->PFile.get(), LayerStreamName(Page));
    WriteTo(stream);
}

void TQzDrawDataCache::Rescale(bool fineDrawing) {
    std::int32_t width = 0, height = 0;
    LayerSizeRule(Board, fineDrawing, width, height);
    if (width == Width && height == Height && Planes) return;
    ResampleTo(width, height);
}

void TQzDrawDataCache::ResampleTo(std::int32_t width, std::int32_t height) {
    LayerBuffer planes = NewLayerBuffer(width, height, true);
    // The old planes are let go once the new ones are filled; when memory is short the layer keeps
    // its pixels and size.
    if (!planes) return;
    if (Planes && Width > 0 && Height > 0)
        ResampleLayer(Planes.get(), Width, Height, planes.get(), width, height, false);
    Planes = std::move(planes);
    Width = width;
    Height = height;
}

void TQzDrawDataCache::ClearPixels() {
    // Picture rows alone: the spare rows and the flag plane keep their content.
    if (Planes) std::memset(Planes.get(), 0, static_cast<std::size_t>(std::int64_t{Width} * Height));
    Dirty = false;
}

}  // namespace tallisk
