// The table display: the dispatcher's margins and rows, fills by value, the cell texts by number
// format, the fault of a grid without size, and the reference picture of a table.
#include "GoldenPicture.h"
#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

class TableGrid : public TableEnv {
protected:
    TableGrid() {
        AddTable(100, 80);
        Data().Settings.backtype = 0;
        Data().Displays[0]->walltype = 0;
        Data().Displays[0]->yhidescale = 1;
    }
    TImg Render() {
        TImg image(CentredRect(table->Width, table->Height));
        EXPECT_EQ(Data().DrawDisplays(image), "");
        return image;
    }
    platform::QtTextRaster raster;
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableGrid, FullMarginsLeaveNoDisplayButTheBackgroundIsDrawn) {
    TTableObjData& d = Data();
    d.Settings.backtype = 1;
    d.Settings.backcolor1 = 0x00FF00;
    d.MarginLeft = d.MarginRight = 100;
    const TImg image = Render();
    EXPECT_EQ(image.Row(40)[50], 0xFF00FF00u);
    EXPECT_TRUE(d.DrawnRect.IsEmpty());
}

TEST_F(TableGrid, ValuesFillTheirCellsAndOutOfRangeColoursWin) {
    TTableObjData& d = Data();
    SetCells(1, 4, {"-5", "5", "15", "abc"});
    TTableDisplay& disp = *d.Displays[0];
    disp.ymin = "0";
    disp.ymax = "10";
    disp.linetype = 3;
    disp.linecolors = 0x0000FF;
    disp.linecolore = 0xFF0000;
    disp.imgtype = 1;
    disp.imgcolors = 0x00FF00;
    disp.imgcolore = 0x00FF00;
    // Four rows of 20 pixels: probe the middle of each.
    const TImg filled = Render();
    EXPECT_EQ(filled.Row(10)[50], 0xFF0000FFu);
    EXPECT_EQ(filled.Row(30)[50], 0xFF00FF00u);
    EXPECT_EQ(filled.Row(50)[50], 0xFFFF0000u);
    EXPECT_EQ(filled.Row(70)[50], 0xFF00FF00u) << "a text without a number counts as 0";
    disp.imgtype = 0;
    const TImg outOfRangeOnly = Render();
    EXPECT_EQ(outOfRangeOnly.Row(30)[50], 0u);
    EXPECT_EQ(outOfRangeOnly.Row(10)[50], 0xFF0000FFu);
}

TEST_F(TableGrid, ASelectColumnShowsOnlyTheRowsItPasses) {
    TTableObjData& d = Data();
    SetCells(2, 3, {"1", "0", "2", "a", "b", "c"});
    TTableDisplay& disp = *d.Displays[0];
    disp.selectcol = 1;
    disp.cols = 1;
    disp.imgtype = 1;
    disp.ymin = "0";
    disp.ymax = "1";
    disp.imgcolors = 0x112233;
    disp.imgcolore = 0x112233;
    const TImg image = Render();
    // Two rows share the height: the line between them lies at 39, not at 26 as for three.
    EXPECT_EQ(image.Row(30)[50], 0xFF112233u);
    EXPECT_EQ(image.Row(39)[50], 0xFF000000u);
    EXPECT_EQ(image.Row(70)[50], 0xFF112233u);
}

TEST_F(TableGrid, ADisplayWhoseLastRowLiesBeforeItsFirstDrawsNothing) {
    TTableDisplay& disp = *Data().Displays[0];
    disp.rows = 3;
    disp.rowe = 2;
    disp.walltype = 1;
    const TImg image = Render();
    EXPECT_EQ(image.Row(40)[50], 0u);
}

TEST_F(TableGrid, CellTextsFollowTheNumberFormat) {
    TTableObjData& d = Data();
    SetCells(3, 4, {"3.14159", "kg", "1e-9"});
    EXPECT_EQ(d.GridCellText(0, 0, 0, "##0.00"), "3.14");
    EXPECT_EQ(d.GridCellText(0, 0, 1, "##0.00"), "kg") << "a text keeps its text";
    EXPECT_EQ(d.GridCellText(0, 0, 0, "円"), "円") << "a format without digit places shows itself";
    d.Cells.push_back("extra");
    d.Cells[11] = "last";
    EXPECT_EQ(d.GridCellText(2, 2, 3, ""), "last..");
    d.SelectedRow = 1;
    d.SelectedCol = 0;
    d.Editing = true;
    EXPECT_EQ(d.GridCellText(0, 0, 1, ""), " ");
}

TEST_F(TableGrid, ZeroRowHeightsAreReportedAndGiveAGreyPicture) {
    TTableObjData& d = Data();
    d.RowHeights.assign(5, 0);
    d.RenderToCache(nullptr);
    TImg image(100, 80);
    TVFile cache(root->PFile.get(), "R/T!2");
    image.ReadPixels(cache, image.PlaceRect);
    EXPECT_EQ(image.Row(10)[10], 0xFF808080u);
    EXPECT_FALSE(d.Drawing);
}

// The lattice as each of its lines drawn on its own would leave it, for rows and columns of the
// given sizes in the whole 100 x 80 picture (display 99 x 79 from the top left corner).
struct LatticeCase {
    const char* what;
    std::vector<std::int32_t> heights;
    std::vector<std::int32_t> widths;
    std::uint8_t lineWidth;
    std::uint8_t lineType;
};

TEST_F(TableGrid, TheLatticeIsEveryLineDrawnOnItsOwnHoweverManyShareAPlace) {
    auto repeat = [](std::size_t n, std::vector<std::int32_t> sizes) {
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(sizes[i % sizes.size()]);
        return out;
    };
    const LatticeCase cases[] = {
        {"a few rows and columns", {16, 16, 16, 16}, {64, 64, 64}, 2, 1},
        {"rows and columns thinner than a pixel", repeat(700, {1, 0, 2}), repeat(400, {1}), 1, 1},
        {"lines wider than the picture", repeat(500, {1}), repeat(300, {1, 0}), 255, 1},
        {"wide dashed lines that overlap", repeat(40, {3, 1}), repeat(50, {2, 1}), 7, 4},
        {"dash-dot lines over uneven rows", {30, 0, 0, 1, -1, 5, 12, 2}, {5, 40, 1, 1, 9}, 3, 5},
        {"rows and columns of no size keep no line", {40, 0, 0, 40}, {50, 0, 50}, 12, 2},
    };
    for (const LatticeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTableObjData& d = Data();
        SetCells(static_cast<std::int32_t>(c.widths.size()), static_cast<std::int32_t>(c.heights.size()), {});
        d.ColWidths = c.widths;
        d.RowHeights = c.heights;
        d.Settings.framelinetype = 0;
        d.Settings.hlinewidth = d.Settings.vlinewidth = c.lineWidth;
        d.Settings.hlinetype = d.Settings.vlinetype = c.lineType;
        d.Settings.hlinecolor = 0x0000FF;
        d.Settings.vlinecolor = 0x00FF00;
        TTableDisplay& disp = *d.Displays[0];
        disp.xhidelattice = disp.yhidelattice = 0;
        const TImg drawn = Render();

        disp.xhidelattice = disp.yhidelattice = 1;
        TImg expected = Render();
        const std::int64_t W = 99;
        const std::int64_t H = 79;
        std::int64_t sh = 0;
        for (std::int32_t h : c.heights) sh += h;
        std::int64_t sw = 0;
        for (std::int32_t w : c.widths) sw += w;
        std::int64_t w = 0;
        for (std::size_t i = 0; i + 1 < c.heights.size(); ++i) {
            w += c.heights[i];
            const auto y = static_cast<std::int32_t>(H * w / sh);
            TTableObjData::DrawStyledLine(expected, 0, y, W, y, c.lineWidth, c.lineType, 0xFF0000FFu);
        }
        std::int64_t u = 0;
        for (std::size_t k = 0; k + 1 < c.widths.size(); ++k) {
            u += c.widths[k];
            const auto x = static_cast<std::int32_t>(W * u / sw);
            TTableObjData::DrawStyledLine(expected, x, 0, x, H, c.lineWidth, c.lineType, 0xFF00FF00u);
        }
        std::int32_t differing = 0;
        std::int32_t lattice = 0;
        for (std::int32_t y = 0; y < expected.Height; ++y) {
            for (std::int32_t x = 0; x < expected.Width; ++x) {
                differing += drawn.Row(y)[x] != expected.Row(y)[x];
                lattice += drawn.Row(y)[x] != 0;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(lattice, 0);
    }
}

TEST_F(TableGrid, ATableLooksLikeItsReferencePicture) {
    TTableObjData& d = Data();
    table->Width = 240;
    table->Height = 150;
    SetCells(3, 4, {"曜日", "月", "火", "水", "気温", "12.5", "14", "9.25", "湿度", "60", "55", "72"});
    d.ColWidths = {50, 64, 64};
    d.Settings.backtype = 1;
    d.Settings.backcolor1 = 0xFFFFFF;
    d.Settings.fontcolor = 0x000000;
    d.MarginLeft = 20;
    d.MarginTop = 30;
    TTableDisplay& disp = *d.Displays[0];
    disp.yhidescale = 0;
    disp.walltype = 2;
    disp.wallcolor1 = 0xFFFFFF;
    disp.wallcolor2 = 0xCCE0FF;
    disp.xtitle = "週の記録";
    disp.xtitlesize = 12;
    disp.ytitle = "値";
    disp.ytitlesize = 12;
    disp.yscalealign = 1;
    const TImg image = Render();
    ExpectMatchesGolden(image, "table");
}

}  // namespace
}  // namespace tallisk::test
