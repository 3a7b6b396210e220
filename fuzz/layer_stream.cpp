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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::TObj& board = *setup.board;
    {
        tallisk::TVFile stream(board.PFile.get(), "DrawData.0");
        stream.Clear();
        if (size) stream.Write(data, static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 20)));
    }
    std::int32_t width = 0, height = 0;
    const tallisk::LayerBuffer layer = tallisk::ReadDrawData(board, 0, width, height);
    tallisk::TQzDrawDataCache entry(&board, 0);
    entry.Load(false);
    entry.Rescale(false);
    if (layer) tallisk::WriteDrawData(board, 1, width, height, layer.get());
    return 0;
}
