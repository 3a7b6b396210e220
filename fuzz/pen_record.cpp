// A pen part's record ("!0") comes from board files as any byte sequence; the part is made from
// it, its line stamp, tip preview and icon are drawn, and it is saved and reloaded.
#include <cstddef>
#include <cstdint>

#include "DrawnKindsFuzz.h"
#include "imaging/Image.h"
#include "kinds/PenObjData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::DrawnKindsFuzz setup("pen");
    if (size < 1) return 0;
    tallisk::fuzz::FuzzBoard board;
    if (!board.Ready()) return 0;
    board.Put("R/p!0", data + 1, size - 1);
    auto* part = new tallisk::TObj(&board.root, "p", tallisk::KindPen, 0);
    part->ScaleX = (data[0] & 15) / 4.0;
    part->ScaleY = (data[0] >> 4) / 4.0;
    auto* pen = dynamic_cast<tallisk::TPenObjData*>(part->KindData.get());
    if (!pen) return 0;
    pen->RenderLineStamp(0.5);
    pen->RenderTipPreview(1);
    tallisk::TImg icon(32, 32);
    part->RenderIcon(icon, false);
    pen->Save();
    pen->Load();
    return 0;
}
