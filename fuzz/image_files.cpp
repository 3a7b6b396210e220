// Picture files (and their "_M" masks) arrive as any byte sequence: decode them as BMP, JPEG and
// PNG; a small decoded picture must come back unchanged through our PNG writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "imaging/Bmp.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "imaging/Png.h"
#include "platform/headless/Headless.h"

namespace {

// A header of a few bytes may declare a picture of any size, and its buffer is cleared before the
// data are read: pictures up to a million pixels meet every path of the decoders, larger ones take
// the failed-allocation path.
struct Setup {
    Setup() { tallisk::fuzz::LimitPixelBuffers<std::size_t{4} << 20>(); }
    tallisk::platform::HeadlessUi ui;
};

void CheckPngRoundTrip(const tallisk::DecodedPicture& picture) {
    if (!picture.Pixels || std::int64_t{picture.Width} * picture.Height > 4096) return;
    tallisk::TImg img(tallisk::IntRect{0, 0, picture.Width, picture.Height});
    if (!img.HasBuffer()) return;
    const std::size_t bytes = std::size_t(picture.Width) * picture.Height * 4;
    std::memcpy(img.Pixels.get(), picture.Pixels.get(), bytes);
    std::vector<std::uint8_t> png;
    if (!tallisk::EncodePng(img, true, png)) std::abort();
    tallisk::DecodedPicture back;
    if (!tallisk::DecodePng(png.data(), png.size(), back) || back.Width != picture.Width ||
        back.Height != picture.Height || std::memcmp(back.Pixels.get(), picture.Pixels.get(), bytes) != 0) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::DecodedPicture picture;
    if (tallisk::DecodeBmp(data, size, picture) == tallisk::BmpResult::Ok) CheckPngRoundTrip(picture);
    std::int32_t w = 0, h = 0;
    tallisk::ReadJpegSize(data, size, w, h);
    if (tallisk::DecodeJpeg(data, size, picture)) CheckPngRoundTrip(picture);
    // The reduced decode of the board list's tiles.
    if (tallisk::DecodeJpegReduced(data, size, 250, 190, picture)) CheckPngRoundTrip(picture);
    if (tallisk::DecodePng(data, size, picture)) CheckPngRoundTrip(picture);
    return 0;
}
