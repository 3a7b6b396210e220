// A page layer stream ("DrawData.<page>") arrives as any byte sequence: read it as the layer of a
// board's page and through the layer cache (which resamples it to the board's size), and write it
// back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "board/LayerStream.h"
#include "board/QzDrawDataCache.h"
#include "container/VFile.h"
#include "parts/Obj.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"layer"};
    std::unique_ptr<tallisk::TObj> board = [] {
        auto root = std::make_unique<tallisk::TObj>(nullptr, "board", tallisk::KindControl, 0);
        root->Width = 64;
        root->Height = 48;
        return root;
    }();
};

// A layer that claims more than 256 x 256 pixels is read as one of its width and height taken
// modulo 256: the reader walks the same paths, without allocating, clearing and writing back
// hundreds of megabytes for each input.
std::string SmallLayer(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size < 8) return bytes;
    const auto word = [&](std::size_t at) {
        return static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                         static_cast<std::uint32_t>(data[at + 3]) << 24);
    };
    const std::int32_t width = word(0), height = word(4);
    if (width > 0 && height > 0 && std::int64_t{width} * height > 256 * 256) {
        bytes[0] = static_cast<char>(width % 256 + 1);
        bytes[4] = static_cast<char>(height % 256 + 1);
        for (const std::size_t at : {1, 2, 3, 5, 6, 7}) bytes[at] = 0;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::TObj& board = *setup.board;
    {
        const std::string bytes = SmallLayer(data, size);
        tallisk::TVFile stream(board.PFile.get(), "DrawData.0");
        stream.Clear();
        if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    std::int32_t width = 0, height = 0;
    const tallisk::LayerBuffer layer = tallisk::ReadDrawData(board, 0, width, height);
    tallisk::TQzDrawDataCache entry(&board, 0);
    entry.Load(false);
    entry.Rescale(false);
    if (layer) tallisk::WriteDrawData(board, 1, width, height, layer.get());
    return 0;
}
