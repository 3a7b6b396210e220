// Bilinear samples, resizing, box-averaged thumbnails and stretching onto platform canvases.
#include "imaging/Resample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/Bilinear.h"

namespace tallisk {

using imaging_internal::BilinearAt;

// Positions count in 1/1024 pixel, so x = 1536 means 1.5 columns. Width goes in twice, as the row
// stride and as the picture's width, because this buffer has no gap between rows. Without a buffer
// the answer is 0, fully transparent.
std::uint32_t TImg::SampleBilinear(std::int32_t x, std::int32_t y) const {
    if (!HasBuffer()) return 0;
    return BilinearAt(Pixels.get(), Width, Width, Height, x, y);
}

// Nothing is pulled to the edge: a position outside the accepted range gives 0. For Width 10 that
// range is x from -1024 to 10240, both included. The products are 64-bit because Width * 1024
// leaves the int32 range from Width 2097152 on.
std::uint32_t TImg::SampleBilinearClamped(std::int32_t x, std::int32_t y) const {
    if (x < -1024 || y < -1024 || std::int64_t{x} > std::int64_t{Width} * 1024 ||
        std::int64_t{y} > std::int64_t{Height} * 1024)
        return 0;
    return SampleBilinear(x, y);
}

void TImg::Resample(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        MakeEmpty();
        FullRect = PlaceRect;
        Quality = 0;
        return;
    }
    // The new buffer is filled while the old one is still in place, since BilinearAt reads the old
    // pixels with the old Width and Height; the members change only after the loop. If no buffer
    // can be had, the picture still takes the new size and place, without pixels.
    PixelBuffer fresh = NewPixelBuffer(width, height);
    if (fresh && HasBuffer()) {
        // Source columns are the same for every row, so they are worked out once. From Width 4 to
        // width 8, j = 3 gives 4 * 1024 * 3 / 8 = 1536, column 1.5.
        std::vector<std::int64_t> columns(static_cast<std::size_t>(width));
        for (std::int32_t j = 0; j < width; ++j)
            columns[static_cast<std::size_t>(j)] =
                static_cast<std::int64_t>(static_cast<double>(Width) * 1024.0 * j / width);
        for (std::int32_t i = 0; i < height; ++i) {
            const auto y = static_cast<std::int64_t>(static_cast<double>(Height) * 1024.0 * i / height);
            std::uint32_t* out = fresh.get() + std::int64_t{i} * width;
            for (std::int32_t j = 0; j < width; ++j)
                out[j] = BilinearAt(Pixels.get(), Width, Width, Height, columns[static_cast<std::size_t>(j)], y);
        }
    }
    Pixels = std::move(fresh);
    Width = width;
    Height = height;
    PlaceRect = CentredRect(width, height);
    FullRect = PlaceRect;
    Quality = 0;
}

// Averages boxes in one pass down the source: each pixel joins the sums of its destination column,
// and a destination row is written once the next source row belongs to a later one. One row of
// sums is enough, however tall the source.
void TImg::ReduceInto(TImg& dest) const {
    if (!HasBuffer() || !dest.HasBuffer() || Width <= 0 || Height <= 0 || dest.Width <= 0 || dest.Height <= 0)
        return;
    const std::int64_t w = Width;
    const std::int64_t h = Height;
    const std::int64_t n = dest.Width;
    const std::int64_t m = dest.Height;
    struct Sums {
        std::uint64_t count, a, r, g, b;
    };
    std::vector<Sums> sums(static_cast<std::size_t>(n));
    std::vector<std::int32_t> target(static_cast<std::size_t>(w));
    // With 5 source and 2 destination columns, x = 0 to 4 go to 0, 0, 0, 1, 1.
    for (std::int64_t x = 0; x < w; ++x) target[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(n * x / w);
    std::fill(sums.begin(), sums.end(), Sums{});
    std::int64_t current = 0;
    for (std::int64_t r = 0; r < h; ++r) {
        const std::uint32_t* src = Row(static_cast<std::int32_t>(r));
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t p = src[x];
            Sums& s = sums[static_cast<std::size_t>(target[static_cast<std::size_t>(x)])];
            ++s.count;
            s.a += p >> 24;
            s.r += (p >> 16) & 0xFF;
            s.g += (p >> 8) & 0xFF;
            s.b += p & 0xFF;
        }
        // The destination row of the next source row. With h = 5 and m = 2 it runs 0, 0, 1, 1, 2,
        // so source rows 0 to 2 make row 0, and 3 and 4 make row 1.
        const std::int64_t t = m * (r + 1) / h;
        if (t == current && r != h - 1) continue;
        std::uint32_t* out = dest.Row(static_cast<std::int32_t>(current));
        std::uint32_t previous = 0;
        for (std::int64_t c = 0; c < n; ++c) {
            const Sums& s = sums[static_cast<std::size_t>(c)];
            // A destination wider than the source has columns that no pixel falls into; they
            // repeat their left neighbour. Column 0 gets source column 0, so `previous` is set by
            // then.
            if (s.count == 0) {
                out[c] = previous;
                continue;
            }
            const std::uint64_t k = s.count;
            // Adding k / 2 rounds to the nearest value: a sum of 5 over 3 pixels gives (5 + 1) / 3
            // = 2. Alpha is averaged apart from the colours, so a transparent pixel's colour
            // weighs as much as an opaque one's.
            const auto avg = [&](std::uint64_t sum) { return static_cast<std::uint32_t>((sum + k / 2) / k); };
            previous = avg(s.a) << 24 | avg(s.r) << 16 | avg(s.g) << 8 | avg(s.b);
            out[c] = previous;
        }
        std::fill(sums.begin(), sums.end(), Sums{});
        current = t;
    }
}

namespace {

// Fills rows [first, last) of the canvas rectangle into the bitmap, from its first row on.
void FillStretchRows(const TImg& image, platform::Bitmap& bitmap, const std::vector<std::int32_t>& columns,
                     std::int64_t first, std::int64_t last, std::int64_t top, std::int64_t height) {
    const std::int64_t width = static_cast<std::int64_t>(columns.size());
    for (std::int64_t row = first; row < last; ++row) {
        // Counted from the rectangle's top, not the band's, so that bands pick the same source
        // rows as one bitmap would and meet without a seam.
        const std::int64_t y = row - top;
        const std::uint32_t* src = image.Row(static_cast<std::int32_t>(image.Height * y / height));
        std::uint32_t* out = bitmap.Row32(static_cast<std::int32_t>(row - first));
        // At equal widths columns[x] is x, so the whole row can be copied.
        if (width == image.Width) {
            std::memcpy(out, src, static_cast<std::size_t>(width) * 4);
            continue;
        }
        for (std::int64_t x = 0; x < width; ++x) out[x] = src[columns[static_cast<std::size_t>(x)]];
    }
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division cuts toward zero: -5 / 16 is 0, and this step makes it -1. Exact quotients such as
    // -32 / 16 stay as they are.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// Stretches by picking single source pixels, without blending. An empty or reversed rectangle, or
// a bitmap that cannot be created, draws nothing and is not reported.
void TImg::StretchToCanvas(TCanvas& canvas, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom) const {
    const std::int64_t w = std::int64_t{right} - left;
    const std::int64_t h = std::int64_t{bottom} - top;
    if (!HasBuffer() || Width <= 0 || Height <= 0 || w <= 0 || h <= 0) return;
    std::vector<std::int32_t> columns(static_cast<std::size_t>(w));
    for (std::int64_t x = 0; x < w; ++x)
        columns[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(x * Width / w);
    platform::Bitmap bitmap;
    if (w * h <= kStretchOneBitmapPixels) {
        if (!bitmap.Create(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h))) return;
        FillStretchRows(*this, bitmap, columns, top, bottom, top, h);
        canvas.DrawBitmap(left, top, bitmap, static_cast<std::int32_t>(h));
        return;
    }
    if (!bitmap.Create(static_cast<std::int32_t>(w), kStretchBandRows)) return;
    // Bands sit on multiples of 16 canvas rows (floored, so a rectangle above row 0 is covered too).
    const std::int64_t firstBand = FloorDiv(top, kStretchBandRows);
    // Rounded up, so a partly covered last band counts. Top -5 and bottom 20 give bands -1 to 1,
    // cut below to rows -5 to 0, 0 to 16 and 16 to 20, ends excluded.
    const std::int64_t endBand = FloorDiv(std::int64_t{bottom} + kStretchBandRows - 1, kStretchBandRows);
    for (std::int64_t k = firstBand; k < endBand; ++k) {
        const std::int64_t first = std::max<std::int64_t>(k * kStretchBandRows, top);
        const std::int64_t last = std::min<std::int64_t>(k * kStretchBandRows + kStretchBandRows, bottom);
        if (last <= first) continue;
        FillStretchRows(*this, bitmap, columns, first, last, top, h);
        // A cut band fills only the first rows of the reused bitmap; the row count keeps what the
        // previous band left further down off the canvas.
        canvas.DrawBitmap(left, static_cast<std::int32_t>(first), bitmap, static_cast<std::int32_t>(last - first));
    }
}

void StretchImageToCanvas(const TImg& image, TCanvas& canvas, const IntRect& rect) {
    image.StretchToCanvas(canvas, rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace tallisk
