#pragma once
// A variable dragged out of the part information window onto the board: where it lands and the
// value part it becomes.
#include <QPoint>

namespace tallisk {

class TObj;
class TDisplayList;
struct TDraggedVariable;

// The part a drop at a client point lands in: the open board, or the run engine's selected part
// when the point lies on it; the point in board units (y down, origin at the board's centre).
struct TDropPlace {
    TObj* Target = nullptr;
    double BoardX = 0;
    double BoardY = 0;
};
TDropPlace DetermineDropTarget(TObj* board, const TDisplayList& display, TObj* selected, QPoint client);

// Only the part that owns the variable and that part's parent can name it.
bool VariableDropAllowed(const TDraggedVariable& variable, const TDropPlace& place);
// Makes the value part; false when the drop was refused.
bool DropVariable(const TDraggedVariable& variable, const TDropPlace& place, TObj* board);

}  // namespace tallisk
