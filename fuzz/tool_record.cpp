// A tool part's picture ("!0") and handle map ("!1") come from board files as any byte sequence:
// the first byte splits the rest between them and the second sizes the part; the part is drawn,
// hit-tested, saved at a lower quality, refitted and recompressed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawnKindsFuzz.h"
#include "imaging/Image.h"
#include "kinds/ToolObjData.h"
#include "parts/ObjMatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::DrawnKindsFuzz setup("tool");
    if (size < 3) return 0;
    const std::size_t split = std::min<std::size_t>(data[0] * (size - 2) / 255, size - 2);
    const std::uint8_t shape = data[1];
    data += 2;
    size -= 2;
    tallisk::fuzz::FuzzBoard board;
    if (!board.Ready()) return 0;
    board.Put("R/t!0", data, split);
    board.Put("R/t!1", data + split, size - split);
    auto* part = new tallisk::TObj(&board.root, "t", tallisk::KindTool, 0);
    part->Width = shape % 16 + 1;
    part->Height = shape / 16 + 1;
    part->Text = "=3,4";
    auto* tool = dynamic_cast<tallisk::TToolObjData*>(part->KindData.get());
    if (!tool) return 0;
    tallisk::TImg view(20, 20);
    tool->Draw(view, view.PlaceRect,
               tallisk::TObjMatrix{{0.7, 0.3, 1, -0.3, 0.7, 2, 1.2, -0.5, 0, 0.5, 1.2, 0}}, 200, 1, 1,
               nullptr);
    for (std::int32_t y = -3; y <= 3; y += 3)
        for (std::int32_t x = -3; x <= 3; x += 3) tool->HitZone(x, y);
    std::vector<std::string> names;
    tool->FlushForSave(50, names);
    part->ReopenKindFiles();
    tool->Resize(-2, -3, 3, 2, nullptr);
    part->Width = 5;
    part->Height = 5;
    tool->Recompress(40);
    tool->HitZone(0, 0);
    return 0;
}
