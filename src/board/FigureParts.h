#pragma once
// What the drawing engine asks of the figure parts (the line and shape parts made from strokes and
// by the shape pen), and of the pen and fill records of their style children.  Until the figure
// kind is built the default makes nothing, keeps no points, and the stroke stays as it was.
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;

class TFigureParts {
public:
    virtual ~TFigureParts() = default;
    // A part "Line" under the board with its pen child, built from two points in tenths of layer
    // pixels and the end marker (0 plain, 1 arrow); the pen's diameter and colour 0xAARRGGBB.
    // Null when no part was made.
    virtual TObj* MakeLinePart(TObj& /*board*/, const std::vector<std::int32_t>& /*points*/,
                               std::int32_t /*layerWidth*/, std::int32_t /*layerHeight*/,
                               std::int32_t /*marker*/, double /*diameter*/, std::uint32_t /*colour*/) {
        return nullptr;
    }

    // --- a figure's points: local coordinates with the origin at the part's centre, y down ---
    // Point kinds: 0 starts a sub-path, 1 a line point, 2 an arc point; kind 15 deletes (index -1
    // all points, -2 the last, else that point).  An index from the count on appends.
    virtual void SetPoint(TObj& /*figure*/, std::int32_t /*index*/, std::uint8_t /*kind*/, double /*x*/,
                          double /*y*/) {}
    // The live edit of a line being bent into an arc at point `index`; `showArrow` when the
    // pointer went far past the line's end.
    virtual void PlaceArcPoint(TObj& /*figure*/, std::int32_t /*index*/, double /*x*/, double /*y*/,
                               bool /*showArrow*/) {}
    virtual std::int32_t PointCount(TObj& /*figure*/) { return 0; }
    virtual bool GetPoint(TObj& /*figure*/, std::int32_t /*index*/, std::uint8_t& /*kind*/, double& /*x*/,
                          double& /*y*/) {
        return false;
    }
    virtual void FitSizeToPoints(TObj& /*figure*/) {}
    virtual void AlignToMainAxis(TObj& /*figure*/) {}
    virtual void MakeWire(TObj& /*figure*/, std::int32_t /*type*/) {}
    virtual void AddWireScript(TObj& /*figure*/, std::int32_t /*type*/) {}
    // The figure's fill colour 0xAARRGGBB.
    virtual void SetFillColor(TObj& /*figure*/, std::uint32_t /*colour*/) {}
    virtual void SaveFigure(TObj& /*figure*/) {}

    // --- the style children ---
    // A pen part's record: its colour 0xAARRGGBB, line-end code 0..3 and dash pattern flag; saved.
    virtual void SetPenRecord(TObj& /*pen*/, std::uint32_t /*colour*/, std::int32_t /*endCode*/,
                              bool /*pattern*/) {}
    // A bucket-fill part's colour 0xAARRGGBB; saved.
    virtual void SetPaintRecord(TObj& /*paint*/, std::uint32_t /*colour*/) {}
};

TFigureParts& FigureParts();
// Null restores the default.
void SetFigureParts(TFigureParts* parts);

}  // namespace tallisk
