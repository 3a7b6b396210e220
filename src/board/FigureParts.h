#pragma once
// What the drawing engine asks of the figure parts (the line and shape parts made from strokes and
// by the shape pen), and of the pen and fill records of their style children.
#include <cstdint>
#include <vector>

namespace tallisk {

class TObj;

class TFigurePartsNone;
class TFigureParts {
public:
    using None = TFigurePartsNone;
    virtual ~TFigureParts() = default;
    // A part "Line" under the board with its pen child, built from two points in tenths of layer
    // pixels and the end marker (0 plain, 1 arrow); the pen's diameter and colour 0xAARRGGBB.
    // Null when no part was made.
    virtual TObj* MakeLinePart(TObj& board, const std::vector<std::int32_t>& points, std::int32_t layerWidth,
                               std::int32_t layerHeight, std::int32_t marker, double diameter,
                               std::uint32_t colour) = 0;

    // --- a figure's points: local coordinates with the origin at the part's centre, y down ---
    // Point kinds: 0 starts a sub-path, 1 a line point, 2 an arc point; kind 15 deletes (index -1
    // all points, -2 the last, else that point).  An index from the count on appends.
    virtual void SetPoint(TObj& figure, std::int32_t index, std::uint8_t kind, double x, double y) = 0;
    // The live edit of a line being bent into an arc at point `index`; `showArrow` when the
    // pointer went far past the line's end.
    virtual void PlaceArcPoint(TObj& figure, std::int32_t index, double x, double y, bool showArrow) = 0;
    virtual std::int32_t PointCount(TObj& figure) = 0;
    virtual bool GetPoint(TObj& figure, std::int32_t index, std::uint8_t& kind, double& x, double& y) = 0;
    virtual void FitSizeToPoints(TObj& figure) = 0;
    virtual void AlignToMainAxis(TObj& figure) = 0;
    virtual void MakeWire(TObj& figure, std::int32_t type) = 0;
    virtual void AddWireScript(TObj& figure, std::int32_t type) = 0;
    // The figure's fill colour 0xAARRGGBB.
    virtual void SetFillColor(TObj& figure, std::uint32_t colour) = 0;
    virtual void SaveFigure(TObj& figure) = 0;

    // --- the style children ---
    // A pen part's record: its colour 0xAARRGGBB, line-end code 0..3 and dash pattern flag; saved.
    virtual void SetPenRecord(TObj& pen, std::uint32_t colour, std::int32_t endCode, bool pattern) = 0;
    // A bucket-fill part's colour 0xAARRGGBB; saved.
    virtual void SetPaintRecord(TObj& paint, std::uint32_t colour) = 0;
};

// Makes nothing, keeps no points: the stroke stays as it was.
class TFigurePartsNone : public TFigureParts {
public:
    TObj* MakeLinePart(TObj&, const std::vector<std::int32_t>&, std::int32_t, std::int32_t, std::int32_t,
                       double, std::uint32_t) override {
        return nullptr;
    }
    void SetPoint(TObj&, std::int32_t, std::uint8_t, double, double) override {}
    void PlaceArcPoint(TObj&, std::int32_t, double, double, bool) override {}
    std::int32_t PointCount(TObj&) override { return 0; }
    bool GetPoint(TObj&, std::int32_t, std::uint8_t&, double&, double&) override { return false; }
    void FitSizeToPoints(TObj&) override {}
    void AlignToMainAxis(TObj&) override {}
    void MakeWire(TObj&, std::int32_t) override {}
    void AddWireScript(TObj&, std::int32_t) override {}
    void SetFillColor(TObj&, std::uint32_t) override {}
    void SaveFigure(TObj&) override {}
    void SetPenRecord(TObj&, std::uint32_t, std::int32_t, bool) override {}
    void SetPaintRecord(TObj&, std::uint32_t) override {}
};

TFigureParts& FigureParts();
// Null takes the implementation out again.
void SetFigureParts(TFigureParts* parts);

}  // namespace tallisk
