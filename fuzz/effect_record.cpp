// Effect settings arrive from board files as any byte sequence: read them as an "!Effect" record,
// write them back, and apply them to a small picture, since every distance and parameter of the
// effects comes from the record unchecked.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"
#include "platform/headless/Headless.h"

namespace {

struct Setup {
    Setup() { container = cache.NewPFile(""); }
    tallisk::platform::HeadlessUi ui;
    tallisk::TFileM cache{std::uint64_t{1} << 30};
    std::unique_ptr<tallisk::TPFile> container;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size < 1) return 0;
    // The first byte gives the picture's size and the zoom of the render, as the text part would.
    const int width = data[0] % 6 + 1;
    const int height = (data[0] / 6) % 6 + 1;
    const int zoom = data[0] / 36 % 4 + 1;
    ++data;
    --size;

    tallisk::TVFile stream(setup.container.get(), "part!Effect");
    stream.Clear();
    stream.Write(data, static_cast<std::int32_t>(size));
    stream.Seek(0);
    tallisk::TEffect effect(&stream);

    tallisk::TVFile copy(setup.container.get(), "copy!Effect");
    copy.Clear();
    effect.Write(copy);

    tallisk::TImg img(tallisk::IntRect{-2, -1, width - 2, height - 1});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.Row(y)[x] = (x + y) % 3 == 0 ? 0 : 0xFF000000u | static_cast<std::uint32_t>(x * 40 + y * 7);
    img.Row(0)[0] = 0x80FF8040;
    effect.Scale = zoom;
    effect.Apply(img);
    return 0;
}
