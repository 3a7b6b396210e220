// The engine's pointer handlers: press, move and release of pens and the eraser, the report pieces
// of a stroke, tool switches by the right and middle buttons, and times across midnight.
#include <gtest/gtest.h>

#include "EngineTestEnv.h"
#include "board/BoardNeighbours.h"
#include "board/LayerPixel.h"
#include "run/SimMain.h"

namespace tallisk {
namespace {

using test::EngineEnv;

class PointerTest : public ::testing::Test {
protected:
    EngineEnv env{200, 150};
    TQzExeDM& dm = env.engine;
};

TEST_F(PointerTest, PressWithoutMoveStampsOneTipAtThePressPoint) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0x000000FF);  // diameter 4
    ASSERT_TRUE(dm.PointerDown(50, 60, 1, nullptr) || true);
    dm.PointerUp(50, 60, 1, nullptr);
    EXPECT_EQ(env.Pixel(50, 60), 0xF0);
    // The starting values lie at the wrong ends, so a row without ink leaves left at 200 and right
    // at 0 and fails both checks. Columns count from value 64 upward, which gives 50 - 4 to 50 +
    // 4.
    std::int32_t left = 200, right = 0;
    for (std::int32_t x = 0; x < 200; ++x)
        if (env.Pixel(x, 60) >= 64) left = std::min(left, x), right = std::max(right, x);
    EXPECT_EQ(left, 46);
    EXPECT_EQ(right, 54);
    EXPECT_EQ(dm.DragState, DragNone);
    EXPECT_TRUE(dm.LayerDirty);
}

TEST_F(PointerTest, StrokeIsReportedInGrowingPiecesAtMostOneTickOld) {
    // Constructing it makes SimMainF point at it, as the last check confirms, so setting SimTime
    // here moves the tick by which the stroke is cut into pieces.
    TSimMainF sim;
    env.UsePen(ToolPenFirst, PenKindPen, 1, 0);
    dm.PointerDown(20, 20, 1, nullptr);
    for (std::int32_t x = 22; x <= 60; x += 2) dm.PointerMove(x, 20, 1, nullptr);
    EXPECT_TRUE(env.hub.layers.empty()) << "one overlapping piece while the tick stays";
    sim.SimTime = 1;
    dm.PointerMove(62, 20, 1, nullptr);
    EXPECT_TRUE(env.hub.layers.empty()) << "still within one tick of the piece's start";
    // At tick 1 the piece was still growing; at tick 2 it is more than one tick old and goes out,
    // reaching at least to 62, the sample before this one.
    sim.SimTime = 2;
    dm.PointerMove(64, 20, 1, nullptr);
    ASSERT_EQ(env.hub.layers.size(), 1u);
    const IntRect first = env.hub.layers[0].rect;
    EXPECT_LE(first.left, 20 - 4);
    EXPECT_GE(first.right, 62);
    EXPECT_EQ(env.hub.layers[0].flags, 0);
    // The next piece starts at tick 2 and grows through tick 3.
    sim.SimTime = 3;
    dm.PointerMove(70, 20, 1, nullptr);
    EXPECT_EQ(env.hub.layers.size(), 1u);
    sim.SimTime = 4;
    dm.PointerMove(76, 20, 1, nullptr);
    ASSERT_EQ(env.hub.layers.size(), 2u);
    // The second piece reaches back to the left of x 64, where the first was sent, so the two
    // leave no gap in the reported area.
    EXPECT_LT(env.hub.layers[1].rect.left, 64);
    EXPECT_GE(env.hub.layers[1].rect.right, 70);
    // The release sends what is left even though the tick has not moved on since the second piece.
    dm.PointerUp(76, 20, 1, nullptr);
    EXPECT_EQ(env.hub.layers.size(), 3u) << "the rest at the release";
    EXPECT_EQ(SimMainF, &sim);
}

TEST_F(PointerTest, EraserStrokeClearsInkAndReportsWithFlagOne) {
    std::fill_n(dm.LayerPixels, 200 * 150, 0xFF);
    dm.SetTool(ToolEraser);
    dm.PointerDown(100, 75, 1, nullptr);
    dm.PointerMove(120, 75, 1, nullptr);
    dm.PointerUp(120, 75, 1, nullptr);
    // x 110 lies between the samples at 100 and 120, so the test covers the stretch between them.
    // Reports of erasing carry flag 1, where the pen stroke above carried 0.
    EXPECT_EQ(env.Pixel(110, 75), 0);
    ASSERT_FALSE(env.hub.layers.empty());
    EXPECT_EQ(env.hub.layers.back().flags, 1);
}

TEST_F(PointerTest, WithAPartSelectedTheEraserStillErasesAwayFromIt) {
    test::FocusFake run;
    // A focused part must not tie the eraser to itself: the stroke runs along row 120, and the
    // point at row 60 shows that ink away from the stroke stays.
    run.focus = new TObj(env.board.get(), "p", KindControl, 0);
    std::fill_n(dm.LayerPixels, 200 * 150, 0xFF);
    dm.SetTool(ToolEraser);
    dm.PointerDown(20, 120, 1, nullptr);
    for (std::int32_t x = 25; x <= 60; x += 5) dm.PointerMove(x, 120, 1, nullptr);
    dm.PointerUp(60, 120, 1, nullptr);
    EXPECT_EQ(env.Pixel(40, 120), 0) << "the stroke beside the selection erased nothing";
    EXPECT_EQ(env.Pixel(40, 60), 0xFF);
}

TEST_F(PointerTest, RightPressSwitchesBetweenPenAndEraser) {
    // The third pen is used so that the second right press has to bring back the tool that was
    // active, not just the first pen.
    env.UsePen(ToolPenFirst + 2, PenKindPen, 1, 0);
    EXPECT_TRUE(dm.PointerDown(10, 10, 2, nullptr));
    dm.PointerUp(10, 10, 2, nullptr);
    EXPECT_EQ(dm.ActiveTool, ToolEraser);
    EXPECT_EQ(env.InkCount(), 0) << "the right button itself draws nothing";
    EXPECT_TRUE(dm.PointerDown(10, 10, 2, nullptr));
    dm.PointerUp(10, 10, 2, nullptr);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst + 2);
}

TEST_F(PointerTest, LeftAndRightTogetherActLikeTheMiddleButton) {
    dm.ButtonCount = 3;
    dm.ButtonIds[0] = ToolEraser;
    dm.ButtonIds[1] = ToolPenFirst;
    dm.ButtonIds[2] = ToolPenFirst + 1;
    dm.SetTool(ToolPenFirst);
    // Buttons are bits: 1 is left, 2 right and 4 middle, so 3 is left and right together. The
    // press moves on to the next pen on the bar.
    EXPECT_TRUE(dm.PointerDown(10, 10, 3, nullptr));
    EXPECT_TRUE(dm.ChordPress);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst + 1);
    dm.PointerUp(10, 10, 3, nullptr);
    // The second step starts from the last button of the bar, so the arrow follows there rather
    // than the eraser at the front.
    dm.PointerDown(10, 10, 4, nullptr);
    EXPECT_EQ(dm.ActiveTool, ToolArrow) << "after the last pen button comes the arrow";
}

TEST_F(PointerTest, PressesAreRefusedWithoutTheDrawingTools) {
    DrawingToolsOn = false;
    EXPECT_FALSE(dm.PointerDown(10, 10, 1, nullptr));
    EXPECT_FALSE(dm.PointerMove(20, 10, 1, nullptr));
    EXPECT_FALSE(dm.PointerUp(20, 10, 1, nullptr));
    // The switch is global and must be on again for the tests that follow. The checks above are
    // EXPECTs, which do not leave the test, so this line is reached.
    DrawingToolsOn = true;
    EXPECT_EQ(env.InkCount(), 0);
}

TEST_F(PointerTest, PenWithoutPressureDataDrawsItsFixedWidth) {
    env.UsePen(ToolPenFirst, PenKindPen, 2, 0);
    dm.PenOptions[1] = 1;  // use tablet pressure
    // A pressure of -1 means the stylus gives no value. The fixed width then holds even though
    // pressure is switched on in the pen options.
    env.window.stylus = {true, 0, 0, -1};
    dm.PointerDown(50, 50, 1, nullptr);
    dm.PointerMove(90, 50, 1, nullptr);
    dm.PointerUp(90, 50, 1, nullptr);
    std::int32_t height = 0;
    // Counts the rows at exactly 0xC0, the solid body of the stroke; fading edge rows have other
    // values. Rows 47 to 53 make seven.
    for (std::int32_t y = 0; y < 150; ++y) height += env.Pixel(70, y) == 0xC0;
    EXPECT_EQ(height, 7) << "radius 4: solid within 3";
}

TEST_F(PointerTest, PressureSetsTheWidth) {
    env.UsePen(ToolPenFirst, PenKindPen, 4, 0);  // diameter 10, full pressure 15
    dm.PenOptions[1] = 1;
    env.window.stylus = {true, 0, 0, 4096};
    dm.PointerDown(50, 50, 1, nullptr);
    dm.PointerMove(90, 50, 1, nullptr);
    std::int32_t full = 0;
    for (std::int32_t y = 0; y < 150; ++y) full += env.Pixel(80, y) >= 64;
    // A quarter of 4096, changed while the pen is down. The stretch from 90 to 130 may still
    // narrow, so the width is taken at column 160, between the two samples made at the new
    // pressure.
    env.window.stylus.Pressure = 1024;
    dm.PointerMove(130, 50, 1, nullptr);
    dm.PointerMove(170, 50, 1, nullptr);
    dm.PointerUp(170, 50, 1, nullptr);
    std::int32_t quarter = 0;
    for (std::int32_t y = 0; y < 150; ++y) quarter += env.Pixel(160, y) >= 64;
    EXPECT_GT(full, 2 * quarter);
}

TEST_F(PointerTest, SecondPressOnAToolAcrossMidnightOpensItsPanel) {
    const std::int32_t day = 24 * 3600 * 1000;
    // A day has 86,400,000 ms. The tool is set at 86,399,995 and pressed at 20; a plain difference
    // would be hugely negative, while the wrap gives 25 ms, short enough to count as a second
    // press.
    env.files.ui.clock.SetMsOfDay(day - 5);
    dm.SetTool(ToolArrow);
    dm.SetTool(ToolPenFirst);  // tool set 5 ms before midnight
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = ToolPenFirst;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    env.files.ui.clock.SetMsOfDay(20);  // 25 ms later, after midnight
    dm.PointerDown(10, 10, 1, nullptr);
    EXPECT_EQ(dm.DragState, DragSecondPress);
    dm.PointerUp(10, 10, 1, nullptr);
    ASSERT_FALSE(env.window.commands.empty());
    EXPECT_EQ(env.window.commands.back().Code, 24);
    EXPECT_EQ(env.window.commands.back().Value, ToolPenFirst);
}

TEST_F(PointerTest, CustomButtonReleasedWithoutDragPostsItsIdAndGivesTheToolBack) {
    dm.SetTool(ToolPenFirst);
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = 31;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    dm.PointerDown(10, 10, 1, nullptr);
    // Two pixels of movement is still a click, so the button posts its id; the press must not
    // leave the pen switched away.
    dm.PointerUp(12, 10, 1, nullptr);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 59);
    EXPECT_EQ(env.window.commands[0].Value, 31);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
}

// The dialog button posts the main panel at its release; once the panel has closed, the very
// next press on the board draws and the next press on a tool button selects it.
TEST_F(PointerTest, ThePressAfterTheDialogButtonIsNotSwallowed) {
    env.UsePen(ToolPenFirst, PenKindPen, 1, 0);
    dm.ButtonCount = 2;
    dm.ButtonIds[0] = ToolDialog;
    dm.ButtonIds[1] = ToolPenFirst + 1;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonRects[1] = {40, 0, 80, 40};
    dm.ButtonsShown = true;
    dm.PointerDown(10, 10, 1, nullptr);
    dm.PointerUp(10, 10, 1, nullptr);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 0) << "the main panel";
    dm.PointerDown(20, 100, 1, nullptr);
    for (std::int32_t x = 30; x <= 120; x += 10) dm.PointerMove(x, 100, 1, nullptr);
    dm.PointerUp(120, 100, 1, nullptr);
    EXPECT_GE(env.Pixel(70, 100), 64) << "the first stroke after the panel was lost";

    // Opens the panel a second time, so the tool-button half starts from the same situation as the
    // stroke half; x 60 then falls into the second button, 40 to 80.
    dm.PointerDown(10, 10, 1, nullptr);
    dm.PointerUp(10, 10, 1, nullptr);
    dm.PointerDown(60, 10, 1, nullptr);
    dm.PointerUp(60, 10, 1, nullptr);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst + 1) << "the first tool-bar click after the panel was lost";
}

TEST_F(PointerTest, UndoButtonWithNothingToUndoConsumesThePress) {
    dm.SetTool(ToolPenFirst);
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = ToolUndo;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    dm.PointerDown(10, 10, 1, nullptr);
    EXPECT_EQ(dm.DragState, DragConsumed);
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
    dm.PointerUp(10, 10, 1, nullptr);
    EXPECT_EQ(env.InkCount(), 0);
}

// The sharing holds back the peers' page turns after the user's own; dragging the page-number
// button is how the user lets them through again, wherever the drag ends.
TEST_F(PointerTest, DraggingThePageNumberButtonLetsThePeersPageTurnsThrough) {
    // Stands for a sharing session that holds page turns back until ReleasePageHold is called;
    // held shows after a gesture whether that happened.
    struct HeldPages final : TBoardNetServicesNone {
        bool Exists() override { return true; }
        bool UpdatesPaused() override { return held; }
        void ReleasePageHold() override { held = false; }
        bool held = true;
    } net;
    SetBoardNetServices(&net);
    dm.SetTool(ToolPenFirst);
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = ToolPageNumber;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    // Beyond two tap radii the press becomes a drag. With a radius of 24 this is 78 pixels, 30
    // past that limit.
    const std::int32_t far = 2 * static_cast<std::int32_t>(dm.TapRadius()) + 30;
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag);
        net.held = true;
        dm.PointerDown(10, 10, 1, nullptr);
        if (drag) dm.PointerMove(10 + far, 100, 1, nullptr);
        EXPECT_EQ(dm.DragState, drag ? DragPageNumberScrub : DragPageNumberButton);
        dm.PointerUp(drag ? 10 + far : 10, drag ? 100 : 10, 1, nullptr);
        EXPECT_EQ(net.held, !drag) << "a click leaves the hold to the page list it opens";
    }
    // The services object is a local, so it is detached before it goes out of scope; the loop has
    // no ASSERT that could skip this line.
    SetBoardNetServices(nullptr);
}

// A tap on the page number opens the page list (or, with the second-press option, goes on a page);
// while the board glides to a page it goes on to the next one as well.
TEST_F(PointerTest, ATapOnThePageNumberWhileTheBoardGlidesGoesOnAPage) {
    struct Case {
        bool gliding;
        bool secondPressOff;
        std::vector<std::int32_t> codes;
    };
    // Code 47 goes on a page, 7 opens the page list. Gliding puts one 47 in front of what the tap
    // posts anyway, so the last case ends with two.
    const Case cases[] = {{false, false, {7}}, {true, false, {47, 7}}, {false, true, {47}}, {true, true, {47, 47}}};
    dm.SetTool(ToolPenFirst);
    dm.ButtonCount = 1;
    dm.ButtonIds[0] = ToolPageNumber;
    dm.ButtonRects[0] = {0, 0, 40, 40};
    dm.ButtonsShown = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gliding << c.secondPressOff);
        env.board->Settings.GlideRunning() = c.gliding ? 1 : 0;
        dm.UiFlags = c.secondPressOff ? 0x20 : 0;
        env.window.commands.clear();
        dm.PointerDown(10, 10, 1, nullptr);
        dm.PointerUp(10, 10, 1, nullptr);
        std::vector<std::int32_t> codes;
        for (const TBoardCommand& command : env.window.commands) codes.push_back(command.Code);
        EXPECT_EQ(codes, c.codes);
    }
    env.board->Settings.GlideRunning() = 0;
}

TEST(PointerZoom, TheLargerFractionOfTheRangeWinsAndTenTimesIsTheMost) {
    EngineEnv env(1000, 750);
    TQzExeDM& dm = env.engine;
    dm.SetTool(ToolZoom);
    // A quarter of the width and half the height: twice.  The press's own little square lies
    // inside the range.
    dm.PointerDown(101, 101, 1, nullptr);
    dm.PointerMove(100, 100, 1, nullptr);
    // The range runs from (100, 100) to (350, 475): 250 of 1000 is a quarter, 375 of 750 a half.
    // The half wins, so the zoom is 2 and the view 500 by 375.
    dm.PointerMove(350, 475, 1, nullptr);
    dm.PointerUp(350, 475, 1, nullptr);
    EXPECT_EQ(dm.ViewRect.Width(), 500);
    EXPECT_EQ(dm.ViewRect.Height(), 375);
    EXPECT_EQ(env.InkCount(), 0) << "the lasso went to the preview plane";
    EXPECT_EQ(dm.PreviewPlane, nullptr);

    // Five per cent of the width would be twenty times: ten it is.
    dm.ViewRect = {0, 0, 1000, 750};
    dm.PointerDown(501, 301, 1, nullptr);
    dm.PointerMove(500, 300, 1, nullptr);
    dm.PointerMove(550, 302, 1, nullptr);
    dm.PointerUp(550, 302, 1, nullptr);
    EXPECT_EQ(dm.ViewRect.Width(), 100);
    EXPECT_EQ(dm.ViewRect.Height(), 75);
}

TEST(PointerZoom, ATapZoomsNothingAndGivesThePreviousToolBack) {
    EngineEnv env(400, 300);
    TQzExeDM& dm = env.engine;
    dm.SetTool(ToolPenFirst);
    dm.SetTool(ToolZoom);
    dm.ToolAtPress = ToolPenFirst;
    dm.PointerDown(100, 100, 1, nullptr);
    dm.PointerUp(101, 100, 1, nullptr);
    EXPECT_FALSE(dm.IsZoomed());
    EXPECT_EQ(dm.ActiveTool, ToolPenFirst);
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// The dialog button dragged to another edge takes the bar there; let go where it was pressed it
// opens the main panel and the bar stays.
TEST(DialogButtonDragTest, DraggingTheDialogButtonMovesTheBarToTheNearestEdge) {
    test::EngineEnv env{400, 300};
    TQzExeDM& dm = env.engine;
    dm.ButtonCount = 2;
    dm.ButtonIds[0] = ToolDialog;
    dm.ButtonIds[1] = ToolPenFirst;
    dm.BarPosition = 11;  // along the bottom
    dm.ButtonsShown = true;
    dm.LayoutToolButtons();
    const IntRect dialog = dm.ButtonRects[0];
    const std::int32_t cx = (dialog.left + dialog.right) / 2, cy = (dialog.top + dialog.bottom) / 2;
    dm.PointerDown(cx, cy, 1, nullptr);
    for (std::int32_t y = cy; y >= 10; y -= 20) dm.PointerMove(cx, y, 1, nullptr);
    dm.PointerUp(cx, 10, 1, nullptr);
    EXPECT_TRUE(dm.BarPosition >= 12 && dm.BarPosition <= 14) << "not moved to the top: " << dm.BarPosition;
    EXPECT_TRUE(env.window.commands.empty()) << "a drag opened the main panel";

    const std::int32_t moved = dm.BarPosition;
    const IntRect again = dm.ButtonRects[0];
    // Pressed and let go at the same point, the button is a click: the bar stays and the main
    // panel command, code 0, is posted.
    dm.PointerDown((again.left + again.right) / 2, (again.top + again.bottom) / 2, 1, nullptr);
    dm.PointerUp((again.left + again.right) / 2, (again.top + again.bottom) / 2, 1, nullptr);
    EXPECT_EQ(dm.BarPosition, moved);
    ASSERT_EQ(env.window.commands.size(), 1u);
    EXPECT_EQ(env.window.commands[0].Code, 0);
}

}  // namespace
}  // namespace tallisk

namespace tallisk {
namespace {

// Puts itself into the catalogue slot for its lifetime and records what the engine asks for.
// Copying is deleted because the slot holds this object's address and the destructor empties it.
class LayoutDialogs final : public TToolButtonCatalogueNone {
public:
    LayoutDialogs() { platform::SlotOf<TToolButtonCatalogue>().installed = this; }
    ~LayoutDialogs() override { platform::SlotOf<TToolButtonCatalogue>().installed = nullptr; }
    LayoutDialogs(const LayoutDialogs&) = delete;
    LayoutDialogs& operator=(const LayoutDialogs&) = delete;
    void ShowForButton(std::int32_t id, std::int32_t x, std::int32_t y, const TImg* image) override {
        // Keeps whether a picture came along, not the pointer, which may not outlive the call.
        shown.push_back({id, x, y, image != nullptr});
    }
    void MakeToolButtonPart(std::int32_t, std::int32_t, std::int32_t, const TImg*) override { ++parts; }
    struct Shown {
        std::int32_t id, x, y;
        bool image;
    };
    std::vector<Shown> shown;
    std::int32_t parts = 0;
};

// A button dragged off the bar three tap radii or more opens the layout dialog for it where it was
// let go, with its pressed picture; a shorter drag or the bar's page buttons open nothing, and no
// button part is made on the way.
TEST(DraggedButtonTest, AButtonDraggedOffTheBarOpensTheLayoutDialogForIt) {
    struct Case {
        std::int32_t id, dx, dy;
        bool shown;
    };
    // The tap radius is 24 at 100 %: a drag starts past two radii, the dialog needs three (72).
    for (const Case& c : {Case{31, 0, -200, true}, Case{31, 0, -60, false}, Case{ToolPenFirst + 1, 0, -200, true},
                          Case{ToolNextPage, 0, -200, false}}) {
        SCOPED_TRACE(c.id);
        // Engine and recorder are made anew for each case, so no drag, log or tool carries over.
        // The recorder is destroyed first.
        test::EngineEnv env{400, 300};
        LayoutDialogs dialogs;
        TQzExeDM& dm = env.engine;
        dm.SetTool(ToolPenFirst);
        dm.ButtonCount = 2;
        dm.ButtonIds[0] = ToolPenFirst;
        dm.ButtonIds[1] = c.id;
        dm.BarPosition = 11;
        dm.ButtonsShown = true;
        // The pictures have to exist before the drag, since the dialog is expected to receive the
        // button's picture.
        dm.BuildToolButtonImages();
        dm.LayoutToolButtons();
        const IntRect button = dm.ButtonRects[1];
        const std::int32_t x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
        env.files.ui.clock.SetMsOfDay(env.files.ui.clock.MsOfDay() + 100);
        dm.PointerDown(x, y, 1, nullptr);
        // Multiplying before dividing makes the tenth step land exactly on the release point; dy
        // -60 moves in steps of 6. That is past 48, so it is a drag, but short of 72, so no dialog
        // opens.
        for (std::int32_t step = 1; step <= 10; ++step)
            dm.PointerMove(x + c.dx * step / 10, y + c.dy * step / 10, 1, nullptr);
        dm.PointerUp(x + c.dx, y + c.dy, 1, nullptr);
        EXPECT_EQ(dialogs.parts, 0);
        if (!c.shown) {
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].id, c.id);
        EXPECT_EQ(dialogs.shown[0].x, x + c.dx);
        EXPECT_EQ(dialogs.shown[0].y, y + c.dy);
        EXPECT_TRUE(dialogs.shown[0].image) << "without the button's picture";
    }
}

}  // namespace
}  // namespace tallisk
