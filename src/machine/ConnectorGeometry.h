#pragma once
// Dragging parts by their connectors, and painting connectors.
#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;
class TConnector;
struct TObjMatrix;

// Moves, stretches or turns the owner so that the connector lands on (x, y) of the parent's
// frame; run mode only.
void DragTo(TConnector& connector, double x, double y, TObj* source);
// Turns the owner about its other deforming connector towards (x, y); the point becomes where the
// connector ends up.
void RotateTo(TConnector& connector, double& x, double& y, TObj* source);
// Drags the deforming and fixing connectors linked to this connecting connector along.
void MoveLinkedPorts(TConnector& connector, TObj* source);
// Paints the connector into `image` (none: only measures) through the part's view transform;
// returns the painted square, clipped, or the empty rectangle when it misses.
IntRect DrawConnector(const TConnector& connector, TImg* image, const TObjMatrix& transform,
                      double viewScale);

}  // namespace tallisk
