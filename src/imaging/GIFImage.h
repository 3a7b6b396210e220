#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tallisk {

class TMemoryStream;

namespace platform {
struct Bitmap;
}

enum class TDisposalType : std::uint8_t { dtUndefined, dtDoNothing, dtToBackground, dtToPrevious };

enum TGIFError : std::int32_t {
    geNone,
    geCanceled,
    geInternal,
    geFileFormat,
    geTooManyColors,
    geIndexOutOfBounds,
    geWindows,
    geFileNotFound,
    geResourceNotFound,
};

// One frame of palette indices.
struct TFrameInfo {
    const platform::Bitmap* iiImage = nullptr;  // frames always come as indices in iiData
    std::int32_t iiLeft = 0;
    std::int32_t iiTop = 0;
    std::int32_t iiWidth = 0;
    std::int32_t iiHeight = 0;
    std::int32_t iiDelay = 0;   // milliseconds
    bool iiInterlaced = false;  // iiData already holds the rows in interlaced order
    bool iiTransparent = false;
    std::uint32_t iiTransparentColor = 0;
    std::int32_t iiTransparentColorIndex = 255;  // 255: none
    TDisposalType iiDisposalMethod = TDisposalType::dtUndefined;
    std::string iiComment;                 // not written
    const std::uint8_t* iiData = nullptr;  // iiWidth x iiHeight indices, row by row
    std::int32_t iiColorUsed = 0;          // palette entries the indices refer to, 1..256
};

inline constexpr std::int32_t kMaxGifFrames = 999;

struct TSaveInfo {
    std::int32_t siNumFrames = 0;
    std::array<TFrameInfo*, kMaxGifFrames> siFrames{};
    std::uint16_t siNumLoops = 0;
    bool siUseGlobalColorTable = true;
};

// The image blocks of GIF89a frames; the caller writes the header, colour table and trailer.
namespace Gifimage {

// Appends, for each frame, a graphic control extension, an image descriptor (no local colour table)
// and the LZW image data at the stream's position.  A frame that breaks the preconditions (no data,
// no pixels, a colour count outside 1..256, an index not below it, more than one frame without the
// global colour table) writes nothing of the call, returns false and sets the last error.
bool SaveToStream(TMemoryStream& stream, const TSaveInfo& info);
TGIFError LastError();

}  // namespace Gifimage

}  // namespace tallisk
