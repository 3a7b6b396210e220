// The table display: the dispatcher's margins and rows, fills by value, the cell texts by number
// format, the fault of a grid without size, and the reference picture of a table.
#include <algorithm>
#include <climits>
#include <numeric>
#include <random>

#include "GoldenPicture.h"
#include "TableTestEnv.h"
#include "imaging/Image.h"
#include "platform/qt/QtTextRaster.h"

namespace tallisk::test {
namespace {

// Draws a table into an image and checks single pixels, whole pictures or the cell texts behind
// them. The fixture starts from a 100 x 80 table with background, wall and cell texts switched
// off, so a pixel nothing has drawn stays 0, and the tests turn on what they need before Render.
// The lattice and text tests hold no fixed pictures: they draw the same table a second way and
// count the pixels that differ. In the text tests PromisingRaster stands between the grid and the
// fonts, to change what the grid is told and to note which lines it draws.
class TableGrid : public TableEnv {
protected:
    TableGrid() {
        AddTable(100, 80);
        Data().Settings.backtype = 0;
        Data().Displays[0]->walltype = 0;
        Data().Displays[0]->yhidescale = 1;
    }
    // Fails the test when drawing reports a fault, but still hands the picture back, so the pixel
    // checks after it run too.
    TImg Render() {
        TImg image(CentredRect(table->Width, table->Height));
        EXPECT_EQ(Data().DrawDisplays(image), "");
        return image;
    }
    platform::QtTextRaster raster;
    // Declared after raster so that it is destroyed first, and the installed pointer does not
    // outlive the raster.
    platform::ScopedTextRaster installed{&raster};
};

TEST_F(TableGrid, FullMarginsLeaveNoDisplayButTheBackgroundIsDrawn) {
    TTableObjData& d = Data();
    d.Settings.backtype = 1;
    d.Settings.backcolor1 = 0x00FF00;
    // Two margins of 100 in a table 100 wide leave the display no width, so it is skipped while
    // the background still fills the picture.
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
    // Settings are written 0xRRGGBB and pixels carry an opaque alpha in front: 0x0000FF is found
    // as 0xFF0000FF.
    disp.linecolors = 0x0000FF;
    disp.linecolore = 0xFF0000;
    disp.imgtype = 1;
    // Both fill colours are the same, so the pixel does not depend on where 5 lies between 0 and
    // 10.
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
    // Cells are stored column after column: 1, 0, 2 are the first column and a, b, c the second.
    // selectcol counts from 1 and cols from 0, so the first column selects and the second is
    // shown; its middle row drops out for the 0.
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
    // rows counts from 0 and rowe names the row after the last, so the display would run from row
    // 3 to row 1. The wall is on so that a display drawn by mistake would colour the probed pixel.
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
    // Index 11 is column 2, row 3 (2 * 4 + 3), the last of the 12 cells; the thirteenth lies past
    // the grid, and the two dots tell of it.
    d.Cells[11] = "last";
    EXPECT_EQ(d.GridCellText(2, 2, 3, ""), "last..");
    d.SelectedRow = 1;
    d.SelectedCol = 0;
    // While it is edited the cell gives a space in place of "kg", so its text is not empty.
    d.Editing = true;
    EXPECT_EQ(d.GridCellText(0, 0, 1, ""), " ");
}

TEST_F(TableGrid, ZeroRowHeightsAreReportedAndGiveAGreyPicture) {
    TTableObjData& d = Data();
    d.RowHeights.assign(5, 0);
    // The picture goes into the part's stream, from which it is read back below; Drawing must be
    // off again even after the fault.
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

// Draws the table with its lattice, then without it, and lays each line on the second picture by
// DrawStyledLine; the two must agree in each pixel. This holds any shortcut for lines falling on
// one place to the plain result.
TEST_F(TableGrid, TheLatticeIsEveryLineDrawnOnItsOwnHoweverManyShareAPlace) {
    // Goes round the sizes until n are given: repeat(5, {1, 0, 2}) yields 1, 0, 2, 1, 0. The list
    // must not be empty, as its size is the divisor.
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
            // The running sum is scaled as a whole, so rounding does not pile up: four rows of 16
            // put lines at 79 * 16 / 64 = 19, then 39 and 59. A negative size moves the next line
            // back up.
            const auto y = static_cast<std::int32_t>(H * w / sh);
            TTableObjData::DrawStyledLine(expected, 0, y, W, y, c.lineWidth, c.lineType, 0xFF0000FFu);
        }
        // Columns come after rows: where lines cross, the green one lies on top, and the other
        // order would differ there.
        std::int64_t u = 0;
        for (std::size_t k = 0; k + 1 < c.widths.size(); ++k) {
            u += c.widths[k];
            const auto x = static_cast<std::int32_t>(W * u / sw);
            TTableObjData::DrawStyledLine(expected, x, 0, x, H, c.lineWidth, c.lineType, 0xFF00FF00u);
        }
        std::int32_t differing = 0;
        // Counts drawn pixels so that two blank pictures cannot pass as equal.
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

// The program's fonts, telling the grid which rows a line may ink: what the fonts promise, every
// row (the grid then makes and draws every line), or too little (half an em below the cell's top).
class PromisingRaster final : public platform::TextRaster {
public:
    enum class Promise { Fonts, EveryRow, TooLittle };
    explicit PromisingRaster(platform::TextRaster& fonts) : fonts_(fonts) {}

    bool Available() const override { return fonts_.Available(); }
    platform::TextExtent Measure(const platform::FontSpec& font, std::string_view utf8) override {
        return fonts_.Measure(font, utf8);
    }
    // TooLittle turns a Bottom of 84 into (84 - 4) / 8 = 10, and gives at least 1, so that the
    // range never becomes empty.
    platform::InkRows LineInkRows(const platform::FontSpec& font) override {
        const platform::InkRows rows = fonts_.LineInkRows(font);
        if (promise == Promise::EveryRow) return {INT32_MIN, INT32_MAX};
        if (promise == Promise::TooLittle) return {0, std::max((rows.Bottom - 4) / 8, 1)};
        return rows;
    }
    bool Draw(platform::Bitmap& target, const platform::FontSpec& font, std::string_view utf8, std::int32_t x,
              std::int32_t y, std::uint32_t colour) override {
        return fonts_.Draw(target, font, utf8, x, y, colour);
    }
    bool DrawMask(platform::CoverageMask& target, const platform::FontSpec& font, std::string_view utf8,
                  std::int32_t x, std::int32_t y) override {
        // Noted before the fonts draw, so the list tells what the grid asked for, whether or not
        // it succeeded. The text is copied, as the view need not outlive the call.
        drawn.emplace_back(utf8);
        return fonts_.DrawMask(target, font, utf8, x, y);
    }
    std::vector<std::uint32_t> GlyphIndexes(const platform::FontSpec& font, std::string_view utf8) override {
        return fonts_.GlyphIndexes(font, utf8);
    }
    std::string FamilyUsed(const platform::FontSpec& font) override { return fonts_.FamilyUsed(font); }

    Promise promise = Promise::Fonts;
    std::vector<std::string> drawn;

private:
    // Held by reference: the wrapped fonts must outlive this object.
    platform::TextRaster& fonts_;
};

// A grid of texts whose rows lie in, around and far outside the picture.
struct GridTextCase {
    std::string what;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::int32_t> rowHeights;
    std::vector<std::int32_t> colWidths;
    std::vector<std::string> texts;  // repeated over the cells, column after column
    std::int32_t marginTop;
    std::int32_t marginBottom;
    std::int8_t displayTop;
    std::int8_t displayBottom;
    std::uint8_t rowAlign;
    std::uint8_t colAlign;
    bool boldItalic;
    std::string format;
};

// Takes the size from a, so b must be at least as large.
std::int64_t DifferingPixels(const TImg& a, const TImg& b) {
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < a.Height; ++y)
        for (std::int32_t x = 0; x < a.Width; ++x) differing += a.Row(y)[x] != b.Row(y)[x];
    return differing;
}

// Gives 47 tables: seven chosen for one difficulty each and 40 random ones.
std::vector<GridTextCase> GridTextCases() {
    // Accented capitals reach high and g, comma and bar reach low, which tries both ends of the
    // rows a line may ink; empty texts and wide characters are mixed in.
    const std::vector<std::string> mixed{"12.5", "", "漢字かな", "ｶﾀｶﾅ", "Wg,|", "ÅÉ", "-3", "1e-9", ""};
    // clang-format off
    std::vector<GridTextCase> cases{
        {"rows reaching over the top and the bottom", 100, 80, std::vector<std::int32_t>(40, 16), {64, 64},
         mixed, -300, -300, 0, 0, 0, 0, false, ""},
        {"one huge row among thin ones", 1500, 90, {1, 1, 1, 5000, 1, 1, 1}, {40, 60}, mixed, -1000, -1000, 0,
         0, 1, 1, false, ""},
        {"negative and empty rows", 100, 80, {30, -10, 0, 25, -40, 60, 0, 7}, {50, -20, 70}, mixed, -150, -90,
         0, 0, 2, 2, true, "##0.00"},
        {"thousands of rows thinner than a pixel", 100, 80, std::vector<std::int32_t>(3000, 1), {30, 30, 30},
         {"1", "22", "", "333"}, -400, -400, 0, 0, 1, 0, false, ""},
        {"rows around a display moved down", 100, 120, std::vector<std::int32_t>(25, 10), {64},
         {"Wg", "漢"}, 0, -500, 20, -20, 2, 1, true, ""},
        {"rows out as far as the coordinates go", 100, 300, std::vector<std::int32_t>(50, 3), {64, 64},
         mixed, INT32_MIN, INT32_MIN, 0, 0, 2, 0, false, ""},
        {"only empty cells", 100, 80, std::vector<std::int32_t>(30, 16), {64}, {""}, -300, -300, 0, 0, 0, 0,
         false, ""},
    };
    // clang-format on
    // Tables of any shape: the same texts over random sizes, margins and alignments.
    std::mt19937 random(43);
    // Both bounds are included and low must not exceed high. The seed is fixed, so a failing table
    // comes again on the next run with the same standard library.
    auto pick = [&](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    for (int k = 0; k < 40; ++k) {
        const std::int32_t displayTop = pick(0, 2) == 0 ? pick(-20, 60) : 0;
        // The bottom lies at least 20 below the top and at most at 127, the largest value its
        // 8-bit field holds: a top of 60 picks from 80 to 127.
        const std::int32_t displayBottom = pick(0, 2) == 0 ? pick(std::max(displayTop, 0) + 20, 127) : 0;
        GridTextCase c{"random table " + std::to_string(k),
                       pick(20, 200),
                       pick(20, 160),
                       {},
                       {},
                       mixed,
                       pick(-3000, 90),
                       pick(-3000, 90),
                       static_cast<std::int8_t>(displayTop),
                       static_cast<std::int8_t>(displayBottom),
                       static_cast<std::uint8_t>(pick(0, 2)),
                       static_cast<std::uint8_t>(pick(0, 2)),
                       pick(0, 1) == 1,
                       pick(0, 3) == 0 ? "#0.0" : ""};
        const std::int32_t rows = pick(1, 300);
        for (std::int32_t i = 0; i < rows; ++i)
            c.rowHeights.push_back(pick(0, 20) == 0 ? pick(-50, 3000) : pick(0, 40));
        const std::int32_t cols = pick(1, 5);
        for (std::int32_t i = 0; i < cols; ++i)
            c.colWidths.push_back(pick(0, 5) == 0 ? pick(-10, 0) : pick(1, 100));
        // A grid whose rows or columns add up to nothing is not laid out at all.
        if (std::accumulate(c.rowHeights.begin(), c.rowHeights.end(), 0LL) == 0) c.rowHeights[0] += 7;
        // A single column of width 0 becomes 9; a negative sum such as -10 stays as it is.
        if (std::accumulate(c.colWidths.begin(), c.colWidths.end(), 0LL) == 0) c.colWidths[0] += 9;
        std::shuffle(c.texts.begin(), c.texts.end(), random);
        cases.push_back(c);
    }
    return cases;
}

// Compares GridCellBlank with an empty GridCellText over a field reaching past the 3 x 4 grid on
// all sides, so that the two must agree for places outside it as well.
TEST_F(TableGrid, ACellIsBlankExactlyWhenItsGridTextIsEmpty) {
    TTableObjData& d = Data();
    SetCells(3, 4, {"7", "", "x", "", "", "", "1.5", "", "", "", "", ""});
    d.Cells.resize(14);  // two cells past the grid: the last cell tells of them
    d.EditText = "typed";
    for (bool editing : {false, true}) {
        d.Editing = editing;
        d.SelectedRow = 1;
        d.SelectedCol = 0;
        for (const std::string format : {"", "##0.00", "円", "0"})
            for (std::int32_t col = -1; col <= 3; ++col)
                for (std::int32_t row = -2; row <= 5; ++row) {
                    const std::int32_t shownCol = col < 0 ? -1 : col;
                    EXPECT_EQ(d.GridCellBlank(col, shownCol, row, format),
                              d.GridCellText(col, shownCol, row, format).empty())
                        << "editing " << editing << " format " << format << " cell " << col << "," << row;
                }
    }
}

TEST_F(TableGrid, EveryShownCellWithATextIsDrawnOnceWhateverRowsAndColumnsAreShown) {
    PromisingRaster promising{raster};
    platform::ScopedTextRaster promisingInstalled{&promising};
    // With no row ruled out by its ink, the recorded lines depend on the shown range and the blank
    // cells alone.
    promising.promise = PromisingRaster::Promise::EveryRow;
    TTableObjData& d = Data();
    table->Width = 600;
    table->Height = 400;
    std::vector<std::string> cells(5 * 40);
    for (std::size_t i = 0; i < cells.size(); i += 7) cells[i] = "t" + std::to_string(i);
    for (std::size_t row = 0; row < 40; row += 3) cells[40 + row] = "1";  // the second column selects
    SetCells(5, 40, cells);
    d.Cells.push_back("beyond");
    d.ColWidths = {60, 60, 60, 60, 60};
    TTableDisplay& disp = *d.Displays[0];
    disp.yhidescale = 0;
    struct Shown {
        const char* what;
        // rows and cols count from 0, rowe and cole name the place after the last, with 0 for the
        // end of the grid; selectcol counts from 1, with 0 for none.
        std::int32_t rows, rowe, cols, cole, colname, selectcol;
        bool editing;
        std::string format;
    };
    const Shown shown[] = {
        {"the whole grid", 0, 0, 0, 0, 0, 0, false, ""},
        {"some rows and columns with a name column", 5, 30, 2, 4, 1, 0, false, ""},
        {"the last column with its cells beyond", 0, 0, 4, 5, 0, 0, false, ""},
        {"a cell being typed in", 3, 20, 0, 0, 0, 0, true, ""},
        {"a format shown itself", 10, 14, 0, 0, 0, 0, false, "円"},
        {"a format of digits", 0, 0, 0, 0, 2, 0, false, "#"},
        {"rows a column selects", 0, 0, 0, 0, 0, 2, false, ""},
    };
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.what);
        disp.rows = c.rows;
        disp.rowe = c.rowe;
        disp.cols = c.cols;
        disp.cole = c.cole;
        disp.colname = c.colname;
        disp.selectcol = c.selectcol;
        disp.yscalefmt = c.format;
        d.Editing = c.editing;
        // The cell being typed in lies at row 7, inside the rows 3 to 19 that the editing case
        // shows.
        d.SelectedRow = 7;
        d.SelectedCol = 1;
        d.EditText = "typing";
        promising.drawn.clear();
        Render();
        std::vector<std::string> expected;
        // Drawing works out FirstRow, LastRow and the column numbers from the display, so Render
        // has to come before this loop.
        for (std::int32_t row = d.FirstRow; row <= d.LastRow; ++row) {
            if (d.SelectColumn >= 0 && !d.RowPasses(d.SelectColumn, row)) continue;
            auto add = [&](std::int32_t col, std::int32_t shownCol) {
                const std::string text = d.GridCellText(col, shownCol, row, c.format);
                if (!text.empty()) expected.push_back(text);
            };
            if (d.NameColumn >= 0) add(d.NameColumn, d.FirstCol - 1);
            for (std::int32_t col = d.FirstCol; col <= d.LastCol; ++col) add(col, col);
        }
        // The order of drawing is left open, but sorting keeps duplicates, so a cell drawn twice
        // or left out still shows.
        std::sort(expected.begin(), expected.end());
        std::sort(promising.drawn.begin(), promising.drawn.end());
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(promising.drawn, expected);
    }
}

// Draws each table four times. The picture made with no row passed by is the reference; the fonts'
// own promise must give the same pixels, while a promise too small and hidden texts must change
// enough tables to prove that the comparison can fail.
TEST_F(TableGrid, RowsPassedByForTheirTextAreThoseWhoseTextCouldNotShow) {
    PromisingRaster promising{raster};
    platform::ScopedTextRaster promisingInstalled{&promising};
    std::int64_t inkedCases = 0;
    std::int64_t casesShowingTooLittle = 0;
    for (const GridTextCase& c : GridTextCases()) {
        SCOPED_TRACE(c.what);
        table->Width = c.width;
        table->Height = c.height;
        TTableObjData& d = Data();
        const auto cols = static_cast<std::int32_t>(c.colWidths.size());
        const auto rows = static_cast<std::int32_t>(c.rowHeights.size());
        std::vector<std::string> cells;
        for (std::int32_t i = 0; i < cols * rows; ++i) cells.push_back(c.texts[i % c.texts.size()]);
        SetCells(cols, rows, cells);
        d.ColWidths = c.colWidths;
        d.RowHeights = c.rowHeights;
        d.MarginTop = c.marginTop;
        d.MarginBottom = c.marginBottom;
        d.Settings.backtype = 1;
        d.Settings.backcolor1 = 0xFFFFFF;
        d.Settings.fontcolor = 0x000000;
        d.Settings.bold = d.Settings.italic = c.boldItalic ? 1 : 0;
        TTableDisplay& disp = *d.Displays[0];
        disp.yhidescale = 0;
        disp.xhidelattice = disp.yhidelattice = 1;
        disp.ydispspos = c.displayTop;
        disp.ydispepos = c.displayBottom;
        disp.xscalealign = c.rowAlign;
        disp.yscalealign = c.colAlign;
        disp.yscalefmt = c.format;

        promising.promise = PromisingRaster::Promise::EveryRow;
        const TImg everyRow = Render();
        promising.promise = PromisingRaster::Promise::Fonts;
        const TImg drawn = Render();
        EXPECT_EQ(DifferingPixels(drawn, everyRow), 0);
        promising.promise = PromisingRaster::Promise::TooLittle;
        casesShowingTooLittle += DifferingPixels(Render(), everyRow) > 0;
        // A picture that changes when its texts are hidden had some to show. The next table
        // switches them on again.
        disp.yhidescale = 1;
        inkedCases += DifferingPixels(Render(), everyRow) > 0;
    }
    EXPECT_GT(inkedCases, 20) << "most tables show text";
    EXPECT_GT(casesShowingTooLittle, 5) << "rows partly inside tell a promise that is too small";
}

TEST_F(TableGrid, ATableLooksLikeItsReferencePicture) {
    TTableObjData& d = Data();
    table->Width = 240;
    table->Height = 150;
    // Each four texts are one column, headed by its first.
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
    // The texts are drawn with the program's fonts, so other fonts can change the outcome as much
    // as a change in the drawing code.
    ExpectMatchesGolden(image, "table");
}

}  // namespace
}  // namespace tallisk::test
