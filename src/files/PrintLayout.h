#pragma once
// How a board's pages are laid out on printed sheets: the settings kept in the board file's
// header, the grid of pages per sheet, the page and part lists, the sheet bitmap's size and the
// bands a printer page is sent in.  Pure arithmetic, shared by the preview and the printer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TPFileHeader;

enum TPrintType : std::int32_t {
    PrintOnePerSheet = 0,
    PrintPageList = 8,
    PrintPartList = 9,
};

// Page range codes as the header stores them.
inline constexpr std::int32_t kPrintAllPages = -1;
inline constexpr std::int32_t kPrintCurrentPage = -2;

struct TPrintSettings {
    std::int32_t Type = 0;
    std::int32_t Copies = 1;
    std::uint8_t SizeMode = 0;
    bool LastSheetFirst = false;
    std::int32_t LeftMm = 5;
    std::int32_t RightMm = 5;
    std::int32_t TopMm = 5;
    std::int32_t BottomMm = 5;
    // kPrintAllPages, kPrintCurrentPage or the first page of a chosen range.
    std::int32_t Range = kPrintCurrentPage;
    std::int32_t RangeEnd = 0;
    std::int32_t PageNumberPosition = 0;
    std::int32_t TextSize = 8;
};

// False (and `settings` untouched) when the header holds no print settings (copies 0).
bool ReadPrintSettings(const TPFileHeader& header, TPrintSettings& settings);
// Writes the block; the bytes between the size mode and the last-first flag, and after it, belong
// to other settings and keep their values.
void WritePrintSettings(TPFileHeader& header, const TPrintSettings& settings);

struct TPaperSize {
    std::int32_t WidthMm = 210;
    std::int32_t HeightMm = 297;
};

struct TPrintGrid {
    std::int32_t Columns = 1;
    std::int32_t Rows = 1;
    std::int32_t Cells = 1;
};

// Columns and rows of a print type on paper of the given size in millimetres.
TPrintGrid PrintGridFor(std::int32_t type, std::int32_t paperWidthMm, std::int32_t paperHeightMm);
// The sheets that hold every entry: pages of the range, every page of the board for the page list,
// the board and its direct children for the part list.  At least 1.
std::int32_t PrintSheetCount(std::int32_t type, std::int32_t first, std::int32_t last, std::int32_t pageCount,
                             std::int32_t childCount, const TPrintGrid& grid);
// The page of each grid cell of a sheet, row by row; -1 for an empty cell.  A range shorter than
// the sheet repeats to fill it.
std::vector<std::int32_t> GridPagesOnSheet(std::int32_t first, std::int32_t last, std::int32_t sheet,
                                           const TPrintGrid& grid);
// The preview's scale: the smaller of the two fits, cut to hundredths, within 0.01 .. 5.
double PreviewZoom(std::int32_t boxWidthMm, std::int32_t boxHeightMm, std::int32_t paperWidthMm,
                   std::int32_t paperHeightMm);
// A printer page goes out in one band per started 2^20 device pixels.
std::int32_t PrintBandCount(std::int64_t deviceWidth, std::int64_t deviceHeight);
// The order the sheets go out in.
std::vector<std::int32_t> PrintSheetOrder(std::int32_t sheets, bool lastFirst);
// Screen pixels at 96 dpi to millimetres.
inline std::int32_t PixelsToMm(std::int32_t pixels) {
    return static_cast<std::int32_t>(std::int64_t{pixels} * 1000 / 3780);
}

// The bitmap of one sheet: its size and the pixels per metre it is drawn at.
struct TSheetMetrics {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t PixelsPerMetre = 0;
    std::int32_t Px(double mm) const { return static_cast<std::int32_t>(mm * PixelsPerMetre / 1000); }
};
inline constexpr std::int32_t kPreviewPixelsPerMetre = 1890;
inline constexpr std::int32_t kPrinterPixelsPerMetre = 7560;
TSheetMetrics SheetMetrics(std::int32_t paperWidthMm, std::int32_t paperHeightMm,
                           std::int32_t pixelsPerMetre);

// What a sheet shows: pictures of pages or parts and lines of text, in sheet pixels.
struct TSheetPicture {
    // A page of the board (grid and page list) or an entry of the part list (0 the board itself,
    // n its child n - 1).
    std::int32_t Entry = 0;
    IntRect Target;
    // Page and part lists frame their thumbnails with a grey line (empty: no frame).
    IntRect Frame;
};
struct TSheetText {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::string Text;
};
struct TSheetContent {
    std::vector<TSheetPicture> Pictures;
    std::vector<TSheetText> Texts;
    // The margins leave no room: nothing is drawn.
    bool Empty = false;
};

// What the lists need of the board.
struct TPrintBoardInfo {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t PageCount = 1;
    std::int32_t CurrentPage = 0;
    std::vector<std::string> PageNames;
    // Each page's time in ms.
    std::vector<std::int32_t> PageTimes;
    struct Part {
        std::string Name;
        std::string Comment;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        double PagePos = 0;
        std::int32_t PageCount = 1;
    };
    // The board itself, then its direct children.
    std::vector<Part> Parts;
};

// The range of pages a setting prints, first and last index.
void PrintRangeOf(const TPrintSettings& settings, std::int32_t pageCount, std::int32_t currentPage,
                  std::int32_t& first, std::int32_t& last);

using TTextWidth = std::function<std::int32_t(const std::string&)>;

// Lays out sheet `sheet` at the given metrics.  `textWidth` measures a line at the text height.
TSheetContent LayoutSheet(const TPrintSettings& settings, const TPaperSize& paper,
                          const TSheetMetrics& metrics, const TPrintBoardInfo& board, std::int32_t sheet,
                          const TTextWidth& textWidth);

}  // namespace tallisk
