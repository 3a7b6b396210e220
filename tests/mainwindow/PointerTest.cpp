// The pointer road: thresholds and taps, the order in which the engine hears a stroke, the
// held-back presses, and the reset after a fault.  Mouse and pen events of the real window
// take the same road.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PointerRouter.h"
#include "mainwindow/PointerState.h"
#include "mainwindow/ProgramStartup.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

// Records what the engine hears, as "down x,y", "move x,y", "up x,y".
class RecordingEngine final : public TBoardWithoutToolsLink {
public:
    explicit RecordingEngine(TViewPresenter& presenter) : TBoardWithoutToolsLink(presenter) {}
    bool PointerDown(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj*) override {
        Log("down", x, y, buttons);
        return true;
    }
    bool PointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj*) override {
        if (throwOnMove) throw std::runtime_error("engine fault");
        if (buttons) Log("move", x, y, buttons);
        return takesMoves;
    }
    bool PointerUp(std::int32_t x, std::int32_t y, std::int32_t buttons, TObj*) override {
        Log("up", x, y, buttons);
        return takesReleases;
    }
    // False: the release goes on to the run branch, as without the drawing tools.
    bool takesReleases = true;
    std::int32_t ActiveTool() override { return tool; }
    std::int32_t DragState() override { return dragState; }
    void SetDragState(std::int32_t state) override {
        states.push_back(state);
        dragState = state;
    }
    void EndPageDrag(bool settle) override { heard.push_back(settle ? "end page drag" : "drop page drag"); }
    void ClearPageAtPress() override { heard.push_back("forget page"); }
    void SwapLayerIfDrawing() override { heard.push_back("take back"); }
    std::int32_t dragState = 0;
    std::int32_t tool = 6;
    std::vector<std::int32_t> states;
    void SetPenSample(std::int32_t pressure, double x, double y) override {
        lastPressure = pressure;
        lastX = x;
        lastY = y;
    }
    void Log(const char* what, std::int32_t x, std::int32_t y, std::int32_t buttons) {
        heard.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " b" +
                        std::to_string(buttons));
    }
    std::vector<std::string> heard;
    bool throwOnMove = false;
    // False: the moves go on to the run engine, as a part's drag with the arrow does.
    bool takesMoves = true;
    std::int32_t lastPressure = 0;
    double lastX = 0, lastY = 0;
};

class TestHost final : public TBoardViewHost, public TPointerHost {
public:
    std::int32_t ClientWidth() override { return 400; }
    std::int32_t ClientHeight() override { return 300; }
    void ShowBackingRect(const IntRect&) override {}
    void ExecuteCommand(const TEventData&) override {}
    void ResetInputState() override {}
    void ReplayPointerMove() override {}
    void KeepForegroundAfterCommands(bool) override {}
    bool WindowActive() override { return true; }
    void SetMouseCapture(bool) override {}
    bool Bordered() override { return bordered; }
    bool bordered = true;
    bool Maximised() override { return false; }
    bool PointerOverOtherWindow(std::int32_t x, std::int32_t y) override {
        return otherWindowFromX >= 0 && x >= otherWindowFromX && y >= 0;
    }
    // Another window covers the client area from this x on; -1: none.
    std::int32_t otherWindowFromX = -1;
    void ClientToScreen(std::int32_t x, std::int32_t y, std::int32_t& sx, std::int32_t& sy) override {
        sx = x;
        sy = y;
    }
    void WindowPosition(std::int32_t& left, std::int32_t& top) override { left = top = 0; }
    void MoveWindow(std::int32_t left, std::int32_t top) override { moves.push_back({left, top}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> moves;
    void SetHint(const std::string&) override {}
    void CancelHint() override {}
    void BringToFront() override {}
    void ShowDefaultCursor() override { ++defaultCursors; }
    std::int32_t defaultCursors = 0;
};

class PointerTest : public ::testing::Test {
protected:
    PointerTest() {
        DrawingToolsOn = true;
        RuntimeOnlyBoard = false;
        BoardRunning = 1;
        run_.EngineRunning = true;
        view_.SetBoard(test::WindowTestEnv::NewBoard(400, 300));
        view_.KeptClientWidth = 400;
        view_.KeptClientHeight = 300;
        view_.ComputeViewTransform();
        view_.SetEngine(&engine_);
        env_.ui.clock.SetMsOfDay(10 * 3600 * 1000);
    }
    ~PointerTest() override {
        view_.SetEngine(nullptr);
        run_.EngineRunning = false;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    void Advance(std::int32_t ms) { env_.ui.clock.Advance(ms); }

    test::WindowTestEnv env_;
    TSimMainF run_;
    TestHost host_;
    TBoardView view_{host_};
    RecordingEngine engine_{view_};
    TPointerRouter pointer_{view_, host_};
};

TEST(PointerDecisions, DragThresholdAndTapTimeAtOneHundredPercent) {
    const std::int32_t kept = DisplayPercent;
    DisplayPercent = 100;
    EXPECT_EQ(DragThreshold(), 24);
    EXPECT_FALSE(ReachesDragThreshold(23, 0));
    EXPECT_TRUE(ReachesDragThreshold(24, 0));
    EXPECT_FALSE(ReachesDragThreshold(16, 16));  // 512 < 576
    EXPECT_TRUE(ReachesDragThreshold(17, 17));   // 578
    DisplayPercent = 150;
    EXPECT_FALSE(ReachesDragThreshold(35, 0));
    EXPECT_TRUE(ReachesDragThreshold(36, 0));
    DisplayPercent = kept;

    struct Case {
        std::int32_t press;
        std::int32_t release;
        bool tap;
    };
    const std::int32_t noon = 12 * 3600 * 1000;
    const std::int32_t lastMs = 86'400'000 - 1;
    const Case cases[] = {
        {noon, noon + 750, true},   {noon, noon + 751, false},
        {noon, noon, true},         {lastMs - 99, 250, true},  // 350 ms across midnight
        {lastMs - 999, 500, false},                            // 1500 ms across midnight
        {noon, noon - 5, false},                               // a clock set back is no tap
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTapTime(c.press, c.release), c.tap) << c.press << " -> " << c.release;
}

TEST_F(PointerTest, AStrokeReachesTheEngineInOrderAndCountsAsADragFromTheThreshold) {
    DisplayPercent = 100;
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    Advance(10);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 123, 100);
    EXPECT_FALSE(pointer_.DragMoved) << "23 pixels is still a tap";
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 124, 100);
    EXPECT_TRUE(pointer_.DragMoved) << "24 pixels is a drag";
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 130, 100);
    const std::vector<std::string> expected = {"down 100,100 b1", "move 123,100 b1", "move 124,100 b1",
                                               "move 130,100 b1", "up 130,100 b1"};
    EXPECT_EQ(engine_.heard, expected);
    EXPECT_EQ(pointer_.PressedButtons, 0);
}

TEST_F(PointerTest, ATapAcrossMidnightIsStillATap) {
    env_.ui.clock.SetMsOfDay(86'400'000 - 100);
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 50, 50);
    env_.ui.clock.SetMsOfDay(200);
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 55, 50);
    EXPECT_TRUE(IsTapTime(pointer_.PressTime, pointer_.ReleaseTime));
    EXPECT_EQ(pointer_.ReleaseTime, 200);
}

TEST_F(PointerTest, AShiftPressIsHeldBackAndDeliveredAtTheAnchor) {
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft | ssShift, 40, 40);
    EXPECT_TRUE(engine_.heard.empty());
    EXPECT_EQ(pointer_.AxisLock, 1);
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, ssShift, 40, 40);
    ASSERT_GE(engine_.heard.size(), 2u);
    EXPECT_EQ(engine_.heard.front(), "down 40,40 b1");
    EXPECT_EQ(engine_.heard.back(), "up 40,40 b1");
    EXPECT_EQ(pointer_.AxisLock, 0);
}

TEST_F(PointerTest, AShiftDragMovesAlongTheAxisOfItsFirstMove) {
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft | ssShift, 40, 40);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft | ssShift, 70, 50);
    EXPECT_EQ(pointer_.AxisLock, 2);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft | ssShift, 90, 65);
    ASSERT_FALSE(engine_.heard.empty());
    EXPECT_EQ(engine_.heard.front(), "down 40,40 b1");
    EXPECT_EQ(engine_.heard.back(), "move 90,40 b1");
}

TEST_F(PointerTest, ARightPressDuringALeftDragCancelsWithoutARelease) {
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 10, 10);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 60, 10);
    pointer_.FormMouseDown(TPointerSender::Window, mbRight, ssLeft | ssRight, 60, 10);
    EXPECT_EQ(pointer_.PressedButtons, 0);
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 60, 10);
    for (const std::string& line : engine_.heard) EXPECT_NE(line.rfind("up", 0), 0u) << line;
}

TEST_F(PointerTest, ADoubleClickPressWaitsForTheNextMove) {
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft | ssDouble, 20, 20);
    EXPECT_TRUE(pointer_.PendingDoubleClick);
    EXPECT_TRUE(engine_.heard.empty());
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 21, 20);
    EXPECT_FALSE(pointer_.PendingDoubleClick);
    ASSERT_FALSE(engine_.heard.empty());
    EXPECT_EQ(engine_.heard.front(), "down 21,20 b1");
}

TEST_F(PointerTest, AFaultInTheEngineResetsTheInputStateAndIsSwallowed) {
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 10, 10);
    engine_.throwOnMove = true;
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 80, 10));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("engine fault"), std::string::npos) << "the fault is written to standard error";
    EXPECT_EQ(pointer_.PressedButtons, 0);
    // The release of the forgotten press goes nowhere.
    engine_.throwOnMove = false;
    engine_.heard.clear();
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 80, 10);
    for (const std::string& line : engine_.heard) EXPECT_NE(line.rfind("up", 0), 0u) << line;
}

// Without the drawing tools a right click asks for the run-time menu, once; with them the board's
// engine has the right click.
TEST_F(PointerTest, WithoutToolsARightClickAsksForTheRunTimeMenu) {
    for (const bool tools : {false, true}) {
        SCOPED_TRACE(tools);
        DrawingToolsOn = tools;
        engine_.takesReleases = tools;
        view_.Commands.Clear();
        pointer_.FormMouseDown(TPointerSender::Window, mbRight, ssRight, 50, 50);
        pointer_.FormMouseUp(TPointerSender::Window, mbRight, 0, 50, 50);
        EXPECT_EQ(view_.Commands.CountQueuedCommands(0, 0, 9), tools ? 0 : 1);
    }
}

TEST_F(PointerTest, NothingMovesWhileNoBoardRuns) {
    BoardRunning = 0;
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 10, 10);
    EXPECT_TRUE(engine_.heard.empty());
    EXPECT_EQ(pointer_.PressedButtons, 0);
}

// The real window: Qt's pen events reach the engine with pressure 0..4096 and the sub-pixel point.
TEST(MainWindowInput, PenEventsTakeTheMouseRoadWithPressure) {
    test::WindowTestEnv env;
    TSimMainF run;
    run.EngineRunning = true;
    BoardRunning = 1;
    DrawingToolsOn = true;
    {
        TMainForRunF window;
        window.resize(400, 300);
        RecordingEngine engine(window.Presenter());
        window.View().SetBoard(test::WindowTestEnv::NewBoard(400, 300));
        window.SetEngine(&engine);
        const QPointingDevice pen(
            "pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
        QTabletEvent press(QEvent::TabletPress, &pen, QPointF(30.5, 40.25), QPointF(30.5, 40.25), 0.5, 0, 0,
                           0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        QCoreApplication::sendEvent(&window, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(engine.lastPressure, 2048);
        EXPECT_DOUBLE_EQ(engine.lastX, 30.5);
        EXPECT_DOUBLE_EQ(engine.lastY, 40.25);
        QTabletEvent move(QEvent::TabletMove, &pen, QPointF(60.75, 40.0), QPointF(60.75, 40.0), 1.0, 0, 0, 0,
                          0, 0, Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::sendEvent(&window, &move);
        EXPECT_EQ(engine.lastPressure, 4096);
        QTabletEvent release(QEvent::TabletRelease, &pen, QPointF(60.75, 40.0), QPointF(60.75, 40.0), 0.0, 0,
                             0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendEvent(&window, &release);
        // A release first moves to its point, then releases there.
        const std::vector<std::string> expected = {"down 30,40 b1", "move 60,40 b1", "move 60,40 b1",
                                                   "up 60,40 b1"};
        EXPECT_EQ(engine.heard, expected);
        window.SetEngine(nullptr);
    }
    BoardRunning = 0;
    DrawingToolsOn = false;
    run.EngineRunning = false;
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// The real engine behind the window: pseudo-pressure speed samples that come too soon or too
// close are ignored, the others counted.
TEST(MainWindowInput, PenSpeedSamplesThroughTheRoad) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    ASSERT_NE(QzExeDM, nullptr);
    {
        TMainForRunF window;
        DocumentPath.clear();
        window.OpenStartBoard();
        ASSERT_TRUE(BoardRunning);
        QzExeDM->ActiveTool = ToolPenFirst;
        QzExeDM->PenKind[ToolPenFirst - ToolEraser] = PenKindPseudoPressure;
        std::int32_t now = 10 * 3600 * 1000;
        env.ui.clock.SetMsOfDay(now);
        TPointerRouter& pointer = window.Pointer();
        pointer.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
        const auto& sample = QzExeDM->PseudoPressure;  // ink, x, y, vx, vy, speed, time
        ASSERT_EQ(sample[6], now);
        struct Step {
            std::int32_t ms;  // after the press
            std::int32_t x;
            bool counted;
        };
        const Step steps[] = {
            {5, 120, false},   // 5 ms after the last sample
            {20, 110, false},  // 20 ms but only 10 pixels
            {20, 120, true},   // 20 ms and 20 pixels
        };
        for (const Step& step : steps) {
            env.ui.clock.SetMsOfDay(now + step.ms);
            pointer.FormMouseMove(TPointerSender::Window, ssLeft, step.x, 100);
            EXPECT_EQ(sample[6] == now + step.ms, step.counted) << step.ms << " ms, x " << step.x;
        }
        EXPECT_EQ(sample[1], 120);
        pointer.FormMouseUp(TPointerSender::Window, mbLeft, 0, 120, 100);
        window.View().Closing = true;
    }
    BoardRunning = 0;
}

// The run engine holding a part under the pointer.
class HeldPart final : public TSimMainUnitsNone {
public:
    explicit HeldPart(TObj* part) : part_(part) { platform::SlotOf<TSimMainUnits>().installed = this; }
    ~HeldPart() override { platform::SlotOf<TSimMainUnits>().installed = nullptr; }
    TObj* CurrentContactPart() override { return part_; }
    void KeepDraggedObjectInside() override { ++keptInside; }
    void SelectRunObject(TObj* part) override { selected.push_back(part); }
    std::int32_t keptInside = 0;
    std::vector<TObj*> selected;

private:
    TObj* part_;
};

// A part dragged onto the window's edge ends its drag on the board and goes out (command 56, once);
// the board itself, or a drag that stays inside, does not.
TEST_F(PointerTest, APartDraggedOntoTheEdgeLeavesTheWindow) {
    DisplayPercent = 100;
    engine_.takesMoves = false;
    TObj& part = *new TObj(view_.BoardRoot.get(), "cat", KindImage, 0x8000);
    const auto part56 = [&] {
        return view_.Commands.CountQueuedCommands(0, reinterpret_cast<std::intptr_t>(&part), 56);
    };
    {
        HeldPart held(view_.BoardRoot.get());
        pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
        pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 0, 100);
        pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 0, 100);
        EXPECT_EQ(
            view_.Commands.CountQueuedCommands(0, reinterpret_cast<std::intptr_t>(view_.BoardRoot.get()), 56),
            0)
            << "the board went out";
    }
    HeldPart held(&part);
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 150, 100);
    EXPECT_EQ(part56(), 0);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 399, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 420, 100);
    EXPECT_EQ(part56(), 1);
    EXPECT_EQ(pointer_.PressedButtons, 0) << "the board's drag did not end";
    EXPECT_FALSE(pointer_.LeftHeldByMouse);
    EXPECT_EQ(pointer_.DragOutSource, &part);
}

// When a held part may leave the window: the edge, another window under the pointer, and the board
// itself only with the arrow's page drag.
TEST(PointerDecisions, DragOutArming) {
    struct Case {
        const char* what;
        TDragOutSight sight;
        bool armed;
    };
    // Fields: armed, maximisedOrBorderless, pressOnEdge, pointOnEdge, overOtherWindow, overlayMode,
    // holdsPart, arrowTurnsPage, inFocusBox.
    const Case cases[] = {
        {"inside, bordered", {false, false, false, false, false, false, true, false}, false},
        {"on the edge, bordered", {false, false, false, true, false, false, true, false}, true},
        {"over another window", {false, false, false, false, true, false, true, false}, true},
        {"over another window in overlay mode", {false, false, false, false, true, true, true, false}, false},
        {"edge in overlay mode", {false, false, false, true, false, true, true, false}, true},
        {"earlier edge, back inside", {true, false, false, false, false, false, true, false}, true},
        {"maximised, pressed inside, now on the edge",
         {false, true, false, true, false, false, true, false},
         true},
        {"maximised, pressed on the edge", {false, true, true, true, false, false, true, false}, false},
        {"maximised, over another window", {false, true, false, false, true, false, true, false}, false},
        {"the board on the edge", {false, false, false, true, false, false, false, false}, false},
        {"the board on the edge, arrow turns pages",
         {false, false, false, true, false, false, false, true},
         true},
        {"the board over another window, arrow",
         {false, false, false, false, true, false, false, true},
         true},
        {"in the selected part's box", {false, false, false, false, false, false, true, false, true}, true},
        {"in the selected part's box in overlay mode",
         {false, false, false, false, false, true, true, false, true},
         true},
        {"maximised, in the selected part's box",
         {false, true, false, false, false, false, true, false, true},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(DragOutArmedBy(c.sight), c.armed) << c.what;
}

// A part dragged over another window (the page list lying on the board) leaves without reaching the
// edge; in overlay mode it stays.
TEST_F(PointerTest, APartDraggedOverAnotherWindowLeavesTheWindow) {
    DisplayPercent = 100;
    engine_.takesMoves = false;
    host_.otherWindowFromX = 300;
    TObj& part = *new TObj(view_.BoardRoot.get(), "cat", KindImage, 0x8000);
    const auto part56 = [&] {
        return view_.Commands.CountQueuedCommands(0, reinterpret_cast<std::intptr_t>(&part), 56);
    };
    HeldPart held(&part);
    view_.OverlayMode = true;
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 320, 100);
    EXPECT_EQ(part56(), 0) << "overlay mode";
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 320, 100);
    view_.OverlayMode = false;

    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 250, 100);
    EXPECT_EQ(part56(), 0);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 320, 100);
    EXPECT_EQ(part56(), 1);
    EXPECT_EQ(pointer_.PressedButtons, 0) << "the board's drag did not end";
    EXPECT_EQ(pointer_.DragOutSource, &part);
}

// A board whose option keeps its parts inside: a part dragged onto the edge stops there in a
// bordered window; without a border the window itself follows the pointer.
TEST_F(PointerTest, ABoardThatKeepsItsPartsEndsTheirDragAtTheEdgeOrDragsTheWindow) {
    DisplayPercent = 100;
    engine_.takesMoves = false;
    view_.NoPartDragOut = true;
    TObj& part = *new TObj(view_.BoardRoot.get(), "cat", KindImage, 0x8000);
    HeldPart held(&part);
    const auto any56 = [&] {
        return view_.Commands.CountQueuedCommands(0, reinterpret_cast<std::intptr_t>(&part), 56);
    };
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 150, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 399, 100);
    EXPECT_EQ(any56(), 0) << "the part left a board that keeps its parts";
    EXPECT_EQ(pointer_.PressedButtons, 0) << "the part's drag went on past the edge";
    EXPECT_FALSE(pointer_.WindowDrag);
    EXPECT_TRUE(host_.moves.empty());
    EXPECT_EQ(host_.defaultCursors, 1) << "the part's cursor stayed at the edge";
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 420, 100);

    host_.bordered = false;
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 150, 100);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 399, 100);
    EXPECT_EQ(any56(), 0);
    EXPECT_TRUE(pointer_.WindowDrag) << "no window drag instead";
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 430, 110);
    ASSERT_EQ(host_.moves.size(), 2u);
    EXPECT_EQ(host_.moves[0], std::make_pair(299, 0));
    EXPECT_EQ(host_.moves[1], std::make_pair(330, 10));
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 430, 110);
    EXPECT_FALSE(pointer_.WindowDrag);
}

// The run engine's selection, as the pointer road asks for it.
class Selection final : public TSimMainServicesNone {
public:
    explicit Selection(TObj* part) : focus(part) { SetSimMainServices(this); }
    ~Selection() override { SetSimMainServices(nullptr); }
    TObj* FocusPart() override { return focus; }
    TObj* focus;
};

// A held button ended by the window itself ends a page drag first, forgets the page the press
// found, takes back the stroke the press was drawing, and keeps the selection it found while its
// part is still on the board.
TEST_F(PointerTest, AHeldButtonEndedByTheWindowSettlesThePageTakesTheStrokeBackAndKeepsTheSelection) {
    TObj& board = *view_.BoardRoot;
    TObj& frame = *test::WindowTestEnv::AddPicture(board, "frame", test::Solid(40, 40, 0xFF2040C0u), 100, 0);
    TObj stranger(nullptr, "stranger", KindImage, 0);
    for (TObj* focus : {&frame, &stranger}) {
        SCOPED_TRACE(focus->Name);
        Selection selection(focus);
        HeldPart held(nullptr);
        engine_.heard.clear();
        pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 10, 10);
        pointer_.TakeBackOnRelease = true;
        engine_.dragState = 102;
        engine_.heard.clear();
        pointer_.ReleaseLeftButton();
        EXPECT_EQ(engine_.heard, (std::vector<std::string>{"end page drag", "forget page", "move 10,10 b1",
                                                           "up 10,10 b1", "take back"}));
        EXPECT_EQ(held.selected.back(), focus == &frame ? &frame : nullptr);
        EXPECT_EQ(pointer_.PressedButtons, 0);
    }
}

// A part's drag that leaves the window keeps the part inside the board; a drag on the empty board
// of a borderless window without tools moves the window.
TEST_F(PointerTest, ADragLeavingTheWindowKeepsItsPartInsideAndAnEmptyDragMovesABorderlessWindow) {
    DisplayPercent = 100;
    engine_.takesMoves = false;
    TObj& part = *new TObj(view_.BoardRoot.get(), "cat", KindImage, 0x8000);
    {
        HeldPart held(&part);
        pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
        pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 0, 100);
        EXPECT_EQ(held.keptInside, 1) << "the part left without being kept inside";
        pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 0, 100);
    }
    DrawingToolsOn = false;
    host_.bordered = false;
    HeldPart held(nullptr);
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 100, 100);
    pointer_.WindowDrag = false;
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 140, 100);
    EXPECT_TRUE(pointer_.WindowDrag);
    EXPECT_EQ(held.keptInside, 1);
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 140, 100);
    host_.bordered = true;
}

// A part dragged into the selected part's box leaves the board's drag at once, to be dropped into
// it.  Passing back over the selected part and off it again turns the drag back into the engine's
// drag of the selection; passing by without touching it does not.
TEST_F(PointerTest, APartDraggedOntoTheSelectedPartLeavesAndTurnsBackOverIt) {
    DisplayPercent = 100;
    engine_.takesMoves = false;
    engine_.tool = kToolArrow;
    view_.FitBacking(400, 300);
    view_.PaintMode = 0;
    TObj& board = *view_.BoardRoot;
    // The selected part on the right (client 240..360 x 100..200), the held one on the left.
    TObj& frame =
        *test::WindowTestEnv::AddPicture(board, "frame", test::Solid(120, 100, 0xFF2040C0u), 100, 0);
    TObj& cat = *test::WindowTestEnv::AddPicture(board, "cat", test::Solid(40, 40, 0xFF20A040u), -120, 0);
    view_.RunUpdateCycle();
    Selection selection(&frame);
    HeldPart held(&cat);
    const auto cat56 = [&] {
        return view_.Commands.CountQueuedCommands(0, reinterpret_cast<std::intptr_t>(&cat), 56);
    };
    pointer_.FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 80, 150);
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 150, 150);
    EXPECT_EQ(cat56(), 0) << "left before reaching the selected part's box";
    pointer_.FormMouseMove(TPointerSender::Window, ssLeft, 225, 150);
    EXPECT_EQ(cat56(), 1) << "the part did not leave inside the selected part's box";
    EXPECT_TRUE(pointer_.DragOutActive);

    // Off the selected part without having been over it: the drag out goes on.
    EXPECT_FALSE(pointer_.DragOutOver(150, 60));
    EXPECT_TRUE(pointer_.DragOutActive);
    engine_.heard.clear();
    engine_.states.clear();
    EXPECT_FALSE(pointer_.DragOutOver(300, 150));
    EXPECT_TRUE(pointer_.DragOutBackOver);
    EXPECT_TRUE(engine_.heard.empty());
    EXPECT_TRUE(pointer_.DragOutOver(150, 60)) << "leaving the selected part again did not turn back";
    EXPECT_FALSE(pointer_.DragOutActive);
    EXPECT_EQ(pointer_.PressedButtons, 1);
    EXPECT_EQ(engine_.heard, (std::vector<std::string>{"down 150,60 b1", "move 150,60 b1"}));
    ASSERT_FALSE(engine_.states.empty());
    EXPECT_EQ(engine_.states.back(), 103);
    EXPECT_FALSE(pointer_.DragOutOver(140, 60)) << "turned back twice";
    // The window system reports leaving as the drag out ends; the button is still down.
    pointer_.FormMouseLeave();
    EXPECT_EQ(pointer_.PressedButtons, 1) << "the turned-back drag ended on leaving";
    pointer_.FormMouseUp(TPointerSender::Window, mbLeft, 0, 140, 60);
    EXPECT_EQ(pointer_.PressedButtons, 0);
    EXPECT_EQ(engine_.heard.back(), "up 140,60 b1");
    EXPECT_EQ(cat56(), 1) << "the release started another drag out";
}

}  // namespace
}  // namespace tallisk
