// Hit tests from the display list: pixels decide between overlapping parts, the focus part is
// taken with its handles, and parts added since the last repaint are found at once.
#include <gtest/gtest.h>

#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "kinds/ToolObjData.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/HitTest.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Services.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

class NullHost final : public TBoardViewHost {
public:
    std::int32_t ClientWidth() override { return 200; }
    std::int32_t ClientHeight() override { return 200; }
    void ShowBackingRect(const IntRect&) override {}
    void ExecuteCommand(const TEventData&) override {}
    void ResetInputState() override {}
    void ReplayPointerMove() override {}
    void KeepForegroundAfterCommands(bool) override {}
};

class FocusServices final : public TSimMainServicesNone {
public:
    TObj* FocusPart() override { return focus; }
    TObj* focus = nullptr;
};

// A 40 x 40 picture whose left half is transparent and right half opaque.
TImg HalfPicture() {
    TImg image(40, 40);
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 20; x < 40; ++x) image.Row(y)[x] = 0xFF0000FFu;
    return image;
}

class HitTestTest : public ::testing::Test {
protected:
    HitTestTest() {
        DrawingToolsOn = false;
        BoardRunning = 0;
        board_ = test::WindowTestEnv::NewBoard(200, 200).release();
        view_.SetBoard(std::unique_ptr<TObj>(board_));
        view_.FitBacking(200, 200);
        view_.KeptClientWidth = view_.KeptClientHeight = 200;
        view_.ComputeViewTransform();
        view_.PaintMode = 0;
        SetSimMainServices(&focus_);
    }
    ~HitTestTest() override { SetSimMainServices(nullptr); }

    void Repaint() { view_.RunUpdateCycle(); }
    TObj* HitAt(double x, double y, std::int16_t& zone, bool exact = false) {
        THitContext context;
        context.Focus = focus_.focus;
        return HitTestParts(view_.Display, context, x, y, zone, nullptr, exact);
    }

    test::WindowTestEnv env_;
    NullHost host_;
    TBoardView view_{host_};
    FocusServices focus_;
    TObj* board_ = nullptr;
};

TEST_F(HitTestTest, PixelsDecideBetweenOverlappingParts) {
    // The lower part is opaque everywhere; the upper one only in its right half.  Both have a
    // mouse mode, so their pixels are tested.
    TObj* lower = test::WindowTestEnv::AddPicture(*board_, "lower", test::Solid(40, 40, 0xFF00FF00u), 0, 0);
    TObj* upper = test::WindowTestEnv::AddPicture(*board_, "upper", HalfPicture(), 0, 0);
    lower->Settings.MouseByte() = 1;
    upper->Settings.MouseByte() = 1;
    Repaint();
    std::int16_t zone = 0;
    // Board (-15, 0): the upper part is transparent there and its nearest opaque pixel lies 15
    // pixels away; the lower part is opaque at the point.
    EXPECT_EQ(HitAt(-15, 0, zone), lower);
    EXPECT_EQ(zone, ZoneBody);
    // Board (10, 0): both opaque, the tie keeps the upper part.
    EXPECT_EQ(HitAt(10, 0, zone), upper);
}

TEST_F(HitTestTest, AToolPartIsHitWhereItsHandleMapSaysWithTheZoneOfTheGrip) {
    RegisterToolKind();
    // A 40 x 40 tool whose handle map turns in the left half and moves in the right half, with a
    // transparent top row where it is not hit at all.
    TImg map(40, 40);
    for (std::int32_t y = 1; y < 40; ++y)
        for (std::int32_t x = 0; x < 40; ++x) map.Row(y)[x] = x < 20 ? 0xFF000000u : 0x80000000u;
    TObj* tool = new TObj(board_, "tool", KindTool, 0);
    tool->SetSize(40, 40, nullptr);
    dynamic_cast<TToolObjData&>(*tool->KindData).HandleMap.WriteRaw(map);
    Repaint();
    struct Case {
        double x, y;
        TObj* part;
        std::int16_t zone;
    };
    // Board points, y down from the board's centre: the top row lies at y = -20.
    for (const Case c : {Case{-10, 0, tool, 6}, Case{10, 0, tool, 1}, Case{10, -20, nullptr, ZoneNone}}) {
        std::int16_t zone = 0;
        EXPECT_EQ(HitAt(c.x, c.y, zone), c.part) << c.x << "," << c.y;
        EXPECT_EQ(zone, c.zone) << c.x << "," << c.y;
    }
    board_->RemovePlacementsOf(tool);
    board_->DetachChild(tool);
    UnregisterKindData(KindTool);
}

TEST_F(HitTestTest, WithoutPixelTestsTheTopmostBoxWins) {
    TObj* lower = test::WindowTestEnv::AddPicture(*board_, "lower", test::Solid(40, 40, 0xFF00FF00u), 0, 0);
    TObj* upper = test::WindowTestEnv::AddPicture(*board_, "upper", HalfPicture(), 0, 0);
    // Fixed parts without a mouse mode are never pixel-tested.
    for (TObj* part : {lower, upper}) part->Settings.MouseByte() = part->Settings.DragByte() = 0;
    Repaint();
    std::int16_t zone = 0;
    EXPECT_EQ(HitAt(-15, 0, zone), upper);
    EXPECT_EQ(HitAt(90, 90, zone), nullptr);
    EXPECT_EQ(zone, ZoneNone);
}

TEST_F(HitTestTest, TheFocusPartIsTakenWithinTheHandleSizeWithItsResizeZones) {
    TObj* part = test::WindowTestEnv::AddPicture(*board_, "part", test::Solid(60, 60, 0xFF00FF00u), 0, 0);
    focus_.focus = part;
    Repaint();
    std::int16_t zone = 0;
    const std::int32_t h = HandleSize();
    // Outside the box on the left by less than the handle size: the left edge.
    EXPECT_EQ(HitAt(-30 - h + 2, 0, zone), part);
    EXPECT_EQ(zone, 3);
    EXPECT_EQ(HitAt(0, 0, zone), part);
    EXPECT_EQ(zone, ZoneBody);
    // Top-left corner outside the frame's handles.
    EXPECT_EQ(HitAt(-30 - 2, -30 - 2, zone), part);
    EXPECT_EQ(zone, 2);
    // While a board runs another part only ever gets the body zone.
    focus_.focus = nullptr;
    BoardRunning = 1;
    EXPECT_EQ(HitAt(-29, -29, zone), part);
    EXPECT_EQ(zone, ZoneBody);
    BoardRunning = 0;
}

TEST_F(HitTestTest, TheSlideClickModeWithTheArrowAnswersNothing) {
    test::WindowTestEnv::AddPicture(*board_, "part", test::Solid(60, 60, 0xFF00FF00u), 0, 0);
    Repaint();
    THitContext context;
    context.SlideClickArrow = true;
    std::int16_t zone = 77;
    EXPECT_EQ(HitTestParts(view_.Display, context, 0, 0, zone, nullptr, false), nullptr);
    EXPECT_EQ(zone, 77);
}

TEST_F(HitTestTest, ChildrenAddedSinceTheLastRepaintAreFoundAtOnce) {
    TObj* group = test::WindowTestEnv::AddPicture(*board_, "group", test::Solid(100, 100, 0x00000000u), 0, 0);
    Repaint();
    TObj* child = test::WindowTestEnv::AddPicture(*group, "child", test::Solid(10, 10, 0xFF000000u), 30, 0);
    group->Settings.RunFlags() |= 0x10;
    group->MarkDirty();
    std::int16_t zone = 0;
    EXPECT_EQ(HitAt(30, 0, zone, true), child);
}

TEST_F(HitTestTest, AboveAndBelowAreNotSymmetric) {
    // A big part below and a small one above inside it: upward the small part's centre lies in
    // the big one; downward the big one's centre (0, 0) does not lie in the small one at (50, 0).
    TObj* big = test::WindowTestEnv::AddPicture(*board_, "big", test::Solid(160, 160, 0xFF00FF00u), 0, 0);
    TObj* small = test::WindowTestEnv::AddPicture(*board_, "small", test::Solid(10, 10, 0xFF0000FFu), 50, 0);
    Repaint();
    EXPECT_EQ(FindPartAboveOrBelow(view_.Display, big, true), small);
    EXPECT_EQ(FindPartAboveOrBelow(view_.Display, small, false), big);
    EXPECT_EQ(FindPartAboveOrBelow(view_.Display, big, false), nullptr);
    const std::vector<TObj*> centred = FindPartsCentredIn(view_.Display, big);
    EXPECT_EQ(centred, (std::vector<TObj*>{small}));
}

TEST_F(HitTestTest, PartsAreFoundBeforeTheFirstRepaintPass) {
    // A board just shown, or a window just resized, has an empty list until the next repaint
    // pass; the run starts, and its start handlers ask, before that.
    TObj* big = test::WindowTestEnv::AddPicture(*board_, "big", test::Solid(160, 160, 0xFF00FF00u), 0, 0);
    TObj* small = test::WindowTestEnv::AddPicture(*board_, "small", test::Solid(10, 10, 0xFF0000FFu), 50, 0);
    view_.RebuildDisplayList();
    ASSERT_TRUE(view_.Display.DisplayItems.empty());
    EXPECT_EQ(FindPartAboveOrBelow(view_.Display, small, false), big);
    EXPECT_EQ(FindPartAboveOrBelow(view_.Display, big, true), small);
    std::int16_t zone = 0;
    EXPECT_EQ(HitAt(50, 0, zone, true), small);
}

// A 100 x 60 table part at (x, 0) whose one display is of `type`, taking input or not.
TObj* AddTable(TObj& board, const std::string& name, double x, std::int32_t type, bool input) {
    TObj* part = new TObj(&board, name, KindTable, 0);
    part->SetSize(100, 60, nullptr);
    part->X = x;
    part->ApplyX(false, nullptr);
    TTableObjData& table = *TableData(*part);
    table.SetDisplayType(*table.Displays[0], type);
    table.Displays[0]->inputenablemode = input ? 1 : 0;
    return part;
}

TEST_F(HitTestTest, TablesAnswerTheDropAndInputQueries) {
    RegisterTableKind();
    struct Case {
        std::int32_t type;
        bool input;
        bool takesDrops;
    };
    // The grid takes dropped parts; a chart only with input; a push button never.
    for (const Case c :
         {Case{0, false, true}, Case{1, false, false}, Case{1, true, true}, Case{8, true, false}}) {
        TObj* table = AddTable(*board_, "table", -40, c.type, c.input);
        TObj* card =
            test::WindowTestEnv::AddPicture(*board_, "card", test::Solid(10, 10, 0xFF0000FFu), 60, 0);
        Repaint();
        const std::string what = "type " + std::to_string(c.type) + (c.input ? " with input" : "");
        EXPECT_EQ(FindDropTargetPart(view_.Display, card, -40, 10, false), c.takesDrops ? table : nullptr)
            << what;
        // Outside the table's box nothing takes the part.
        EXPECT_EQ(FindDropTargetPart(view_.Display, card, 40, 40, false), nullptr) << what;
        // Without a dragged part only tables whose first display is the grid are candidates.
        EXPECT_EQ(FindDropTargetPart(view_.Display, nullptr, 0, 0, false),
                  c.takesDrops && c.type == 0 ? table : nullptr)
            << what;
        EXPECT_EQ(TableFirstDisplayType(*table), c.type) << what;
        EXPECT_EQ(TableHasButtonDisplay(*table), c.type == 8) << what;
        // The display covers the part less the margins; input displays are interactive there.
        EXPECT_EQ(TableIsInteractiveAt(*table, 0, 0, false), c.input) << what;
        EXPECT_FALSE(TableIsInteractiveAt(*table, 49, 29, false)) << what;
        // A part of another kind answers no.
        EXPECT_FALSE(TableAcceptsDroppedParts(*card)) << what;
        EXPECT_EQ(TableFirstDisplayType(*card), -1) << what;
        for (TObj* part : {card, table}) {
            board_->RemovePlacementsOf(part);
            board_->DetachChild(part);
        }
        Repaint();
    }
    UnregisterKindData(KindTable);
}

}  // namespace
}  // namespace tallisk
