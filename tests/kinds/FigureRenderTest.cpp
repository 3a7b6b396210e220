// Drawing figures: the fill's scan conversion, the styled line with its ends, joins and patterns,
// and small golden pictures checked by eye once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DrawnKindsEnv.h"
#include "kinds/DrawObjData.h"
#include "kinds/LineImage.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"

namespace tallisk::test {
namespace {

// Figures are built from points with pen and paint children, rendered into small pictures and
// checked pixel by pixel. The fixture's helpers add the parts under the root, and the render call
// draws the whole tree, so a test changes a part and draws again to see the effect. Hand-computed
// checks read pixels in coordinates whose origin is the picture's centre, with y downwards. The
// golden tests build larger figures and compare every pixel with a stored PNG at zoom 1 and 2.
struct P {
    std::uint8_t kind;
    double x, y;
};

class FigureRenderTest : public DrawnKindsEnv {
protected:
    // Points are appended by writing at index PointCount(), so their order in the list is the
    // drawing order. The new part belongs to its parent's children, which is why the raw pointer
    // is never deleted here.
    TObj& NewFigure(const std::vector<P>& points, TObj* parent = nullptr, const std::string& name = "f") {
        TObj& part = *new TObj(parent ? parent : root.get(), name, KindDraw, 0);
        for (const P& p : points) Figure(part).SetPoint(Figure(part).PointCount(), p.kind, p.x, p.y);
        return part;
    }
    // A pen child: `thickness` pixels high, its 32 pixels wide as the pattern length.
    TObj& AddPen(TObj& figure, double thickness, std::uint8_t tip, std::uint32_t colour) {
        // The unscaled pen counts as 32 pixels high, so a thickness of 10 becomes ScaleY 0.3125.
        TObj& pen = *new TObj(&figure, "Pen", KindPen, 0);
        pen.ScaleY = thickness / 32;
        Pen(pen).TipShape = tip;
        Pen(pen).Color = colour;
        return pen;
    }
    TObj& AddPaint(TObj& figure, std::uint32_t colour) {
        TObj& paint = *new TObj(&figure, "Paint", KindPaint, 0);
        dynamic_cast<TPaintObjData&>(*paint.KindData).Color1 = colour;
        return paint;
    }
    static TDrawObjData& Figure(TObj& part) { return DataOf<TDrawObjData>(part); }
    static TPenObjData& Pen(TObj& part) { return DataOf<TPenObjData>(part); }

    // The board drawn into a w x h picture centred on the board's centre, at the zoom.
    TImg Draw(std::int32_t w, std::int32_t h, double zoom = 1) {
        TImg image(w, h);
        root->RenderPage(root.get(), image, -1, zoom, zoom);
        return image;
    }
    // The pixel at board coordinates (x, y) of a picture centred on the board.
    static std::uint32_t Board(const TImg& image, std::int32_t x, std::int32_t y) {
        return image.PixelAt(x, y);
    }
};

// Compares by row and column from the top left, unlike Board, which counts from the centre. Sizes
// are compared first so that the loops never index past the smaller picture.
bool SamePixels(const TImg& a, const TImg& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (std::int32_t y = 0; y < a.Height; ++y)
        for (std::int32_t x = 0; x < a.Width; ++x)
            if (a.Row(y)[x] != b.Row(y)[x]) return false;
    return true;
}

TEST_F(FigureRenderTest, TheWholeCircleFillsADiscOfRadiusTen) {
    // A first point repeated as the last, with an arc point (kind 2) opposite, gives a full
    // circle: centre (0, 0), radius 10.
    TObj& f = NewFigure({{1, -10, 0}, {2, 10, 0}, {1, -10, 0}});
    AddPaint(f, 0xFF00FF00u);
    const TImg image = Draw(40, 40);
    for (std::int32_t y = -20; y < 20; ++y) {
        for (std::int32_t x = -20; x < 20; ++x) {
            // Pixels between 9.5 and 10.5 from the centre are left unchecked, because rounding
            // decides them. Pixel (9, 3) at 9.49 must be filled, while (7, 7) at 9.90 may go
            // either way.
            const double d = std::hypot(x, y);
            if (d < 9.5) {
                EXPECT_EQ(Board(image, x, y), 0xFF00FF00u) << x << "," << y;
            } else if (d > 10.5) {
                EXPECT_EQ(Board(image, x, y), 0u) << x << "," << y;
            }
        }
    }
}

TEST_F(FigureRenderTest, ACollinearArcPointDrawsAsALineAndStaysAnArcPoint) {
    // The middle point is only 0.5 off a chord of 40, which would need a circle of radius about
    // 400. That is flat enough to be drawn as straight segments.
    TObj& f = NewFigure({{1, -20, 0}, {2, 0, 0.5}, {1, 20, 0}});
    AddPen(f, 4, 0, 0xFF000000u);
    const TImg arc = Draw(60, 20);
    // Drawing must not rewrite the point's kind, even though it takes the straight path.
    EXPECT_EQ(Figure(f).Points[1].Kind, 2);
    Figure(f).Points[1].Kind = 1;
    const TImg line = Draw(60, 20);
    EXPECT_TRUE(SamePixels(arc, line));
    // Guards against two empty pictures passing as equal.
    EXPECT_EQ(Alpha(Board(line, 0, 0)), 255u);
}

TEST_F(FigureRenderTest, RoundAndSquareEndsOfALineTenPixelsThick) {
    // With a thickness of 10 the half width is 5, so a round end at x = 20 reaches about x = 25
    // and the line covers rows from -5 on.
    TObj& f = NewFigure({{1, -20, 0}, {1, 20, 0}});
    TObj& pen = AddPen(f, 10, 0, 0xFF0000FFu);
    TImg round = Draw(80, 40);
    EXPECT_EQ(Board(round, 24, 0), 0xFF0000FFu) << "inside the half disc of radius 5";
    EXPECT_EQ(Board(round, 27, 0), 0u);
    EXPECT_EQ(Board(round, 25, 4), 0u) << "the corner of the square is cut away";
    EXPECT_EQ(Board(round, 0, -5), 0xFF0000FFu);
    EXPECT_EQ(Board(round, 0, 6), 0u);
    Pen(pen).TipShape = 1;
    TImg square = Draw(80, 40);
    EXPECT_EQ(Board(square, 20, 4), 0xFF0000FFu);
    EXPECT_EQ(Board(square, 21, 0), 0u) << "a square pen ends at the end point";
}

TEST_F(FigureRenderTest, AClosedRectangleJoinsItsFirstCornerAnOpenOneLeavesItCut) {
    TObj& f = NewFigure({{1, -20, -20}, {1, 20, -20}, {1, 20, 20}, {1, -20, 20}, {1, -20, -20}});
    // Tip 1 matters here: a round end of radius 3 would cover pixel (-22, -22), only 2.83 from the
    // corner, and hide whether the corner was joined.
    AddPen(f, 6, 1, 0xFF000000u);
    const TImg closed = Draw(60, 60);
    EXPECT_EQ(Alpha(Board(closed, -22, -22)), 255u) << "the corner is mitred";
    EXPECT_EQ(Alpha(Board(closed, 22, 22)), 255u);
    // Moving the last point 2 pixels off the first opens the outline. The first side then starts
    // at x = -20 and the last one ends at y = -18, so neither covers (-22, -22), while the inner
    // corner at (20, 20) is still joined.
    Figure(f).Points[4].Y = -18;
    const TImg open = Draw(60, 60);
    EXPECT_EQ(Board(open, -22, -22), 0u);
    EXPECT_EQ(Alpha(Board(open, 22, 22)), 255u);
}

TEST_F(FigureRenderTest, FillAndLinesFollowTheirStyleChildren) {
    TObj& f = NewFigure({{1, -10, -10}, {1, 10, -10}, {1, 10, 10}, {1, -10, 10}, {1, -10, -10}});
    TObj& pen = AddPen(f, 2, 0, 0xFFFF0000u);
    TObj& paint = AddPaint(f, 0xFF0000FFu);
    TImg both = Draw(40, 40);
    EXPECT_EQ(Board(both, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Board(both, 0, -10), 0xFFFF0000u) << "lines over the fill";
    // Each style is switched off alone: alpha 0 hides the fill here, and the alpha is restored
    // before the pen is turned off below.
    paint.Alpha = 0;
    TImg lines = Draw(40, 40);
    EXPECT_EQ(Board(lines, 0, 0), 0u);
    EXPECT_EQ(Board(lines, 0, -10), 0xFFFF0000u);
    paint.Alpha = 255;
    Pen(pen).PenType = 3;
    TImg fill = Draw(40, 40);
    EXPECT_EQ(Board(fill, 0, 0), 0xFF0000FFu);
    // Row -11 holds only the outer half of the 2 pixel line, since the fill starts at -10. It is
    // empty once PenType 3 suppresses the lines.
    EXPECT_EQ(Board(fill, 0, -11), 0u);
}

TEST_F(FigureRenderTest, AOnePointFigureIsASegmentOfLengthZero) {
    // With no second point the round pen leaves a dot of radius 3 around (3, 4).
    TObj& f = NewFigure({{1, 3, 4}});
    AddPen(f, 6, 0, 0xFF000000u);
    const TImg image = Draw(20, 20);
    EXPECT_EQ(Alpha(Board(image, 3, 4)), 255u);
    EXPECT_EQ(Board(image, -5, -5), 0u);
}

TEST_F(FigureRenderTest, APatternRepeatsAlongTheLineAndAMirroredFigureTurnsItsRows) {
    TObj& f = NewFigure({{1, -30, 0}, {1, 30, 0}});
    TObj& pen = AddPen(f, 8, 2, 0xFF000000u);
    // The 32 pixel wide picture is squeezed to a period of 8 pixels along the line.
    pen.ScaleX = 8.0 / 32;
    // The pen's picture: red above, blue below, with a transparent gap on the right.
    TObj& picture = *new TObj(&pen, "pic", KindImage, 0);
    TImg halves(32, 32);
    // Columns -16 to 7 are painted, 24 of 32, so each period has 6 coloured pixels and a gap of 2.
    halves.FillRect(IntRect{-16, -16, 8, 0}, 0xFFFF0000u);
    halves.FillRect(IntRect{-16, 0, 8, 16}, 0xFF0000FFu);
    picture.KindData->SetPageImage(-1, halves, nullptr);
    const TImg image = Draw(80, 20);
    for (std::int32_t x = -24; x < 16; ++x) EXPECT_EQ(Board(image, x, -2), Board(image, x + 8, -2)) << x;
    // Three neighbouring pixels cannot all fall into the 2 pixel gap, and gap pixels are 0, so the
    // OR gives pure red whatever the phase. A blue pixel among them would turn the result to
    // 0xFFFF00FF.
    EXPECT_EQ(Board(image, -23, -2) | Board(image, -22, -2) | Board(image, -21, -2), 0xFFFF0000u);
    // Drawn the other way, the rows turn over; a mirrored figure turns them back across its line.
    Figure(f).Points[0].X = 30;
    Figure(f).Points[1].X = -30;
    const TImg reversed = Draw(80, 20);
    EXPECT_EQ(Board(reversed, -20, -2) | Board(reversed, -21, -2) | Board(reversed, -22, -2), 0xFF0000FFu);
    // The points go back to left-to-right first, so that the mirroring alone makes the line run
    // right to left on the board. Without the extra turn, row -2 would then be blue as in the
    // reversed picture.
    Figure(f).Points[0].X = -30;
    Figure(f).Points[1].X = 30;
    f.ScaleX = -1;
    const TImg mirrored = Draw(80, 20);
    bool red = false, blue = false;
    for (std::int32_t x = -24; x < 24; ++x) {
        red |= Board(mirrored, x, -2) == 0xFFFF0000u;
        blue |= Board(mirrored, x, -2) == 0xFF0000FFu;
    }
    // The phase of the pattern is not fixed here, so it is enough that red occurs above the line
    // and blue does not.
    EXPECT_TRUE(red && !blue);
}

TEST_F(FigureRenderTest, AMoreOpaqueStrokeReplacesAPixelInsteadOfMixingColours) {
    TObj& f = NewFigure({{1, -10, 0}, {1, 10, 0}});
    AddPen(f, 4, 0, 0xFF0000FFu);
    TImg image(40, 10);
    // The stroke meets pixels that are already there, red at alpha 64, and has alpha 255 itself;
    // no red may be left in the result.
    image.FillRect(IntRect{-2, -2, 2, 2}, 0x40FF0000u);
    TObjMatrix m;
    // Fills in the matrix that Render needs, so it has to come before the call.
    f.GetTransformedBounds(root.get(), 1, 1, &m);
    Figure(f).Render(image, m, 1, 1, root.get());
    EXPECT_EQ(Board(image, 0, 0), 0xFF0000FFu);
}

TEST_F(FigureRenderTest, ALineToAPointThatIsNotANumberDrawsNothing) {
    // The NaN point is in the middle, so both segments touch it. Even the finite ends must leave
    // no dot.
    TObj& f = NewFigure({{1, 12, 10}, {1, std::nan(""), 0}, {1, -20, -5}});
    AddPen(f, 6, 0, 0xFF000000u);
    EXPECT_TRUE(Draw(60, 60).IsFullyTransparent());
}

// ---- golden pictures ---------------------------------------------------------------------------
// Set TALLISK_UPDATE_GOLDEN=1 to write the pictures again (look at them before keeping them).

std::string FixturePath(const std::string& name) {
    // The environment variable overrides the folder set at build time, so the tests can run
    // against pictures kept elsewhere.
    const char* folder = std::getenv("TALLISK_FIXTURES");
    return std::string(folder ? folder : TALLISK_FIXTURE_FOLDER) + "/" + name;
}

// A failed ASSERT returns from this helper only; the calling test goes on to its next picture.
void ExpectGolden(const TImg& image, const std::string& name) {
    const std::string path = FixturePath(name);
    // Only the variable's presence counts, so a value of 0 also rewrites the pictures. The run
    // then continues and reads the file back, which checks that the PNG holds exactly the drawn
    // pixels.
    if (std::getenv("TALLISK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(image.SavePngFile(path, true)) << path;
    }
    TImg golden(1, 1);
    ASSERT_TRUE(golden.LoadPngFile(path)) << path;
    // The sizes must agree before the loop, which uses the drawn picture's size to index the
    // golden one.
    ASSERT_EQ(golden.Width, image.Width) << name;
    ASSERT_EQ(golden.Height, image.Height) << name;
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < image.Height; ++y)
        for (std::int32_t x = 0; x < image.Width; ++x) differing += image.Row(y)[x] != golden.Row(y)[x];
    // There is no tolerance: one pixel that differs in any channel fails the test, and the count
    // shows how far the pictures are apart.
    EXPECT_EQ(differing, 0) << name;
}

class GoldenFigures : public FigureRenderTest {
protected:
    // An outline of lines and an arc, filled and framed with a round pen.
    void FilledFigure() {
        // The point of kind 2 bends the stretch from (20, -6) to (-20, 14) through (12, 10). The
        // last point repeats the first, which closes the outline.
        TObj& f =
            NewFigure({{1, -20, 14}, {1, -20, -6}, {1, 0, -16}, {1, 20, -6}, {2, 12, 10}, {1, -20, 14}});
        AddPen(f, 3, 0, 0xFF203060u);
        AddPaint(f, 0xFFF0C040u);
    }
    // A zigzag drawn with a dash pattern and round joins, ending in a solid arrow head.
    void DashedLineWithArrow() {
        TObj& f = NewFigure({{1, -26, 12}, {1, -10, -12}, {1, 6, 12}, {1, 20, -8}});
        TObj& pen = AddPen(f, 4, 2, 0xFF000000u);
        // One period is 12 pixels. The picture is painted in 20 of its 32 columns, which gives
        // dashes of 7.5 pixels and gaps of 4.5.
        pen.ScaleX = 12.0 / 32;
        TObj& dash = *new TObj(&pen, "PenImage", KindImage, 0);
        TImg dashes(32, 32);
        dashes.FillRect(IntRect{-16, -16, 4, 16}, 0xFFC02020u);
        dash.KindData->SetPageImage(-1, dashes, nullptr);
        TObj& arrow = NewFigure({}, &f, "Arrow");
        TObj& solid = AddPen(arrow, 2, 0, 0xFFC02020u);
        solid.Local = true;
        Figure(arrow).MakeArrowHead();
        arrow.X = 20;
        // Part positions count y upwards and figure points count it downwards, so the line's last
        // point (20, -8) is the part position (20, 8).
        arrow.Y = 8;
        // The last segment runs from (6, 12) to (20, -8), which is 14 to the right and 20 up, or
        // about 55 degrees; the head points along it.
        arrow.Angle = std::atan2(20.0, 14.0);
    }
};

TEST_F(GoldenFigures, FilledFigure) {
    FilledFigure();
    ExpectGolden(Draw(56, 40), "figure_filled_1.png");
    // Size and zoom double together, so both pictures show the same area of the board.
    ExpectGolden(Draw(112, 80, 2), "figure_filled_2.png");
}

TEST_F(GoldenFigures, DashedLineWithRoundJoinsAndAnArrow) {
    DashedLineWithArrow();
    ExpectGolden(Draw(64, 40), "figure_dashed_arrow_1.png");
    ExpectGolden(Draw(128, 80, 2), "figure_dashed_arrow_2.png");
}

}  // namespace
}  // namespace tallisk::test
