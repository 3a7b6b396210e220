#pragma once
// The page list's grid: thumbnail size, direction and scrolling from the window and board sizes,
// the cell of each page and the page under a point, the caption, where the window opens.  No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TImg;
class TObj;

struct TPageGrid {
    std::int32_t Columns = 1;  // thumbnails across the short side, 1..10
    bool Horizontal = false;   // columns side by side, scrolled left and right
    std::int32_t ThumbWidth = 1;
    std::int32_t ThumbHeight = 1;
    std::int32_t Offset = 0;  // scroll offset along the scroll axis
    std::int32_t AvailWidth = 0;
    std::int32_t AvailHeight = 0;

    // Distance between columns (horizontal) or rows (vertical) along the scroll axis.
    std::int32_t Pitch() const { return Horizontal ? ThumbWidth + 4 : ThumbHeight + 4; }
    // The cell of page i in client pixels (its black frame is the cell grown by 1).
    IntRect Cell(std::int32_t page) const;
    // The slot under a client point; may be at or past the page count.
    std::int32_t PageAt(std::int32_t x, std::int32_t y) const;
    // The largest offset for `pages` pages.
    std::int32_t MaxOffset(std::int32_t pages) const { return (pages / Columns) * Pitch(); }
};

// The grid for a client area (less the status bar) showing a board of W x H; with `snap` the
// offset is rounded to the nearest whole column or row and kept within the pages.
TPageGrid ComputePageGrid(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t statusHeight,
                          std::int32_t columns, std::int32_t boardWidth, std::int32_t boardHeight,
                          std::int32_t offset, bool snap, std::int32_t pageCount);

// The offset that keeps page `current` in view (the offset unchanged when it is).
std::int32_t OffsetShowingPage(const TPageGrid& grid, std::int32_t current);

// "ページ一覧 (2.5/8) ": the page position rounded to one decimal.
std::string PageListCaption(double pagePos, std::int32_t pageCount);

// Where the list opens: the remembered rectangle when it lies wholly inside one monitor's work
// area, else 600 x 200 centred on the main window; an empty rectangle when never remembered.
IntRect PageListBounds(const IntRect& remembered, const std::vector<IntRect>& workAreas,
                       const IntRect& mainWindow);

// Renders the board's page at the thumbnail's size and copies the pixels that changed into it.
void RenderThumbnail(TObj& board, std::int32_t page, TImg& thumbnail);

}  // namespace tallisk
