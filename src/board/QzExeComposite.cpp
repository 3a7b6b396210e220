// Layers composed into pictures of other sizes: the page renderer, thumbnails, recordings and
// exports.  A layer at least three times the picture is box-averaged, others resampled bilinearly.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/ObjRender.h"

namespace tallisk {

namespace {

// The layer bytes at another size.
LayerBuffer ScaleLayerBytes(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                            std::int32_t newWidth, std::int32_t newHeight) {
    // A null buffer is handed straight back, and both callers test for it before they use the
    // result.
    LayerBuffer out = NewLayerBuffer(newWidth, newHeight, false);
    if (!out) return out;
    if (width == newWidth && height == newHeight) {
        std::memcpy(out.get(), source, static_cast<std::size_t>(std::int64_t{width} * height));
        return out;
    }
    // Averaging needs both directions to shrink at least threefold. 1920x1080 to 640x360 is
    // averaged, while 1920x1080 to 641x360 is resampled because 1920 is below 1923. The 64-bit
    // product keeps the tripled size from overflowing.
    if (width < 3 * std::int64_t{newWidth} || height < 3 * std::int64_t{newHeight}) {
        ResampleLayer(source, width, height, out.get(), newWidth, newHeight, true);
        return out;
    }
    // The box has the whole part of the ratio as its size, while its start is proportional: 1000
    // pixels onto 300 give boxes 3 wide starting at 0, 3, 6 and 10.
    const std::int64_t bw = std::max<std::int64_t>(width / newWidth, 1);
    const std::int64_t bh = std::max<std::int64_t>(height / newHeight, 1);
    for (std::int64_t y = 0; y < newHeight; ++y) {
        const std::int64_t y0 = y * height / newHeight;
        for (std::int64_t x = 0; x < newWidth; ++x) {
            const std::int64_t x0 = x * width / newWidth;
            std::uint32_t alpha = 0, sum = 0, r = 0, g = 0, b = 0;
            for (std::int64_t j = y0; j < std::min<std::int64_t>(y0 + bh, height); ++j) {
                const std::uint8_t* row = source + j * width;
                for (std::int64_t i = x0; i < std::min<std::int64_t>(x0 + bw, width); ++i) {
                    const std::uint8_t p = row[i];
                    // Bytes below the first drawn value count as empty and must not tint the
                    // average.
                    if (p < kFirstDrawnByte) continue;
                    const std::uint32_t a = AlphaLevel(p);
                    // The box takes its strongest alpha, not the mean, so a thin line survives the
                    // reduction: one pixel of alpha 3 among eight empty ones still gives 3. The
                    // colours are means weighted by alpha.
                    alpha = std::max(alpha, a);
                    sum += a;
                    r += RedLevel(p) * a;
                    g += GreenLevel(p) * a;
                    b += BlueLevel(p) * a;
                }
            }
            // A box without a drawn pixel has a sum of 0; the test avoids dividing by it and
            // leaves the byte as NewLayerBuffer delivered it.
            if (sum)
                out[static_cast<std::size_t>(y * newWidth + x)] =
                    PackLayerPixel(alpha, b / sum, g / sum, r / sum);
        }
    }
    return out;
}

// The bytes must have exactly the picture's width as their row length.
void CompositeBytes(const std::uint8_t* bytes, TImg& image) {
    for (std::int32_t y = 0; y < image.Height; ++y)
        CompositeLayerRow(bytes + std::int64_t{y} * image.Width, image.Row(y), image.Width);
}

}  // namespace

// The layer goes over what the picture already shows. With an empty layer or picture, or when no
// scaled buffer can be had, the picture stays as it is.
void TQzExeDM::CompositeLayerScaled(const std::uint8_t* layer, std::int32_t width, std::int32_t height,
                                    TImg& image) {
    if (!layer || width <= 0 || height <= 0 || !image.HasBuffer() || image.Width <= 0 || image.Height <= 0)
        return;
    if (width == image.Width && height == image.Height) {
        CompositeBytes(layer, image);
        return;
    }
    const LayerBuffer scaled = ScaleLayerBytes(layer, width, height, image.Width, image.Height);
    if (scaled) CompositeBytes(scaled.get(), image);
}

// Nearest-pixel drawing of the part of the board that the picture's PlaceRect covers. PlaceRect
// counts from the board's centre, so half the board size is added first: with a board 1000 high, a
// layer 500 high and top at -500, row 10 is board row 10 and layer row 5.
void TQzExeDM::DrawLayerInRect(TImg& image) {
    if (!Board || !LayerPixels || !image.HasBuffer() || Board->Width <= 0 || Board->Height <= 0) return;
    const std::int64_t bw = Board->Width, bh = Board->Height;
    for (std::int32_t row = 0; row < image.Height; ++row) {
        const std::int64_t by = std::int64_t{image.PlaceRect.top} + row + bh / 2;
        // Division rounds towards zero, so row -1 would otherwise land on layer row 0. Later rows
        // may still reach the board, hence no break here; past the lower edge none can.
        if (by < 0) continue;
        const std::int64_t ly = by * LayerHeight / bh;
        if (ly >= LayerHeight) break;
        const std::uint8_t* layer = LayerPixels + ly * LayerWidth;
        std::uint32_t* out = image.Row(row);
        for (std::int32_t col = 0; col < image.Width; ++col) {
            const std::int64_t bx = std::int64_t{image.PlaceRect.left} + col + bw / 2;
            if (bx < 0) continue;
            const std::int64_t lx = bx * LayerWidth / bw;
            if (lx >= LayerWidth) break;
            CompositeLayerPixel(layer[lx], out[col]);
        }
    }
}

// A negative page means the layer now in use; other numbers go through the layer cache, which may
// load the page.
void TQzExeDM::DrawLayerScaledTo(TImg& image, std::int32_t page) {
    if (page < 0) {
        CompositeLayerScaled(LayerPixels, LayerWidth, LayerHeight, image);
        return;
    }
    if (!Board) return;
    TQzDrawDataCache* entry = FindOrLoadLayer(page);
    if (entry && entry->Planes)
        CompositeLayerScaled(entry->LayerPixels(), entry->Width, entry->Height, image);
}

// Keeps one page's layer between calls, found again by board pointer and page number alone. A null
// board just drops it, and a null image loads it without drawing.
void TQzExeDM::DrawPageLayerTo(TObj* board, TImg* image, std::int32_t page) {
    if (!board || board != PageLayerCacheBoard || page != PageLayerCachePage) {
        PageLayerCache.reset();
        PageLayerCacheBoard = nullptr;
        PageLayerCachePage = -1;
    }
    if (!board) return;
    if (!PageLayerCache) {
        std::int32_t w = 0, h = 0;
        // The key is set only after a successful read, so a page without a layer is tried again on
        // the next call.
        PageLayerCache = ReadDrawData(*board, page, w, h);
        if (!PageLayerCache) return;
        PageLayerCacheBoard = board;
        PageLayerCachePage = page;
        PageLayerCacheWidth = w;
        PageLayerCacheHeight = h;
    }
    if (!image) return;
    const TViewArea area = RunViewServices().ViewArea();
    if (!area.On) {
        CompositeLayerScaled(PageLayerCache.get(), PageLayerCacheWidth, PageLayerCacheHeight, *image);
        return;
    }
    // The run engine's view-area export: only the area's part of the layer.
    const std::int32_t w = PageLayerCacheWidth, h = PageLayerCacheHeight;
    // Turns a fraction into a pixel edge within the layer: 0.25 of 800 gives 200, and values
    // outside 0 to 1 stop at the edges.
    const auto at = [](double f, std::int32_t n) {
        return static_cast<std::int32_t>(std::clamp(std::floor(f * n), 0.0, static_cast<double>(n)));
    };
    const std::int32_t l = at(area.Left, w), t = at(area.Top, h), r = at(area.Right, w),
                       b = at(area.Bottom, h);
    if (r <= l || b <= t) return;
    // The area is copied into a buffer of its own because the scaler expects rows without gaps; it
    // then fills the whole picture.
    LayerBuffer part = NewLayerBuffer(r - l, b - t, false);
    if (!part) return;
    for (std::int32_t y = t; y < b; ++y)
        std::memcpy(part.get() + std::int64_t{y - t} * (r - l),
                    PageLayerCache.get() + std::int64_t{y} * w + l, static_cast<std::size_t>(r - l));
    CompositeLayerScaled(part.get(), r - l, b - t, *image);
}

// The result points into the shared page cache, which keeps ownership. It holds until a later call
// here or to DrawPageLayerTo drops or rescales that cache. The cache itself takes on the asked
// size.
const std::uint8_t* TQzExeDM::GetPageLayerScaled(TObj& board, std::int32_t width, std::int32_t height,
                                                 std::int32_t page) {
    if (width <= 0 || height <= 0) return nullptr;
    DrawPageLayerTo(&board, nullptr, page);
    if (!PageLayerCache) {
        // A page without draw data still gets a layer of the asked size, kept under its key like a
        // loaded one.
        PageLayerCache = NewLayerBuffer(width, height, false);
        if (!PageLayerCache) return nullptr;
        PageLayerCacheBoard = &board;
        PageLayerCachePage = page;
        PageLayerCacheWidth = width;
        PageLayerCacheHeight = height;
    } else if (PageLayerCacheWidth != width || PageLayerCacheHeight != height) {
        LayerBuffer scaled =
            ScaleLayerBytes(PageLayerCache.get(), PageLayerCacheWidth, PageLayerCacheHeight, width, height);
        // On failure the cached layer and its recorded size stay as they were.
        if (!scaled) return nullptr;
        PageLayerCache = std::move(scaled);
        PageLayerCacheWidth = width;
        PageLayerCacheHeight = height;
    }
    return PageLayerCache.get();
}

}  // namespace tallisk
