/*
 * Turns print settings, paper size and board data into the positions of everything on a printed
 * sheet, in sheet pixels, and moves the settings in and out of the board file header. SheetMetrics
 * first fixes the sheet's pixel size, then LayoutSheet takes off the margins and hands over to the
 * page grid or to the page and part lists. Both take their cells from PrintGridFor, and
 * PrintSheetCount must be given that same grid, or sheet numbers and contents drift apart. Nothing
 * is drawn and no state is kept between calls: the result is a list of texts and picture
 * rectangles.
 */
#include "files/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "container/PFileHeader.h"

namespace tallisk {

namespace {

// The print settings block of the header.
constexpr int kTypeAt = 2288;
constexpr int kCopiesAt = 2292;
// This field and the next are single bytes, while the others are read and written as 32-bit
// integers. Boards already saved hold these offsets, so changing one misreads them.
constexpr int kSizeModeAt = 2296;
constexpr int kLastFirstAt = 2298;
constexpr int kLeftAt = 2300;
constexpr int kRightAt = 2304;
constexpr int kTopAt = 2308;
constexpr int kBottomAt = 2312;
constexpr int kRangeAt = 2552;
constexpr int kRangeEndAt = 2556;
constexpr int kPageNumberAt = 2560;
constexpr int kTextSizeAt = 2564;

// Limit on width times height, not on one side: 5900 × 5900 pixels just reach it.
constexpr std::int64_t kMostSheetPixels = 34810000;
// A slot holds the thumbnail in its left 65 mm and the text in the rest; its height leaves 5 mm
// below the 50 mm thumbnail area.
constexpr std::int32_t kListSlotWidthMm = 130;
constexpr std::int32_t kListSlotHeightMm = 55;
constexpr std::int32_t kThumbSideMm = 50;

// Hours, minutes and seconds with hundredths after the lead text: 3723450 ms gives 01:02:03.45.
// The width of 5 in the last field includes the point, which keeps the leading zero of the
// seconds.
std::string TimeText(const char* lead, std::int64_t ms) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%02d:%02d:%05.2f", lead, static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<double>(ms % 60000) / 1000.0);
    return text;
}

// A number cut to hundredths, written without trailing zeros.
std::string Hundredths(double v) {
    char text[64];
    // Truncating before printing stops snprintf from rounding up: 2.999 becomes 2.99, not 3.00.
    std::snprintf(text, sizeof text, "%.2f", std::trunc(v * 100) / 100);
    std::string s = text;
    // 2.50 shortens to 2.5 and 3.00 to 3. Zeros are stripped only when there is a point, since
    // otherwise those of a whole number would go too.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// Breaks a text into the lines a box `width` pixels wide shows: at line breaks, then wherever the
// next character would overflow.
std::vector<std::string> WrapLines(const std::string& text, std::int32_t width, const TTextWidth& textWidth) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            // A carriage return followed by a line feed counts as one break; taken singly they
            // would add an empty line.
            const bool pair = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            lines.push_back(line);
            line.clear();
            i += pair ? 2 : 1;
            continue;
        }
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with their lead byte
        // and a wrap cannot cut a character in two.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        const std::string next = line + text.substr(i, n);
        // The whole candidate line is measured. A character wider than the box still goes onto an
        // empty line, so no empty line is put out before it.
        if (!line.empty() && textWidth(next) > width) {
            lines.push_back(line);
            line = text.substr(i, n);
        } else {
            line = next;
        }
        i += n;
    }
    // A text that ends in a line break gets no extra empty line, and an empty text yields no
    // lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The thumbnail of a list entry for a picture of `width` × `height` screen pixels.
void PlaceListEntry(const TPrintSettings& s, const TSheetMetrics& m, std::int32_t column, std::int32_t row,
                    std::int32_t width, std::int32_t height, TSheetPicture& picture) {
    // At least 1 mm each, because the larger side divides below.
    const std::int32_t wmm = std::max(1, PixelsToMm(width));
    const std::int32_t hmm = std::max(1, PixelsToMm(height));
    // The longer side becomes 50 mm and the other keeps the proportion: 200 × 100 mm gives 50 × 25
    // mm.
    const std::int32_t tw = wmm >= hmm ? kThumbSideMm : wmm * kThumbSideMm / hmm;
    const std::int32_t th = wmm >= hmm ? hmm * kThumbSideMm / wmm : kThumbSideMm;
    // Centres the thumbnail in the left 65 mm of the slot and in the 50 mm of height; 50 × 25 mm
    // starts 7 mm in and 12 mm down.
    const std::int32_t tx = m.Px(s.LeftMm + (65 - tw) / 2 + kListSlotWidthMm * column);
    const std::int32_t ty = m.Px(s.TopMm + (kThumbSideMm - th) / 2 + kListSlotHeightMm * row);
    const std::int32_t pw = std::max(1, m.Px(tw));
    const std::int32_t ph = std::max(1, m.Px(th));
    picture.Target = {tx + 8, ty + 8, tx + 8 + pw, ty + 8 + ph};
    // The frame runs 3 pixels outside the picture on all four sides, whatever the resolution.
    picture.Frame = {tx + 5, ty + 5, tx + pw + 11, ty + ph + 11};
}

// Fills the cells of one sheet with board pages. Each cell is first reduced by its page number
// line, then the picture is placed in what remains according to SizeMode.
void LayoutGrid(const TPrintSettings& s, const TPaperSize& paper, const TSheetMetrics& m,
                const TPrintBoardInfo& board, std::int32_t sheet, const TTextWidth& textWidth,
                std::int32_t pw, std::int32_t ph, TSheetContent& out) {
    std::int32_t first = 0, last = 0;
    PrintRangeOf(s, board.PageCount, board.CurrentPage, first, last);
    const TPrintGrid grid = PrintGridFor(s.Type, paper.WidthMm, paper.HeightMm);
    const std::vector<std::int32_t> pages = GridPagesOnSheet(first, last, sheet, grid);
    const std::int32_t left = m.Px(s.LeftMm), top = m.Px(s.TopMm);
    const std::int32_t gap = m.Px(10);
    const std::int32_t u = m.Px(s.TextSize);
    // Sheet pixels per metre over 3780 board pixels per metre, used for printing at fixed scale. A
    // sheet 2480 pixels wide on 210 mm paper gives about 3.124, so a board 800 pixels wide takes
    // 2499.
    const double f = static_cast<double>(m.Width) * 1000.0 / (static_cast<double>(paper.WidthMm) * 3780.0);
    const auto bw = static_cast<std::int32_t>(board.Width * f);
    const auto bh = static_cast<std::int32_t>(board.Height * f);
    for (std::int32_t j = 0; j < grid.Rows; ++j) {
        for (std::int32_t k = 0; k < grid.Columns; ++k) {
            const std::int32_t p = pages[static_cast<std::size_t>(j * grid.Columns + k)];
            if (p < 0) continue;
            // The gaps between cells are shared out equally: 1000 pixels, 2 columns and a gap of
            // 40 give 480 each, with the second cell starting 520 after the first.
            std::int32_t cw = std::max(1, pw / grid.Columns - (grid.Columns - 1) * gap / grid.Columns);
            std::int32_t ch = std::max(1, ph / grid.Rows - (grid.Rows - 1) * gap / grid.Rows);
            std::int32_t x = (cw + gap) * k + left;
            std::int32_t y = (ch + gap) * j + top;
            // Positions 1 to 3 put the number below the picture and 4 to 6 above it; other values
            // print none.
            if (const std::int32_t position = s.PageNumberPosition; position >= 1 && position <= 6) {
                // Counted from 0 within the printed range: page 5 of the range 3 to 7 reads 2/5.
                const std::string number = std::to_string(p - first) + "/" + std::to_string(last - first + 1);
                const std::int32_t tw = textWidth(number);
                const std::int32_t align = (position - 1) % 3;  // 0 centred, 1 right, 2 left
                const std::int32_t tx = align == 0 ? x + cw / 2 - tw / 2 : align == 1 ? x + cw - tw : x;
                if (position >= 4) {
                    // Above the picture, the number line pushes the picture down as well as
                    // shortening it; below, shortening is enough.
                    out.Texts.push_back({tx, y, number});
                    y += u;
                    ch -= u;
                } else {
                    ch -= u;
                    out.Texts.push_back({tx, y + ch, number});
                }
            }
            std::int32_t w = cw, h = ch;
            // Mode 0 keeps the proportions. The number line may have used up the height, hence the
            // test of ch before dividing by it. Modes not handled here stretch the board over the
            // cell.
            if (s.SizeMode == 0 && bw > 0 && bh > 0 && ch > 0) {
                if (static_cast<double>(bw) / bh < static_cast<double>(cw) / ch) {
                    w = static_cast<std::int32_t>(std::int64_t{ch} * bw / bh);
                    x += (cw - w) / 2;
                } else {
                    // A board of 400 × 300 in a cell of 480 × 600 becomes 480 × 360 and moves down
                    // by 120. The product is formed in 64 bits so that large sheets do not
                    // overflow.
                    h = static_cast<std::int32_t>(std::int64_t{bh} * cw / bw);
                    y += (ch - h) / 2;
                }
            } else if (s.SizeMode == 2) {
                // Mode 2 centres the board at fixed scale; mode 3 leaves it at the cell's top left
                // corner.
                x += (cw - bw) / 2;
                y += (ch - bh) / 2;
                w = bw;
                h = bh;
            } else if (s.SizeMode == 3) {
                w = bw;
                h = bh;
            }
            out.Pictures.push_back({p, {x, y, x + std::max(1, w), y + std::max(1, h)}, {}});
        }
    }
}

// Lays out one sheet of the page or part list, each entry a framed thumbnail with text to its
// right. Unlike the grid, it ignores the page range and goes through all entries.
void LayoutLists(const TPrintSettings& s, const TPaperSize& paper, const TSheetMetrics& m,
                 const TPrintBoardInfo& board, std::int32_t sheet, const TTextWidth& textWidth,
                 TSheetContent& out) {
    const TPrintGrid grid = PrintGridFor(s.Type, paper.WidthMm, paper.HeightMm);
    const bool pageList = s.Type == PrintPageList;
    const std::int32_t entries = pageList ? board.PageCount : static_cast<std::int32_t>(board.Parts.size());
    const std::int32_t u = m.Px(s.TextSize);
    for (std::int32_t i = 0; i < grid.Cells; ++i) {
        const std::int32_t e = sheet * grid.Cells + i;
        if (e >= entries) break;
        // Slots fill downwards first: with 4 rows, slot 5 is column 1, row 1.
        const std::int32_t column = i / grid.Rows, row = i % grid.Rows;
        const std::int32_t sx = m.Px(s.LeftMm) + m.Px(kListSlotWidthMm * column);
        const std::int32_t sy = m.Px(s.TopMm) + m.Px(kListSlotHeightMm * row);
        const std::int32_t tx = sx + m.Px(65);
        std::int32_t ty = sy + u / 4;
        TSheetPicture picture;
        picture.Entry = e;
        if (pageList) {
            PlaceListEntry(s, m, column, row, board.Width, board.Height, picture);
            out.Pictures.push_back(picture);
            // In the page list, position 0 leaves out all text, not just the number.
            if (s.PageNumberPosition == 0) continue;
            // A page starts after the times of all pages before it: with 1000, 2500 and 500 ms,
            // entry 2 starts at 3500. Times and names may be fewer than the pages; missing ones
            // count as 0 or empty.
            std::int64_t start = 0;
            for (std::int32_t q = 0; q < e && q < static_cast<std::int32_t>(board.PageTimes.size()); ++q)
                start += board.PageTimes[static_cast<std::size_t>(q)];
            const std::int32_t own = e < static_cast<std::int32_t>(board.PageTimes.size())
                                         ? board.PageTimes[static_cast<std::size_t>(e)]
                                         : 0;
            const std::string name = e < static_cast<std::int32_t>(board.PageNames.size())
                                         ? board.PageNames[static_cast<std::size_t>(e)]
                                         : "";
            for (const std::string& line : {std::to_string(e) + "/" + std::to_string(board.PageCount) + " ",
                                            name, TimeText("  ", start), TimeText("Δ", own)}) {
                out.Texts.push_back({tx, ty, line});
                ty += u;
            }
        } else {
            const TPrintBoardInfo::Part& part = board.Parts[static_cast<std::size_t>(e)];
            PlaceListEntry(s, m, column, row, part.Width, part.Height, picture);
            out.Pictures.push_back(picture);
            out.Texts.push_back(
                {tx, ty,
                 part.Name + " (" + Hundredths(part.PagePos) + "/" + std::to_string(part.PageCount) + ")"});
            ty += u * 5 / 4;
            const std::int32_t bottom = sy + m.Px(kThumbSideMm);
            for (const std::string& line : WrapLines(part.Comment, 400, textWidth)) {
                // Comment lines that would reach below the thumbnail area are dropped, so a long
                // comment cannot run into the slot beneath.
                if (ty + u > bottom) break;
                out.Texts.push_back({tx, ty, line});
                ty += u;
            }
        }
    }
}

}  // namespace

// A copy count of 0 marks a header without print settings; the caller's settings then stay as they
// were.
bool ReadPrintSettings(const TPFileHeader& header, TPrintSettings& settings) {
    const std::int32_t copies = header.I32(kCopiesAt);
    if (copies == 0) return false;
    settings.Type = header.I32(kTypeAt);
    settings.Copies = copies;
    settings.SizeMode = header.Bytes[kSizeModeAt];
    settings.LastSheetFirst = header.Bytes[kLastFirstAt] != 0;
    settings.LeftMm = header.I32(kLeftAt);
    settings.RightMm = header.I32(kRightAt);
    settings.TopMm = header.I32(kTopAt);
    settings.BottomMm = header.I32(kBottomAt);
    settings.Range = header.I32(kRangeAt);
    settings.RangeEnd = header.I32(kRangeEndAt);
    settings.PageNumberPosition = header.I32(kPageNumberAt);
    settings.TextSize = header.I32(kTextSizeAt);
    return true;
}

void WritePrintSettings(TPFileHeader& header, const TPrintSettings& settings) {
    header.SetI32(kTypeAt, settings.Type);
    header.SetI32(kCopiesAt, settings.Copies);
    header.Bytes[kSizeModeAt] = settings.SizeMode;
    header.Bytes[kLastFirstAt] = settings.LastSheetFirst ? 1 : 0;
    header.SetI32(kLeftAt, settings.LeftMm);
    header.SetI32(kRightAt, settings.RightMm);
    header.SetI32(kTopAt, settings.TopMm);
    header.SetI32(kBottomAt, settings.BottomMm);
    header.SetI32(kRangeAt, settings.Range);
    // PrintRangeOf does not use the end page when Range is negative, so 0 is stored instead of a
    // leftover value.
    header.SetI32(kRangeEndAt, settings.Range >= 0 ? settings.RangeEnd : 0);
    header.SetI32(kPageNumberAt, settings.PageNumberPosition);
    header.SetI32(kTextSizeAt, settings.TextSize);
}

// Columns and rows swap with the paper's orientation where they differ; square paper counts as
// portrait. Unknown types print one page per sheet.
TPrintGrid PrintGridFor(std::int32_t type, std::int32_t paperWidthMm, std::int32_t paperHeightMm) {
    const bool landscape = paperWidthMm > paperHeightMm;
    TPrintGrid grid;
    switch (type) {
        case 1:
            grid = landscape ? TPrintGrid{2, 1, 0} : TPrintGrid{1, 2, 0};
            break;
        case 2:
            grid = {2, 2, 0};
            break;
        case 3:
            grid = landscape ? TPrintGrid{3, 2, 0} : TPrintGrid{2, 3, 0};
            break;
        case 4:
            grid = landscape ? TPrintGrid{4, 2, 0} : TPrintGrid{2, 4, 0};
            break;
        case 5:
            grid = {3, 3, 0};
            break;
        case 6:
            grid = landscape ? TPrintGrid{4, 3, 0} : TPrintGrid{3, 4, 0};
            break;
        case 7:
            grid = {4, 4, 0};
            break;
        case PrintPageList:
        case PrintPartList:
            // As many slots as the full paper holds, margins not deducted: 210 × 297 mm gives 1
            // column and 5 rows.
            grid = {std::max(1, paperWidthMm / kListSlotWidthMm),
                    std::max(1, paperHeightMm / kListSlotHeightMm), 0};
            break;
        default:
            grid = {1, 1, 0};
            break;
    }
    // Set last from the chosen grid, replacing the 0 in the cases above; at least 1 because
    // PrintSheetCount divides by it.
    grid.Cells = std::max(1, grid.Columns * grid.Rows);
    return grid;
}

std::int32_t PrintSheetCount(std::int32_t type, std::int32_t first, std::int32_t last, std::int32_t pageCount,
                             std::int32_t childCount, const TPrintGrid& grid) {
    // The part list counts one entry more than the children, and LayoutLists runs over
    // board.Parts, so that list must have childCount + 1 entries for the sheets to match.
    const std::int32_t entries = type == PrintPageList   ? pageCount
                                 : type == PrintPartList ? childCount + 1
                                                         : last - first + 1;
    // Rounds up: 10 pages in 4 cells need 3 sheets. An empty list still takes one.
    return std::max(1, (entries + grid.Cells - 1) / grid.Cells);
}

std::vector<std::int32_t> GridPagesOnSheet(std::int32_t first, std::int32_t last, std::int32_t sheet,
                                           const TPrintGrid& grid) {
    // Cells left at -1 stay blank on the sheet.
    std::vector<std::int32_t> pages(static_cast<std::size_t>(grid.Columns * grid.Rows), -1);
    const std::int32_t inRange = last - first + 1;
    std::int32_t p = first + sheet * grid.Cells;
    for (std::int32_t j = 0; j < grid.Rows; ++j) {
        for (std::int32_t k = 0; k < grid.Columns; ++k) {
            if (p > last) continue;
            pages[static_cast<std::size_t>(j * grid.Columns + k)] = p;
            ++p;
            // Starts the range again only if it fits completely into the cells that remain. Pages
            // 0 to 1 on a 2 × 2 grid give 0, 1, 0, 1, while pages 0 to 2 leave the last cell
            // blank.
            if (p > last && inRange < grid.Rows * grid.Columns - (k + j * grid.Columns)) p = first;
        }
    }
    return pages;
}

double PreviewZoom(std::int32_t boxWidthMm, std::int32_t boxHeightMm, std::int32_t paperWidthMm,
                   std::int32_t paperHeightMm) {
    // The tighter direction decides, so the whole sheet fits the box: 100 × 100 mm for paper of
    // 210 × 297 mm gives 0.33.
    const double fit = std::min(static_cast<double>(boxWidthMm) / std::max(1, paperWidthMm),
                                static_cast<double>(boxHeightMm) / std::max(1, paperHeightMm));
    // A tiny step above the value keeps 0.37 from reading as 0.3699999.
    const double zoom = std::trunc(fit * 100 + 1e-9) / 100;
    return std::clamp(zoom, 0.01, 5.0);
}

std::int32_t PrintBandCount(std::int64_t deviceWidth, std::int64_t deviceHeight) {
    const std::int64_t pixels =
        std::max<std::int64_t>(0, deviceWidth) * std::max<std::int64_t>(0, deviceHeight);
    // One band for each full 1048576 pixels plus one, so never zero: 2480 × 3508 pixels make 9.
    return static_cast<std::int32_t>(pixels / (1 << 20) + 1);
}

std::vector<std::int32_t> PrintSheetOrder(std::int32_t sheets, bool lastFirst) {
    std::vector<std::int32_t> order;
    for (std::int32_t q = 0; q < sheets; ++q) order.push_back(lastFirst ? sheets - 1 - q : q);
    return order;
}

TSheetMetrics SheetMetrics(std::int32_t paperWidthMm, std::int32_t paperHeightMm,
                           std::int32_t pixelsPerMetre) {
    paperWidthMm = std::max(1, paperWidthMm);
    paperHeightMm = std::max(1, paperHeightMm);
    std::int64_t w = std::int64_t{paperWidthMm} * pixelsPerMetre / 1000;
    std::int64_t h = std::int64_t{paperHeightMm} * pixelsPerMetre / 1000;
    if (w * h > kMostSheetPixels) {
        // The square root spreads the reduction over both sides, which keeps the paper's
        // proportions: 11811 × 11811 pixels shrink to about 5900 each.
        const double scale = std::sqrt(static_cast<double>(kMostSheetPixels) / static_cast<double>(w * h));
        w = static_cast<std::int64_t>(static_cast<double>(w) * scale);
        h = static_cast<std::int64_t>(static_cast<double>(h) * scale);
    }
    TSheetMetrics m;
    m.Width = static_cast<std::int32_t>(std::max<std::int64_t>(1, w));
    m.Height = static_cast<std::int32_t>(std::max<std::int64_t>(1, h));
    // Derived from the final width, since a reduced sheet no longer has the resolution passed in.
    m.PixelsPerMetre = static_cast<std::int32_t>(std::int64_t{m.Width} * 1000 / paperWidthMm);
    return m;
}

// Gives zero-based pages with first not above last, both within the board; a board without pages
// yields 0 to 0.
void PrintRangeOf(const TPrintSettings& settings, std::int32_t pageCount, std::int32_t currentPage,
                  std::int32_t& first, std::int32_t& last) {
    const std::int32_t lastPage = std::max(0, pageCount - 1);
    if (settings.Range == kPrintAllPages) {
        first = 0;
        last = lastPage;
    } else if (settings.Range == kPrintCurrentPage || settings.Range < 0) {
        first = last = std::clamp(currentPage, 0, lastPage);
    } else {
        first = std::clamp(settings.Range, 0, lastPage);
        // An end before the start is raised to it: of 10 pages, 7 to 3 prints page 7 alone, and 7
        // to 50 prints 7 to 9.
        last = std::clamp(settings.RangeEnd, first, lastPage);
    }
}

TSheetContent LayoutSheet(const TPrintSettings& settings, const TPaperSize& paper,
                          const TSheetMetrics& metrics, const TPrintBoardInfo& board, std::int32_t sheet,
                          const TTextWidth& textWidth) {
    TSheetContent out;
    const std::int32_t pw = metrics.Width - metrics.Px(settings.LeftMm) - metrics.Px(settings.RightMm);
    const std::int32_t ph = metrics.Height - metrics.Px(settings.TopMm) - metrics.Px(settings.BottomMm);
    // Margins wider or higher than the sheet leave no area, so the sheet is marked empty. An area
    // of exactly 0 goes on, and LayoutGrid then keeps its cells at least 1 pixel in size.
    if (pw < 0 || ph < 0) {
        out.Empty = true;
        return out;
    }
    if (settings.Type == PrintPageList || settings.Type == PrintPartList) {
        LayoutLists(settings, paper, metrics, board, sheet, textWidth, out);
    } else {
        LayoutGrid(settings, paper, metrics, board, sheet, textWidth, pw, ph, out);
    }
    return out;
}

}  // namespace tallisk
