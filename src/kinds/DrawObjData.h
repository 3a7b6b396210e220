#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kinds/PaintObjData.h"
#include "parts/ObjData.h"

namespace tallisk {

class TObj;
class TImg;
class TVFile;
class TConnector;
class TLineImage;
struct TObjMatrix;

// One point of a figure's outline, in the figure's local frame (origin at the centre, y down).
struct TDrawPoint {
    std::uint8_t Kind = 1;  // 0 starts a sub-path, 1 ends a line, 2 lies on an arc to the next point
    double X = 0;
    double Y = 0;
};

// One entry of the geometry table a render builds: point i and the segment that ends at it.
struct TFigureEntry {
    std::uint8_t Kind = 0;
    bool NegativeSide = false;
    std::int8_t Side = 0;
    double LocalX = 0, LocalY = 0;
    // In image pixels; an arc entry holds its centre in local coordinates once measured.
    double X = 0, Y = 0;
    double StartLength = 0;
    // Directions in image pixels; an arc entry holds its start and end angles around its centre.
    double InDir = 0, OutDir = 0;
    double Radius = 0;
    double Length = 0;
};

class TStrokeEndServicesNone;
// What a stroke end asks of the main window: the part of the figure's parent under the end, in
// tenths of a pixel of the page's drawing layer (a x b pixels), found by the board's hit test
// with the figure left out (the run engine's wire connector set to `end`).  The main window
// installs its implementation at start-up; its quiet answer finds no part.
class TStrokeEndServices {
public:
    using None = TStrokeEndServicesNone;
    virtual ~TStrokeEndServices() = default;
    virtual TObj* PartUnderStrokeEnd(TObj& /*figure*/, TConnector& /*end*/, std::int32_t /*x*/,
                                     std::int32_t /*y*/, std::int32_t /*layerWidth*/,
                                     std::int32_t /*layerHeight*/) = 0;
};

// TStrokeEndServices's quiet answer: does nothing and answers "none".
class TStrokeEndServicesNone : public TStrokeEndServices {
public:
    TObj* PartUnderStrokeEnd(TObj& /*figure*/, TConnector& /*end*/, std::int32_t /*x*/, std::int32_t /*y*/,
                             std::int32_t /*layerWidth*/, std::int32_t /*layerHeight*/) override {
        return nullptr;
    }
};
TStrokeEndServices& StrokeEndServices();
void SetStrokeEndServices(TStrokeEndServices* services);

// The kind data of figure parts: an outline of straight segments and circular arcs in one or more
// sub-paths, drawn with the line of its pen child and filled by its bucket-fill child.  The
// points live in the record "!0" (N, then N times kind, x, y; two reserved bytes, the bounds and
// the pen's displayed size).
class TDrawObjData final : public TKindData {
public:
    static constexpr std::int32_t kRecordHeader = 38;
    static constexpr std::int32_t kPointBytes = 17;
    static constexpr const char* kLoadError = "図形部品のデータが正しく読み込めません。";

    explicit TDrawObjData(TObj& owner);
    ~TDrawObjData() override;

    std::vector<TDrawPoint> Points;
    IntRect Bounds{-2, -2, 2, 2};
    double PenWidth = 1.0;
    double PenHeight = 1.0;
    TObj* PenChild = nullptr;
    TObj* PaintChild = nullptr;

    // --- what a render leaves behind (see Render) ---
    std::int32_t EntryCount = 0;
    double LineThickness = 1.0;
    double PatternLength = 1.0;
    bool Closed = false;
    TFillGeometry Fill;
    IntRect LastTile;
    TLineImage* LineImage = nullptr;

    // --- the record ---
    void Load();
    void Save();
    void WriteRecord(TVFile& file) const;

    // --- points ---
    // Kind 15 deletes (index -1 all, -2 the last, else that point); other kinds set point `index`
    // or, from the count on, append.
    void SetPoint(std::int32_t index, std::uint8_t kind, double x, double y);
    // The pen layer's live edit of a line being bent into an arc at point `index`.
    void PlaceArcPoint(std::int32_t index, double x, double y, bool showArrow);
    IntRect UpdateBounds();
    void FitSizeToPointsNow();
    TObj* FindPaintChild();
    void RefreshStyle();

    // --- drawing (figure rendering) ---
    void Render(TImg& image, const TObjMatrix& transform, double viewScaleX, double viewScaleY,
                TObj* reference);
    void FillArea(TImg& image, TObj& paint, const TObjMatrix& transform,
                  const std::vector<TFigureEntry>& table, double viewScaleX, double viewScaleY,
                  TObj* reference);
    // The lines over the geometry table (styled line renderer).
    void DrawLines(TImg& image, double totalLength, const TObjMatrix& transform,
                   const std::vector<TFigureEntry>& table, double viewScaleX, double viewScaleY);
    void DrawLineTile(TImg& image, IntRect tile);
    void DrawArcTile(TImg& image, IntRect tile, double centreX, double centreY);

    // --- figures from strokes and wires ---
    // A new figure from a stroke's two ends (tenths of a pixel of an a x b drawing layer): a line
    // (type 0 with an arrow and a copying script, 1 with the "InOut" script, others plain), a
    // rectangle (2) or a circle (3).
    void BuildFromStroke(const std::vector<std::int32_t>& stroke, std::int32_t layerWidth,
                         std::int32_t layerHeight, std::int32_t type);
    void AlignToMainAxis();
    void AddWireScript(std::int32_t type);
    void MakeWire(std::int32_t type);
    void AddInputOutputFigure();
    void SetFillColor(std::uint32_t colour);
    void MakeArrowHead();
    void MakeNegatedArrowHead();
    void MakeRing();

    // --- the part tree's hooks ---
    void Draw(TImg& image, const IntRect& clip, const TObjMatrix& transform, std::int32_t alpha,
              double viewScaleX, double viewScaleY, TObj* reference) override;
    IntRect GetPointBounds() override { return UpdateBounds(); }
    TObj* FindPenChild() override;
    void FitSizeToPoints() override { FitSizeToPointsNow(); }
    void TransformPoints(double f0, double f1, double f3, double f4) override;
    void ShiftPoints(double dx, double dy) override;
    std::int32_t PointCount() const override { return static_cast<std::int32_t>(Points.size()); }
    bool GetPoint(std::int32_t n, std::uint8_t& kind, double& x, double& y) const override;
    void Reload() override { Load(); }
    void PrepareFilesForCopy() override { Save(); }
    std::int32_t CopySuffixLimit() const override { return 0; }
    void SaveBeforeWrite(bool skipFigure) override;
    void CompleteAfterRead() override;
    void CompleteAfterOlderRead(std::int32_t version) override;

private:
    // The marker figure `name` under this figure, made with the shape `make` and a copy of the
    // pen child; the copy draws solid.
    TObj& AddMarkerChild(const std::string& name, void (TDrawObjData::*make)());
    void ShowArrowAt(const TDrawPoint& q, double angle);
    void HideArrow();
    void AddConnector(double x, double y, const std::string& variable);
    // The marker size a: the pen child's displayed height, at least 4.
    double MarkerSize();
    // Made with the part (a board being read): a bad record is reported once per board.
    void LoadRecord(bool reportOnce);
    void ReportLoadError(bool once);
};

// Registers the figure kind's factory with the part tree (kind 4).
void RegisterDrawKind();

}  // namespace tallisk
