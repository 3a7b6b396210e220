/*
 * Creates, fills, tints, measures, resizes and blits 32-bit pixel images. Buffer requests pass
 * through BufferBytes, which works out the size, and TryAllocate, which applies the limit, before
 * reaching a replaceable allocator; TImg::Allocate can add one retry after an installed hook has
 * released caches. The allocator and the hook are state shared by the whole program. Drawing
 * methods widen rectangles to 64 bits, clip them to the target buffer and only then turn place
 * coordinates into pixel addresses. A null buffer marks an empty image or a failed allocation, so
 * HasBuffer is tested before pixels are touched.
 */
#include "imaging/Image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "common/MsgBox.h"
#include "imaging/Composite.h"

namespace tallisk {

namespace {

// NewUnclearedPixelBuffer compares against this function's address to tell whether the default
// allocator is still in place.
void* CallocPixels(std::size_t bytes) { return TakeZeroedBlock(bytes); }

PixelAllocFn gPixelAlloc = CallocPixels;

// A function-local static is built on first use, so the hook can be set or run even during another
// file's static initialisation.
ReleaseImageCachesFn& ReleaseHook() {
    static ReleaseImageCachesFn hook;
    return hook;
}

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Null stands for a refused size as well as for a failed allocation, so the -1 of BufferBytes can
// be passed in without its own test. The result is a bare pointer that the caller must put into a
// PixelBuffer, whose deleter gives the block back.
std::uint32_t* TryAllocate(std::int64_t bytes, PixelAllocFn alloc) {
    if (bytes <= 0 || bytes > kMaxPixelBufferBytes) return nullptr;
    return static_cast<std::uint32_t*>(alloc(static_cast<std::size_t>(bytes)));
}

// Width x 4 x (height + 2), or -1 when that exceeds the buffer limit (checked before multiplying).
std::int64_t BufferBytes(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height < 0) return -1;
    // For a 5 x 4 picture the limit divided by 20 is 107374182, far above 6 rows, and the result
    // is 5 * 4 * 6 = 120 bytes.
    if (height + 2 > kMaxPixelBufferBytes / (width * 4)) return -1;
    return width * 4 * (height + 2);
}

std::int32_t ClampOpacity(std::int32_t opacity) { return std::clamp(opacity, 0, 255); }

// A rectangle in 64 bits, so that clipping never overflows.
struct Span64 {
    std::int64_t left, top, right, bottom;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

Span64 ToSpan(const IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Disjoint inputs give an inverted rectangle: 0..5 against 8..10 has left 8 and right 5. Callers
// must test IsEmpty before using a difference as a pixel count.
Span64 Clip(const Span64& a, const Span64& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The area the buffer covers in place coordinates.
Span64 BufferSpan(const TImg& img) {
    // Right and bottom come from Width and Height and not from PlaceRect, so clipping follows the
    // sizes by which the rows are laid out even if the two disagree.
    const std::int64_t left = img.PlaceRect.left;
    const std::int64_t top = img.PlaceRect.top;
    return {left, top, left + img.Width, top + img.Height};
}

// The pixel at place coordinates (x, y); the caller has clipped to the buffer.
std::uint32_t* PixelPtr(TImg& img, std::int64_t x, std::int64_t y) {
    // With a picture 5 wide placed at (-2, -2), the point (0, 1) is buffer index 3 * 5 + 2 = 17.
    // The 64-bit arguments keep the product from overflowing.
    return img.Pixels.get() + (y - img.PlaceRect.top) * img.Width + (x - img.PlaceRect.left);
}
const std::uint32_t* PixelPtr(const TImg& img, std::int64_t x, std::int64_t y) {
    return img.Pixels.get() + (y - img.PlaceRect.top) * img.Width + (x - img.PlaceRect.left);
}

bool AnyVisible(const std::uint32_t* row, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        // The alpha is the top byte, so colour left in a transparent pixel such as 0x00FFFFFF does
        // not count as visible.
        if (row[x] >> 24) return true;
    }
    return false;
}

}  // namespace

ReleaseImageCachesFn SetReleaseImageCaches(ReleaseImageCachesFn fn) {
    return std::exchange(ReleaseHook(), std::move(fn));
}

void ReleaseImageCaches() {
    // Calling an empty std::function throws, hence the test.
    if (ReleaseHook()) ReleaseHook()();
}

PixelAllocFn SetPixelAllocatorForTest(PixelAllocFn fn) {
    // Null puts the default back, so the stored pointer is never null and callers need not test
    // it. The returned one can be passed in again to undo the change.
    return std::exchange(gPixelAlloc, fn ? fn : CallocPixels);
}

PixelBuffer NewPixelBuffer(std::int64_t width, std::int64_t height) {
    // Refusing larger sizes first keeps width * 4 in BufferBytes within 64 bits and lets the
    // dimensions fit the int32 fields of a picture.
    if (width > kInt32Max || height > kInt32Max) return nullptr;
    return PixelBuffer(TryAllocate(BufferBytes(width, height), gPixelAlloc));
}

PixelBuffer NewUnclearedPixelBuffer(std::int64_t width, std::int64_t height) {
    if (width > kInt32Max || height > kInt32Max) return nullptr;
    // An allocator put in by a test sees this request like any other.
    const PixelAllocFn alloc = gPixelAlloc == CallocPixels ? TakeUnclearedBlock : gPixelAlloc;
    PixelBuffer buffer(TryAllocate(BufferBytes(width, height), alloc));
    // The spare rows begin right after the last picture pixel: for 5 x 4 these are indexes 20 to
    // 29.
    if (buffer) std::fill_n(buffer.get() + width * height, width * 2, 0u);
    return buffer;
}

IntRect CentredRect(std::int32_t width, std::int32_t height) {
    // The division drops the half, so an odd size reaches one pixel further right and down: 7 runs
    // from -3 to 4. BlendCentred halves sizes the same way, and the two must stay in step.
    const std::int32_t left = -(width / 2);
    const std::int32_t top = -(height / 2);
    return {left, top, static_cast<std::int32_t>(std::int64_t{left} + width),
            static_cast<std::int32_t>(std::int64_t{top} + height)};
}

// FullRect, SourceFile and Quality are left alone; a caller that wants FullRect to follow has to
// set it afterwards.
void TImg::MakeEmpty() {
    Width = 0;
    Height = 0;
    Pixels.reset();
    PlaceRect = {};
}

// When memory runs short, the requested size and placement stay set with a null buffer, so a
// nonzero Width does not prove that pixels exist. FullRect and Quality are left to the caller.
void TImg::Allocate(std::int64_t width, std::int64_t height, const IntRect& place, bool retry) {
    // The old block goes back before the new one is requested, so the two need not fit in memory
    // together. A caller that still needs the old pixels must move them out first, as ResizeCanvas
    // does.
    Pixels.reset();
    // A negative size is as meaningless as a zero one; a 5 x 0 picture still gets its spare rows.
    if (width <= 0 || height < 0) {
        MakeEmpty();
        return;
    }
    std::int64_t bytes = -1;  // refused: the size does not even fit the fields
    if (width <= kInt32Max && height <= kInt32Max) {
        Width = static_cast<std::int32_t>(width);
        Height = static_cast<std::int32_t>(height);
        PlaceRect = place;
        bytes = BufferBytes(width, height);
    } else {
        // `bytes` stays -1 here, so both attempts below are refused; with `retry` the caches are
        // still released and the message still appears.
        MakeEmpty();
    }
    std::uint32_t* buffer = TryAllocate(bytes, gPixelAlloc);
    if (!buffer && retry) {
        ReleaseImageCaches();
        buffer = TryAllocate(bytes, gPixelAlloc);
        if (!buffer) ShowErrorBox("ﾒﾓﾘが足りません (Image)");
    }
    Pixels.reset(buffer);
}

// Takes over the buffer without copying. The size is not compared with `place`, so the caller must
// pass a rectangle of the picture's dimensions.
void TImg::TakePicture(DecodedPicture&& picture, const IntRect& place) {
    Width = picture.Width;
    Height = picture.Height;
    Pixels = std::move(picture.Pixels);
    PlaceRect = place;
    FullRect = place;
}

TImg::TImg(std::int32_t width, std::int32_t height) {
    Allocate(width, height, CentredRect(width, height), true);
    FullRect = PlaceRect;
}

TImg::TImg(std::int32_t width, std::int32_t height, const TImg& source) : TImg(width, height) {
    if (!HasBuffer() || !source.HasBuffer() || source.Width <= 0 || source.Height <= 0 || Height <= 0) return;
    // The column map is worked out once and reused for each row, saving a division per pixel. From
    // 4 to 8 columns, x = 5 reads 5 * 4 / 8 = 2 and the last, x = 7, reads 3, so the index stays
    // below the source width.
    std::vector<std::int32_t> column(static_cast<std::size_t>(Width));
    for (std::int32_t x = 0; x < Width; ++x) {
        column[x] = static_cast<std::int32_t>(std::int64_t{x} * source.Width / Width);
    }
    for (std::int32_t y = 0; y < Height; ++y) {
        const std::uint32_t* src =
            source.Row(static_cast<std::int32_t>(std::int64_t{source.Height} * y / Height));
        std::uint32_t* dst = Row(y);
        for (std::int32_t x = 0; x < Width; ++x) dst[x] = src[column[x]];
    }
}

TImg::TImg(const IntRect& rect) {
    Allocate(rect.Width(), rect.Height(), rect, true);
    FullRect = PlaceRect;
}

void TImg::Reshape(const IntRect& rect) {
    if (HasBuffer() && rect.Width() == Width && rect.Height() == Height) {
        PlaceRect = rect;
    } else {
        Allocate(rect.Width(), rect.Height(), rect, true);
    }
    FullRect = PlaceRect;
    // The picture no longer stands for stored data after this, so the link and the quality are
    // cleared even when the buffer was kept.
    SourceFile = nullptr;
    Quality = 0;
}

// Both images then point to the same stream, which neither owns. A source that has a size but no
// buffer still gives the copy a zeroed buffer if memory allows.
TImg::TImg(const TImg& other) : FullRect(other.FullRect), SourceFile(other.SourceFile) {
    Allocate(other.Width, other.Height, other.PlaceRect, true);
    if (HasBuffer() && other.HasBuffer()) {
        std::memcpy(Pixels.get(), other.Pixels.get(),
                    static_cast<std::size_t>(Width) * 4 * (static_cast<std::size_t>(Height) + 2));
    }
}

TImg& TImg::Fill(std::uint32_t value) {
    // Stops at the end of the picture, so the spare rows keep their contents.
    if (HasBuffer()) std::fill_n(Pixels.get(), std::int64_t{Width} * Height, value);
    return *this;
}

void TImg::FillRect(const IntRect& rect, std::uint32_t value) {
    if (!HasBuffer()) return;
    const Span64 c = Clip(ToSpan(rect), BufferSpan(*this));
    if (c.IsEmpty()) return;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        std::fill_n(PixelPtr(*this, c.left, y), c.right - c.left, value);
    }
}

void TImg::TintRect(const IntRect& rect, std::uint32_t colour, std::int32_t opacity) {
    if (!HasBuffer()) return;
    // The two alphas multiply: a colour alpha of 128 at opacity 128 gives 128 * 128 / 255 = 64.
    const std::uint32_t a = (colour >> 24) * static_cast<std::uint32_t>(ClampOpacity(opacity)) / 255;
    if (a == 0) return;
    const Span64 c = Clip(ToSpan(rect), BufferSpan(*this));
    if (c.IsEmpty()) return;
    const std::uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        std::uint32_t* row = PixelPtr(*this, c.left, y);
        for (std::int64_t x = 0; x < c.right - c.left; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t d = p >> 24;
            if (d == 0) continue;
            // The old pixel's share is what the tint leaves over, scaled by the pixel's own alpha:
            // a = 64 over d = 128 gives w = 95 and n = 159. Dividing by n keeps the colour
            // straight, and n cannot be 0 because a == 0 has returned above. The stored alpha is
            // the larger of a and d, here 128, and not n.
            const std::uint32_t w = (255 - a) * d / 255;
            const std::uint32_t n = a + w;
            const std::uint32_t r = (a * cr + w * ((p >> 16) & 0xFF)) / n;
            const std::uint32_t g = (a * cg + w * ((p >> 8) & 0xFF)) / n;
            const std::uint32_t b = (a * cb + w * (p & 0xFF)) / n;
            row[x] = std::max(a, d) << 24 | r << 16 | g << 8 | b;
        }
    }
}

void TImg::FillDiamond(const IntRect& rect, std::uint32_t value) {
    if (!HasBuffer()) return;
    const Span64 c = Clip(ToSpan(rect), BufferSpan(*this));
    if (c.IsEmpty()) return;
    const std::int64_t middle = (c.top + c.bottom) / 2;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        // Rows lose one pixel at both ends for each row away from the middle, whatever the
        // proportions: 5 x 5 at the origin gives widths 1, 3, 5, 3, 1, and 9 wide by 3 high gives
        // 7, 9, 7. The shape is built from the clipped rectangle.
        const std::int64_t d = y < middle ? middle - y : y - middle;
        const std::int64_t from = c.left + d;
        const std::int64_t to = c.right - d;
        if (from >= to) continue;
        std::fill_n(PixelPtr(*this, from, y), to - from, value);
    }
}

void TImg::FrameRect(const IntRect& rect, std::uint32_t value) {
    if (!HasBuffer()) return;
    const Span64 r = ToSpan(rect);
    const Span64 c = Clip(r, BufferSpan(*this));
    if (c.IsEmpty()) return;
    // Edges come from the unclipped rectangle, so a side beyond the picture is left out and does
    // not slide to the border: 0..20 on a picture covering 0..10 shows no right side.
    for (const std::int64_t y : {r.top, r.bottom - 1}) {
        if (y >= c.top && y < c.bottom) std::fill_n(PixelPtr(*this, c.left, y), c.right - c.left, value);
    }
    for (const std::int64_t x : {r.left, r.right - 1}) {
        if (x < c.left || x >= c.right) continue;
        for (std::int64_t y = c.top; y < c.bottom; ++y) *PixelPtr(*this, x, y) = value;
    }
}

void TImg::FillEllipse(const IntRect& rect, std::uint32_t value) {
    if (!HasBuffer()) return;
    const Span64 r = ToSpan(rect);
    const std::int64_t w = r.right - r.left;
    const std::int64_t h = r.bottom - r.top;
    // Protects the divisions by w and h below; negative sizes end up empty after the clip.
    if (w == 0 || h == 0) return;
    const Span64 c = Clip({r.left, r.top, r.right + 1, r.bottom + 1}, BufferSpan(*this));
    if (c.IsEmpty()) return;
    const std::int64_t cx = (r.left + r.right) / 2;
    const std::int64_t cy = (r.top + r.bottom) / 2;
    constexpr std::int64_t kLimit = 1048576;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        // Offsets are scaled so that half the height or width becomes 1024, and kLimit is 1024
        // squared. With left 0 and right 10 the centre is 5: x = 1 gives -4 * 2048 / 10 = -819 and
        // is inside on the centre row, while x = 0 gives -1024 and the strict comparison leaves it
        // out.
        const std::int64_t v = (y - cy) * 2048 / h;
        if (v * v >= kLimit) continue;
        std::uint32_t* row = PixelPtr(*this, c.left, y);
        for (std::int64_t x = c.left; x < c.right; ++x) {
            const std::int64_t u = (x - cx) * 2048 / w;
            if (u * u + v * v < kLimit) row[x - c.left] = value;
        }
    }
}

IntRect TImg::OpaqueBounds() const {
    const IntRect none{0, PlaceRect.bottom, 0, PlaceRect.bottom};
    if (!HasBuffer()) return none;
    std::int32_t top = 0;
    while (top < Height && !AnyVisible(Row(top), Width)) ++top;
    // Past this return row `top` is known to hold a visible pixel, which is why the upward scan
    // for `bottom` needs no limit of its own.
    if (top == Height) return none;
    std::int32_t bottom = Height;
    while (!AnyVisible(Row(bottom - 1), Width)) --bottom;
    std::int32_t left = Width;
    std::int32_t right = 0;
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::uint32_t* row = Row(y);
        // Only columns outside the bounds found so far are searched, since pixels between them
        // cannot widen the result. If buffer pixel (1, 2) alone is visible in a picture placed at
        // (-2, -2), the result is (-1, 0, 0, 1).
        for (std::int32_t x = 0; x < left; ++x) {
            if (row[x] >> 24) {
                left = x;
                break;
            }
        }
        for (std::int32_t x = Width - 1; x >= right; --x) {
            if (row[x] >> 24) {
                right = x + 1;
                break;
            }
        }
    }
    return {PlaceRect.left + left, PlaceRect.top + top, PlaceRect.left + right, PlaceRect.top + bottom};
}

bool TImg::IsFullyTransparent() const {
    if (!HasBuffer()) return true;
    for (std::int32_t y = 0; y < Height; ++y) {
        if (AnyVisible(Row(y), Width)) return false;
    }
    return true;
}

std::uint32_t TImg::PixelAt(std::int32_t x, std::int32_t y) const {
    if (!HasBuffer()) return 0;
    const Span64 b = BufferSpan(*this);
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return 0;
    return *PixelPtr(*this, x, y);
}

void TImg::ResizeCanvas(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        MakeEmpty();
        return;
    }
    // Allocate resets Pixels, so the old block is moved out first. The local owner frees it on
    // return, also when the new allocation fails, and the old picture is then gone.
    PixelBuffer old = std::move(Pixels);
    const std::int32_t oldWidth = Width;
    const std::int32_t oldHeight = Height;
    // Only whether the old left edge is 0 matters: at 0 the new canvas starts at (0, 0), and at
    // any other value, even 10, it is centred on the origin.
    const IntRect place = PlaceRect.left != 0 ? CentredRect(width, height) : IntRect{0, 0, width, height};
    Allocate(width, height, place, false);
    FullRect = PlaceRect;
    Quality = 0;
    if (!HasBuffer() || !old) return;
    // The offset is positive for padding and negative for cropping. From 5 to 9 columns ox is 2
    // and columns 2 to 6 are written; from 9 to 5 it is -2 and reading starts at old column 2.
    const std::int64_t ox = (std::int64_t{width} - oldWidth) / 2;
    const std::int64_t oy = (std::int64_t{height} - oldHeight) / 2;
    const std::int64_t x0 = std::max<std::int64_t>(0, ox), x1 = std::min<std::int64_t>(width, oldWidth + ox);
    const std::int64_t y0 = std::max<std::int64_t>(0, oy),
                       y1 = std::min<std::int64_t>(height, oldHeight + oy);
    if (x0 >= x1) return;
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint32_t* src = old.get() + (y - oy) * oldWidth + (x0 - ox);
        std::memcpy(Row(static_cast<std::int32_t>(y)) + x0, src, static_cast<std::size_t>(x1 - x0) * 4);
    }
}

void TImg::AssignBitmap(platform::Bitmap& bitmap, bool opaque) {
    bitmap.ConvertTo32();
    if (bitmap.Width <= 0 || bitmap.Height <= 0) {
        MakeEmpty();
        FullRect = PlaceRect;
        return;
    }
    const std::int64_t bytes = std::int64_t{bitmap.Width} * bitmap.Height * 4;
    if (!HasBuffer() || bytes != std::int64_t{Width} * Height * 4) {
        Allocate(bitmap.Width, bitmap.Height, CentredRect(bitmap.Width, bitmap.Height), false);
    } else {
        Width = bitmap.Width;
        Height = bitmap.Height;
        PlaceRect = CentredRect(Width, Height);
    }
    FullRect = PlaceRect;
    if (!HasBuffer()) return;
    for (std::int32_t y = 0; y < Height; ++y) {
        std::uint32_t* row = Row(y);
        std::memcpy(row, bitmap.Row32(y), static_cast<std::size_t>(Width) * 4);
        if (opaque)
            for (std::int32_t x = 0; x < Width; ++x) row[x] |= 0xFF000000u;
    }
}

void TImg::CopyToBitmap(platform::Bitmap& bitmap) const {
    if (!HasBuffer()) return;
    if (bitmap.Width != Width || bitmap.Height != Height || bitmap.BitsPerPixel != 32)
        bitmap.Create(Width, Height, 32);
    // The size is checked again because Create may not have produced the bitmap; nothing is
    // written in that case.
    if (bitmap.Width != Width || bitmap.Height != Height) return;
    for (std::int32_t y = 0; y < Height; ++y)
        std::memcpy(bitmap.Row32(y), Row(y), static_cast<std::size_t>(Width) * 4);
}

void TImg::BlendCentred(std::int32_t x, std::int32_t y, const TImg& source) {
    if (!HasBuffer() || !source.HasBuffer()) return;
    // A source 5 wide with x = 10 covers columns 8 to 12.
    const std::int64_t sx = std::int64_t{x} - source.Width / 2;
    const std::int64_t sy = std::int64_t{y} - source.Height / 2;
    const Span64 c = Clip({sx, sy, sx + source.Width, sy + source.Height}, BufferSpan(*this));
    if (c.IsEmpty()) return;
    for (std::int64_t py = c.top; py < c.bottom; ++py) {
        const std::uint32_t* src = source.Row(static_cast<std::int32_t>(py - sy)) + (c.left - sx);
        std::uint32_t* dst = PixelPtr(*this, c.left, py);
        for (std::int64_t px = 0; px < c.right - c.left; ++px) {
            const std::uint32_t s = src[px];
            const std::uint32_t a = s >> 24;
            if (a == 0) continue;
            const std::uint32_t p = dst[px];
            const std::uint32_t d = p >> 24;
            // Weighted as in TintRect, but adding n / 2 rounds the channels to nearest, and
            // transparent destination pixels are painted too: with d = 0, w is 0 and n equals a,
            // so the source pixel goes in unchanged.
            const std::uint32_t w = (255 - a) * d / 255;
            const std::uint32_t n = a + w;
            const std::uint32_t r = (a * ((s >> 16) & 0xFF) + w * ((p >> 16) & 0xFF) + n / 2) / n;
            const std::uint32_t g = (a * ((s >> 8) & 0xFF) + w * ((p >> 8) & 0xFF) + n / 2) / n;
            const std::uint32_t b = (a * (s & 0xFF) + w * (p & 0xFF) + n / 2) / n;
            dst[px] = std::max(a, d) << 24 | r << 16 | g << 8 | b;
        }
    }
}

void TImg::DrawOnto(TImg& dest, const IntRect& rect, std::int32_t opacity) const {
    opacity = ClampOpacity(opacity);
    if (opacity == 0 || !HasBuffer() || !dest.HasBuffer()) return;
    // Taking the smaller size crops and never scales: a larger rectangle is filled only from its
    // top-left corner. This image's own PlaceRect plays no part.
    const std::int64_t w = std::min<std::int64_t>(rect.Width(), Width);
    const std::int64_t h = std::min<std::int64_t>(rect.Height(), Height);
    if (w <= 0 || h <= 0) return;
    const Span64 area{rect.left, rect.top, rect.left + w, rect.top + h};
    const Span64 c = Clip(area, BufferSpan(dest));
    if (c.IsEmpty()) return;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        // Columns and rows lost to clipping are skipped in the source too: with area.left = -3 and
        // a destination starting at 0, reading starts at source column 3.
        const std::uint32_t* src = Row(static_cast<std::int32_t>(y - area.top)) + (c.left - area.left);
        CompositeSpan(PixelPtr(dest, c.left, y), src, c.right - c.left, static_cast<std::uint32_t>(opacity));
    }
}

void TImg::TileOnto(TImg& dest, const IntRect& rect) const {
    if (!HasBuffer() || !dest.HasBuffer() || Width <= 0 || Height <= 0) return;
    // Callers pass a rectangle inside the destination; clipping keeps a wrong one harmless.
    const Span64 c = Clip(ToSpan(rect), BufferSpan(dest));
    if (c.IsEmpty()) return;
    for (std::int64_t y = c.top; y < c.bottom; ++y) {
        const std::uint32_t* tile = Row(static_cast<std::int32_t>((y - rect.top) % Height));
        std::uint32_t* dst = PixelPtr(dest, c.left, y);
        // The phase counts from the unclipped corner, so the pattern does not shift when part of
        // the rectangle is hidden: left -3 clipped to 0 with a tile 5 wide starts at tile column
        // 3. Clipping cannot move left below rect.left, so the remainder is not negative.
        std::int64_t j = (c.left - rect.left) % Width;
        for (std::int64_t x = 0; x < c.right - c.left; ++x) {
            const std::uint32_t s = tile[j];
            const std::uint32_t a = s >> 24;
            if (a == 255) {
                dst[x] = s;
            } else if (a != 0) {
                dst[x] = OverRounded(s, dst[x], a);
            }
            if (++j == Width) j = 0;
        }
    }
}

void TImg::DrawRegionOnto(TImg& dest, const IntRect& rect, std::int32_t opacity,
                          std::int64_t firstIndex) const {
    opacity = ClampOpacity(opacity);
    if (opacity == 0 || !HasBuffer() || !dest.HasBuffer()) return;
    // Callers pass a rectangle inside the destination and a region inside the source; both are
    // checked so that a wrong one draws less or nothing instead of touching memory outside.
    const Span64 c = Clip(ToSpan(rect), BufferSpan(dest));
    if (c.IsEmpty()) return;
    // `firstIndex` belongs to the unclipped corner of the rectangle. In a source 10 wide, 23 means
    // row 2, column 3; clipping one row off the top moves the start to 33.
    const std::int64_t start = firstIndex + (c.top - rect.top) * Width + (c.left - rect.left);
    const std::int64_t rows = c.bottom - c.top;
    const std::int64_t columns = c.right - c.left;
    // The sum is one past the last pixel read: start 23 with 2 rows of 4 columns in a 10 x 8
    // source gives 23 + 10 + 4 = 37, within 80. It tests the ends of the buffer, so keeping the
    // columns inside one source row is up to the caller.
    if (start < 0 || start + (rows - 1) * Width + columns > std::int64_t{Width} * Height) return;
    for (std::int64_t k = 0; k < rows; ++k) {
        const std::uint32_t* src = Pixels.get() + start + k * Width;
        CompositeSpan(PixelPtr(dest, c.left, c.top + k), src, columns, static_cast<std::uint32_t>(opacity));
    }
}

}  // namespace tallisk
