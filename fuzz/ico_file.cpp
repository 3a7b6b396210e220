// Icon files arrive as any byte sequence (a dropped ".ico"): decode the chosen image and give it
// the board's transparency; a decoded picture's size stays within the icon limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "imaging/IcoFile.h"
#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace {

struct Setup {
    Setup() { tallisk::fuzz::LimitPixelBuffers<std::size_t{64} << 20>(); }
    tallisk::platform::HeadlessUi ui;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::DecodedPicture picture;
    if (!tallisk::DecodeIco(data, size, picture)) {
        if (picture.Pixels) std::abort();
        return 0;
    }
    if (!picture.Pixels || picture.Width <= 0 || picture.Height <= 0 ||
        picture.Width > tallisk::kMostIconSide || picture.Height > tallisk::kMostIconSide)
        std::abort();
    tallisk::KeyIconTransparency(picture);
    for (std::int64_t i = 0; i < std::int64_t{picture.Width} * picture.Height; ++i) {
        const std::uint32_t alpha = picture.Pixels[static_cast<std::size_t>(i)] >> 24;
        if (alpha != 0 && alpha != 0xFF) std::abort();
    }
    return 0;
}
