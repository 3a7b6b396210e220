// A figure part's record ("!0") comes from board files as any byte sequence: the figure is made
// from it with a pen and a fill, drawn at two zooms, measured, fitted, saved and reloaded.
#include <cstddef>
#include <cstdint>

#include "DrawnKindsFuzz.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::DrawnKindsFuzz setup("figure");
    if (size < 2) return 0;
    tallisk::fuzz::FuzzBoard board;
    if (!board.Ready()) return 0;
    board.Put("R/f!0", data + 2, size - 2);
    auto* figure = new tallisk::TObj(&board.root, "f", tallisk::KindDraw, 0);
    auto* pen = new tallisk::TObj(figure, "Pen", tallisk::KindPen, 0);
    pen->ScaleY = (data[0] & 31) / 8.0;
    if (auto* p = dynamic_cast<tallisk::TPenObjData*>(pen->KindData.get())) {
        p->TipShape = static_cast<std::uint8_t>(data[0] >> 6);
        p->Color = 0xFF000000u | data[1];
    }
    auto* paint = new tallisk::TObj(figure, "Paint", tallisk::KindPaint, 0);
    if (auto* p = dynamic_cast<tallisk::TPaintObjData*>(paint->KindData.get()))
        p->FillStyle = static_cast<std::int8_t>(data[1] % 4);
    figure->Angle = data[1] / 50.0;
    figure->Width = figure->Height = 60;
    auto* shape = dynamic_cast<tallisk::TDrawObjData*>(figure->KindData.get());
    if (!shape) return 0;
    for (double zoom : {1.0, 2.5}) {
        tallisk::TImg view(48, 32);
        board.root.RenderPage(&board.root, view, -1, zoom, zoom);
    }
    shape->GetPointBounds();
    shape->FitSizeToPoints();
    shape->Save();
    shape->Load();
    return 0;
}
