// The page list: its grid by a table of window and board sizes, the caption, where it opens, and
// how its slots follow pages that are inserted, moved and deleted.
#include <gtest/gtest.h>

#include <memory>

#include "TempBlockCache.h"
#include "board/QzExe.h"
#include "dialogs/PageSelect.h"
#include "dialogs/PageSelectLayout.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

constexpr std::int32_t kStatus = 53;

TEST(PageGrid, DirectionAndThumbnailSizeFollowTheWindowAndTheBoard) {
    const struct {
        const char* name;
        std::int32_t clientW, clientH, columns, boardW, boardH;
        bool horizontal;
        std::int32_t thumbW, thumbH;
    } cases[] = {
        // A wide window: the height limits, columns side by side.
        {"wide", 666, 257, 1, 800, 400, true, 400, 200},
        // A narrow one: the width limits, one thumbnail per row.
        {"narrow", 204, 600, 1, 800, 400, false, 200, 100},
        {"narrow, two across", 205, 600, 2, 800, 400, false, 100, 50},
        // Column counts outside 1..10 are held there; no thumbnail is smaller than 1 x 1.
        {"eleven across", 214, 600, 11, 800, 400, false, 20, 10},
        {"tiny", 4, 60, 1, 800, 400, false, 1, 1},
    };
    for (const auto& c : cases) {
        const TPageGrid g =
            ComputePageGrid(c.clientW, c.clientH, kStatus, c.columns, c.boardW, c.boardH, 0, false, 5);
        EXPECT_EQ(g.Horizontal, c.horizontal) << c.name;
        EXPECT_EQ(g.ThumbWidth, c.thumbW) << c.name;
        EXPECT_EQ(g.ThumbHeight, c.thumbH) << c.name;
    }
}

TEST(PageGrid, CellsAndClicksAgreeAndSnappingKeepsWithinThePages) {
    TPageGrid g = ComputePageGrid(666, 257, kStatus, 1, 800, 400, 0, false, 3);
    // Horizontal, pitch 404: page 1 starts at 406.
    EXPECT_EQ(g.Cell(1).left, 406);
    EXPECT_EQ(g.Cell(1).top, 2);
    for (std::int32_t page = 0; page < 4; ++page) {
        const IntRect cell = g.Cell(page);
        EXPECT_EQ(g.PageAt(cell.left + 5, cell.top + 5), page);
    }
    // Rounded to the nearest column, never past the last one.
    EXPECT_EQ(ComputePageGrid(666, 257, kStatus, 1, 800, 400, 250, true, 3).Offset, 404);
    EXPECT_EQ(ComputePageGrid(666, 257, kStatus, 1, 800, 400, 5000, true, 3).Offset, 3 * 404);
    EXPECT_EQ(ComputePageGrid(666, 257, kStatus, 1, 800, 400, 150, true, 3).Offset, 0);
    // Two across, vertical: page 3 is the second of the second row.
    g = ComputePageGrid(205, 600, kStatus, 2, 800, 400, 0, false, 5);
    EXPECT_EQ(g.Cell(3).left, 2 + 101);
    EXPECT_EQ(g.Cell(3).top, 2 + 54);
    EXPECT_EQ(g.PageAt(110, 60), 3);
}

TEST(PageGrid, TheCurrentPageIsScrolledIntoView) {
    // Horizontal with 404-pixel columns, one fully shown (662 / 404).
    TPageGrid g = ComputePageGrid(666, 257, kStatus, 1, 800, 400, 0, false, 8);
    EXPECT_EQ(OffsetShowingPage(g, 0), 0);
    EXPECT_EQ(OffsetShowingPage(g, 3), 3 * 404);
    g.Offset = 3 * 404;
    EXPECT_EQ(OffsetShowingPage(g, 1), 404);
    EXPECT_EQ(OffsetShowingPage(g, 3), 3 * 404);
}

TEST(PageListCaption, ShowsThePositionToOneDecimal) {
    EXPECT_EQ(PageListCaption(2.5, 8), "ページ一覧 (2.5/8) ");
    EXPECT_EQ(PageListCaption(2, 8), "ページ一覧 (2/8) ");
    EXPECT_EQ(PageListCaption(2.44, 8), "ページ一覧 (2.4/8) ");
    EXPECT_EQ(PageListCaption(2.96, 8), "ページ一覧 (3/8) ");
}

TEST(PageListBounds, ARectangleOutsideEveryMonitorBecomes600By200OnTheMainWindow) {
    const std::vector<IntRect> monitors = {{0, 0, 1024, 768}, {1024, 0, 2048, 768}};
    const IntRect mainWindow{100, 100, 900, 700};
    const struct {
        const char* name;
        IntRect remembered, result;
    } cases[] = {
        {"inside the second", {1100, 100, 1700, 300}, {1100, 100, 1700, 300}},
        {"across both", {900, 100, 1200, 300}, {200, 300, 800, 500}},
        {"on a monitor that is gone", {2100, 100, 2500, 300}, {200, 300, 800, 500}},
        {"never set", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const IntRect r = PageListBounds(c.remembered, monitors, mainWindow);
        EXPECT_EQ(r.left, c.result.left) << c.name;
        EXPECT_EQ(r.top, c.result.top) << c.name;
        EXPECT_EQ(r.right, c.result.right) << c.name;
        EXPECT_EQ(r.bottom, c.result.bottom) << c.name;
    }
}

// The slots follow the board's pages by their ids.
class PageListSlots : public ::testing::Test {
protected:
    PageListSlots() : cache_(platform::SystemTempFolder()) {
        board_ = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board_->SetSize(800, 400, nullptr);
        engine_.Board = board_.get();
    }
    ~PageListSlots() override { engine_.Board = nullptr; }
    test::TempBlockCache cache_;
    TQzExeDM engine_;
    std::unique_ptr<TObj> board_;
};

TEST_F(PageListSlots, TheOnlyPageKeepsItsSlotEmptiedAndStale) {
    TPageSelectF list;
    list.InvalidatePage(0);
    list.UpdateThumbnails();
    const std::int32_t id = board_->GetPageId(0);
    list.OnPageListChanged(*board_, id, 0xFFFFF);
    EXPECT_TRUE(list.IsPageStale(0));
    EXPECT_EQ(list.GetThumbnail(0), nullptr);
}

TEST_F(PageListSlots, AMovedPageTakesItsStaleMarkAlong) {
    board_->InsertPage(1, "b", board_->NewPageId());
    board_->InsertPage(2, "c", board_->NewPageId());
    board_->AssignPageIds();
    TPageSelectF list;
    list.InvalidatePage(2);
    ASSERT_FALSE(list.IsPageStale(0));
    // Page 2 moves to the front.
    const std::int32_t from = board_->GetPageId(2), to = board_->GetPageId(0);
    list.OnPageListChanged(*board_, from, to);
    EXPECT_TRUE(list.IsPageStale(0));
    EXPECT_FALSE(list.IsPageStale(2));
    // An id the list does not hold changes nothing.
    list.OnPageListChanged(*board_, 0x12345, 0xFFFFF);
    EXPECT_TRUE(list.IsPageStale(0));
}

}  // namespace
}  // namespace tallisk
