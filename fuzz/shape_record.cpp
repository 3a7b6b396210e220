// A shape part's text (its description) and picture ("!0") come from board files as any byte
// sequence: the first byte splits the rest between them; the shape is drawn, its inner box read
// and it is rendered again at a small inner size.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "DrawnKindsFuzz.h"
#include "imaging/Image.h"
#include "kinds/ShapeObjData.h"
#include "parts/ObjMatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tallisk::fuzz::DrawnKindsFuzz setup("shape");
    if (size < 3) return 0;
    const std::size_t split = std::min<std::size_t>(data[0] * (size - 2) / 255, size - 2);
    const std::uint8_t inner = data[1];
    data += 2;
    size -= 2;
    tallisk::fuzz::FuzzBoard board;
    if (!board.Ready()) return 0;
    board.Put("R/s!0", data + split, size - split);
    auto* part = new tallisk::TObj(&board.root, "s", tallisk::KindShape, 0);
    part->Text.assign(reinterpret_cast<const char*>(data), split);
    part->CreateKindData();
    auto* shape = dynamic_cast<tallisk::TShapeObjData*>(part->KindData.get());
    if (!shape) return 0;
    tallisk::TImg view(24, 24);
    shape->Draw(view, view.PlaceRect, tallisk::TObjMatrix::Identity(), 255, 1, 1, nullptr);
    shape->GetInnerRect();
    // Keep the rendering small: a line of at most 10 pixels around an inner size below 16 (the
    // canvas grows by 64 pixels around it, and every pixel of it is scanned for ink).
    const tallisk::TShapeText text = tallisk::TShapeText::Parse(part->Text);
    if (text.Width < 0 || text.Width > 10) return 0;
    shape->SetInnerSize(inner % 16, inner / 16, nullptr);
    shape->Draw(view, view.PlaceRect, tallisk::TObjMatrix::Identity(), 128, 1, 1, nullptr);
    return 0;
}
