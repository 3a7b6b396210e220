// Pictures in a board's container and pictures from the network arrive as any byte sequence:
// decode them as stored images (current and older layouts) and as raw pixel streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace {

// Pictures larger than this are refused like a failed allocation, so that a header claiming a
// huge picture costs no more than a real failure would.
void* LimitedAlloc(std::size_t bytes) {
    return bytes > (std::size_t{64} << 20) ? nullptr : std::calloc(bytes, 1);
}

struct Setup {
    Setup() {
        tallisk::SetPixelAllocatorForTest(LimitedAlloc);
        container = cache.NewPFile("");
    }
    tallisk::platform::HeadlessUi ui;
    tallisk::TFileM cache{std::uint64_t{1} << 30};
    std::unique_ptr<tallisk::TPFile> container;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size < 2) return 0;
    // The first two bytes give the picture's size, as the part that owns the stream would.
    const int width = data[0] % 64 + 1;
    const int height = data[1] % 64 + 1;
    data += 2;
    size -= 2;

    tallisk::TImg fromMemory(tallisk::IntRect{0, 0, width, height});
    fromMemory.LoadStoredFromMemory(data, static_cast<std::int64_t>(size));

    tallisk::TVFile stream(setup.container.get(), "picture");
    stream.Clear();
    stream.Write(data, static_cast<std::int32_t>(size));
    tallisk::TImg img(tallisk::IntRect{0, 0, width, height});
    img.LoadStored(stream);

    stream.Clear();
    stream.Write(data, static_cast<std::int32_t>(size));
    const tallisk::IntRect full{-3, -2, width - 3, height - 2};
    tallisk::TImg window(stream, full, tallisk::IntRect{-1, -1, width / 2 + 1, height / 2 + 1});
    window.ReadPixelsAt(stream, full, tallisk::IntRect{0, 0, width, height});
    window.WritePixels(stream, true);
    return 0;
}
