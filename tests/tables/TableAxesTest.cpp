// Chart axes: label formats, the tick count, where labels go, turned labels, the plot rectangle
// and the category spacing.
#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

TEST(TableAxisFormats, AutomaticFormatsFollowTheStep) {
    const std::pair<double, const char*> cases[] = {{0.25, "0.0"}, {0.05, "0.00"},    {2, "0"},
                                                    {5, "0"},      {5e-7, "0.00E00"}, {2e6, "0.00E00"},
                                                    {-0.25, "0.0"}};
    for (const auto& [step, format] : cases) EXPECT_EQ(AutomaticLabelFormat(step), format) << step;
}

// Only whole steps count: 9 / 2 = 4.5 gives 4 and leaves the last unit without a tick. The cap of
// 1000 bounds the work for a tiny step, and a range that runs backwards gives 0.
TEST(TableAxisTicks, TenThousandStepsAreHeldToAThousand) {
    EXPECT_EQ(AxisStepCount(0, 10000, 1), 1000);
    EXPECT_EQ(AxisStepCount(0, 10, 2), 5);
    EXPECT_EQ(AxisStepCount(0, 9, 2), 4) << "the gap lies at the far end";
    EXPECT_EQ(AxisStepCount(10, 0, 1), 0);
}

class TableAxes : public TableEnv {
protected:
    TableAxes() {
        AddTable(200, 150);
        d = TTableDisplay::Defaults();
        d.disptype = 1;
        d.walltype = 0;
        TTableObjData& t = Data();
        t.Settings.fontsize = 10;
        // InkColumns looks for this very value, so the two must change together.
        t.Settings.fontcolor = 0x0000FF;
        t.CatMin = 0;
        t.CatMax = 4;
        t.CatStep = 1;
        t.ValueMin = 0;
        t.ValueMax = 10;
        t.ValueStep = 2;
        t.FirstRow = 0;
        t.FirstCol = 0;
        t.LastCol = 0;
    }
    // Columns (image pixels) holding text ink (the font colour) in the rows given.
    std::pair<int, int> InkColumns(const TImg& image, int top, int bottom) {
        // Rows without ink give {image.Width, -1}, so a last column of 0 or more means that text
        // was found.
        int first = image.Width;
        int last = -1;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < image.Width; ++x) {
                // The colour must match exactly, so edge pixels blended to another colour are not
                // counted, nor are fully transparent ones.
                if ((image.Row(y)[x] & 0xFFFFFF) == 0x0000FF && (image.Row(y)[x] >> 24) != 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return {first, last};
    }
    TTableDisplay d;
    // Declared before the guard that points to it: members go in reverse order, so the guard is
    // gone before the raster is.
    platform::QtTextRaster raster;
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableAxes, WithoutScalesTitlesAndLatticeOnlyThePlotIsProduced) {
    d.xhidescale = d.yhidescale = d.xhidelattice = d.yhidelattice = 1;
    TImg image(200, 150);
    const IntRect chart{-80, -60, 80, 60};
    const IntRect plot = Data().DrawAxes(image, Data().Settings, d, chart, 5, nullptr);
    EXPECT_TRUE(image.IsFullyTransparent());
    EXPECT_EQ(plot, chart);
    // Five categories have four gaps between them, so the 160 units of width give a spacing of 40.
    EXPECT_DOUBLE_EQ(Data().CategorySpacing, 160.0 / 4);
}

TEST_F(TableAxes, OneCategoryCollapsesThePlotToItsMiddleOrTheRightHalfOfAnArea) {
    d.xhidescale = d.yhidescale = 1;
    TImg image(200, 150);
    const IntRect chart{-80, -60, 80, 60};
    IntRect plot = Data().DrawAxes(image, Data().Settings, d, chart, 1, nullptr);
    EXPECT_EQ(plot.left, -1);
    EXPECT_EQ(plot.right, 1);
    d.disptype = 2;
    plot = Data().DrawAxes(image, Data().Settings, d, chart, 1, nullptr);
    // The area keeps the chart's full width of 160 but begins at the middle, so its right edge
    // lies beyond the chart's own 80.
    EXPECT_EQ(plot.left, 0);
    EXPECT_EQ(plot.right, 160);
}

TEST_F(TableAxes, AnAxisAtTheRightEdgeHasItsLabelsRightOfIt) {
    // With the category scale hidden, the ink found below comes from the value labels.
    d.xhidescale = 1;
    d.ydispaxispos = 100;
    TImg image(200, 150);
    Data().DrawAxes(image, Data().Settings, d, {-90, -60, 50, 60}, 5, nullptr);
    const auto [first, last] = InkColumns(image, 0, 150);
    // Without this check a picture with no text would pass the next one, as first would then be
    // 200.
    ASSERT_GE(last, 0);
    EXPECT_GT(first, 140) << "the axis lies at pixel 140";
    d.ydispaxispos = 0;
    TImg left(200, 150);
    Data().DrawAxes(left, Data().Settings, d, {-50, -60, 90, 60}, 5, nullptr);
    // Chart coordinates start at the image's middle: a left edge of -50 in a picture 200 wide is
    // pixel 50, and the labels must end before it.
    EXPECT_LT(InkColumns(left, 0, 150).second, 50);
}

TEST_F(TableAxes, LabelsWiderThanTheirSpacingAreTurned) {
    TTableObjData& t = Data();
    // The first five texts are column 0, the values, and the last five column 1, the names. Five
    // categories across 180 units stand 45 apart, less than the long names need at this font size.
    SetCells(2, 5,
             {"1", "2", "3", "4", "5", "とても長い名前", "長い名前です", "名前", "もっと長い名前", "名"});
    d.yhidescale = 1;
    d.colname = 2;
    t.NameColumn = 1;
    TImg image(200, 150);
    t.DrawAxes(image, t.Settings, d, {-90, -70, 90, 20}, 5, nullptr);
    // The axis lies at row 95; turned labels reach far below it.
    int lowest = -1;
    for (int y = 95; y < 150; ++y) {
        // Asking for one row at a time turns the column search into a test for ink in that row.
        if (InkColumns(image, y, y + 1).second >= 0) lowest = y;
    }
    // Thirty rows are well more than one line of text at font size 10, so labels left level would
    // not reach this far.
    EXPECT_GT(lowest, 95 + 30);
}

}  // namespace
}  // namespace tallisk::test
