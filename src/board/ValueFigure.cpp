/*
 * Turns a value part into a drawn figure in place. The part's old look is first copied into a
 * child, then the part itself becomes a drawing, and a second child takes on the current pen's
 * width, alpha, tip and dash style from the engine's settings. Last, the drawing gets two points
 * and is made into a wire.
 */
#include "board/ValueFigure.h"

#include "board/QzExe.h"
#include "imaging/Image.h"
#include "kinds/DrawObjData.h"
#include "kinds/PenObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {

namespace {

// The pen's dash picture: style 1 one bar, style 2 two bars, in the pen colour.
void AddDashPicture(TObj& pen, std::int32_t style, std::uint32_t colour) {
    // Bars are 24 wide with gaps of 8. Style 1 is one bar and a gap in 32; style 2 is a bar, a
    // gap, a bar of 8 and a gap in 48.
    const bool two = style == 2;
    TImg image(two ? IntRect{-24, -16, 24, 16} : IntRect{-16, -16, 16, 16});
    if (two) {
        image.FillRect({-24, -16, 0, 16}, colour);
        image.FillRect({8, -16, 16, 16}, colour);
    } else {
        image.FillRect({-16, -16, 8, 16}, colour);
    }
    auto& child = *new TObj(&pen, "PenImage", KindImage, 0x8000);
    child.SetSize(image.Width, image.Height, nullptr);
    if (child.KindData) child.KindData->SetPageImage(child.CurPage, image, nullptr);
    // The picture is stretched to the pen's own width and height, so scaling the pen afterwards
    // carries the picture along.
    child.SetScaleX(static_cast<double>(pen.Width) / child.Width);
    child.SetScaleY(static_cast<double>(pen.Height) / child.Height);
}

}  // namespace

TObj& ValuePartToPenFigure(TQzExeDM& engine, TObj& part) {
    // The copy has to come before ChangeKind, while the part still has the look to be kept.
    auto& look = *new TObj(&part, part, true, 0x8000);
    part.ChangeKind(KindDraw, nullptr);
    part.SetScaleX(1);
    part.SetScaleY(1);
    look.SetAngle(0);
    look.Settings.MouseByte() = 0;
    // Locked as it is: the child keeps its size when the figure is resized.
    look.Lock = true;
    look.SetX(0);
    // Moves the look by half its scaled height off the wire, whose two points both have y 0.
    look.SetY(look.Height * look.GetScaleY() * 0.5);

    auto& pen = *new TObj(&part, "Pen", KindPen, 0x8000);
    // The active tool counts when it is a pen slot, then the pen slot used last, then the first
    // pen.
    const std::int32_t slot = IsPenSlot(engine.ActiveTool)    ? engine.ActiveTool
                              : IsPenSlot(engine.LastPenSlot) ? engine.LastPenSlot
                                                              : ToolPenFirst;
    // The engine's pen arrays start at the eraser's slot, hence the offset.
    const auto index = static_cast<std::size_t>(slot - ToolEraser);
    const auto options = static_cast<std::uint32_t>(engine.PenOptions[index]);
    // Bits 16..23 hold transparency and the top byte the shape. Options 0x24400000 give alpha 255
    // - 64 = 191, style 1, tip bits 0 and, for a pen without the odd shape, width 2 + 3 = 5.
    const std::int32_t alpha = 255 - static_cast<std::int32_t>((options >> 16) & 0xFF);
    const std::uint32_t top = options >> 24;
    const std::uint32_t style = (top >> 2) & 3;
    const bool oddShape = engine.PenKind[index] == PenKindShape && (engine.PenSize[index] & 1) != 0;
    const double width = static_cast<double>(((top >> 4) & 3) + (oddShape ? 7 : 3));
    pen.SetScaleX(width / 32);
    pen.SetScaleY(width / 32);
    pen.SetAlpha(alpha);
    if (auto* record = dynamic_cast<TPenObjData*>(pen.KindData.get())) {
        if (style == 1 || style == 2) {
            record->Tint = 1;
            record->TipShape = (top & 3) != 0 ? 3 : 2;
            // The colour's top byte 0 means opaque here: subtracting wraps it to 0xFF.
            record->Color = engine.PenColour[index] - 0x1000000u;
            AddDashPicture(pen, static_cast<std::int32_t>(style), record->Color);
            // Replaces the X scale set above. The factors 4 and 6 match picture widths 32 and 48,
            // so a long bar measures three pen widths in either style.
            pen.SetScaleX(width * (style == 1 ? 4 : 6) / pen.Width);
        } else {
            record->TipShape = (top & 3) != 0 ? 1 : 0;
        }
        record->Save();
    }
    if (auto* figure = dynamic_cast<TDrawObjData*>(part.KindData.get())) {
        // Both points must be in place before the size is fitted to them.
        figure->SetPoint(0, 1, -100, 0);
        figure->SetPoint(1, 1, 100, 0);
        figure->FitSizeToPointsNow();
        figure->MakeWire(1);
    }
    return part;
}

}  // namespace tallisk
