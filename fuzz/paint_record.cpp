// A bucket-fill part's record ("!0") comes from board files as any byte sequence; the part fills a
// coverage mask with it, shows its preview and icon, and is saved and reloaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawnKindsFuzz.h"
#include "imaging/Image.h"
#include "kinds/PaintObjData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::DrawnKindsFuzz setup("paint");
    if (size < 2) return 0;
    tallisk::fuzz::FuzzBoard board;
    if (!board.Ready()) return 0;
    board.Put("R/b!0", data + 2, size - 2);
    auto* part = new tallisk::TObj(&board.root, "b", tallisk::KindPaint, 0);
    part->Angle = data[0] / 40.0;
    part->ScaleX = (data[1] & 15) / 4.0;
    part->ScaleY = (data[1] >> 4) / 4.0;
    part->Alpha = data[0];
    auto* paint = dynamic_cast<tallisk::TPaintObjData*>(part->KindData.get());
    if (!paint) return 0;
    tallisk::TImg target(24, 16);
    std::vector<std::uint8_t> mask(24 * 16);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<std::uint8_t>(i * 37 + data[1]);
    tallisk::TFillGeometry geometry;
    geometry.CentreX = data[0] % 24;
    geometry.CentreY = data[1] % 16;
    geometry.FirstRow = 0;
    geometry.LastRow = 15;
    geometry.Width = data[0] % 40;
    geometry.Height = data[1] % 30;
    geometry.MeanScale = 1 + (data[0] & 3);
    paint->FillMask(target, mask.data(), geometry);
    paint->MakePreview(0.5);
    tallisk::TImg icon(32, 32);
    part->RenderIcon(icon, false);
    paint->Save();
    paint->Load();
    return 0;
}
