#pragma once
// One decoded page layer in the drawing engine's cache: the layer bytes with the flag plane after
// them in one allocation, loaded from and written to the page's "DrawData." stream.
#include <cstdint>

#include "board/LayerStream.h"

namespace tallisk {

class TObj;
class TVFile;

// The size a page layer takes: 100 x 100 without a board; twice the board with fine drawing when
// that stays within 4096 on both sides; else the board's own size.
void LayerSizeRule(const TObj* board, bool fineDrawing, std::int32_t& width, std::int32_t& height);

class TQzDrawDataCache {
public:
    TQzDrawDataCache(TObj* board, std::int32_t page) : Board(board), Page(page) {}
    TQzDrawDataCache(const TQzDrawDataCache&) = delete;
    TQzDrawDataCache& operator=(const TQzDrawDataCache&) = delete;

    // Reads the page's stream; a missing or empty one gives a blank layer of the rule's size, made
    // afresh, all zero (then true).  With an unchanged size the planes are reused and the flag plane
    // keeps its content.
    bool Load(bool fineDrawing);
    // Truncates the stream and writes the layer; a non-empty layer clears the dirty mark.
    void WriteTo(TVFile& stream);
    // WriteTo the page's stream in the board's container.
    void Save();
    // Resamples the layer to the rule's size (alpha-weighted bilinear in the 2-bit channels).
    void Rescale(bool fineDrawing);
    // Resamples to the given size; the flag plane of the result is zero.
    void ResampleTo(std::int32_t width, std::int32_t height);
    // Every layer byte 0, the dirty mark cleared.
    void ClearPixels();

    void AddRef() { ++RefCount_; }
    void Release() { --RefCount_; }
    std::int32_t RefCount() const { return RefCount_; }

    std::uint8_t* LayerPixels() { return Planes.get(); }
    std::uint8_t* FlagPlane() { return Planes ? Planes.get() + PlaneSize() : nullptr; }
    std::int64_t PlaneSize() const { return std::int64_t{Width} * (std::int64_t{Height} + 2); }

    TObj* Board = nullptr;
    std::int32_t RefCount_ = 0;
    std::int32_t Page = 0;
    bool Dirty = false;
    LayerBuffer Planes;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

private:
    void TakeBlank(std::int32_t width, std::int32_t height);
};

// The bilinear resampling of layer bytes shared by the cache and the export composites.  With
// `repeatEdges` the last column and row repeat their own pixels; without it the row below the last
// is the (empty) spare row and the last column repeats itself.  `out` comes zeroed: target bytes
// of 0 are not written, so that the empty parts of a large layer stay untouched memory.
void ResampleLayer(const std::uint8_t* source, std::int32_t width, std::int32_t height, std::uint8_t* out,
                   std::int32_t newWidth, std::int32_t newHeight, bool repeatEdges);

}  // namespace tallisk
