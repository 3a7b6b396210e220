// Pie, bubble and time charts, and the reference picture of a pie.
#include <cmath>

#include "GoldenPicture.h"
#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

// A picture's pixel holds the display colour's 24 bits with 0xFF in the top byte, so imgcolors
// 0x0000FF is looked for as 0xFF0000FF and imgcolore 0xFF0000 as kEnd.
constexpr std::uint32_t kStart = 0xFF0000FFu;
constexpr std::uint32_t kEnd = 0xFFFF0000u;

// The 101 x 101 table has its middle pixel at (50, 50), the centre At measures from. Tests choose
// a chart with Type, fill cells, adjust disp() and call Render, which may be repeated after
// further changes.
class TableRoundCharts : public TableEnv {
protected:
    TableRoundCharts() { AddTable(101, 101); }
    TTableDisplay& disp() { return *Data().Displays[0]; }
    // The display's fields are assigned after SetDisplayType, so they hold whatever that call
    // leaves there. With background, wall, scales and lattices off, a pixel that the chart does
    // not paint stays 0, which several tests rely on.
    void Type(std::int32_t type) {
        TTableObjData& d = Data();
        d.Settings.backtype = 0;
        d.SetDisplayType(disp(), type);
        disp().walltype = 0;
        disp().xhidescale = disp().yhidescale = 1;
        disp().xhidelattice = disp().yhidelattice = 1;
        disp().imgcolors = 0x0000FF;
        disp().imgcolore = 0xFF0000;
    }
    // The size is read from the table on each call, so a test may change Width and Height first.
    // DrawDisplays answers with a text, expected to be empty.
    TImg Render() {
        TImg image(CentredRect(table->Width, table->Height));
        EXPECT_EQ(Data().DrawDisplays(image), "");
        return image;
    }
    // The pixel at an angle (degrees clockwise from 12 o'clock) and radius from the pie's centre.
    static std::uint32_t At(const TImg& image, double degrees, double radius) {
        // Sine gives the step to the right and cosine the step up, as rows count downward. 45
        // degrees at radius 30 is 21 pixels each way: (71, 29).
        const double a = degrees * 3.14159265358979 / 180;
        const int x = 50 + static_cast<int>(std::lround(radius * std::sin(a)));
        const int y = 50 - static_cast<int>(std::lround(radius * std::cos(a)));
        return image.Row(y)[x];
    }
    platform::QtTextRaster raster;
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableRoundCharts, ASingleRowShowsItsValueAsAFractionOfTheCircle) {
    // One row has no other slices to share the circle with: 0.25 covers 0 to 90 degrees in the
    // start colour, and the rest takes the end colour.
    Type(4);
    SetCells(1, 1, {"0.25"});
    disp().changecolor1 = 1;
    const TImg image = Render();
    EXPECT_EQ(At(image, 45, 30), kStart);
    EXPECT_EQ(At(image, 135, 30), kEnd);
    EXPECT_EQ(At(image, 300, 30), kEnd);
}

// A display far larger than the picture (a damaged record's margins): the picture shows the part
// of the ring that lies in it, found without walking the ring's whole square.
TEST_F(TableRoundCharts, ARingFarLargerThanThePictureFillsWhatThePictureShows) {
    Type(4);
    SetCells(1, 2, {"1", "1"});
    disp().changecolor1 = 1;
    TTableObjData& d = Data();
    // Equal left and right margins keep the centre at the middle column. The bottom margin is 400
    // larger than the top one, which lifts the centre above the picture.
    d.MarginLeft = d.MarginRight = d.MarginTop = -4000000;
    d.MarginBottom = -4000000 + 400;
    // The centre lies 51 pixels above the picture, at its middle column: the right half of the
    // picture shows the first slice, the left half the second.
    const TImg image = Render();
    EXPECT_EQ(image.Row(60)[80], kStart);
    EXPECT_EQ(image.Row(60)[20], kEnd);
}

TEST_F(TableRoundCharts, SlicesSplitTheRingByValue) {
    Type(4);
    // The sum is 4, so the slices end at 90, 180 and 360 degrees. The middle one must have a
    // colour of its own between the two ends.
    SetCells(1, 3, {"1", "1", "2"});
    disp().changecolor1 = 1;
    const TImg coloured = Render();
    EXPECT_EQ(At(coloured, 45, 30), kStart);
    const std::uint32_t second = At(coloured, 135, 30);
    EXPECT_NE(second, kStart);
    EXPECT_NE(second, kEnd);
    EXPECT_EQ(At(coloured, 225, 30), kEnd);
    EXPECT_EQ(At(coloured, 315, 30), kEnd);
    // Colours now change by column instead of by row, and the single column gives both angles the
    // same one.
    disp().changecolor1 = 0;
    disp().changecolor2 = 1;
    const TImg plain = Render();
    EXPECT_EQ(At(plain, 45, 30), At(plain, 225, 30)) << "one series: one colour";
}

TEST_F(TableRoundCharts, AnAllZeroRingTakesTheLastSlicesColour) {
    Type(4);
    // The values sum to zero, so no share can be worked out by dividing by the sum.
    SetCells(1, 3, {"0", "0", "0"});
    disp().changecolor1 = 1;
    const TImg image = Render();
    EXPECT_EQ(At(image, 90, 30), kEnd);
    EXPECT_EQ(At(image, 200, 30), kEnd);
}

TEST_F(TableRoundCharts, TheHoleAndTheCirclesFollowTheDisplay) {
    Type(4);
    SetCells(1, 2, {"1", "3"});
    // The hole's edge must fall between radius 10, still empty, and radius 35, already painted.
    disp().ydispaxispos = 50;
    const TImg holed = Render();
    EXPECT_EQ(At(holed, 45, 10), 0u);
    EXPECT_NE(At(holed, 45, 35), 0u);
    // Without hole and filling, a line from the centre at 0 degrees, where the first slice starts,
    // would show at radius 20.
    disp().ydispaxispos = 0;
    disp().linetype = 0;
    disp().linecolors = 0x00FF00;
    disp().imgtype = 0;
    const TImg outline = Render();
    EXPECT_EQ(At(outline, 0, 20), 0u) << "no radial edge";
    int ring = 0;
    // The scan runs from the centre to the right edge, so the test does not depend on the circle's
    // exact radius.
    for (int x = 50; x < 101; ++x) ring += outline.Row(50)[x] == 0xFF00FF00u;
    EXPECT_GT(ring, 0) << "the circle is drawn whatever the line type";
}

TEST_F(TableRoundCharts, BubblesOfOneColumnLieOnTheDiagonal) {
    Type(5);
    // With a single column each cell serves as both X and Y: 0 lies at the bottom left, 10 at the
    // top right.
    SetCells(1, 2, {"0", "10"});
    disp().linetype = 0;
    disp().imgsize = 2;
    // Fixed range texts keep the axes from being widened around the cells, so that 0 and 10 fall
    // exactly on the plot's edges.
    disp().xmin = disp().ymin = "0";
    disp().xmax = disp().ymax = "10";
    const TImg image = Render();
    // Plot 0..99: the points lie at (0, 99) and (99, 0), each a 20 x 20 bubble.
    EXPECT_EQ(image.Row(95)[4], kStart);
    EXPECT_EQ(image.Row(4)[95], kStart);
    EXPECT_EQ(image.Row(50)[50], 0u);
}

TEST_F(TableRoundCharts, BubbleSizesComeFromTheThirdAndFourthColumns) {
    Type(5);
    // One cell per column: X 5, Y 5, then the factors 2 and 0.5 for imgsize 4, giving 8 pixels
    // across and 2 down.
    SetCells(4, 1, {"5", "5", "2", "0.5"});
    disp().linetype = 0;
    disp().imgsize = 4;
    disp().xmin = disp().ymin = "0";
    disp().xmax = disp().ymax = "10";
    const TImg image = Render();
    int width = 0;
    int height = 0;
    // Row 50 and column 50 pass through the bubble, as value 5 of 0 to 10 lies mid-plot. Nothing
    // else is painted, so the counts are its width and height, give or take a pixel of rounding.
    for (int x = 0; x < 101; ++x) width += image.Row(50)[x] != 0;
    for (int y = 0; y < 101; ++y) height += image.Row(y)[50] != 0;
    // The ellipse inscribed in an 8 x 2 rectangle.
    EXPECT_GE(width, 7);
    EXPECT_LE(width, 8);
    EXPECT_GE(height, 1);
    EXPECT_LE(height, 2);
}

TEST_F(TableRoundCharts, TimeChartsShowLevelsAndLabelledBoxes) {
    table->Width = 121;
    table->Height = 41;
    Type(6);
    // The steps are high, high, low, nothing, and a box labelled A over the last two, from x 80 to
    // 120.
    SetCells(1, 6, {"1", "1", "0", "", "A", "A"});
    disp().imgtype = 0;
    disp().linewidth = 1;
    disp().linecolors = disp().linecolore = 0x0000FF;
    const TImg image = Render();
    // Six steps of 20 pixels; high level at row 4, low level at row 36.
    auto ink = [&](int x, int y) { return image.Row(y)[x] != 0; };
    EXPECT_TRUE(ink(20, 4));
    EXPECT_FALSE(ink(20, 36));
    EXPECT_TRUE(ink(40, 20)) << "the edge down";
    EXPECT_TRUE(ink(50, 36));
    EXPECT_FALSE(ink(70, 4));
    EXPECT_FALSE(ink(70, 36));
    EXPECT_TRUE(ink(100, 4));
    EXPECT_TRUE(ink(100, 36));
    EXPECT_TRUE(ink(80, 20)) << "the box's left side";
}

TEST_F(TableRoundCharts, APieLooksLikeItsReferencePicture) {
    table->Width = 220;
    table->Height = 170;
    TTableObjData& d = Data();
    // The whole settings record is replaced, so a change to a single setting has to come after
    // this line. Type is not used here, as the picture should show scales and colours of its own.
    d.Settings = TTableSettings::Defaults();
    d.MarginTop = 24;
    d.MarginLeft = 20;
    SetCells(3, 4, {"電車", "バス", "徒歩", "自転車", "12", "7", "5", "6", "10", "9", "4", "7"});
    d.SetDisplayType(disp(), 4);
    // Column 0 holds the names; the values start at column 1, which leaves two columns of numbers
    // to draw.
    disp().cols = 1;
    disp().colname = 1;
    disp().changecolor2 = 1;
    disp().imgcolors = 0xFFC000;
    disp().imgcolore = 0x4080FF;
    disp().linewidth = 2;
    disp().ydispaxispos = 30;
    disp().xtitle = "通学の手段";
    disp().xtitlesize = 11;
    disp().ytitle = "人数";
    disp().ytitlesize = 11;
    ExpectMatchesGolden(Render(), "pie_chart");
}

}  // namespace
}  // namespace tallisk::test
