// The snapshot before each edit, taking the last edit back and doing it again, erasing a whole
// layer, and the engine's side of every layer report.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestEnv.h"
#include "board/LayerPixel.h"

namespace tallisk {
namespace {

using test::EngineEnv;

class SnapshotTest : public ::testing::Test {
protected:
    EngineEnv env{100, 80};
    TQzExeDM& dm = env.engine;

    void DrawStroke() {
        env.UsePen(ToolPenFirst, PenKindPen, 2, 0x00FF0000);
        dm.PointerDown(20, 40, 1, nullptr);
        dm.PointerMove(60, 40, 1, nullptr);
        dm.PointerUp(60, 40, 1, nullptr);
    }
};

TEST_F(SnapshotTest, CommitTakesTheStrokeBackAndASecondCommitRestoresIt) {
    DrawStroke();
    const std::int64_t ink = env.InkCount();
    ASSERT_GT(ink, 0);
    env.hub.layers.clear();
    // The snapshot taken at the stroke's press is what the take-back gesture exchanges with.
    std::vector<std::uint8_t> after(dm.LayerPixels, dm.LayerPixels + 100 * 80);
    dm.SwapLayerIfDrawing();
    EXPECT_EQ(env.InkCount(), 0);
    ASSERT_EQ(env.hub.layers.size(), 1u);
    EXPECT_TRUE(env.hub.layers[0].whole);
    dm.CommitLayerChange();
    EXPECT_TRUE(std::equal(after.begin(), after.end(), dm.LayerPixels));
    EXPECT_EQ(env.hub.layers.size(), 2u);
}

TEST_F(SnapshotTest, CommitRightAfterAPageChangeDoesNothing) {
    DrawStroke();
    env.board->CurPage = 1;
    dm.OnBoardPageChanged(env.board.get(), 0);
    env.hub.layers.clear();
    dm.CommitLayerChange();
    EXPECT_TRUE(env.hub.layers.empty());
}

TEST_F(SnapshotTest, ErasingTheWholeLayer) {
    EXPECT_FALSE(dm.EraseWholeLayer());
    EXPECT_TRUE(env.hub.layers.empty());
    dm.LayerPixels[10] = 0x21;  // colour without alpha: empty, but not zero
    EXPECT_TRUE(dm.EraseWholeLayer());
    EXPECT_EQ(dm.LayerPixels[10], 0);
    ASSERT_EQ(env.hub.layers.size(), 1u);
    EXPECT_TRUE(dm.LayerDirty);
}

TEST_F(SnapshotTest, ChangedBandMapsToTheWindow) {
    dm.SnapshotLayer();
    dm.RenderRequested = false;
    dm.InvalidateChangedBand();
    EXPECT_FALSE(dm.RenderRequested) << "identical layer and snapshot invalidate nothing";

    // The view twice as large as the layer, not zoomed: layer column 10 covers window 19..22.
    env.board->Width = 50;
    env.board->Height = 40;
    dm.SelectPageLayer();
    dm.SnapshotLayer();
    dm.LayerPixels[5 * 50 + 10] = 0xFF;
    dm.InvalidateChangedBand();
    ASSERT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect.left, 19);
    EXPECT_EQ(dm.RenderRect.right, 23);
}

TEST_F(SnapshotTest, ReportsMarkNeighboursAndClearFlagsAfterTheHubSawThem) {
    struct FlagSpy final : TChangeHubNone {
        TQzExeDM* dm = nullptr;
        std::uint8_t seenCentre = 0, seenNeighbour = 0;
        IntRect rect;
        void NotifyLayerDrawn(std::int32_t, const IntRect* r, TObj*, std::int32_t) override {
            const std::uint8_t* flags = dm->LayerPixels + dm->FlagPlaneOffset;
            seenCentre = flags[20 * 100 + 30];
            seenNeighbour = flags[21 * 100 + 31];
            rect = r ? *r : IntRect{};
        }
    } spy;
    spy.dm = &dm;
    SetChangeHub(&spy);
    dm.LayerPixels[20 * 100 + 30] = 0xFF;
    dm.LayerPixels[dm.FlagPlaneOffset + 20 * 100 + 30] = 1;
    const IntRect window{28, 18, 33, 23};
    dm.ReportLayerDrawn(&window, 0, nullptr, 0);
    SetChangeHub(&env.hub);
    EXPECT_EQ(spy.seenCentre & 1, 1);
    EXPECT_EQ(spy.seenNeighbour & 2, 2);
    EXPECT_EQ(spy.rect, (IntRect{24, 14, 37, 27})) << "grown by 4";
    EXPECT_EQ(dm.LayerPixels[dm.FlagPlaneOffset + 20 * 100 + 30], 0);
    EXPECT_EQ(dm.LayerChangedRect, spy.rect);
    EXPECT_TRUE(dm.LayerCache->Dirty);
    // A rectangle where nothing was written reports nothing.
    env.hub.layers.clear();
    dm.ReportLayerDrawn(&window, 0, nullptr, 0);
    EXPECT_TRUE(env.hub.layers.empty());
}

}  // namespace
}  // namespace tallisk
