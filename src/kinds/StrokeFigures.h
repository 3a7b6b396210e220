#pragma once
// What the drawing engine makes of a straight pen stroke: a line part with its pen.
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;

// A figure "Line" under the board (movable by the mouse) with its pen child "Pen" of the
// diameter and colour 0xAARRGGBB (the alpha is the pen's), built from the stroke's two ends in
// tenths of a pixel of the layer (layerWidth x layerHeight pixels); marker 1 ends it in an arrow
// carrying values, any other marker makes a plain line.  The figure is saved; the caller reports
// the new part.
TObj* MakeLinePartFromStroke(TObj& board, const std::vector<std::int32_t>& points, std::int32_t layerWidth,
                             std::int32_t layerHeight, std::int32_t marker, double diameter,
                             std::uint32_t colour);

}  // namespace tallisk
