// Undo and redo through the change hub: operations made of entries of one run tick, the history's
// size limit, the layer exchange, and strokes undone on the pages they were drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HubEnv.h"
#include "board/BoardWindow.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "recording/RecCapture.h"
#include "recording/RecHistory.h"
#include "recording/RecLayerDiff.h"
#include "run/SimMain.h"

namespace tallisk::test {
namespace {

class UndoTest : public HubEnv {
protected:
    UndoTest() { sharing.on = false; }

    // One user operation in one run tick: the part moves and turns.
    void MovePart(double x, double y, double angle) {
        ++engine.SimTime;
        const double oldX = part->X, oldY = part->Y, oldAngle = part->Angle;
        part->X = x;
        Hub().NotifyPropertyChanged(*part, 2, nullptr, &oldX, -1);
        part->Y = y;
        Hub().NotifyPropertyChanged(*part, 3, nullptr, &oldY, -1);
        part->Angle = angle;
        Hub().NotifyPropertyChanged(*part, 5, nullptr, &oldAngle, -1);
        Hub().EndUndoStep();
    }
    void Step(bool undo) {
        if (undo)
            Hub().RequestUndo();
        else
            Hub().RequestRedo();
        Hub().DispatchUndoRequest();
    }

    TSimMainF engine;
};

TEST_F(UndoTest, ThreeEntriesOfOneTickAreOneOperation) {
    MovePart(10, 20, 1);
    MovePart(30, 40, 2);
    ASSERT_EQ(StoredCount(), 6u);
    Step(true);
    EXPECT_EQ(part->X, 10);
    EXPECT_EQ(part->Y, 20);
    EXPECT_EQ(part->Angle, 1);
    EXPECT_EQ(Hub().GetUndoPosition(), 9);
    Step(true);
    EXPECT_EQ(part->X, 0);
    EXPECT_EQ(part->Y, 0);
    EXPECT_EQ(part->Angle, 0);
    EXPECT_EQ(Hub().GetUndoPosition(), 0);
    // The steps' own changes never enter the history.
    EXPECT_EQ(StoredCount(), 6u);
    Step(false);
    EXPECT_EQ(part->X, 10);
    EXPECT_EQ(part->Angle, 1);
    Step(false);
    EXPECT_EQ(part->X, 30);
    EXPECT_EQ(part->Y, 40);
    EXPECT_EQ(part->Angle, 2);
    EXPECT_EQ(Hub().PendingRequest(), TChangeHub::NoRequest);
}

TEST_F(UndoTest, TwoRequestsBeforeATickUndoOneOperationAndRememberingKeepsTheRequest) {
    MovePart(10, 0, 0);
    MovePart(20, 0, 0);
    Hub().RequestUndo();
    Hub().RequestUndo();
    Hub().RequestGoto(TCommToKXLinkF::RememberPosition);
    EXPECT_EQ(Hub().PendingRequest(), TCommToKXLinkF::RequestUndoStep);
    EXPECT_EQ(Hub().RememberedPosition(), 18) << "a word index: six entries";
    Hub().DispatchUndoRequest();
    EXPECT_EQ(part->X, 10);
}

TEST_F(UndoTest, ANewChangeAfterAnUndoDropsTheRedoBranch) {
    MovePart(10, 0, 0);
    MovePart(20, 0, 0);
    Step(true);
    MovePart(50, 0, 0);
    EXPECT_EQ(StoredCount(), 6u);
    Step(false);
    EXPECT_EQ(part->X, 50);
}

TEST_F(UndoTest, ReachingTheLimitKeepsTheNewerHalf) {
    TRecObjData& h = History();
    // Entries of separate ticks, each an immediate number: 99,999 entries, one short of the limit.
    for (std::int32_t i = 0; i < HistoryWordLimit / 3 - 1; ++i)
        h.events.insert(h.events.end(), {RecBoardTarget, NoPage << 8 | 2, RecImmediateWord(i % 1000)});
    h.historyPos = static_cast<std::int32_t>(h.events.size());
    const std::int32_t before = h.historyPos;
    MovePart(1, 0, 0);  // three more entries: the first one reaches 300,000 words
    EXPECT_LT(h.events.size(), static_cast<std::size_t>(HistoryWordLimit));
    EXPECT_EQ(h.historyPos, before + 9 - (HistoryWordLimit - HistoryWordsKept));
    EXPECT_EQ(h.events.size(), static_cast<std::size_t>(h.historyPos));
    Step(true);
    EXPECT_EQ(part->X, 0);
}

TEST_F(UndoTest, ClearingTheHistoryLeavesNothingToUndo) {
    MovePart(10, 0, 0);
    Hub().ClearUndoHistory();
    EXPECT_EQ(StoredCount(), 0u);
    Step(true);
    EXPECT_EQ(part->X, 10);
}

// The drawing engine on the shown board, with the hub installed as the program installs it.
class StrokeUndoTest : public UndoTest {
protected:
    StrokeUndoTest() {
        // Undo steps come from the run tick: a board is open and running.
        BoardRunning = 1;
        DrawingToolsOn = true;
        root->Width = 100;
        root->Height = 80;
        while (root->PageCount() < 2) root->InsertPage(root->PageCount(), "", -1);
        linkHub = std::make_unique<TCommToKXLinkF>(&dm);
        platform::SlotOf<TChangeHub>().installed = linkHub.get();
        platform::SlotOf<TRecorderHub>().installed = linkHub.get();
        SetBoardWindowServices(&window);
        dm.AttachBoard(root.get());
        dm.UpdateViewImage(nullptr, 0, 0, 100, 80, 100, 80);
    }
    ~StrokeUndoTest() override {
        SetBoardWindowServices(nullptr);
        DrawingToolsOn = false;
        root.reset();
        BoardRunning = 0;
    }

    void DrawStroke(std::int32_t y) {
        ++engine.SimTime;
        dm.PenKind[ToolPenFirst - ToolEraser] = PenKindPen;
        dm.PenSize[ToolPenFirst - ToolEraser] = 2;
        dm.PenColour[ToolPenFirst - ToolEraser] = 0x00FF0000;
        dm.SetTool(ToolPenFirst);
        dm.PointerDown(20, y, 1, nullptr);
        dm.PointerMove(60, y, 1, nullptr);
        dm.PointerUp(60, y, 1, nullptr);
        Hub().EndUndoStep();
    }
    void ShowPage(std::int32_t page) {
        const std::int32_t old = root->CurPage;
        root->CurPage = page;
        dm.OnBoardPageChanged(root.get(), old);
    }
    std::vector<std::uint8_t> Layer(std::int32_t page) {
        TQzDrawDataCache* layer = dm.FindOrLoadLayer(page);
        const std::uint8_t* p = layer->LayerPixels();
        return {p, p + std::int64_t{layer->Width} * layer->Height};
    }
    static std::int64_t Ink(const std::vector<std::uint8_t>& layer) {
        return std::count_if(layer.begin(), layer.end(), [](std::uint8_t b) { return b >= 64; });
    }

    struct Window : TBoardWindowServices {
        bool ShowsBoard() override { return true; }
    } window;
    TQzExeDM dm;
};

TEST_F(StrokeUndoTest, UndoAndRedoOfAStroke) {
    DrawStroke(20);
    const std::vector<std::uint8_t> first = Layer(0);
    ASSERT_GT(Ink(first), 0);
    DrawStroke(50);
    ASSERT_GT(Ink(Layer(0)), Ink(first));
    EXPECT_TRUE(dm.CanUndo);
    Step(true);
    EXPECT_EQ(Layer(0), first);
    EXPECT_TRUE(dm.CanRedo);
    Step(true);
    EXPECT_EQ(Ink(Layer(0)), 0);
    EXPECT_FALSE(dm.CanUndo);
    Step(false);
    EXPECT_EQ(Layer(0), first);
}

TEST_F(StrokeUndoTest, StrokesAreUndoneOnThePagesTheyWereDrawnOn) {
    DrawStroke(20);
    ShowPage(1);
    DrawStroke(40);
    ASSERT_GT(Ink(Layer(1)), 0);
    ShowPage(0);
    ASSERT_GT(Ink(Layer(0)), 0);
    Step(true);
    Step(true);
    EXPECT_EQ(Ink(Layer(0)), 0);
    EXPECT_EQ(Ink(Layer(1)), 0);
}

TEST_F(StrokeUndoTest, AnExchangeSwapsTheBlobWithTheLayerAndFlipsItsHeaderBit) {
    DrawStroke(20);
    TRecObjData& h = History();
    ASSERT_EQ(h.blobs.size(), 1u);
    TRecArrayData& blob = *h.blobs[0];
    ASSERT_TRUE(blob.ranges && blob.ranges->size() >= 2);
    const std::int32_t header = (*blob.ranges)[1];
    // The blob holds the pixels from before the stroke: an exchange takes the stroke away and keeps
    // it in the blob, the next one puts it back.
    const std::vector<std::uint8_t> drawn = Layer(0);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ((*blob.ranges)[1], header ^ 0x200);
    EXPECT_EQ(Ink(Layer(0)), 0);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ((*blob.ranges)[1], header);
    EXPECT_EQ(Layer(0), drawn);
    // Applied, then exchanged twice: the layer is as the apply left it.
    ApplyLayerDiff(h, 0, blob);
    const std::vector<std::uint8_t> applied = Layer(0);
    EXPECT_EQ(Ink(applied), 0);
    ExchangeLayerDiff(h, 0, blob);
    ExchangeLayerDiff(h, 0, blob);
    EXPECT_EQ(Layer(0), applied);
    EXPECT_EQ((*blob.ranges)[1], header);
}

}  // namespace
}  // namespace tallisk::test
