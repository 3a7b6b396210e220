// A board's settings record ("QzExeConfig.dat") arrives as any byte sequence: read it into the
// engine's settings and write them back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"settings"};
    std::unique_ptr<tallisk::TObj> board =
        std::make_unique<tallisk::TObj>(nullptr, "board", tallisk::KindControl, 0);
    // The engine's parts ask the services slot to forget them when they go at exit: the slot is
    // made first, so that it is destroyed after them.
    bool servicesFirst = (tallisk::SimMainServices(), true);
    tallisk::TQzExeDM engine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::TObj& board = *setup.board;
    tallisk::TVFile stream(board.PFile.get(), tallisk::TBoardSettings::StreamName);
    stream.Clear();
    if (size) stream.Write(data, static_cast<std::int32_t>(std::min<std::size_t>(size, 1 << 20)));
    stream.Seek(0);
    setup.engine.ReadExeConfig(&stream);
    tallisk::TVFile out(board.PFile.get(), "out");
    out.Clear();
    setup.engine.WriteExeConfig(&out);
    return 0;
}
