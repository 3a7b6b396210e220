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
