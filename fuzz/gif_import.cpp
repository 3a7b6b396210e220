// GIF files imported into image parts arrive as any byte sequence: load them into an image part,
// which scans the file, then decodes and composes every frame into a page.
#include <cstddef>
#include <cstdint>

#include "ImagePartSupport.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::ImagePartSetup setup("gif");
    tallisk::TObj board(nullptr, "B", tallisk::KindControl, 0);
    auto* part = new tallisk::TObj(&board, "gif", tallisk::KindImage, 0);
    tallisk::TImageObjData::LoadAnimatedGifFromMemory(*part, data, size);
    return 0;
}
