#pragma once
#include "platform/Bitmap.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/BlockPool.h"
#include "imaging/Rect.h"

namespace tallisk {

class TVFile;
class TCanvas;
struct TDrawMatrix;
struct MonoBitmap;

struct PixelBufferFree {
    void operator()(std::uint32_t* p) const noexcept { GiveBackBlock(p); }
};
using PixelBuffer = std::unique_ptr<std::uint32_t[], PixelBufferFree>;

// A zeroed buffer for a width x height picture and its two spare rows, from the pixel allocator,
// without retry or message; null when the size is not positive or too large or memory is short.
PixelBuffer NewPixelBuffer(std::int64_t width, std::int64_t height);
// The same buffer with only the spare rows zeroed, the picture's rows holding whatever the memory
// held: for a taker that writes every pixel before anything reads one.
PixelBuffer NewUnclearedPixelBuffer(std::int64_t width, std::int64_t height);

// A picture decoded from a file, on its way into a TImg.
struct DecodedPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    PixelBuffer Pixels;
};

// The one raster picture of the program: 32-bit pixels 0xAARRGGBB with straight alpha (0xFF opaque),
// row after row without padding, followed by two spare rows that are never picture content.
// `PlaceRect` puts the picture into coordinates shared with other images, so that blits work by
// coordinates and not by buffer offsets.  An image without a buffer (empty, or after a failed
// allocation) is accepted everywhere and every operation on it does nothing.
class TImg {
public:
    // Zeroed pixels, centred on the origin: a 5 x 4 picture lies at (-2, -2, 3, 2).
    TImg(std::int32_t width, std::int32_t height);
    // Centred like the size constructor, holding a nearest-neighbour scaled copy of `source`.
    TImg(std::int32_t width, std::int32_t height, const TImg& source);
    // Zeroed pixels covering the rectangle, which becomes `PlaceRect` and `FullRect`.
    explicit TImg(const IntRect& rect);
    TImg(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
        : TImg(IntRect{left, top, right, bottom}) {}
    // Same size, placement and stream; the buffer with its spare rows copied; `Quality` 0.
    TImg(const TImg& other);
    // The part of a raw pixel stream of the full rectangle that lies under `place`, which becomes
    // `PlaceRect`; pixels outside the full rectangle stay 0.
    TImg(TVFile& stream, const IntRect& full, const IntRect& place);
    TImg& operator=(const TImg&) = delete;
    ~TImg() = default;

    std::int32_t Width = 0;
    std::int32_t Height = 0;
    PixelBuffer Pixels;
    IntRect PlaceRect;
    // The rectangle of the stored raw pixel stream this picture is a window into; otherwise `PlaceRect`.
    IntRect FullRect;
    TVFile* SourceFile = nullptr;  // not owned
    std::int32_t Quality = 0;

    bool HasBuffer() const { return Pixels != nullptr; }
    std::uint32_t* Row(std::int32_t y) { return Pixels.get() + std::int64_t{y} * Width; }
    const std::uint32_t* Row(std::int32_t y) const { return Pixels.get() + std::int64_t{y} * Width; }

    // Fills and shapes.  Rectangles are in place coordinates and are first clipped to `PlaceRect`.
    TImg& Fill(std::uint32_t value);
    void FillRect(const IntRect& rect, std::uint32_t value);
    // Blends `colour` (with its own alpha) at `opacity` over the visible pixels of the rectangle.
    void TintRect(const IntRect& rect, std::uint32_t colour, std::int32_t opacity);
    void FillDiamond(const IntRect& rect, std::uint32_t value);
    // One-pixel edges of the unclipped rectangle, drawn where they cross the clipped one.
    void FrameRect(const IntRect& rect, std::uint32_t value);
    // The ellipse inscribed in the rectangle taken with right and bottom inclusive.
    void FillEllipse(const IntRect& rect, std::uint32_t value);
    // The smallest rectangle holding every visible pixel; with none visible, left = right = 0 and
    // top = bottom = PlaceRect.bottom.
    IntRect OpaqueBounds() const;
    bool IsFullyTransparent() const;
    // The pixel at place coordinates, 0 outside the picture.
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const;

    // Covers `rect` as `PlaceRect` and `FullRect` like the rectangle constructor, but keeps the
    // buffer when the size is unchanged and then leaves its pixels as they were: for scratch
    // pictures of every frame whose callers write each pixel.
    void Reshape(const IntRect& rect);

    // Canvas changes.
    // New size with the old picture centred in it, cropped or padded with transparent black.
    void ResizeCanvas(std::int32_t width, std::int32_t height);
    // Takes the bitmap's size and pixels (turning it into 32 bits first), centred; with `opaque`
    // every alpha becomes 255.  A bitmap without area frees the buffer.
    void AssignBitmap(platform::Bitmap& bitmap, bool opaque);
    // Copies every row into the same row of a 32-bit bitmap of the image's size.
    void CopyToBitmap(platform::Bitmap& bitmap) const;
    // Blends `source` over this picture with the source's centre at place coordinates (x, y).
    void BlendCentred(std::int32_t x, std::int32_t y, const TImg& source);

    // Blits of this image onto `dest`; rectangles are in the destination's place coordinates.
    // Opacity 0 draws nothing, 255 uses the source alpha alone, between scales the source alpha.
    void DrawOnto(TImg& dest, const IntRect& rect, std::int32_t opacity) const;
    // Fills the rectangle with this image repeated as a tile from the rectangle's top-left corner.
    void TileOnto(TImg& dest, const IntRect& rect) const;
    // Reads the source from buffer index `firstIndex` on, the rectangle's width per row, one source
    // row further per destination row.
    void DrawRegionOnto(TImg& dest, const IntRect& rect, std::int32_t opacity, std::int64_t firstIndex) const;

    // Raw pixel streams: the pixels of a full rectangle, row after row, 4 bytes each (blue, green,
    // red, alpha) without a header; a stream of at most 4 bytes (5 with the mark byte) is one value
    // for every pixel.  `PlaceRect` says which part of the full rectangle the image holds.
    // Reads the overlap of `PlaceRect` and `full` into the buffer; other pixels keep their values.
    void ReadPixels(TVFile& stream, const IntRect& full);
    // Moves the image to `place` (a new zeroed buffer when the size changes), then reads.
    void ReadPixelsAt(TVFile& stream, const IntRect& full, const IntRect& place);
    // Writes the overlap of `PlaceRect` and `FullRect` and makes the stream exactly the full
    // rectangle's size; `mark` adds one byte 0 after it.
    void WritePixels(TVFile& stream, bool mark);
    // Writes the whole picture as a stream of exactly its own size, as WritePixels does for a
    // picture that holds all of its full rectangle; the picture is left as it is.
    void WriteWholePixels(TVFile& stream) const;

    // Stored images: the compact form of pictures in a container (alpha runs, then a JPEG of the
    // colour or, for one colour, just that colour).  The image keeps its size: the caller makes it
    // the size of the picture.
    // Replaces the stream's content; quality 0..100.  Nothing without a buffer.
    void SaveStored(TVFile& stream, std::int32_t quality);
    // Returns the quality read (0 for an empty stream).  Older layouts are read and the stream is
    // rewritten in the current one.
    std::int32_t LoadStored(TVFile& stream);
    // A zeroed picture of `place` given LoadStored, but a stored JPEG of exactly that size becomes
    // the buffer as it decodes, so that no buffer is made and cleared only to carry the size.
    std::int32_t LoadStoredAs(TVFile& stream, const IntRect& place);
    // The current layout from memory (pictures from the network); what does not decode becomes
    // transparent black and quality 100.
    std::int32_t LoadStoredFromMemory(const std::uint8_t* bytes, std::int64_t length);

    // Picture files.  The loaders replace the image's size and pixels.  They return false when the
    // file is missing or does not decode (the image is then unchanged), for a BMP without pixels
    // (the image becomes empty), and when a mask beside the picture cannot be read (the picture
    // stays loaded).  A BMP or JPEG file may have a mask beside it ("photo_M.jpg" for "photo.jpg")
    // whose blue channel is the alpha; without one the picture is opaque.
    bool LoadBmpFile(const std::string& path);
    bool LoadJpegFile(const std::string& path);
    bool LoadPngFile(const std::string& path);
    // False when the file cannot be written (the old file, if any, then stays as it was).
    bool SavePngFile(const std::string& path, bool withAlpha) const;
    // A baseline JFIF file of the colour; a negative quality means 100.
    bool SaveJpegFile(const std::string& path, std::int32_t quality) const;
    // Appends a JPEG file to the stream at its position.
    void WriteJpeg(TVFile& stream, std::int32_t quality) const;

    // Resampling and transformed drawing.
    // An alpha-weighted bilinear sample at buffer position (x, y) in 1/1024 pixel (pixel j spans
    // 1024 j .. 1024 (j + 1)); everything outside the picture counts as transparent black, so a
    // transparent neighbour lends no colour, only less alpha.
    std::uint32_t SampleBilinear(std::int32_t x, std::int32_t y) const;
    // 0 beyond one pixel around the picture, else SampleBilinear.
    std::uint32_t SampleBilinearClamped(std::int32_t x, std::int32_t y) const;
    // Replaces the picture by a bilinear resampling to the new size, centred; a failed
    // allocation leaves the image without a buffer.
    void Resample(std::int32_t width, std::int32_t height);
    // Box-averages the whole picture into `dest` (thumbnails), which is as large or smaller.
    void ReduceInto(TImg& dest) const;
    // Copies the picture, stretched by nearest neighbour, onto the canvas rectangle; pixel bytes
    // go over unchanged.
    void StretchToCanvas(TCanvas& canvas, std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) const;
    // Draws the picture into the pixels of `dest` inside `rect` (destination place coordinates),
    // each destination pixel taken from the source position the matrix gives for it, with (x, y)
    // added to the matrix's translation.  Nearest pixel under FastDraw and for unit-scale axis
    // permutations, bilinear otherwise.
    void DrawTransformed(TImg& dest, const IntRect& rect, const TDrawMatrix& matrix, std::int32_t opacity,
                         double x, double y) const;
    // Glyph masks, 4 x 4 oversampled (ink = 0 bits), ORed into a transparent image as 17 alpha
    // levels of a platform colour; with `swapAxes` the text runs down the image.  Positions are
    // buffer columns and rows.
    void BlendMask4x(const MonoBitmap& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, bool swapAxes, bool inverted);
    // A 2 x 2 oversampled mask (ink = 1 bits) blended as 5 alpha levels of a pixel colour.
    void BlendMask2x(const MonoBitmap& mask, std::uint32_t colour, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, bool inverted);

    // Background removal, image text and icon data.
    // Flag 2 cuts out the background connected to the border (first), flag 1 turns the key colour
    // (0x00RRGGBB) into transparency with soft edges.
    void RemoveBackground(std::int32_t flags, std::uint32_t keyColour);
    void ColorToAlpha(std::uint32_t keyColour);
    void CutOutBackground();
    // Composites one line of anti-aliased text (UTF-8) in colour 0x00RRGGBB onto the picture, at its
    // left edge or centred; the font height is the platform font's height value.  Draws nothing
    // where the platform has no text rasteriser.
    void DrawText(const std::string& text, std::int32_t fontHeight, std::uint32_t colour, bool centred);
    // The 256-colour icon data of a 32 x 32 picture (palette, indexes and AND mask, rows bottom
    // first) into kIcon256Bytes bytes; false, writing nothing, for any other size.
    bool EncodeIcon256(std::uint8_t* out) const;

private:
    // The older stored layouts, and as a last resort the stream as raw pixels.
    std::int32_t LoadLegacyStored(TVFile& stream);
    // LoadStored of the stream's bytes, read already.  With `makeBuffer` the image carries only its
    // size until the decoding needs a buffer, which `makeBuffer` then makes (false when it cannot).
    std::int32_t LoadStoredData(TVFile& stream, const std::vector<std::uint8_t>& data,
                                const std::function<bool()>& makeBuffer);
    // Takes a decoded picture with the given placement as `PlaceRect` and `FullRect`.
    void TakePicture(DecodedPicture&& picture, const IntRect& place);

    // Sets size and placement and allocates a zeroed buffer.  With `retry`, a failed allocation
    // releases the image caches, retries once and then reports; otherwise it fails quietly.
    void Allocate(std::int64_t width, std::int64_t height, const IntRect& place, bool retry);
    void MakeEmpty();
};

inline constexpr std::int32_t kIcon256Bytes = 2176;

// The placement of a width x height picture centred on the origin.
IntRect CentredRect(std::int32_t width, std::int32_t height);

// Frees memory held by caches the program can rebuild (page drawing layers, cached file blocks), so
// that a failed pixel allocation can be retried.  Does nothing until the main window installs its
// implementation; `SetReleaseImageCaches` returns the one it replaces.
using ReleaseImageCachesFn = std::function<void()>;
ReleaseImageCachesFn SetReleaseImageCaches(ReleaseImageCachesFn fn);
void ReleaseImageCaches();

// Pixel buffers larger than this many bytes are refused as failed allocations: stream sizes and
// buffer offsets elsewhere are int32.
inline constexpr std::int64_t kMaxPixelBufferBytes = 0x7FFFFFFF;

// Replaces the allocator of pixel buffers (zeroed memory from malloc or calloc, given back through
// the block pool) so that tests can make allocations fail; returns the previous one.
using PixelAllocFn = void* (*)(std::size_t bytes);
PixelAllocFn SetPixelAllocatorForTest(PixelAllocFn fn);

}  // namespace tallisk
