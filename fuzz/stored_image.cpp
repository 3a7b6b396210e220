// Pictures in a board's container and pictures from the network arrive as any byte sequence:
// decode them as stored images (current and older layouts) and as raw pixel streams.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "imaging/Image.h"

namespace {

struct Setup {
    Setup() { tallisk::fuzz::LimitPixelBuffers<std::size_t{64} << 20>(); }
    tallisk::fuzz::FuzzBlockCache files{"stored"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static Setup setup;
    if (size < 2) return 0;
    // The first two bytes give the picture's size, as the part that owns the stream would.
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 64 + 1;
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);

    TImg fromMemory(IntRect{0, 0, width, height});
    fromMemory.LoadStoredFromMemory(bytes.data(), static_cast<std::int64_t>(bytes.size()));

    TVFile stream(setup.files.scratch.get(), "picture");
    fuzz::PutFile(stream, bytes);
    TImg img(IntRect{0, 0, width, height});
    img.LoadStored(stream);

    fuzz::PutFile(stream, bytes);
    const IntRect full{-3, -2, width - 3, height - 2};
    TImg window(stream, full, IntRect{-1, -1, width / 2 + 1, height / 2 + 1});
    window.ReadPixelsAt(stream, full, IntRect{0, 0, width, height});
    window.WritePixels(stream, true);
    return 0;
}
