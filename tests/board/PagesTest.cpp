// Moving, shuffling and deleting pages: every page keeps its own layer stream; settling a page
// swipe past the last page appends one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/BoardNeighbours.h"
#include "platform/ServiceSlot.h"
#include "board/LayerStream.h"
#include "parts/PageSnapshotParts.h"
#include "run/RunNeighbours.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::EngineEnv;

// Names the given board as the open one for as long as this object lives. It cannot be copied,
// because the end of a copy would empty the slot while the first object still needs it.
class OpenBoardFake final : public TMainWindowServicesNone {
public:
    explicit OpenBoardFake(TObj* board) : board_(board) { SetMainWindowServices(this); }
    ~OpenBoardFake() override { SetMainWindowServices(nullptr); }
    OpenBoardFake(const OpenBoardFake&) = delete;
    OpenBoardFake& operator=(const OpenBoardFake&) = delete;
    TObj* OpenBoard() override { return board_; }

private:
    TObj* board_;
};

// Answers the page dialog at once with the values set in its fields, as if the user had confirmed.
// The fields are read at each call, so a test may change them and run the dialog again.
class PageDialogFake final : public TPageEditDialogNone {
public:
    PageDialogFake() { platform::SlotOf<TPageEditDialog>().installed = this; }
    ~PageDialogFake() override { platform::SlotOf<TPageEditDialog>().installed = nullptr; }
    PageDialogFake(const PageDialogFake&) = delete;
    PageDialogFake& operator=(const PageDialogFake&) = delete;
    bool EditPages(std::int32_t& operation, std::int32_t& start, std::int32_t& end,
                   std::int32_t& third) override {
        operation = op;
        start = from;
        end = to;
        third = target;
        return true;
    }
    // Pages count from 0 and the range includes both ends: 3 to 4 means two pages.
    std::int32_t op = PageEditMove, from = 0, to = 0, target = 0;
};

// Gives each page a name and a layer stream with the same content, then compares the two after
// pages have moved. A layer that stayed behind or went to the wrong page shows up as a mismatch.
class PagesTest : public ::testing::Test {
protected:
    explicit PagesTest(std::int32_t pages = 5) : env(40, 30, pages) {}
    // Pages named after their first places; each with a layer stream holding its own name, except
    // the pages listed as blank.
    void Name(const std::vector<std::int32_t>& blank = {}) {
        // Page 2, for example, is named "L2" and its stream holds "L2". The stream's own name
        // depends on the page's place, so moving a page means renaming streams as well.
        for (std::int32_t page = 0; page < env.board->PageCount(); ++page) {
            const std::string name = "L" + std::to_string(page);
            env.board->PageList[static_cast<std::size_t>(page)].Text = name;
            if (std::find(blank.begin(), blank.end(), page) == blank.end())
                BoardEnv::WriteStream(*env.board, LayerStreamName(page), name);
        }
    }
    // The page names in order, and whether each page's layer is its own.
    std::vector<std::string> Pages() const {
        std::vector<std::string> names;
        for (std::int32_t page = 0; page < env.board->PageCount(); ++page) {
            const std::string name = env.board->PageList[static_cast<std::size_t>(page)].Text;
            const std::string layer =
                HasLayer(page) ? BoardEnv::StreamBytes(*env.board, LayerStreamName(page)) : "";
            // A page that carries another page's layer reads like "L1/L2", so one comparison of
            // the list checks order and layers together. A page without a layer shows its bare
            // name; tests that care about this ask HasLayer as well.
            names.push_back(layer == name || layer.empty() ? name : name + "/" + layer);
        }
        return names;
    }
    // An empty stream is no layer.
    bool HasLayer(std::int32_t page) const {
        return env.board->PFile->HasFile(LayerStreamName(page)) &&
               !BoardEnv::StreamBytes(*env.board, LayerStreamName(page)).empty();
    }

    EngineEnv env;
    TQzExeDM& dm = env.engine;
};

// The dialog tests move ranges of two and three pages and need one page more than the default
// board has.
class SixPagesTest : public PagesTest {
protected:
    SixPagesTest() : PagesTest(6) {}
};

TEST_F(PagesTest, MovingAPageTakesItsLayerAlong) {
    Name();
    env.board->CurPage = 1;
    // The second number is the place the page has afterwards: L1 is taken out of place 1 and put
    // back so that it ends at place 3, and the pages between move up by one. The current page goes
    // with it.
    dm.MoveBoardPage(true, 3);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L2", "L3", "L1", "L4"}));
    for (std::int32_t page = 0; page < 5; ++page) EXPECT_TRUE(HasLayer(page));
    EXPECT_EQ(env.board->CurPage, 3);
    dm.MoveBoardPage(false, 1);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4"}));
}

TEST_F(PagesTest, StepsForwardAndBackStopAtTheEnds) {
    Name();
    env.board->CurPage = 4;
    // -1 stands for a single step in the given direction. On the last page a step forward changes
    // nothing, as does a step back on the first; the final call, from page 0 forward, swaps L0 and
    // L1.
    dm.MoveBoardPage(true, -1);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4"}));
    env.board->CurPage = 0;
    dm.MoveBoardPage(false, -1);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4"}));
    dm.MoveBoardPage(true, -1);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L1", "L0", "L2", "L3", "L4"}));
}

TEST_F(PagesTest, APageWithoutALayerLeavesNoStaleLayerBehind) {
    Name({1});
    env.board->CurPage = 1;
    dm.MoveBoardPage(true, 3);
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L2", "L3", "L1", "L4"}));
    // L3's layer moved down to place 2, so the stream for place 3 has to disappear, or the blank
    // page would show old ink. Place 1 now holds L2 and has a layer.
    EXPECT_FALSE(HasLayer(3));
    EXPECT_TRUE(HasLayer(1));
}

TEST_F(SixPagesTest, TheDialogMovesARangeBeforeOrAfterAnother) {
    Name();
    PageDialogFake dialog;
    dialog.op = PageEditMove;
    dialog.from = 3;
    dialog.to = 4;
    dialog.target = 1;
    dm.EditPagesWithDialog();
    // The target is where the range starts once it has been taken out. L3 and L4 start at 1 here;
    // the next call takes them from 1 and 2 and starts them at 3, which restores the order.
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L3", "L4", "L1", "L2", "L5"}));
    dialog.from = 1;
    dialog.to = 2;
    dialog.target = 3;
    dm.EditPagesWithDialog();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4", "L5"}));
    dialog.from = 0;
    dialog.to = 2;
    dialog.target = 5;  // three pages cannot start at the last: they go to the end
    dm.EditPagesWithDialog();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L3", "L4", "L5", "L0", "L1", "L2"}));
    for (std::int32_t page = 0; page < 6; ++page) EXPECT_TRUE(HasLayer(page));
}

// The page that is current after the dialog may hold another page's drawing now: the whole view is
// drawn again.
TEST_F(SixPagesTest, AfterTheDialogTheWholeViewIsDrawnAgain) {
    Name();
    ASSERT_NE(dm.ViewImage, nullptr);
    PageDialogFake dialog;
    dialog.op = PageEditMove;
    dialog.from = 3;
    dialog.to = 4;
    dialog.target = 0;
    // Cleared first, so that the request found afterwards comes from the dialog. Page 0 is current
    // and now holds what was page 3.
    dm.RenderRequested = false;
    dm.EditPagesWithDialog();
    EXPECT_TRUE(dm.RenderRequested);
    EXPECT_EQ(dm.RenderRect, dm.ViewImage->PlaceRect);
}

// The function passed in replaces the random choice, so the outcome is fixed. Page 4 lies outside
// the range and must stay where it is.
TEST_F(PagesTest, ShufflingMovesWholeGroupsWithTheirLayers) {
    Name();
    // Groups of two from pages 0..3: the first group goes one group on.
    dm.ShufflePageRange(0, 3, 2, [](std::int32_t) { return 0; });
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L2", "L3", "L0", "L1", "L4"}));
}

TEST_F(PagesTest, DeletingPagesRenumbersTheLayers) {
    Name();
    OpenBoardFake open(env.board.get());
    env.board->CurPage = 1;
    dm.RemoveBoardPage();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L2", "L3", "L4"}));
    // Four pages are left, places 0 to 3, so no stream may remain for place 4.
    EXPECT_FALSE(HasLayer(4));
    PageDialogFake dialog;
    dialog.op = PageEditDelete;
    // These are places in the shortened board L0, L2, L3, L4, so L2 and L3 go.
    dialog.from = 1;
    dialog.to = 2;
    dm.EditPagesWithDialog();
    EXPECT_EQ(Pages(), (std::vector<std::string>{"L0", "L4"}));
}

TEST_F(PagesTest, SettlingASwipePastTheLastPageAppendsABlankPage) {
    Name();
    env.board->CurPage = 4;
    env.board->PagePos = 4;
    dm.DragPagePos = 4;
    // The state of a swipe is set by hand: begun on page 4, the last one, and now 0.6 of a page
    // past it. Settling has to append page 5 and make it current.
    dm.DragPagePosNow = 4.6;
    dm.PageDragState = 1;
    dm.SettlePageDrag(false);
    EXPECT_EQ(env.board->PageCount(), 6);
    EXPECT_EQ(env.board->CurPage, 5);
    EXPECT_FALSE(HasLayer(5));
    EXPECT_EQ(Pages()[4], "L4");
}

TEST_F(PagesTest, ASwipeOfLessThanAPageKeepsThePageAndOffersThePageCommands) {
    env.board->CurPage = 2;
    env.board->PagePos = 2;
    dm.DragPagePos = 2;
    // Three hundredths of a page is too little to turn it, and the release opens the panel of page
    // commands instead.
    dm.DragPagePosNow = 2.03;
    dm.PageDragState = 1;
    dm.SettlePageDrag(false);
    EXPECT_EQ(env.board->CurPage, 2);
    EXPECT_EQ(dm.MiniPanelKind, 8);
    EXPECT_EQ(dm.MiniPanelCount, 3);
}

// On a live camera page the next-page step first freezes the picture; a camera page that holds its
// snapshot is no live page, and the step turns it.
TEST_F(PagesTest, TheNextPageFreezesALiveCameraPageUnlessThePageHoldsItsSnapshotAndItsButtonSaysSo) {
    // Reports a live picture at all times and counts the freezes without storing a picture. The
    // page therefore holds no snapshot until the test adds one.
    struct LiveCamera final : TBoardMediaServicesNone {
        bool CameraCaptureLive() override { return true; }
        void CaptureIntoPage() override { ++frozen; }
        int frozen = 0;
    } camera;
    platform::SlotOf<TBoardMediaServices>().installed = &camera;
    env.board->ChangePagePos(nullptr, -1, 1);
    env.board->SetPageKind(3);
    // The next-page button shows which of the two a press does.
    dm.UpdateNextPageButton();
    EXPECT_EQ(dm.NextPageButtonState, 2);
    dm.NextPageOrAppend();
    EXPECT_EQ(camera.frozen, 1);
    EXPECT_EQ(env.board->CurPage, 1);
    // The marked part lies on page 1, the current camera page. The camera still reports a live
    // picture, so this part alone changes the button from 2 to 1 and makes the step turn the page.
    MarkAsPageSnapshot(*new TObj(env.board.get(), "$TrImage", KindImage, 1));
    dm.UpdateNextPageButton();
    EXPECT_EQ(dm.NextPageButtonState, 1);
    dm.NextPageOrAppend();
    EXPECT_EQ(camera.frozen, 1);
    EXPECT_EQ(env.board->CurPage, 2);
    platform::SlotOf<TBoardMediaServices>().installed = nullptr;
}

TEST_F(PagesTest, TheNextPageItemOfAPartAddsACopyOfItsLastPage) {
    TObj* part = new TObj(env.board.get(), "p", KindControl, 0);
    // The part needs a page of its own before the item can copy its last one; the count goes from
    // one to two.
    part->InsertPage(0, "", -1);
    test::FocusFake run;
    run.focus = part;
    dm.NextPageMItemClick();
    EXPECT_EQ(part->PageCount(), 2);
    EXPECT_EQ(part->CurPage, 1);
    // With no part selected the same item acts on the board. On its last page it sends a command
    // to the window instead of adding the page itself.
    run.focus = nullptr;
    env.board->CurPage = 4;
    dm.NextPageMItemClick();
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 47) << "the board's own last page: the next-page command";
}

TEST_F(PagesTest, ANewPageStopsTheRecordingsOfThePageItFollows) {
    struct Recorders final : TRunRecordingNone {
        void StopRecording(TObj& part) override { stopped.push_back(&part); }
        std::vector<TObj*> stopped;
    } recorders;
    platform::SlotOf<TRunRecording>().installed = &recorders;
    // Page 1 holds this recording part and an image, page 2 another recording part. A new page
    // after page 1 may stop this one and neither of the others.
    TObj* here = new TObj(env.board.get(), "Rec", KindRecording, 1);
    new TObj(env.board.get(), "Rec", KindRecording, 2);
    new TObj(env.board.get(), "Image", KindImage, 1);
    env.board->CurPage = 1;
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        recorders.stopped.clear();
        // Inserting moves the current page on, so each round has to go back to page 1 first.
        env.board->CurPage = 1;
        dm.InsertBoardPage(nullptr, copy, false);
        EXPECT_EQ(recorders.stopped, std::vector<TObj*>{here});
    }
    platform::SlotOf<TRunRecording>().installed = nullptr;
}

}  // namespace
}  // namespace tallisk
