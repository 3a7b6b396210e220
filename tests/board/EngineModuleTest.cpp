// The engine as a whole: attaching a board, turning its pages (the layers and a selected part
// follow), the zoom fraction, and inserting pages with their layer streams.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/LayerStream.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::EngineEnv;

using test::FocusFake;

void TurnTo(EngineEnv& env, std::int32_t page) {
    const std::int32_t old = env.board->CurPage;
    env.board->CurPage = page;
    env.board->PagePos = page;
    env.engine.OnBoardPageChanged(env.board.get(), old);
}

TEST(EngineModule, AttachingStartsWithThePenAndAFreshView) {
    EngineEnv env(80, 60);
    EXPECT_EQ(env.engine.ActiveTool, ToolPenFirst);
    EXPECT_EQ(env.engine.Board, env.board.get());
    EXPECT_EQ(env.engine.ViewWidth, 80);
    EXPECT_EQ(env.engine.LayerWidth, 80);
    EXPECT_EQ(env.engine.ViewRect, (IntRect{0, 0, 80, 60}));
    IntRect full{0, 0, 80, 60};
    env.engine.StoreZoomFraction(&full);
    EXPECT_EQ(env.engine.ZoomFraction, (std::array<std::int32_t, 4>{0, 0, 65536, 65536}));
    env.engine.ViewRect = {20, 15, 60, 45};
    env.engine.StoreZoomFraction(nullptr);
    EXPECT_EQ(env.engine.ZoomFraction, (std::array<std::int32_t, 4>{16384, 16384, 49152, 49152}));
}

TEST(EngineModule, EachPageHasItsOwnLayer) {
    EngineEnv env(80, 60);
    env.engine.LayerPixels[0] = 0xFF;
    env.engine.LayerDirty = true;
    TurnTo(env, 1);
    EXPECT_EQ(env.engine.LayerPixels[0], 0);
    TurnTo(env, 0);
    EXPECT_EQ(env.engine.LayerPixels[0], 0xFF);
    env.engine.OnBoardPageChanged(nullptr, 0);
    TObj other(nullptr, "other", KindControl, 0);
    env.engine.OnBoardPageChanged(&other, 0);
    EXPECT_EQ(env.engine.LayerPixels[0], 0xFF) << "another part's page turn changes nothing";
}

// A key or a script turns the page while the pen is down: the stroke goes on on the new page. The
// change hub's undo takes the pixels before each reported piece from the snapshot, so the piece
// drawn on the old page must be reported against that page before the turn, and what follows
// against the new page's own layer.
TEST(EngineModule, AStrokeAcrossAPageTurnIsReportedPageByPage) {
    EngineEnv env(200, 150, 2);
    TurnTo(env, 1);
    for (std::int32_t x = 90; x < 110; ++x) env.engine.LayerPixels[75 * 200 + x] = 0xC3;
    env.engine.LayerDirty = true;
    TurnTo(env, 0);
    env.UsePen(ToolPenFirst, PenKindPen, 1, 0);
    env.engine.PointerDown(100, 20, 1, nullptr);
    for (std::int32_t y = 22; y <= 40; y += 2) env.engine.PointerMove(100, y, 1, nullptr);
    ASSERT_TRUE(env.hub.layers.empty()) << "the stroke's piece is still growing";

    TurnTo(env, 1);
    ASSERT_EQ(env.hub.layers.size(), 1u) << "the old page's piece goes out with the turn";
    EXPECT_EQ(env.hub.layers[0].page, 0);
    EXPECT_LE(env.hub.layers[0].rect.top, 20);
    EXPECT_GE(env.hub.layers[0].rect.bottom, 40);
    ASSERT_TRUE(env.engine.SnapshotValid & 1);
    EXPECT_EQ(env.engine.SnapshotPixels[75 * 200 + 100], 0xC3)
        << "the rest of the stroke is taken back to the new page's own ink";

    for (std::int32_t y = 42; y <= 100; y += 2) env.engine.PointerMove(100, y, 1, nullptr);
    env.engine.PointerUp(100, 100, 1, nullptr);
    ASSERT_GE(env.hub.layers.size(), 2u);
    for (std::size_t i = 1; i < env.hub.layers.size(); ++i) EXPECT_EQ(env.hub.layers[i].page, 1);
    EXPECT_GE(env.Pixel(100, 60), 64) << "the stroke went on on the new page";
}

TEST(EngineModule, SelectedTopLevelPartTravelsWithThePageUntilItIsMoved) {
    EngineEnv env(80, 60, 4);
    FocusFake focus;
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    focus.focus = part;
    TurnTo(env, 1);
    EXPECT_NE(part->FindPlacement(1), nullptr);
    TurnTo(env, 2);
    EXPECT_NE(part->FindPlacement(2), nullptr);
    EXPECT_EQ(part->FindPlacement(1), nullptr) << "left untouched on page 1: it went on";
    part->FindPlacement(2)->X = 15;  // moved on page 2
    TurnTo(env, 3);
    EXPECT_NE(part->FindPlacement(2), nullptr) << "moved there: it stays";
    EXPECT_NE(part->FindPlacement(3), nullptr);
}

// Carried to page 1 and let go there: the part is no longer carried, so later turns leave it on
// both its pages, also on its own page 0 when the teacher comes back and turns on from there.
TEST(EngineModule, APartLetGoAfterACarryStaysOnEveryPageItIsOn) {
    EngineEnv env(80, 60, 4);
    FocusFake focus;
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    focus.focus = part;
    TurnTo(env, 1);
    ASSERT_NE(part->FindPlacement(1), nullptr);
    focus.focus = nullptr;  // a click on the paper
    for (const std::int32_t page : {2, 3, 2, 1, 0, 1}) {
        TurnTo(env, page);
        EXPECT_NE(part->FindPlacement(0), nullptr) << "after turning to page " << page;
        EXPECT_NE(part->FindPlacement(1), nullptr) << "after turning to page " << page;
    }
    // Selected again on page 1 and carried on: page 0 keeps its own.
    focus.focus = part;
    TurnTo(env, 2);
    TurnTo(env, 3);
    EXPECT_NE(part->FindPlacement(0), nullptr);
    EXPECT_EQ(part->FindPlacement(2), nullptr) << "left untouched on page 2: it went on";
    EXPECT_NE(part->FindPlacement(3), nullptr);
}

TEST(EngineModule, InsertingABlankPageMovesTheLaterLayerStreamsUp) {
    EngineEnv env(40, 30, 5);
    for (std::int32_t page = 0; page < 5; ++page)
        BoardEnv::WriteStream(*env.board, LayerStreamName(page), "L" + std::to_string(page));
    env.board->CurPage = 2;
    env.engine.InsertBoardPage(nullptr, false, false);
    EXPECT_EQ(env.board->PageCount(), 6);
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.2"), "L2");
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.3"), "");
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.4"), "L3");
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.5"), "L4");

    env.board->CurPage = 4;
    env.engine.InsertBoardPage(nullptr, true, true);
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.5"), "L3") << "the copy has the page's layer";
    EXPECT_EQ(BoardEnv::StreamBytes(*env.board, "DrawData.6"), "L4");
    EXPECT_EQ(env.board->CurPage, 5);
}

}  // namespace
}  // namespace tallisk
