// Figure parts: the point record, point edits, bounds and size, and the style children.
#include <gtest/gtest.h>

#include <vector>

#include "ByteWriter.h"
#include "DrawnKindsEnv.h"
#include "kinds/DrawObjData.h"
#include "kinds/PenObjData.h"

namespace tallisk::test {
namespace draw_obj_data_test {

struct P {
    std::uint8_t kind;
    double x, y;
};

// A figure record written from the layout: N, the points, two reserved bytes, the bounds and the
// pen's displayed size.
ByteWriter FigureRecord(const std::vector<P>& points, IntRect bounds, double penWidth, double penHeight) {
    ByteWriter w;
    w.I32(static_cast<std::int32_t>(points.size()));
    for (const P& p : points) w.U8(p.kind).F64(p.x).F64(p.y);
    w.U16(0)
        .I32(bounds.left)
        .I32(bounds.top)
        .I32(bounds.right)
        .I32(bounds.bottom)
        .F64(penWidth)
        .F64(penHeight);
    return w;
}

class FigureDataTest : public DrawnKindsEnv {
protected:
    TObj& NewFigure(const std::string& name, TObj* parent = nullptr) {
        return *new TObj(parent ? parent : root.get(), name, KindDraw, 0);
    }
    static TDrawObjData& Figure(TObj& part) { return DataOf<TDrawObjData>(part); }
    static void SetPoints(TDrawObjData& figure, const std::vector<P>& points) {
        figure.SetPoint(-1, 15, 0, 0);
        for (const P& p : points) figure.SetPoint(figure.PointCount(), p.kind, p.x, p.y);
    }
};

const std::vector<P> kThree = {{0, -1.5, 2.25}, {2, 3, 4}, {1, 5, -6}};

TEST_F(FigureDataTest, ARecordOfThreePointsIs89BytesAndOneByteMoreIsRefused) {
    const std::string good = FigureRecord(kThree, {-20, -21, 22, 23}, 3.5, 4.5).Bytes();
    ASSERT_EQ(good.size(), 89u);
    Write("R/f!0", good);
    TDrawObjData& f = Figure(NewFigure("f"));
    ASSERT_EQ(f.PointCount(), 3);
    EXPECT_EQ(f.Points[0].Kind, 0);
    EXPECT_EQ(f.Points[0].X, -1.5);
    EXPECT_EQ(f.Points[0].Y, 2.25);
    EXPECT_EQ(f.Points[1].Kind, 2);
    EXPECT_EQ(f.Points[2].Y, -6);
    EXPECT_EQ(f.Bounds, (IntRect{-20, -21, 22, 23}));
    EXPECT_EQ(f.PenWidth, 3.5);
    EXPECT_EQ(f.PenHeight, 4.5);
    EXPECT_TRUE(ui.boxes.Texts().empty());
    // Written back byte for byte, and an unchanged save writes nothing.
    Write("R/f!0", "");
    f.Save();
    EXPECT_EQ(Hex(Read("R/f!0")), Hex(good));
    const std::uint64_t version = Version("R/f!0");
    f.Save();
    EXPECT_EQ(Version("R/f!0"), version);

    Write("R/g!0", good + std::string(1, '\0'));
    TDrawObjData& g = Figure(NewFigure("g"));
    EXPECT_EQ(g.PointCount(), 0);
    ASSERT_EQ(ui.boxes.Texts().size(), 1u);
    EXPECT_EQ(ui.boxes.Texts()[0], "図形部品のデータが正しく読み込めません。\r\"R/g\"\r");
}

TEST_F(FigureDataTest, ABoardOfManyBadFiguresShowsOneBoxAndAReloadShowsItsOwn) {
    const std::string bad = FigureRecord(kThree, {}, 1, 1).Bytes() + "xx";
    for (const char* name : {"a", "b", "c"}) Write(std::string("R/") + name + "!0", bad);
    Write("R/n!0", ByteWriter().I32(-1).Zeros(17).Bytes());
    for (const char* name : {"a", "b", "c", "n"}) EXPECT_EQ(Figure(NewFigure(name)).PointCount(), 0);
    EXPECT_EQ(ui.boxes.Texts().size(), 1u);
    // A record replaced from outside (the network, undo) is reported when it is read again.
    TObj* b = root->FindChildByPath("b");
    ASSERT_NE(b, nullptr);
    b->ReloadKindData("R/b!0", nullptr);
    ASSERT_EQ(ui.boxes.Texts().size(), 2u);
    EXPECT_EQ(ui.boxes.Texts()[1], "図形部品のデータが正しく読み込めません。\r\"R/b\"\r");
    // Another board reports its own.
    TObj other(nullptr, "S", KindControl, 0);
    {
        TVFile file(other.PFile.get(), "S/a!0");
        file.Write(bad.data(), static_cast<std::int32_t>(bad.size()));
    }
    new TObj(&other, "a", KindDraw, 0);
    EXPECT_EQ(ui.boxes.Texts().size(), 3u);
}

TEST_F(FigureDataTest, AnEmptyRecordOfAnyLengthLoadsAsAnEmptyFigureWithItsDefaults) {
    // N = 0 with trailing bytes; the stored bounds are empty and the widths 0.
    Write("R/f!0", ByteWriter().I32(0).U16(0).I32(5).I32(5).I32(5).I32(9).F64(0).F64(-1).Zeros(7).Bytes());
    TDrawObjData& f = Figure(NewFigure("f"));
    EXPECT_EQ(f.PointCount(), 0);
    EXPECT_EQ(f.Bounds, (IntRect{-2, -2, 2, 2}));
    EXPECT_EQ(f.PenWidth, 0.001);
    EXPECT_EQ(f.PenHeight, 0.001);
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

TEST_F(FigureDataTest, SetPointSetsAppendsAndDeletes) {
    TDrawObjData& f = Figure(NewFigure("f"));
    f.SetPoint(0, 1, 1, 1);
    ASSERT_EQ(f.PointCount(), 1);
    f.SetPoint(-2, 15, 0, 0);
    EXPECT_EQ(f.PointCount(), 0);
    for (int i = 0; i < 4; ++i) f.SetPoint(100, 1, i, -i);
    ASSERT_EQ(f.PointCount(), 4) << "an index beyond the count appends";
    f.SetPoint(1, 0, 7, 8);
    EXPECT_EQ(f.Points[1].Kind, 0);
    EXPECT_EQ(f.Points[1].X, 7);
    f.SetPoint(2, 15, 0, 0);
    ASSERT_EQ(f.PointCount(), 3);
    EXPECT_EQ(f.Points[2].X, 3);
    f.SetPoint(-1, 15, 0, 0);
    EXPECT_EQ(f.PointCount(), 0);
}

TEST_F(FigureDataTest, BoundsAndFittedSizes) {
    struct Case {
        std::vector<P> points;
        IntRect bounds;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {{}, {-12, -12, 12, 12}, 24, 24},
        {{{1, -3, -3}, {1, 3, 3}}, {-15, -15, 15, 15}, 30, 30},
        {{{1, -1, 1}, {1, 1, -1}}, {-13, -13, 13, 13}, 26, 26},
        // The whole circle through (-10, 0) and (10, 0).
        {{{1, -10, 0}, {2, 10, 0}, {1, -10, 0}}, {-22, -22, 22, 22}, 44, 44},
        // A half circle above the chord from (-10, 0) to (10, 0), y down.
        {{{1, -10, 0}, {2, 0, -10}, {1, 10, 0}}, {-22, -22, 22, 12}, 44, 44},
        {{{1, 0, 0}, {1, 6000, 10}}, {-12, -12, 6012, 22}, 10000, 44},
        {{{1, 2.9, -0.5}, {1, 3.2, 0.5}}, {-9, -12, 15, 12}, 30, 24},
    };
    for (const Case& c : cases) {
        TObj& part = NewFigure("f");
        TDrawObjData& f = Figure(part);
        SetPoints(f, c.points);
        EXPECT_EQ(f.GetPointBounds(), c.bounds) << c.points.size();
        f.FitSizeToPoints();
        EXPECT_EQ(part.Width, c.width) << c.points.size();
        EXPECT_EQ(part.Height, c.height) << c.points.size();
    }
}

TEST_F(FigureDataTest, AnArcPointFirstOrLastBecomesALinePointThatTheNextSaveKeeps) {
    TDrawObjData& f = Figure(NewFigure("f"));
    SetPoints(f, {{2, 0, 0}, {1, 10, 0}, {2, 20, 5}});
    f.GetPointBounds();
    EXPECT_EQ(f.Points[0].Kind, 1);
    EXPECT_EQ(f.Points[2].Kind, 1);
    f.Save();
    f.Load();
    EXPECT_EQ(f.Points[0].Kind, 1);
    EXPECT_EQ(f.Points[2].Kind, 1);
}

TEST_F(FigureDataTest, ANestedFigureDrawsWithTheOuterPenUnlessItsOwnIsLocal) {
    TObj& outer = NewFigure("outer");
    TObj& outerPen = *new TObj(&outer, "Pen", KindPen, 0);
    outerPen.ScaleX = 2;
    outerPen.ScaleY = 0.25;
    TObj& inner = NewFigure("inner", &outer);
    EXPECT_EQ(Figure(inner).FindPenChild(), &outerPen) << "no pen of its own";
    EXPECT_EQ(Figure(inner).PenWidth, 64);
    EXPECT_EQ(Figure(inner).PenHeight, 8);
    TObj& innerPen = *new TObj(&inner, "Pen", KindPen, 0);
    EXPECT_EQ(Figure(inner).FindPenChild(), &outerPen) << "its own pen is not Local";
    innerPen.Local = true;
    EXPECT_EQ(Figure(inner).FindPenChild(), &innerPen);
    EXPECT_EQ(Figure(outer).FindPenChild(), &outerPen);
    // The same inheritance for the fill; a figure without any style child draws 1 x 1.
    TObj& paint = *new TObj(&outer, "Paint", KindPaint, 0);
    EXPECT_EQ(Figure(inner).FindPaintChild(), &paint);
    TObj& lone = NewFigure("lone");
    EXPECT_EQ(Figure(lone).FindPenChild(), nullptr);
    EXPECT_EQ(Figure(lone).PenWidth, 1.0);
}

TEST_F(FigureDataTest, BendingALineIntoAnArc) {
    TObj& part = NewFigure("f");
    TDrawObjData& f = Figure(part);
    const auto line = [&] { SetPoints(f, {{1, 0, 0}, {1, 10, 0}}); };
    // Between the ends: an arc point before the end, which becomes a line point.
    line();
    f.PlaceArcPoint(1, 5, 3, false);
    ASSERT_EQ(f.PointCount(), 3);
    EXPECT_EQ(f.Points[1].Kind, 2);
    EXPECT_EQ(f.Points[1].X, 5);
    EXPECT_EQ(f.Points[2].Kind, 1);
    // Behind the start: the new point becomes a sub-path start at the end.
    line();
    f.PlaceArcPoint(1, -4, 1, false);
    EXPECT_EQ(f.Points[1].Kind, 0);
    EXPECT_EQ(f.Points[1].X, 10);
    EXPECT_EQ(f.Points[2].Kind, 0);
    // Past the end with the arrow shown: an arrow child at the end, turned along the line.
    line();
    f.PlaceArcPoint(1, 14, 0, true);
    EXPECT_EQ(f.Points[1].Kind, 1);
    EXPECT_EQ(f.Points[2].Kind, 0);
    TObj* arrow = part.FindChildByPath("Arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->X, 10);
    EXPECT_EQ(arrow->Alpha, 255);
    EXPECT_TRUE(arrow->Lock);
    // Back between the ends: the arrow hides.
    SetPoints(f, {{1, 0, 0}, {1, 10, 0}});
    f.PlaceArcPoint(1, 5, 2, true);
    EXPECT_EQ(arrow->Alpha, 0);
    f.PlaceArcPoint(-1, 0, 0, true);
    EXPECT_EQ(f.PointCount(), 3);
}

}  // namespace draw_obj_data_test
}  // namespace tallisk::test
