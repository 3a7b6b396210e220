// Figures made from strokes: lines, rectangles and circles, wires with connectors and scripts,
// markers, main-axis alignment and a figure's own fill colour.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "DrawnKindsEnv.h"
#include "expr/Prog.h"
#include "kinds/DrawObjData.h"
#include "kinds/PaintObjData.h"
#include "kinds/PenObjData.h"
#include "kinds/StrokeFigures.h"
#include "parts/Connector.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk::test {
namespace {

// Every stroke end lies on the part the test names.
class EndsOnPart final : public TStrokeEndServicesNone {
public:
    // Must be set before a stroke is built; while it is null, no part is reported under an end.
    TObj* part = nullptr;
    // Counts the queries, so a test can tell that each stroke end was looked up once.
    int asked = 0;
    TObj* PartUnderStrokeEnd(TObj&, TConnector&, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) override {
        ++asked;
        return part;
    }
};

class FigureStrokeTest : public DrawnKindsEnv {
protected:
    // Members are destroyed in reverse order, so the installations go before the compiler they
    // refer to. Keep prog declared above services.
    FigureStrokeTest() {
        // The compiler reaches parts through its service: wires compile their generated scripts.
        services.Install<TProgServices>(prog.PartServices());
        board = new TObj(root.get(), "board", KindControl, 0);
        board->Width = board->Height = 200;
    }
    // Figures go on the 200 x 200 board unless a parent is given. The expected positions count
    // from the board's centre with y upwards, so its top left corner is (-100, 100).
    TObj& NewFigure(TObj* parent = nullptr) { return *new TObj(parent ? parent : board, "f", KindDraw, 0); }
    static TDrawObjData& Figure(TObj& part) { return DataOf<TDrawObjData>(part); }
    static TObj* Child(TObj& part, const char* name) { return part.FindChildByPath(name); }

    TProgF prog;
    platform::ServiceInstallations services;
    TObj* board = nullptr;
};

TEST_F(FigureStrokeTest, AStraightStrokeBecomesALineCentredBetweenItsEnds) {
    TObj& part = NewFigure();
    // Five stroke units make one board unit here. The stroke's midpoint (200, 100) is 40 right of
    // and 20 below the board's top left corner, giving (-60, 80), and its length of 200 becomes
    // 40, or 20 to each side. The last argument chooses the figure: 5 is a plain line.
    Figure(part).BuildFromStroke({100, 100, 300, 100}, 100, 100, 5);
    EXPECT_EQ(part.X, -60);
    EXPECT_EQ(part.Y, 80);
    EXPECT_EQ(part.Angle, 0);
    ASSERT_EQ(Figure(part).PointCount(), 2);
    EXPECT_EQ(Figure(part).Points[0].X, -20);
    EXPECT_EQ(Figure(part).Points[1].X, 20);
    EXPECT_EQ(Figure(part).Points[1].Y, 0);
    ASSERT_EQ(part.Connectors.size(), 2u);
    EXPECT_EQ(part.Connectors[0]->RelX, -20);
    EXPECT_EQ(part.Connectors[1]->RelX, 20);
    EXPECT_EQ(part.Connectors[0]->Kind, Deform);
    // Index -1 means that the connector is tied to no variable.
    EXPECT_EQ(part.Connectors[0]->VarIndex, -1) << "no script for a plain line";
    EXPECT_TRUE(part.ExprSource.empty());
}

TEST_F(FigureStrokeTest, RectanglesAndCirclesFromTheStrokesBox) {
    TObj& rect = NewFigure();
    // The same box of 200 x 100 serves both figures: choice 2 makes a rectangle and choice 3 a
    // circle. At five stroke units to one, it is 40 x 20 around the part's origin.
    Figure(rect).BuildFromStroke({0, 0, 200, 100}, 100, 100, 2);
    ASSERT_EQ(Figure(rect).PointCount(), 5);
    EXPECT_EQ(Figure(rect).Points[2].X, 20);
    EXPECT_EQ(Figure(rect).Points[2].Y, 10);
    // The fifth point repeats the first, which closes the outline.
    EXPECT_EQ(Figure(rect).Points[4].X, Figure(rect).Points[0].X);

    TObj& circle = NewFigure();
    Figure(circle).BuildFromStroke({0, 0, 200, 100}, 100, 100, 3);
    ASSERT_EQ(Figure(circle).PointCount(), 3);
    // The circle is three points with an arc point in the middle, the full-circle form in which
    // the last point returns to the first.
    EXPECT_EQ(Figure(circle).Points[1].Kind, 2);
    EXPECT_EQ(circle.X, -80);
    EXPECT_EQ(circle.Y, 90);
    // A circle through both ends around their midpoint, the part's origin.
    EXPECT_EQ(Figure(circle).GetPointBounds(), (IntRect{-34, -34, 34, 34}));
    EXPECT_EQ(circle.Width, 68);
}

TEST_F(FigureStrokeTest, AnArrowLineCopiesItsInputToItsOutputAndGivesTheTouchedPartsPorts) {
    EndsOnPart ends;
    TObj& target = *new TObj(board, "target", KindControl, 0);
    ends.part = &target;
    // The service is a global pointer to a local object. It has to be in place before the stroke
    // is built and cleared afterwards, or later tests would call through a dead pointer.
    SetStrokeEndServices(&ends);
    TObj& part = NewFigure();
    TObj& pen = *new TObj(&part, "Pen", KindPen, 0);
    pen.ScaleY = 0.25;
    Figure(part).BuildFromStroke({100, 100, 300, 100}, 100, 100, 0);
    SetStrokeEndServices(nullptr);
    // The generated script copies the input to the output. Its two names must match the variables
    // of the connectors checked below, with the input at the start of the stroke and the output at
    // its end.
    EXPECT_EQ(part.ExprSource, "if(@p||(@PageCount==1)){ Out#=In; }\r\n");
    ASSERT_EQ(part.Connectors.size(), 2u);
    EXPECT_EQ(part.Connectors[0]->GetVariableName(), "In");
    EXPECT_EQ(part.Connectors[1]->GetVariableName(), "Out");
    TObj* arrow = Child(part, "Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->X, 20);
    EXPECT_TRUE(arrow->Lock);
    EXPECT_EQ(arrow->Settings.Bytes[5], 0);
    ASSERT_NE(Child(*arrow, "Pen"), nullptr);
    // A solid pen can be copied to the head as it is. A patterned one has to become a local copy
    // first, as the wire of type 3 shows.
    EXPECT_FALSE(Child(*arrow, "Pen")->Local);
    // Both ends lie on the target: one port for each, where the end is.
    EXPECT_EQ(ends.asked, 2);
    ASSERT_EQ(target.Connectors.size(), 1u) << "a new free port replaces the free one before it";
    EXPECT_EQ(target.Connectors[0]->Radius, 10);
}

TEST_F(FigureStrokeTest, ArrowHeadsKeepAtLeastSizeFour) {
    TObj& part = NewFigure();
    TObj& pen = *new TObj(&part, "Pen", KindPen, 0);
    // A pen only 2 pixels thick, placed on the parent because the heads have none of their own,
    // brings the lower limit into play.
    pen.ScaleY = 2.0 / 32;
    TObj& head = *new TObj(&part, "Arrow", KindDraw, 0);
    Figure(head).MakeArrowHead();
    const auto& p = Figure(head).Points;
    ASSERT_EQ(p.size(), 3u);
    // With size a = 4 the head is (2 + √3) · a = 14.928 long and 2a = 8 wide at its base. At size
    // 2 the same proportions would give 7.464 and 4.
    EXPECT_NEAR(p[1].X - p[0].X, 14.928, 1e-9);
    EXPECT_EQ(p[0].Y - p[2].Y, 8);
    EXPECT_EQ(head.Width, 52);
    EXPECT_EQ(head.Height, 32);
    // The negated head lands its bubble at 3, 4 and 5; the ring is a circle of radius a.
    TObj& bubble = *new TObj(&part, "Neg", KindDraw, 0);
    Figure(bubble).MakeNegatedArrowHead();
    ASSERT_EQ(Figure(bubble).PointCount(), 6);
    // Kind 0 sets the bubble apart from the three points of the head before it, so no line
    // connects the two outlines.
    EXPECT_EQ(Figure(bubble).Points[3].Kind, 0);
    EXPECT_EQ(Figure(bubble).Points[4].Y, -2);
    TObj& ring = *new TObj(&part, "Ring", KindDraw, 0);
    Figure(ring).MakeRing();
    EXPECT_EQ(Figure(ring).GetPointBounds(), (IntRect{-16, -16, 16, 16}));
}

TEST_F(FigureStrokeTest, WireTypesGiveTheirArrowsAndScripts) {
    const double pi = std::numbers::pi;
    {
        TObj& part = NewFigure();
        Figure(part).SetPoint(0, 1, -30, 0);
        Figure(part).SetPoint(1, 1, 30, 0);
        Figure(part).MakeWire(6);
        std::vector<TObj*> arrows;
        for (const auto& child : part.Children)
            if (child->Kind == KindDraw) arrows.push_back(child.get());
        ASSERT_EQ(arrows.size(), 2u);
        EXPECT_EQ(arrows[0]->X, -30);
        // Both heads point outwards: the one at the left end is turned by half a turn, the one at
        // the right end is not.
        EXPECT_EQ(arrows[0]->Angle, pi);
        EXPECT_EQ(arrows[1]->X, 30);
        EXPECT_EQ(arrows[1]->Angle, 0);
        EXPECT_TRUE(part.Connectors.empty()) << "type 6 adds no script";
    }
    {
        TObj& part = NewFigure();
        TObj& pen = *new TObj(&part, "Pen", KindPen, 0);
        // A patterned pen with its picture as a child, set up before the wire is made because the
        // head takes its copy at that moment.
        DataOf<TPenObjData>(pen).TipShape = 3;
        new TObj(&pen, "dash", KindImage, 0);
        Figure(part).SetPoint(0, 1, -30, 0);
        Figure(part).SetPoint(1, 1, 30, 0);
        Figure(part).MakeWire(3);
        EXPECT_EQ(part.ExprSource, "if(@p||(@PageCount==1)){ Out#=!In; }\r\n");
        ASSERT_EQ(part.Connectors.size(), 2u);
        // The order is the reverse of the arrow line made from a stroke: here the output at the
        // right end comes first. Code that needs one of them should go by its variable name, not
        // its index.
        EXPECT_EQ(part.Connectors[0]->RelX, 30);
        EXPECT_EQ(part.Connectors[0]->GetVariableName(), "Out");
        EXPECT_EQ(part.Connectors[1]->GetVariableName(), "In");
        TObj* bubble = Child(part, "Arrow");
        ASSERT_NE(bubble, nullptr);
        // The inverting wire uses the negated head, three points for the head and three for its
        // bubble, though the child is still called Arrow.
        EXPECT_EQ(Figure(*bubble).PointCount(), 6);
        // The head draws solid: the copy of the patterned pen loses its picture.
        TObj* copy = Child(*bubble, "Pen");
        ASSERT_NE(copy, nullptr);
        // Tip 3 becomes 1 here, and tip 2 becomes 0 for the ring of the input and output figure:
        // the copy drops the pattern but keeps the form of the ends, square or round.
        EXPECT_EQ(DataOf<TPenObjData>(*copy).TipShape, 1);
        EXPECT_TRUE(copy->Local);
        EXPECT_TRUE(copy->Children.empty());
    }
    {
        TObj& part = NewFigure();
        Figure(part).SetPoint(0, 1, -30, 0);
        Figure(part).SetPoint(1, 1, 30, 0);
        Figure(part).MakeWire(4);
        // The weight starts at 1, so a new wire passes its input on unchanged until the weight is
        // edited.
        EXPECT_EQ(part.ExprSource, "w=1;\r\nif(@p||(@PageCount==1)){ Out#=w*In; }\r\n");
        TObj* table = Child(part, "w");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Width, 80);
        EXPECT_EQ(table->Height, 40);
        // The table first loads the weight into its own data and then writes it back, which
        // carries an edit in the table to the wire. The order of the two statements is therefore
        // part of the expected text.
        EXPECT_EQ(table->ExprSource, "@D=@@w;\r\n@@w=@D;\r\n");
    }
    TObj& three = NewFigure();
    for (int i = 0; i < 3; ++i) Figure(three).SetPoint(i, 1, i, 0);
    Figure(three).MakeWire(1);
    EXPECT_TRUE(three.Children.empty()) << "only two-point figures become wires";
}

// A store part's figure gets its ring at its first point, pinned, drawn with a solid copy of the
// figure's pen.
TEST_F(FigureStrokeTest, TheInputAndOutputRingSitsPinnedOnTheFirstPoint) {
    TObj& part = NewFigure();
    TObj& pen = *new TObj(&part, "Pen", KindPen, 0);
    DataOf<TPenObjData>(pen).TipShape = 2;
    Figure(part).SetPoint(0, 1, -30, 12);
    Figure(part).SetPoint(1, 1, 30, 0);
    Figure(part).AddInputOutputFigure();
    TObj* ring = Child(part, "InputAndOutput");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->Kind, KindDraw);
    EXPECT_EQ(ring->X, -30);
    // The point lies at y = 12 counted downwards, so the ring's part position is -12 counted
    // upwards.
    EXPECT_EQ(ring->Y, -12);
    EXPECT_TRUE(ring->Lock);
    EXPECT_EQ(ring->Settings.MouseByte(), 0);
    TObj* copy = Child(*ring, "Pen");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DataOf<TPenObjData>(*copy).TipShape, 0) << "the ring draws solid";
    // The ring stays where it is on the figure's page.
    ASSERT_FALSE(part.PageList.empty());
    bool placed = false;
    // Compares the pointer, not the name, so only a placement of this very ring counts.
    for (const auto& placement : part.PageList[0].Placements) placed = placed || placement->Child == ring;
    EXPECT_TRUE(placed);
}

TEST_F(FigureStrokeTest, AlignToMainAxisTurnsOnlyElongatedFigures) {
    TObj& square = NewFigure();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {3.0, 4.0}})
        Figure(square).SetPoint(100, 1, x, y);
    Figure(square).AlignToMainAxis();
    // These points spread about equally both ways, so there is no main axis to turn to, and both
    // the angle and the points stay as they were.
    EXPECT_EQ(square.Angle, 0);
    EXPECT_EQ(Figure(square).Points[1].X, 10);

    TObj& slanted = NewFigure();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {15.0, 15.5}, {30.0, 30.0}})
        Figure(slanted).SetPoint(100, 1, x, y);
    Figure(slanted).AlignToMainAxis();
    // The diagonal runs down to the right, a negative angle for the part, whose y counts upwards.
    // The middle point is 0.5 off the diagonal yet does not change the angle even at 1e-12, so the
    // axis is not a fit through all the points.
    EXPECT_NEAR(slanted.Angle, -std::numbers::pi / 4, 1e-12);
    // The points are turned back by the angle the part takes on, so the figure looks the same: the
    // end (30, 30) moves to about (42.43, 0).
    EXPECT_NEAR(Figure(slanted).Points[2].X, std::hypot(30, 30), 1e-9);
    EXPECT_NEAR(Figure(slanted).Points[2].Y, 0, 1e-9);
}

TEST_F(FigureStrokeTest, SetFillColorTogglesTheFiguresOwnFill) {
    TObj& part = NewFigure();
    Figure(part).SetFillColor(0x80FF0000u);
    TObj* paint = Figure(part).FindPaintChild();
    ASSERT_NE(paint, nullptr);
    EXPECT_TRUE(paint->Local);
    // The top byte of the colour also becomes the paint part's alpha, while Color1 keeps the whole
    // value.
    EXPECT_EQ(paint->Alpha, 0x80);
    EXPECT_EQ(DataOf<TPaintObjData>(*paint).Color1, 0x80FF0000u);
    // The same colour a second time removes the fill. The child is gone after this call, so the
    // tests look it up again instead of using the earlier pointer.
    Figure(part).SetFillColor(0x80FF0000u);
    EXPECT_EQ(Figure(part).FindPaintChild(), nullptr);
    Figure(part).SetFillColor(0x80FF0000u);
    EXPECT_NE(Figure(part).FindPaintChild(), nullptr);
}

TEST_F(FigureStrokeTest, AStraightStrokeOfTheBoardBecomesALinePartWithItsPen) {
    // The last three arguments are the marker, the thickness and the colour. Thickness 8 gives a
    // pen scale of 8 / 32 = 0.25, and the colour's top byte becomes the pen's alpha.
    TObj* line = MakeLinePartFromStroke(*board, {100, 100, 300, 100}, 100, 100, 1, 8, 0x80102030u);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Name, "Line");
    EXPECT_EQ(line->Settings.Bytes[6] & 0x0F, 4);
    TObj* pen = Child(*line, "Pen");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->ScaleX, 0.25);
    EXPECT_EQ(pen->Alpha, 0x80);
    EXPECT_EQ(DataOf<TPenObjData>(*pen).Color, 0x80102030u);
    EXPECT_NE(Child(*line, "Arrow"), nullptr) << "marker 1 ends the line in an arrow";
    // The stored figure takes 38 bytes plus 17 for each point, the size of a kind byte and two
    // doubles: 38 + 34 = 72 for this line.
    EXPECT_EQ(Read(line->GetPath() + "!0").size(), 38u + 2 * 17u) << "the figure is saved";
}

}  // namespace
}  // namespace tallisk::test
