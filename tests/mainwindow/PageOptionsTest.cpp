// The command line's page options: which words are options, which pages a list names, and the
// board's pages rearranged and shuffled with their own drawing layers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../board/BoardTestEnv.h"
#include "board/LayerStream.h"
#include "mainwindow/PageOptions.h"

namespace tallisk {
namespace {

using test::BoardEnv;

TEST(PageOptionsScan, OnlyWholeOptionWordsAfterABlankAreTaken) {
    struct Case {
        const char* line;
        std::optional<std::string> list;
        std::optional<std::int32_t> placement;
        std::optional<std::int32_t> speed;
        std::int32_t animation;
    };
    const Case cases[] = {
        {"\"/usr/bin/tallisk\" \"/home/t/b.qzb\" /L2,0-1", "2,0-1", {}, {}, -2},
        {"tallisk /l1,1 /w2", "1,1", 2, {}, -2},
        {"tallisk /W7", {}, {}, {}, -2},
        {"tallisk x/W2 /S", {}, {}, 0, -2},
        {"tallisk \"/home/t /W2 board.qzb\"", {}, {}, {}, -2},
        {"tallisk /S50 /R-1 /Lfive", {}, {}, 50, -1},
        {"tallisk /P secret /S+80\t/R3", {}, {}, 80, 3},
        {"tallisk /W1x /S12a", {}, 1, 12, -2},
        {"tallisk /Sfast /R", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TPageOptions options = ParsePageOptions(c.line);
        EXPECT_EQ(options.PageList, c.list);
        EXPECT_EQ(options.Placement, c.placement);
        EXPECT_EQ(options.Speed, c.speed);
        EXPECT_EQ(options.AnimationRequest, c.animation);
    }
    EXPECT_TRUE(ParsePageOptions("tallisk /H-1").Found);
    EXPECT_EQ(ParsePageOptions("tallisk /H-1").ShuffleAfter, -1);
    EXPECT_FALSE(ParsePageOptions("tallisk board.qzb").Found);
}

TEST(PageOptionsList, RangesRunEitherWayAndSkipMissingPages) {
    struct Case {
        const char* list;
        std::int32_t pages;
        std::vector<std::int32_t> listed;
    };
    const Case cases[] = {
        {"2,0-1", 3, {2, 0, 1}}, {"1,1", 2, {1, 1}}, {"5-3", 6, {5, 4, 3}}, {"5-3", 5, {4, 3}},
        {"-1", 3, {0, 1}},       {"7,9-8", 3, {}},   {",,0", 2, {0}},       {"99999999999-0", 2, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(ListedPages(c.list, c.pages), c.listed);
    }
}

class PageOptionsBoard : public ::testing::Test {
protected:
    // Pages named P0, P1... each with a drawing layer holding its own name.
    void Make(std::int32_t pages) {
        board = BoardEnv::NewBoard(40, 30, pages);
        for (std::int32_t page = 0; page < pages; ++page) {
            board->SetPageName(page, "P" + std::to_string(page));
            BoardEnv::WriteStream(*board, LayerStreamName(page), "P" + std::to_string(page));
        }
    }
    // Each page's name, and its layer's text where it differs from the name.
    std::vector<std::string> Pages() const {
        std::vector<std::string> pages;
        for (std::int32_t page = 0; page < board->PageCount(); ++page) {
            const std::string name = board->GetPageName(page);
            const std::string layer = board->PFile->HasFile(LayerStreamName(page))
                                          ? BoardEnv::StreamBytes(*board, LayerStreamName(page))
                                          : "";
            pages.push_back(layer == name ? name : name + "/" + layer);
        }
        return pages;
    }

    BoardEnv env;
    std::unique_ptr<TObj> board;
};

TEST_F(PageOptionsBoard, ListedPagesBecomeTheBoardWithTheirLayers) {
    Make(3);
    RebuildPages(*board, ListedPages("2,0-1", 3));
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P2", "P0", "P1"}));
    EXPECT_FALSE(board->PFile->HasFile(LayerStreamName(3)));

    Make(2);
    RebuildPages(*board, ListedPages("1,1", 2));
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P1", "P1"}));

    // A page without a layer does not take another page's.
    Make(3);
    board->PFile->DeleteFile(LayerStreamName(0));
    RebuildPages(*board, {1, 0});
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P1", "P0/"}));

    Make(2);
    RebuildPages(*board, ListedPages("4-7", 2));
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P0", "P1"}));
}

TEST_F(PageOptionsBoard, ShuffleMovesEveryPageAfterTheFirstWithItsLayer) {
    // The smallest draw exchanges each page with its neighbour: nothing stays in place.
    Make(3);
    ShufflePages(*board, 0, [](std::int32_t) { return 0; });
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P0", "P2", "P1"}));

    Make(4);
    ShufflePages(*board, -1, [](std::int32_t) { return 0; });
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P1", "P2", "P3", "P0"}));

    // The largest draw is still never the page itself.
    Make(4);
    ShufflePages(*board, -1, [](std::int32_t n) { return n - 1; });
    EXPECT_EQ(Pages().size(), 4u);
    EXPECT_NE(Pages(), (std::vector<std::string>{"P0", "P1", "P2", "P3"}));
    for (const std::string& page : Pages()) EXPECT_EQ(page.find('/'), std::string::npos) << page;

    // Fewer than two pages after the one named: nothing moves.
    Make(2);
    ShufflePages(*board, 0, [](std::int32_t) { return 0; });
    EXPECT_EQ(Pages(), (std::vector<std::string>{"P0", "P1"}));
}

}  // namespace
}  // namespace tallisk
