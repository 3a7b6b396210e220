// Pages laid out on printed sheets: grids per print type, short ranges repeating, sheet counts,
// the preview's scale, the printer's bands and the print settings kept in the board's header.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "container/PFileHeader.h"
#include "files/PrintLayout.h"

namespace tallisk {
namespace {

TEST(PrintLayout, GridsFollowThePrintTypeAndThePaperDirection) {
    struct Case {
        std::int32_t type, paperW, paperH, columns, rows;
    };
    for (const Case& c :
         {Case{0, 210, 297, 1, 1}, Case{1, 210, 297, 1, 2}, Case{1, 297, 210, 2, 1}, Case{2, 210, 297, 2, 2},
          Case{3, 297, 210, 3, 2}, Case{4, 210, 297, 2, 4}, Case{5, 210, 297, 3, 3}, Case{6, 297, 210, 4, 3},
          Case{6, 210, 297, 3, 4}, Case{7, 210, 297, 4, 4},
          // The lists: 130 × 55 mm slots; A4 holds one column of five.
          Case{8, 210, 297, 1, 5}, Case{9, 297, 210, 2, 3}, Case{8, 100, 40, 1, 1}}) {
        const TPrintGrid grid = PrintGridFor(c.type, c.paperW, c.paperH);
        EXPECT_EQ(grid.Columns, c.columns) << c.type << " " << c.paperW;
        EXPECT_EQ(grid.Rows, c.rows) << c.type << " " << c.paperW;
        EXPECT_EQ(grid.Cells, c.columns * c.rows);
    }
}

TEST(PrintLayout, ShortRangesRepeatToFillTheSheetAndLongOnesTakeMoreSheets) {
    struct Case {
        std::int32_t type, first, last, sheet;
        std::vector<std::int32_t> pages;
    };
    const std::vector<Case> cases = {
        // Four per sheet, two pages: 0, 1, 0, 1.
        {2, 0, 1, 0, {0, 1, 0, 1}},
        // Five pages: the second sheet holds only page 4.
        {2, 0, 4, 0, {0, 1, 2, 3}},
        {2, 0, 4, 1, {4, -1, -1, -1}},
        // Twelve per sheet, thirteen pages: sheet 1 starts at page 12.
        {6, 0, 12, 1, {12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        // A range that does not start at 0 repeats from its own first page, as long as the whole
        // range still fits into the cells left.
        {5, 3, 4, 0, {3, 4, 3, 4, 3, 4, 3, 4, -1}},
    };
    for (const Case& c : cases) {
        const TPrintGrid grid = PrintGridFor(c.type, 210, 297);
        EXPECT_EQ(GridPagesOnSheet(c.first, c.last, c.sheet, grid), c.pages) << c.type << " " << c.last;
    }
    struct Count {
        std::int32_t type, first, last, pageCount, children, sheets;
    };
    for (const Count& c : {Count{2, 0, 4, 5, 0, 2}, Count{3, 0, 5, 6, 0, 1}, Count{3, 0, 6, 7, 0, 2},
                           Count{6, 0, 12, 13, 0, 2}, Count{0, 2, 4, 9, 0, 3},
                           // The page list ignores the range; the part list counts the board too.
                           Count{8, 0, 0, 11, 0, 3}, Count{9, 0, 0, 1, 5, 2}}) {
        const TPrintGrid grid = PrintGridFor(c.type, 210, 297);
        EXPECT_EQ(PrintSheetCount(c.type, c.first, c.last, c.pageCount, c.children, grid), c.sheets)
            << c.type << " " << c.pageCount;
    }
}

TEST(PrintLayout, PreviewScaleBandsAndSheetOrder) {
    EXPECT_DOUBLE_EQ(PreviewZoom(105, 111, 210, 297), 0.37);
    EXPECT_DOUBLE_EQ(PreviewZoom(1000, 1000, 1, 1), 5.0);
    EXPECT_DOUBLE_EQ(PreviewZoom(1, 1, 1000, 1000), 0.01);
    // A4 at 600 dpi goes out in 34 bands; up to 2^20 - 1 device pixels in one.
    EXPECT_EQ(PrintBandCount(4961, 7016), 34);
    EXPECT_EQ(PrintBandCount(1024, 1023), 1);
    EXPECT_EQ(PrintBandCount(1024, 1024), 2);
    EXPECT_EQ(PrintSheetOrder(3, true), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(PrintSheetOrder(3, false), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(PrintLayout, SheetBitmapsStayWithinTheirPixelLimit) {
    // A4 at 192 dpi as it is; a huge paper is scaled down to the limit.
    const TSheetMetrics a4 = SheetMetrics(210, 297, kPrinterPixelsPerMetre);
    EXPECT_EQ(a4.Width, 1587);
    EXPECT_EQ(a4.Height, 2245);
    EXPECT_EQ(a4.Px(10), 75);
    const TSheetMetrics huge = SheetMetrics(2000, 3000, kPrinterPixelsPerMetre);
    EXPECT_LE(std::int64_t{huge.Width} * huge.Height, 34810000);
    EXPECT_GT(std::int64_t{huge.Width} * huge.Height, 34000000);
    EXPECT_EQ(huge.PixelsPerMetre, huge.Width * 1000 / 2000);
}

TEST(PrintLayout, CellsKeepTheBoardsProportionsAndMarginsTooLargeLeaveTheSheetEmpty) {
    TPrintBoardInfo board;
    board.Width = 800;
    board.Height = 600;
    board.PageCount = 4;
    const TSheetMetrics metrics = SheetMetrics(210, 297, kPreviewPixelsPerMetre);  // 396 × 561
    const auto width = [](const std::string& text) { return static_cast<std::int32_t>(text.size()) * 4; };
    TPrintSettings settings;
    settings.Type = 2;
    settings.Range = kPrintAllPages;
    settings.PageNumberPosition = 1;  // bottom, centred
    const TSheetContent sheet = LayoutSheet(settings, {210, 297}, metrics, board, 0, width);
    ASSERT_EQ(sheet.Pictures.size(), 4u);
    ASSERT_EQ(sheet.Texts.size(), 4u);
    EXPECT_EQ(sheet.Texts[1].Text, "1/4");
    for (const TSheetPicture& picture : sheet.Pictures) {
        // 4:3 kept within a cell.
        EXPECT_NEAR(static_cast<double>(picture.Target.Width()) / picture.Target.Height(), 4.0 / 3.0, 0.02);
        EXPECT_GE(picture.Target.left, metrics.Px(5));
        EXPECT_LE(picture.Target.right, metrics.Width - metrics.Px(5));
    }
    EXPECT_LT(sheet.Pictures[0].Target.right, sheet.Pictures[1].Target.left);
    // The page number sits under its picture.
    EXPECT_GE(sheet.Texts[0].Y, sheet.Pictures[0].Target.bottom - 1);

    settings.LeftMm = 150;
    settings.RightMm = 100;
    EXPECT_TRUE(LayoutSheet(settings, {210, 297}, metrics, board, 0, width).Empty);
}

TEST(PrintLayout, ThePageListWritesNumberNameAndTimes) {
    TPrintBoardInfo board;
    board.Width = 1000;
    board.Height = 500;
    board.PageCount = 2;
    board.PageNames = {"はじめ", "つぎ"};
    board.PageTimes = {3723450, 1500};
    TPrintSettings settings;
    settings.Type = PrintPageList;
    settings.PageNumberPosition = 1;
    const TSheetMetrics metrics = SheetMetrics(210, 297, kPreviewPixelsPerMetre);
    const TSheetContent sheet =
        LayoutSheet(settings, {210, 297}, metrics, board, 0, [](const std::string&) { return 10; });
    ASSERT_EQ(sheet.Pictures.size(), 2u);
    std::vector<std::string> lines;
    for (const TSheetText& text : sheet.Texts) lines.push_back(text.Text);
    EXPECT_EQ(lines, (std::vector<std::string>{"0/2 ", "はじめ", "  00:00:00.00", "Δ01:02:03.45", "1/2 ",
                                               "つぎ", "  01:02:03.45", "Δ00:00:01.50"}));
    // The thumbnail's longer side is 50 mm and it sits framed in its slot.
    EXPECT_EQ(sheet.Pictures[0].Target.Width(), metrics.Px(50));
    EXPECT_EQ(sheet.Pictures[0].Frame.left, sheet.Pictures[0].Target.left - 3);
}

TEST(PrintLayout, SettingsLiveInTheHeaderBlockAndLeaveTheirNeighboursAlone) {
    TPFileHeader header;
    header.Bytes[2297] = 0xA5;
    header.Bytes[2299] = 0x5A;
    TPrintSettings read;
    // Copies 0: nothing stored, the defaults stay.
    EXPECT_FALSE(ReadPrintSettings(header, read));
    EXPECT_EQ(read.Copies, 1);

    // Bytes written by hand: type 2, 3 copies, size mode 1, last first, margins 1..4, range 2..5,
    // page numbers at 6, text size 12.
    header.SetI32(2288, 2);
    header.SetI32(2292, 3);
    header.Bytes[2296] = 1;
    header.Bytes[2298] = 1;
    header.SetI32(2300, 1);
    header.SetI32(2304, 2);
    header.SetI32(2308, 3);
    header.SetI32(2312, 4);
    header.SetI32(2552, 2);
    header.SetI32(2556, 5);
    header.SetI32(2560, 6);
    header.SetI32(2564, 12);
    ASSERT_TRUE(ReadPrintSettings(header, read));
    EXPECT_EQ(read.Type, 2);
    EXPECT_EQ(read.Copies, 3);
    EXPECT_EQ(read.SizeMode, 1);
    EXPECT_TRUE(read.LastSheetFirst);
    EXPECT_EQ(read.LeftMm, 1);
    EXPECT_EQ(read.RightMm, 2);
    EXPECT_EQ(read.TopMm, 3);
    EXPECT_EQ(read.BottomMm, 4);
    EXPECT_EQ(read.Range, 2);
    EXPECT_EQ(read.RangeEnd, 5);
    EXPECT_EQ(read.PageNumberPosition, 6);
    EXPECT_EQ(read.TextSize, 12);

    const auto before = header.Bytes;
    TPFileHeader written;
    written.Bytes = before;
    for (int i = 2288; i < 2568; ++i)
        if (i != 2297 && i != 2299 && (i < 2316 || i >= 2552)) written.Bytes[i] = 0;
    WritePrintSettings(written, read);
    EXPECT_EQ(written.Bytes, before);

    // "All pages" stores -1 and no end.
    read.Range = kPrintAllPages;
    WritePrintSettings(written, read);
    EXPECT_EQ(written.I32(2552), -1);
    EXPECT_EQ(written.I32(2556), 0);
    EXPECT_EQ(written.Bytes[2297], 0xA5);
    EXPECT_EQ(written.Bytes[2299], 0x5A);
}

}  // namespace
}  // namespace tallisk
