// GIF files imported into image parts arrive as any byte sequence: load them into an image part,
// which scans the file, then decodes and composes every frame into a page.
#include <cstddef>
#include <cstdint>

#include "ImagePartSupport.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"

namespace {

// Every frame becomes a page of the whole canvas: a canvas of a million pixels and a thousand
// one-pixel frames of a few bytes each would write gigabytes.  Canvases up to 256 x 256 meet every
// path of the reader and the composing.
struct GifSetup : tallisk::fuzz::ImagePartSetup {
    GifSetup() : ImagePartSetup("gif") { tallisk::fuzz::LimitPixelBuffers<std::size_t{256} << 10>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static GifSetup setup;
    tallisk::TObj board(nullptr, "B", tallisk::KindControl, 0);
    auto* part = new tallisk::TObj(&board, "gif", tallisk::KindImage, 0);
    tallisk::TImageObjData::LoadAnimatedGifFromMemory(*part, data, size);
    return 0;
}
