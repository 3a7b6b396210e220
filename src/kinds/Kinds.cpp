/*
 * Binds the kind codes to the functions that build their data objects; both image codes share one
 * factory, while each drawn kind has its own registration function.
 */
#include "kinds/Kinds.h"

#include <memory>

#include "kinds/DrawObjData.h"
#include "kinds/ImageObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "kinds/ShapeObjData.h"
#include "kinds/ToolObjData.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeImageData(TObj& owner) { return std::make_unique<TImageObjData>(owner); }

}  // namespace

void RegisterImageKind() {
    RegisterKindData(KindImage, &MakeImageData);
    RegisterKindData(KindImage8, &MakeImageData);
}

void RegisterDrawnKinds() {
    RegisterPenKind();
    RegisterPaintKind();
    RegisterDrawKind();
    RegisterToolKind();
    RegisterShapeKind();
}

// Works by kind code, so a drawn kind added above needs its code in this list too.
void UnregisterDrawnKinds() {
    for (std::int32_t kind : {KindPen, KindPaint, KindDraw, KindTool, KindShape}) UnregisterKindData(kind);
}

}  // namespace tallisk
