// Effect settings arrive from board files as any byte sequence: read them as an "!Effect" record,
// write them back, and apply them to a small picture, since every distance and parameter of the
// effects comes from the record unchecked.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "imaging/Effect.h"
#include "imaging/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallisk;
    static fuzz::FuzzBlockCache setup("effect");
    if (size < 1) return 0;
    // The first byte gives the picture's size and the zoom of the render, as the text part would.
    const int width = data[0] % 6 + 1;
    const int height = (data[0] / 6) % 6 + 1;
    const int zoom = data[0] / 36 % 4 + 1;

    TVFile stream(setup.scratch.get(), "part!Effect");
    fuzz::PutFile(stream, {data + 1, size - 1});
    stream.Seek(0);
    TEffect effect(&stream);

    TVFile copy(setup.scratch.get(), "copy!Effect");
    copy.Clear();
    effect.Write(copy);

    TImg img(IntRect{-2, -1, width - 2, height - 1});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.Row(y)[x] = (x + y) % 3 == 0 ? 0 : 0xFF000000u | static_cast<std::uint32_t>(x * 40 + y * 7);
    img.Row(0)[0] = 0x80FF8040;
    effect.Scale = zoom;
    // A blur radius is cut to 160 pixels, whose kernel alone takes 100,000 steps to build and
    // apply: radii up to 8 walk the same code at a fraction of the cost of each input.
    if (effect.ShadeR > 8) effect.ShadeR %= 9;
    effect.Apply(img);
    return 0;
}
