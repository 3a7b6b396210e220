#pragma once
// The "DrawData.<page>" stream of a page layer: int32 width, int32 height, then the run-length code
// of width x height layer bytes, row by row.  An empty stream is an empty layer; a layer without a
// drawn byte is stored as an empty stream.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TVFile;

// A layer buffer: width x (height + 2) bytes, the two spare rows after the picture.  Zeroed
// allocations come from the block pool (imaging/BlockPool.h): a layer of the size of one given
// back before is cleared in place, any other is fresh pages the system maps in as they are first
// touched.
struct LayerBufferFree {
    void operator()(std::uint8_t* p) const;
};
using LayerBuffer = std::unique_ptr<std::uint8_t[], LayerBufferFree>;

// Layers larger than this are refused when read, so that a damaged header cannot ask for gigabytes.
inline constexpr std::int32_t kMaxLayerSide = 16384;
inline constexpr std::int64_t kMaxLayerPixels = std::int64_t{1} << 27;

std::string LayerStreamName(std::int32_t page);

// True when some byte of the pixels is drawn (64 or more).
bool HasDrawnPixel(const std::uint8_t* pixels, std::int64_t count);

// The run-length code of the pixels (bytes below 64 coded as 0), without the size header.
std::vector<std::uint8_t> EncodeLayer(const std::uint8_t* pixels, std::int64_t count);

// Truncates the stream, then writes the size and code when some pixel is drawn.  The code goes out in
// pieces of at most 65,520 bytes, never all at once.
void WriteLayerStream(TVFile& stream, std::int32_t width, std::int32_t height, const std::uint8_t* pixels);

// Reads the size header from the stream's start; false (both 0) for an empty stream, a size of 0,
// a negative size or a size beyond the limits above.
bool ReadLayerSize(TVFile& stream, std::int32_t& width, std::int32_t& height);

// Decodes `count` pixels from the stream's position into `out`.  A run longer than what is left is
// cut; bytes past the end of the stream read as 0, so a short stream ends in empty pixels.
void DecodeLayer(TVFile& stream, std::uint8_t* out, std::int64_t count);

// A new zeroed buffer of width x (height + 2) bytes; with `withFlags` the flag plane follows in the
// same allocation (2 x width x (height + 2) + 4 bytes).  Null when memory is short.
LayerBuffer NewLayerBuffer(std::int32_t width, std::int32_t height, bool withFlags);

// The stored layer of `page` of the board (-1 its current page, -2 none): a new buffer of
// width x (height + 2) bytes holding the decoded pixels, or null for a missing or empty stream.
LayerBuffer ReadDrawData(TObj& board, std::int32_t page, std::int32_t& width, std::int32_t& height);

// Writes the pixels as the stream of `page` (-1 the board's current page).
void WriteDrawData(TObj& board, std::int32_t page, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels);

}  // namespace tallisk
