/*
 * Turns a client area and a board size into a grid of page thumbnails, and converts between page
 * numbers and client pixels. ComputePageGrid fixes the thumbnail size, scroll direction and
 * offset; Cell, PageAt and OffsetShowingPage then read that finished grid. Caption, window
 * placement and thumbnail drawing are separate steps that need no grid.
 */
#include "dialogs/PageSelectLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/NumberText.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {

// Pages fill the short side first, then step along the scroll axis. Horizontal with 3 columns,
// ThumbWidth 100 and Offset 50, page 7 is step 2, slot 1, so x = 2 * 104 - 50 + 2 = 160.
IntRect TPageGrid::Cell(std::int32_t page) const {
    const std::int32_t n = std::max(Columns, 1);
    std::int32_t x, y;
    if (Horizontal) {
        x = (page / n) * (ThumbWidth + 4) - Offset + 2;
        y = (page % n) * (ThumbHeight + 1) + 2;
    } else {
        x = (page % n) * (ThumbWidth + 1) + 2;
        y = (page / n) * (ThumbHeight + 4) - Offset + 2;
    }
    return {x, y, x + ThumbWidth, y + ThumbHeight};
}

std::int32_t TPageGrid::PageAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t n = std::max(Columns, 1);
    // Rounds towards minus infinity. Plain division would turn -1 / 104 into 0 and count the
    // margin before the first page as that page; this gives -1.
    const auto floorDiv = [](std::int32_t a, std::int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    if (Horizontal)
        return floorDiv(x + Offset - 2, ThumbWidth + 4) * n +
               std::min(floorDiv(y - 2, ThumbHeight + 1), n - 1);
    return floorDiv(y + Offset - 2, ThumbHeight + 4) * n + std::min(floorDiv(x - 2, ThumbWidth + 1), n - 1);
}

TPageGrid ComputePageGrid(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t statusHeight,
                          std::int32_t columns, std::int32_t boardWidth, std::int32_t boardHeight,
                          std::int32_t offset, bool snap, std::int32_t pageCount) {
    TPageGrid grid;
    const std::int32_t n = std::clamp(columns, 1, 10);
    grid.Columns = n;
    // The n + 3 pixels cover the 2 pixel margin and the n - 1 gaps Cell leaves across the short
    // side, with 2 to spare.
    grid.AvailWidth = clientWidth - n - 3;
    grid.AvailHeight = clientHeight - statusHeight - n - 3;
    const double w = std::max(boardWidth, 1), h = std::max(boardHeight, 1);
    const double sW = grid.AvailWidth / w, sH = grid.AvailHeight / h;
    // The tighter scale decides the side to divide into n, and scrolling runs along the roomier
    // one. An 800 x 600 board in 1000 x 200 has sH 0.33 < sW 1.25, so it scrolls sideways.
    grid.Horizontal = sH < sW;
    const double f = (grid.Horizontal ? sH : sW) / n;
    grid.ThumbWidth = std::max(TruncToInt32(w * f), 1);
    grid.ThumbHeight = std::max(TruncToInt32(h * f), 1);
    grid.Offset = std::max(offset, 0);
    if (snap) {
        const std::int32_t p = grid.Pitch();
        // With a pitch of 104, offset 150 gives (52 + 150) / 104 = 1 and snaps to 104, while 160
        // snaps to 208.
        grid.Offset = std::min(p * ((p / 2 + grid.Offset) / p), grid.MaxOffset(pageCount));
        grid.Offset = std::max(grid.Offset, 0);
    }
    return grid;
}

std::int32_t OffsetShowingPage(const TPageGrid& grid, std::int32_t current) {
    const std::int32_t n = grid.Columns, p = grid.Pitch();
    const std::int32_t first = grid.Offset / p;
    const std::int32_t shown = (grid.Horizontal ? grid.AvailWidth : grid.AvailHeight) / p;
    if (current < n * first) return (current / n) * p;
    if (current < n * first + n * shown) return grid.Offset;
    // Puts the page in the last whole step: n 2, shown 3, current 9 gives step 1 + 3 / 2 = 2,
    // showing pages 4 to 9.
    return std::max((1 + (current - shown * n) / n) * p, 0);
}

std::string PageListCaption(double pagePos, std::int32_t pageCount) {
    const double rounded = std::floor(pagePos * 10 + 0.5) * 0.1;
    char text[64];
    // The shortest form: "2", "2.5".
    std::snprintf(text, sizeof text, "%.10g", std::round(rounded * 10) / 10);
    return "ページ一覧 (" + std::string(text) + "/" + std::to_string(pageCount) + ") ";
}

IntRect PageListBounds(const IntRect& remembered, const std::vector<IntRect>& workAreas,
                       const IntRect& mainWindow) {
    if (remembered.right <= remembered.left || remembered.bottom <= remembered.top) return {};
    for (const IntRect& work : workAreas)
        if (remembered.left >= work.left && remembered.top >= work.top && remembered.right <= work.right &&
            remembered.bottom <= work.bottom)
            return remembered;
    const std::int32_t cx = mainWindow.left + (mainWindow.right - mainWindow.left) / 2;
    const std::int32_t cy = mainWindow.top + (mainWindow.bottom - mainWindow.top) / 2;
    return {cx - 300, cy - 100, cx + 300, cy + 100};
}

void RenderThumbnail(TObj& board, std::int32_t page, TImg& thumbnail) {
    TImg fresh(thumbnail.Width, thumbnail.Height);
    fresh.Fill(0xFFFFFFFF);
    // Separate x and y scales fill the thumbnail even after its sides were truncated to whole
    // pixels.
    board.RenderPage(&board, fresh, page, static_cast<double>(thumbnail.Width) / std::max(board.Width, 1),
                     static_cast<double>(thumbnail.Height) / std::max(board.Height, 1));
    std::uint32_t* to = thumbnail.Pixels.get();
    const std::uint32_t* from = fresh.Pixels.get();
    if (!to || !from) return;
    const std::size_t count = static_cast<std::size_t>(fresh.Width) * static_cast<std::size_t>(fresh.Height);
    for (std::size_t i = 0; i < count; ++i)
        if (to[i] != from[i]) to[i] = from[i];
}

}  // namespace tallisk
