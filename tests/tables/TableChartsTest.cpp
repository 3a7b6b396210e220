// Line, area and bar charts: bar widths and shifts, bases, stacking, sideways bars, empty cells,
// and the reference pictures of a bar chart and a line chart with axes and titles.
#include "GoldenPicture.h"
#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

// Pixels read as alpha, red, green, blue, while a display's colours such as 0xFF0000 carry no
// alpha. A fully opaque red bar therefore compares equal to 0xFFFF0000.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// Some ink within a pixel of (x, y).
bool InkNear(const TImg& image, int x, int y) {
    // Nothing here checks the range, so (x, y) must lie at least one pixel inside the picture.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // The shift leaves the alpha byte, so a faint smoothed edge counts as ink whatever its
            // colour.
            if (image.Row(y + dy)[x + dx] >> 24) return true;
        }
    }
    return false;
}

// Background, frame, lattice, axis lines, wall and scales are all switched off, so what remains in
// a picture comes from the series. A pixel of 0 then means that no series reached it, and rows can
// be worked out from the plain 100 x 100 area.
class TableCharts : public TableEnv {
protected:
    TableCharts() {
        AddTable(100, 100);
        TTableObjData& d = Data();
        d.Settings = TTableSettings::Defaults();
        d.Settings.backtype = 0;
        d.Settings.framelinetype = d.Settings.hlinetype = d.Settings.vlinetype = d.Settings.axislinetype = 0;
        disp().walltype = 0;
        disp().xhidescale = disp().yhidescale = 1;
        disp().xhidelattice = disp().yhidelattice = 1;
    }
    TTableDisplay& disp() { return *Data().Displays[0]; }
    // The hide flags are set again after SetDisplayType, so the scales stay hidden whatever the
    // change of type does to them.
    void Type(std::int32_t type) {
        Data().SetDisplayType(disp(), type);
        disp().xhidescale = disp().yhidescale = 1;
    }
    // Each call draws on a new picture, so a second Render after changed settings shows nothing
    // left from the first.
    TImg Render() {
        TImg image(CentredRect(table->Width, table->Height));
        EXPECT_EQ(Data().DrawDisplays(image), "");
        return image;
    }
    // The raster is declared before the object that holds its address; members are destroyed in
    // reverse order, so it outlives its installation.
    platform::QtTextRaster raster;
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableCharts, ThreeSeriesSideBySideShareTheCategory) {
    TTableObjData& d = Data();
    d.CategorySpacing = 40;
    d.FirstCol = 0;
    d.LastCol = 2;
    disp().imgsize = 4;
    // Three series of 12 pixels take 36 of the 40 between categories, and an offset equal to the
    // width puts them edge to edge. Stacked, they share one bar of the full 36.
    const TTableObjData::BarLayout side = d.LayoutBars(disp());
    EXPECT_EQ(side.width, 12);
    EXPECT_EQ(side.offset, 12);
    disp().stack = 1;
    EXPECT_EQ(d.LayoutBars(disp()).width, 36);
    d.CategorySpacing = 2;
    disp().stack = 0;
    EXPECT_EQ(d.LayoutBars(disp()).width, 1) << "a bar is one pixel at least";
}

TEST_F(TableCharts, BarsStartAtZeroOrAtAScaleMinimumAboveIt) {
    Type(3);
    // One column with two rows gives two categories, each 50 pixels wide, so the bars are centred
    // on x = 25 and x = 75.
    SetCells(1, 2, {"15", "20"});
    disp().imgcolors = disp().imgcolore = 0xFF0000;
    disp().linetype = 0;
    const TImg image = Render();
    // Automatic scale 0..21: the bars reach the bottom of the plot.
    EXPECT_EQ(image.Row(97)[25], kRed);
    disp().ymin = "10";
    disp().ymax = "20";
    const TImg ranged = Render();
    EXPECT_EQ(ranged.Row(97)[25], kRed) << "the base is the scale's minimum of 10";
    EXPECT_EQ(ranged.Row(30)[25], 0u) << "15 of 10..20 reaches half way";
    EXPECT_EQ(ranged.Row(60)[25], kRed);
}

TEST_F(TableCharts, ABarBelowItsBaseGoesDownAndSidewaysBarsGrowRight) {
    Type(3);
    SetCells(1, 2, {"-5", "5"});
    disp().imgcolors = disp().imgcolore = 0xFF0000;
    disp().linetype = 0;
    disp().ymin = "-10";
    disp().ymax = "10";
    const TImg image = Render();
    // On a scale of -10..10 zero lies at row 50. The bar of -5 hangs from there to about row 75,
    // and the bar of 5 rises to about row 25.
    EXPECT_EQ(image.Row(60)[25], kRed);
    EXPECT_EQ(image.Row(40)[25], 0u);
    EXPECT_EQ(image.Row(40)[75], kRed);
    disp().horzdisp = 1;
    disp().xmin = "0";
    disp().xmax = "10";
    // Sideways, the values run along x, so the limits move to xmin and xmax and the old ones of y
    // are emptied.
    disp().ymin.clear();
    disp().ymax.clear();
    SetCells(1, 2, {"5", "10"});
    Type(3);
    const TImg sideways = Render();
    // Categories from the top: row 0 is the upper bar, half way to the right.
    EXPECT_EQ(sideways.Row(25)[20], kRed);
    EXPECT_EQ(sideways.Row(25)[80], 0u);
    EXPECT_EQ(sideways.Row(75)[80], kRed);
}

TEST_F(TableCharts, BarOutlinesFollowTheLineType) {
    Type(3);
    SetCells(1, 1, {"5"});
    disp().imgtype = 0;
    disp().linetype = 1;
    disp().linecolors = disp().linecolore = 0x0000FF;
    disp().ymin = "0";
    disp().ymax = "10";
    const TImg image = Render();
    int outline = 0;
    // The bar of 5 on 0..10 spans the lower half, so row 75 crosses it clear of its top and bottom
    // edges.
    for (int x = 0; x < 100; ++x) outline += image.Row(75)[x] == kBlue;
    EXPECT_EQ(outline, 2) << "the two sides of the bar";
    disp().linetype = 0;
    EXPECT_TRUE(Render().IsFullyTransparent());
}

TEST_F(TableCharts, AnEmptyLineCellJoinsItsNeighbours) {
    Type(1);
    // The middle cell is an empty text and not "0". Joining 0 to 10 across it passes through 5,
    // which is row 50.
    SetCells(1, 3, {"0", "", "10"});
    disp().imgtype = 0;
    disp().linewidth = 1;
    disp().linecolors = disp().linecolore = 0x0000FF;
    disp().ymin = "0";
    disp().ymax = "10";
    const TImg image = Render();
    // The line runs straight from the bottom-left to the top-right: the middle is half way up.
    EXPECT_TRUE(InkNear(image, 49, 50));
    EXPECT_FALSE(InkNear(image, 50, 90)) << "no drop to the empty cell's 0";
}

TEST_F(TableCharts, StackedAreasFillTheUpperSeriesFirst) {
    Type(2);
    // Cells run down each column, so the first series is 2, 2 and the second 3, 3. Stacked tops of
    // 2 and 5 lie at rows 80 and 50 of the 0..10 scale.
    SetCells(2, 2, {"2", "2", "3", "3"});
    disp().stack = 1;
    disp().linetype = 0;
    disp().imgcolors = 0xFF0000;
    disp().imgcolore = 0x0000FF;
    disp().ymin = "0";
    disp().ymax = "10";
    const TImg image = Render();
    EXPECT_EQ(image.Row(90)[50], kRed) << "the lower series lies over the bottom";
    EXPECT_EQ(image.Row(60)[50], kBlue) << "the upper band from 2 to 5";
    EXPECT_EQ(image.Row(30)[50], 0u);
}

TEST_F(TableCharts, AnAreaWithoutImageTypeIsOnlyItsLine) {
    Type(2);
    SetCells(1, 2, {"5", "5"});
    disp().imgtype = 0;
    disp().ymin = "0";
    disp().ymax = "10";
    const TImg image = Render();
    EXPECT_EQ(image.Row(80)[50], 0u);
    EXPECT_TRUE(InkNear(image, 50, 50));
}

class TableChartPictures : public TableCharts {
protected:
    void Prepare(std::int32_t type) {
        table->Width = 260;
        table->Height = 180;
        TTableObjData& d = Data();
        // Fresh defaults undo the bare settings of the base fixture, so the reference pictures
        // include the frame, lattice and axes.
        d.Settings = TTableSettings::Defaults();
        d.Settings.fontsize = 9;
        d.Settings.hsublinecount = 0;
        d.Settings.vlinecolor = d.Settings.hlinecolor = 0xC0C0C0;
        d.Settings.vlinewidth = d.Settings.hlinewidth = 1;
        d.MarginLeft = 34;
        d.MarginRight = 6;
        d.MarginTop = 10;
        d.MarginBottom = 44;
        SetCells(3, 4, {"春", "夏", "秋", "冬", "12", "25", "18", "6", "8", "30", "14", "3"});
        // This calls SetDisplayType directly, because Type would hide the scales again.
        Data().SetDisplayType(disp(), type);
        disp().walltype = 1;
        disp().wallcolor1 = 0xF4F8FF;
        // cols counts columns from 0, while colname counts from 1 with 0 for none. The first
        // column thus supplies the category names and the series start at the second.
        disp().cols = 1;
        disp().colname = 1;
        disp().xtitle = "季節";
        disp().xtitlesize = 10;
        disp().ytitle = "降水日数";
        disp().ytitlesize = 10;
    }
};

TEST_F(TableChartPictures, ABarChartLooksLikeItsReferencePicture) {
    Prepare(3);
    ExpectMatchesGolden(Render(), "bar_chart");
}

TEST_F(TableChartPictures, ALineChartLooksLikeItsReferencePicture) {
    Prepare(1);
    disp().linewidth = 3;
    disp().imgsize = 7;
    ExpectMatchesGolden(Render(), "line_chart");
}

}  // namespace
}  // namespace tallisk::test
