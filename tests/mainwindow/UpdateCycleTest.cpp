// The update cycle: a cycle drains the queue or repaints, never both; dirty rectangles merge
// only when they overlap; removed parts repaint where they were; a board that goes is let go by
// the part windows first.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "WindowTestEnv.h"
#include "board/BoardGeometry.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "editors/AnimEdit.h"
#include "files/AddOrReplace.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PartEditorsLink.h"
#include "mainwindow/QzExeLink.h"

namespace tallisk {
namespace {

class FakeHost final : public TBoardViewHost {
public:
    std::int32_t ClientWidth() override { return 200; }
    std::int32_t ClientHeight() override { return 100; }
    void ShowBackingRect(const IntRect& rect) override { shown.push_back(rect); }
    void ExecuteCommand(const TEventData& command) override { executed.push_back(command.Code); }
    void ResetInputState() override { ++resets; }
    void ReplayPointerMove() override {}
    void KeepForegroundAfterCommands(bool) override { ++foregroundChecks; }

    std::vector<IntRect> shown;
    int foregroundChecks = 0;
    std::vector<int> executed;
    int resets = 0;
};

class UpdateCycleTest : public ::testing::Test {
protected:
    UpdateCycleTest() {
        DrawingToolsOn = false;
        UpdateNesting = 0;
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        picture_ = test::WindowTestEnv::AddPicture(*board, "pic", test::Solid(20, 10, 0xFFC02010), 0, 0);
        view_.SetBoard(std::move(board));
        view_.FitBacking(200, 100);
        view_.KeptClientWidth = 200;
        view_.KeptClientHeight = 100;
        view_.ComputeViewTransform();
        view_.PaintMode = 0;
    }

    test::WindowTestEnv env_;
    FakeHost host_;
    TBoardView view_{host_};
    TObj* picture_ = nullptr;
};

TEST_F(UpdateCycleTest, OneCycleDrainsOrRepaintsNeverBoth) {
    view_.PostCommand(0, 0, 40);
    picture_->MarkDirty();
    view_.RunUpdateCycle();
    EXPECT_EQ(host_.executed, (std::vector<int>{40}));
    EXPECT_TRUE(host_.shown.empty()) << "the draining cycle painted";
    EXPECT_EQ(host_.foregroundChecks, 1) << "the window looks at the foreground after the commands ran";

    view_.RunUpdateCycle();
    EXPECT_EQ(host_.executed.size(), 1u) << "the repainting cycle ran a command";
    EXPECT_EQ(host_.foregroundChecks, 1);
    ASSERT_FALSE(host_.shown.empty());
    // The new part's picture reached the backing image at the board's centre, as it is.
    EXPECT_EQ(view_.Backing().Row(50)[100], 0xFFC02010u);
    EXPECT_EQ(view_.Backing().Row(5)[5], 0xFFFFFFFFu);
}

// A backing image made before anything was drawn stands for the board colour, untouched, until
// something lands in it; one that holds a frame keeps it when the client area grows.
TEST_F(UpdateCycleTest, ABackingNotDrawnYetStandsForTheBoardColourAndADrawnOneKeepsItsPixels) {
    ASSERT_EQ(view_.BlankBackingColour(), std::optional<std::uint32_t>(0xFFFFFFFFu));
    TImg patch(IntRect{0, 0, 4, 2});
    patch.Fill(0xFF102030);
    view_.Present(patch, {10, 20, 14, 22});
    EXPECT_FALSE(view_.BlankBackingColour().has_value());
    EXPECT_EQ(view_.Backing().Row(21)[13], 0xFF102030u);
    EXPECT_EQ(view_.Backing().Row(21)[14], 0xFFFFFFFFu);
    EXPECT_EQ(view_.Backing().Row(0)[0], 0xFFFFFFFFu);

    view_.FitBacking(300, 120);
    EXPECT_FALSE(view_.BlankBackingColour().has_value());
    EXPECT_EQ(view_.Backing().Row(20)[10], 0xFF102030u);
    EXPECT_EQ(view_.Backing().Row(110)[250], 0xFFFFFFFFu);

    // Whole frames taken or drawn into the backing image replace what it stood for.
    TBoardView fresh(host_);
    fresh.SetBoard(test::WindowTestEnv::NewBoard(200, 100));
    fresh.FitBacking(200, 100);
    TImg frame(IntRect{0, 0, 200, 100});
    frame.Fill(0xFF405060);
    ASSERT_TRUE(fresh.PresentTaking(frame, {0, 0, 200, 100}));
    EXPECT_FALSE(fresh.BlankBackingColour().has_value());
    EXPECT_EQ(fresh.Backing().Row(99)[199], 0xFF405060u);
    fresh.FitBacking(100, 50);
    fresh.FitBacking(200, 100);
    EXPECT_EQ(fresh.Backing().Row(10)[10], 0xFF405060u);
    EXPECT_EQ(fresh.Backing().Row(60)[150], 0xFFFFFFFFu);
    TBoardView lent(host_);
    lent.SetBoard(test::WindowTestEnv::NewBoard(200, 100));
    lent.FitBacking(200, 100);
    ASSERT_NE(lent.FrameTarget({0, 0, 200, 100}), nullptr);
    EXPECT_FALSE(lent.BlankBackingColour().has_value());
}

TEST_F(UpdateCycleTest, ANestedCycleDoesNothingAndAsksForTheNextTick) {
    view_.PostCommand(0, 0, 40);
    UpdateNesting = 1;
    BoardUpdatePending = false;
    view_.RunUpdateCycle();
    UpdateNesting = 0;
    EXPECT_TRUE(host_.executed.empty());
    EXPECT_TRUE(host_.shown.empty());
    EXPECT_TRUE(BoardUpdatePending);
    EXPECT_EQ(view_.Commands.Size(), 1u);
}

TEST_F(UpdateCycleTest, AFailingCommandResetsTheInputStateAndKeepsTheRestForLater) {
    struct Thrower final : TBoardViewHost {
        std::int32_t ClientWidth() override { return 200; }
        std::int32_t ClientHeight() override { return 100; }
        void ShowBackingRect(const IntRect&) override {}
        void ExecuteCommand(const TEventData& c) override {
            if (c.Code == 1) throw std::runtime_error("command failed");
            ran.push_back(c.Code);
        }
        void ResetInputState() override { ++resets; }
        void ReplayPointerMove() override {}
        void KeepForegroundAfterCommands(bool) override {}
        std::vector<int> ran;
        int resets = 0;
    } host;
    TBoardView view(host);
    view.SetBoard(test::WindowTestEnv::NewBoard(10, 10));
    view.PostCommand(0, 0, 1);
    view.PostCommand(0, 0, 2);
    view.RunUpdateCycle();
    EXPECT_EQ(host.resets, 1);
    EXPECT_TRUE(host.ran.empty());
    EXPECT_FALSE(view.Commands.ExecutingCommands);
    view.RunUpdateCycle();
    EXPECT_EQ(host.ran, (std::vector<int>{2}));
}

TEST_F(UpdateCycleTest, RemovedPartRepaintsWhereItWasAndLeavesTheList) {
    view_.RunUpdateCycle();
    ASSERT_NE(view_.Display.FindItem(picture_), nullptr);
    host_.shown.clear();
    picture_->RemoveFromParent(-1, nullptr);
    view_.Display.ForgetPart(picture_);
    picture_ = nullptr;
    view_.RunUpdateCycle();
    ASSERT_FALSE(host_.shown.empty());
    EXPECT_EQ(view_.Display.DisplayItems.size(), 1u);  // the board alone
    EXPECT_EQ(view_.Backing().Row(50)[100], 0xFFFFFFFFu);
}

// A part painted into the board's picture (the part action "背景に描画して削除") shows where it lay at
// the next repaint, whether or not the window had shown the part: a part cut out with the scissors
// and painted in by a key pressed at once comes and goes between two repaints.
TEST_F(UpdateCycleTest, APartPaintedIntoTheBoardShowsAtTheNextRepaintShownBeforeOrNot) {
    constexpr std::uint32_t kBlue = 0xFF2040C0u;
    for (const auto& [shownBefore, boardX] : {std::pair{true, -60.0}, std::pair{false, 60.0}}) {
        SCOPED_TRACE(shownBefore ? "the part was shown" : "the part was never shown");
        TObj& board = *view_.BoardRoot;
        view_.RunUpdateCycle();
        TObj* piece = test::WindowTestEnv::AddPicture(board, "piece", test::Solid(10, 10, kBlue), boardX, 0);
        if (shownBefore) view_.RunUpdateCycle();
        TAddOrReplaceRequest request;
        request.Board = &board;
        AddOrReplaceParts(request, piece, &board, 103, 0, 0);
        view_.Display.ForgetPart(piece);
        view_.RunUpdateCycle();
        // Board x runs from -100 at the window's left edge; the part covered columns x-5 .. x+5.
        const auto column = static_cast<std::int32_t>(100 + boardX);
        EXPECT_EQ(view_.Backing().Row(50)[column], kBlue);
        EXPECT_EQ(view_.Backing().Row(50)[100], 0xFFC02010u) << "the picture in the middle went";
    }
}

// The animation window previews its part on a timer: a board closed or replaced under it must
// not leave it reading the freed part.
TEST_F(UpdateCycleTest, ThePartWindowsLetGoOfABoardThatGoes) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by a new board" : "closed");
        auto board = test::WindowTestEnv::NewBoard(200, 100);
        TObj* part = test::WindowTestEnv::AddPicture(*board, "pic", test::Solid(20, 10, 0xFF2040C0), 0, 0);
        view_.SetBoard(std::move(board));
        TPartEditorsLink editors;
        TAnimEditF& anim = editors.Editors().AnimWindow();
        anim.SetObj(part);
        ASSERT_EQ(anim.GetObj(), part);
        view_.SetBoard(replaced ? test::WindowTestEnv::NewBoard(200, 100) : nullptr);
        EXPECT_EQ(anim.GetObj(), nullptr);
    }
}

TEST(DirtyRects, MergeOnlyWhatOverlaps) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> rects;
        std::vector<IntRect> repainted;
    };
    const Case cases[] = {
        {"overlapping rectangles give their union", {0, 0, 10, 10, 5, 5, 15, 15}, {{0, 0, 15, 15}}},
        {"rectangles sharing an edge repaint one after the other",
         {0, 0, 10, 10, 10, 0, 20, 10},
         {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        {"a third met only by the union of the first two joins it",
         {0, 0, 10, 10, 8, 0, 20, 10, 18, 0, 30, 10},
         {{0, 0, 30, 10}}},
        {"void entries are skipped", {4, 4, 4, 9, 0, 0, 2, 2}, {{0, 0, 2, 2}}},
    };
    for (const Case& c : cases) {
        TDisplayList list;
        list.DirtyRects = c.rects;
        std::vector<IntRect> repainted;
        list.FlushDirtyRects([&](const IntRect& r) { repainted.push_back(r); });
        EXPECT_EQ(repainted, c.repainted) << c.what;
        EXPECT_TRUE(list.DirtyRects.empty());
    }
}

TEST_F(UpdateCycleTest, ACollapsedClientAreaLeavesTheTransformAlone) {
    view_.FormResize(0, 100);
    EXPECT_EQ(view_.KeptClientWidth, 200);
    view_.FormResize(100, 0);
    EXPECT_EQ(view_.KeptClientWidth, 100);
    EXPECT_EQ(view_.KeptClientHeight, 1);
    EXPECT_DOUBLE_EQ(ViewScaleX, 1.0) << "the transform changed on a collapsed height";
    view_.FormResize(100, 50);
    EXPECT_DOUBLE_EQ(ViewScaleX, 0.5);
    EXPECT_DOUBLE_EQ(ViewScaleY, 0.5);
    EXPECT_EQ(ViewOriginX, -50);
}

TEST_F(UpdateCycleTest, PaintRequestsGoToTheEngineWhileTheDrawingToolsAreOn) {
    BoardRunning = 1;
    DrawingToolsOn = true;
    view_.FormPaint({0, 0, 50, 50});
    EXPECT_TRUE(view_.PendingRepaintRect.IsEmpty());
    DrawingToolsOn = false;
    view_.FormPaint({0, 0, 50, 50});
    EXPECT_EQ(view_.PendingRepaintRect, (IntRect{0, 0, 50, 50}));
    BoardRunning = 0;
}

// The engine's presentation goes straight to the view, as the main window's does; `takes` false
// makes the view copy every frame.
class ViewWindow final : public TBoardWindowServicesNone {
public:
    explicit ViewWindow(TBoardView& view, bool takes = true, bool lends = true)
        : view_(view), takes_(takes), lends_(lends) {}
    void PresentImage(const TImg& image, const IntRect& rect) override { view_.Present(image, rect); }
    bool PresentImageTaking(TImg& image, const IntRect& rect) override {
        return takes_ && view_.PresentTaking(image, rect);
    }
    TImg* FrameTarget(const IntRect& rect) override { return lends_ ? view_.FrameTarget(rect) : nullptr; }
    void PresentDrawnFrame(const IntRect& rect) override {
        ++framesDrawnInPlace;
        if (MessagePumpGuard() == 0) ++framesShownWithPumpOpen;
        view_.PresentDrawnFrame(rect);
    }
    bool ShowsBoard() override { return true; }

    int framesDrawnInPlace = 0;
    int framesShownWithPumpOpen = 0;

private:
    TBoardView& view_;
    bool takes_;
    bool lends_;
};

TEST_F(UpdateCycleTest, APenSegmentReachesTheWindowFromThePointerEventUnlessTheCycleMustWait) {
    DrawingToolsOn = true;
    ViewWindow window(view_);
    SetBoardWindowServices(&window);
    {
        TQzExeDM engine;
        TQzExeLink link(engine);
        view_.SetEngine(&link);
        engine.AttachBoard(view_.BoardRoot.get());
        TImg parts(IntRect{0, 0, 200, 100});
        parts.Fill(0xFFFFFFFFu);
        engine.UpdateViewImage(&parts, 0, 0, 200, 100, 200, 100);
        engine.RenderPending();
        engine.PenKind[1] = PenKindPen;
        engine.PenColour[1] = 0x00204080;
        engine.SetTool(ToolPenFirst);
        const auto inkAt = [&](int x) { return view_.Backing().Row(50)[x] != 0xFFFFFFFFu; };

        // Nothing runs the update cycle: the segment shows all the same.
        engine.PointerDown(20, 50, 1, nullptr);
        engine.PointerMove(60, 50, 1, nullptr);
        host_.shown.clear();
        EXPECT_TRUE(view_.PresentStrokeNow());
        EXPECT_TRUE(inkAt(40)) << "the segment is not in the window's picture";
        ASSERT_FALSE(host_.shown.empty());
        EXPECT_TRUE(RectInside(IntRect{39, 49, 41, 51}, host_.shown.back()));
        EXPECT_LT(host_.shown.back().Width(), 100) << "more than the segment was presented";

        // Inside another repaint the segment waits for the next cycle, which shows it.
        engine.PointerMove(120, 50, 1, nullptr);
        UpdateNesting = 1;
        EXPECT_FALSE(view_.PresentStrokeNow());
        UpdateNesting = 0;
        EXPECT_FALSE(inkAt(100));
        view_.RunUpdateCycle();
        EXPECT_TRUE(inkAt(100));

        // Without a stroke under way nothing is presented from the pointer road.
        engine.PointerUp(120, 50, 1, nullptr);
        view_.RunUpdateCycle();
        engine.InvalidateBoardRect(0, 0, 10, 10);
        EXPECT_FALSE(view_.PresentStrokeNow());
        view_.SetEngine(nullptr);
    }
    SetBoardWindowServices(nullptr);
    DrawingToolsOn = false;
}

// A mini panel the window closes (before it opens a dialog, when the pointer leaves it) goes from
// the screen at once: the board shows again where it lay.
TEST_F(UpdateCycleTest, AMiniPanelClosedByTheWindowLeavesNothingBehindOnTheScreen) {
    DrawingToolsOn = true;
    ViewWindow window(view_);
    SetBoardWindowServices(&window);
    {
        TQzExeDM engine;
        TQzExeLink link(engine);
        view_.SetEngine(&link);
        link.AttachBoard(view_.BoardRoot.get());
        view_.RebuildDisplayList();
        view_.RunUpdateCycle();
        // The page panel: three buttons above the point, clear of the picture in the middle.
        engine.ShowMiniPanel(8, 100, 90);
        const IntRect panel = engine.MiniPanelRects[9];
        ASSERT_FALSE(panel.IsEmpty());
        const auto marked = [&] {
            std::int32_t n = 0;
            for (std::int32_t y = std::max(panel.top, 0); y < std::min<std::int32_t>(panel.bottom, 100); ++y)
                for (std::int32_t x = std::max(panel.left, 0); x < std::min<std::int32_t>(panel.right, 200);
                     ++x)
                    n += view_.Backing().Row(y)[x] != 0xFFFFFFFFu ? 1 : 0;
            return n;
        };
        view_.RunUpdateCycle();
        ASSERT_TRUE(Intersect(panel, IntRect{90, 45, 110, 55}).IsEmpty());
        ASSERT_GT(marked(), 0) << "the panel did not show";

        link.CloseMiniPanel();
        EXPECT_FALSE(link.MiniPanelShown());
        view_.RunUpdateCycle();
        EXPECT_EQ(marked(), 0) << "the closed panel stays on the screen";
        link.AttachBoard(nullptr);
        view_.SetEngine(nullptr);
    }
    SetBoardWindowServices(nullptr);
    DrawingToolsOn = false;
}

// Whole frames pass from the engine to the window without a copy; what the window shows is the same
// as when every frame is copied, frame after frame (the pictures handed back are drawn over in
// full), with parts across every edge of the client area.
TEST_F(UpdateCycleTest, WholeFramesShowTheSameTakenOrCopied) {
    DrawingToolsOn = true;
    // Parts of soft alpha, at whole and half pixels.
    TImg soft(37, 23);
    for (std::int32_t y = 0; y < soft.Height; ++y)
        for (std::int32_t x = 0; x < soft.Width; ++x)
            soft.Row(y)[x] = static_cast<std::uint32_t>((x * 7 + y * 11) % 256) << 24 |
                             (0x3060A0u ^ static_cast<std::uint32_t>(x) << 9);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "edge", soft, -95, 45);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "left", soft, -99.5, -10.5);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "right", soft, 99.5, 20.25);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "bottom", soft, 30.5, -49.5);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "top", soft, -30.75, 49.5);
    test::WindowTestEnv::AddPicture(*view_.BoardRoot, "middle", soft, 0.5, 0.5);
    // The window copies each frame, takes whole frames, or lends its picture for whole frames to be
    // drawn into.
    const auto frames = [&](bool takes, bool lends) {
        TQzExeDM engine;
        engine.FineDrawing = true;
        TQzExeLink link(engine);
        ViewWindow window(view_, takes, lends);
        SetBoardWindowServices(&window);
        view_.SetEngine(&link);
        link.AttachBoard(view_.BoardRoot.get());
        view_.RebuildDisplayList();
        view_.RunUpdateCycle();
        view_.Backing().Fill(0);
        std::vector<std::vector<std::uint32_t>> shown;
        for (int frame = 0; frame < 3; ++frame) {
            view_.RepaintRegion({0, 0, 200, 100});
            link.RenderPending();
            for (std::int64_t i = 0; i < std::int64_t{engine.LayerWidth} * engine.LayerHeight; ++i)
                engine.LayerPixels[i] =
                    static_cast<std::uint8_t>(i * 13 + frame * 71);  // a new layer each frame
            shown.emplace_back(view_.Backing().Row(0), view_.Backing().Row(0) + 200 * 100);
        }
        // Each repaint's frame, and the first update's.
        EXPECT_EQ(window.framesDrawnInPlace, lends ? 4 : 0);
        EXPECT_EQ(window.framesShownWithPumpOpen, 0) << "a window message could show a half-drawn frame";
        EXPECT_EQ(MessagePumpGuard(), 0);
        link.AttachBoard(nullptr);
        view_.SetEngine(nullptr);
        SetBoardWindowServices(nullptr);
        return shown;
    };
    const auto copied = frames(false, false);
    EXPECT_EQ(frames(true, false), copied);
    EXPECT_EQ(frames(true, true), copied);
    EXPECT_NE(copied[1], copied[2]) << "the frames do not show the layer";
    DrawingToolsOn = false;
}

}  // namespace
}  // namespace tallisk
