#pragma once
// The styled line of a figure: the pen child's thickness and colour, or its picture repeated along
// the line, anti-aliased across its edges, with round or flat ends and joins cut along the
// bisector of neighbouring segments.  Each segment is shaded pixel by pixel over small tiles that
// follow it; an arc as 32 pieces, each against the circle through its ends and middle.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TImg;
class TPenObjData;
struct TObjMatrix;
struct TFigureEntry;

class TLineImage {
public:
    // The pen style for a figure of `pointCount` points drawn at the view scales.
    TLineImage(TObj* pen, std::int32_t pointCount, double viewScaleX, double viewScaleY);
    ~TLineImage();
    TLineImage(const TLineImage&) = delete;
    TLineImage& operator=(const TLineImage&) = delete;

    // --- the pen ---
    std::int32_t PatternLength = 1;  // P: columns of the pattern
    std::int32_t Thickness = 1;      // T: rows across the line
    double HalfThickness = 0.5;
    double EndReach = 0.8;
    std::uint32_t Color = 0xFF000000u;
    TPenObjData* Pen = nullptr;
    std::unique_ptr<TImg> Pattern;
    std::int32_t PointCount = 0;

    // --- links, set by the figure that draws ---
    TObj* Figure = nullptr;
    TImg* Target = nullptr;
    const TObjMatrix* Transform = nullptr;
    double LineThickness = 1;  // the exact value T rounds up
    double PatternLengthExact = 1;
    bool Closed = false;

    // --- the current segment ---
    double Sin = 0, Cos = 1;
    double AlongOrigin = 0, AcrossOrigin = 0;
    double Length = 0;
    double Offset = 0;
    bool NotMirrored = true;
    bool RoundEnds = true;
    bool StartJoin = false, EndJoin = false;
    double StartCutCos = 0, StartCutSin = 1;
    double EndCutCos = 0, EndCutSin = 1;
    double ArcStartX = 0, ArcStartY = 0;
    double ArcEndX = 0, ArcEndY = 0;
    bool NegativeSide = false;

    // --- the current piece of an arc ---
    double SubStartX = 0, SubStartY = 0;
    double SubEndX = 0, SubEndY = 0;
    double SubCentreX = 0, SubCentreY = 0;
    double SubStartLength = 0, SubEndLength = 0;
    double SubRadius = 0;
    double ChordSin = 0, ChordCos = 1;
    double StartProjection = 0, EndProjection = 0;

    // Loads the segment that ends at entry `index` of the table.
    void SetSegment(const std::vector<TFigureEntry>& table, std::int32_t index, TPenObjData* pen,
                    const TObjMatrix& transform);

    // Shade one pixel of the current segment (x, y in the target's place coordinates).
    void LinePixelSolid(std::int32_t x, std::int32_t y);
    void LinePixelPattern(std::int32_t x, std::int32_t y);
    void ArcPixelSolid(std::int32_t x, std::int32_t y);
    void ArcPixelPattern(std::int32_t x, std::int32_t y);

private:
    template <bool Patterned>
    void LinePixel(std::int32_t x, std::int32_t y);
    template <bool Patterned>
    void ArcPixel(std::int32_t x, std::int32_t y);
    // The coverage and pattern row of a pixel `across` the line (0 and T at its edges), faded at
    // the ends by its position `along` the segment and its signed distance `off` from it; false
    // when the pixel gets nothing.
    bool Coverage(double across, double along, double off, std::int32_t& alpha, std::int32_t& row) const;
    // Coverage `alpha` of colour c at the pixel: written where it is more opaque than the pixel.
    void Put(std::int32_t x, std::int32_t y, std::int32_t alpha, std::uint32_t c);
    std::uint32_t PatternAt(std::int32_t row, double f) const;
    void SetLineSegment(const std::vector<TFigureEntry>& table, std::int32_t index);
    void SetArcSegment(const std::vector<TFigureEntry>& table, std::int32_t index);
};

}  // namespace tallisk
