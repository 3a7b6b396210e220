/*
 * Decides where a variable dropped on the board lands and has a value part made from it. The place
 * found for the client point is checked against the variable's owner before the maker is filled
 * in, so a refused drop creates nothing.
 */
#include "mainwindow/VariableDrop.h"

#include "editors/HintEdit.h"
#include "mainwindow/DisplayList.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "tables/ValueObj.h"

namespace tallisk {

TDropPlace DetermineDropTarget(TObj* board, const TDisplayList& display, TObj* selected, QPoint client) {
    TDropPlace place;
    place.Target = board;
    // Adding the origin gives scaled pixels from the board's centre, and dividing gives board
    // units: client 500 with origin -400 and scale 2 is 100, then 50. The hit test takes the
    // undivided values.
    const double x = client.x() + ViewOriginX, y = client.y() + ViewOriginY;
    place.BoardX = x / (ViewScaleX != 0 ? ViewScaleX : 1);
    place.BoardY = y / (ViewScaleY != 0 ? ViewScaleY : 1);
    if (board && selected && selected != board && board->ShowsOnCurrentPage(selected) &&
        PartHasPoint(display, selected, x, y, HandleSize()))
        place.Target = selected;
    return place;
}

bool VariableDropAllowed(const TDraggedVariable& variable, const TDropPlace& place) {
    TObj* owner = variable.Owner;
    // An ownerless or unnamed variable is refused before its owner's parent is read.
    return owner && place.Target && !variable.ListName.empty() &&
           (place.Target == owner || place.Target == owner->Parent);
}

bool DropVariable(const TDraggedVariable& variable, const TDropPlace& place, TObj* board) {
    if (!VariableDropAllowed(variable, place)) return false;
    TValueObjF maker;
    maker.BoardRoot = board;
    maker.DropX = place.BoardX;
    maker.DropY = place.BoardY;
    maker.DropTarget = place.Target;
    maker.Holder = variable.Owner;
    maker.DimCount = variable.DimCount;
    maker.Dims = variable.Dims;
    maker.DropVariable(variable.ListName);
    return maker.ResultPart != nullptr;
}

}  // namespace tallisk
