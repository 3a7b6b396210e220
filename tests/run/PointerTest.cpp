// Run-mode pointer input and dragging through the engine's mouse contact: the click decision at
// the release, moving a part, and link parts that scrub their parent's pages by dragging or
// turning.  Points are board-view pixels: the board's centre is (0, 0), y grows downward.
#include <cmath>
#include <numbers>

#include "RunFixture.h"
#include "imaging/Cursor.h"
#include "platform/Codec.h"
#include "platform/Cursors.h"

namespace tallisk::test {
namespace {

constexpr double kPi = std::numbers::pi;

class PointerTest : public RunTest {
protected:
    PointerTest() { engine->BeginRun(*board); }

    // Hover, press, one drag step to each point, release, as the main window's pointer road does.
    void Press(TObj& part, std::int32_t x, std::int32_t y) {
        engine->RunMouseMove(x, y, &part, board.get(), nullptr, 1, 1, 1, nullptr);
        engine->RunMouseDown(x, y, &part, board.get(), 1, 0, 1, 1, nullptr);
    }
    void Release(std::int32_t x, std::int32_t y) {
        engine->RunMouseUp(x, y, board.get(), nullptr, false, 0, nullptr);
    }

    // A part of `parent` placed on page 0 and on every page in `places` (x, y, angle).
    TObj& LinkPart(TObj& parent, std::uint8_t parentMode, const std::vector<TPlacement>& places) {
        while (parent.PageCount() < static_cast<std::int32_t>(places.size()))
            parent.InsertPage(parent.PageCount(), std::to_string(parent.PageCount()), -1);
        TObj& link = *new TObj(&parent, "Link", KindControl, 0);
        link.Settings.MouseByte() = static_cast<std::uint8_t>(parentMode << 4);
        link.Settings.DragByte() = 0;
        for (std::size_t page = 0; page < places.size(); ++page) {
            if (page > 0) {
                parent.PageList[page].Placements.push_back(std::make_unique<TPlacement>());
                parent.PageList[page].Placements.back()->Child = &link;
            }
            TPlacement& at = *parent.PageList[page].Placements.back();
            at.X = places[page].X;
            at.Y = places[page].Y;
            at.Angle = places[page].Angle;
        }
        parent.ChangePagePos(nullptr, -1, 1);
        parent.ChangePagePos(nullptr, -1, 0);
        return link;
    }
    static TPlacement At(double x, double y, double angle = 0) {
        TPlacement p;
        p.X = x;
        p.Y = y;
        p.Angle = angle;
        return p;
    }
};

TEST_F(PointerTest, AReleaseUpTo750MsAfterThePressClicksAndOneMsLaterDoesNot) {
    TObj& button = AddPart("Button");
    button.Settings.MouseByte() = 1;  // a click steps a one-page part nowhere
    button.Settings.DragByte() = 0;
    AddHandler(button, 17, button);
    for (const std::int32_t held : {750, 751}) {
        machine.runs.clear();
        Press(button, 0, 0);
        ui.clock.Advance(held);
        Release(0, 0);
        std::int32_t clicks = 0;
        for (const RunRecord& run : machine.runs) clicks += run.Event == 17 ? 1 : 0;
        EXPECT_EQ(clicks, held <= 750 ? 1 : 0) << held;
    }
}

TEST_F(PointerTest, APointerMovedLessThanTheClickDistanceStillClicks) {
    TObj& button = AddPart("Button");
    button.Settings.MouseByte() = 1;
    button.Settings.DragByte() = 0;
    AddHandler(button, 16, button);
    AddHandler(button, 17, button);
    Press(button, 0, 0);
    // Half the handle size squared is the limit for parts that do not drag; 10 px stays below 24.
    engine->DragObject(10, 0, nullptr);
    Release(10, 0);
    // The button event at the press and at the release, then the click.
    EXPECT_EQ(EventsRun(), (std::vector<std::int32_t>{16, 16, 17}));
}

TEST_F(PointerTest, ThePartUnderThePointerGivesTheInfoTextTheWindowShows) {
    TObj& part = AddPart("時計");
    engine->RunMouseMove(0, 0, &part, board.get(), nullptr, 1, 1, 1, nullptr);
    // The text is decoded, not widened byte by byte.
    EXPECT_EQ(engine->PartInfoText, platform::Utf8ToUtf16(part.GetInfoText()));
    EXPECT_NE(engine->PartInfoText.find(u"時計"), std::u16string::npos);
    engine->RunMouseMove(5, 5, nullptr, board.get(), nullptr, 0, 1, 1, nullptr);
    EXPECT_TRUE(engine->PartInfoText.empty());
}

TEST_F(PointerTest, AMovablePartFollowsThePointerFromWhereThePressFoundIt) {
    TObj& piece = AddPart("Piece");
    piece.Settings.DragByte() = 1;  // "移動"
    piece.X = 40;
    piece.Y = 10;
    Press(piece, 40, -10);
    // The run tick repeats the step at the press point before the pointer moves: nothing changes.
    engine->DragObject(40, -10, nullptr);
    EXPECT_EQ(piece.X, 40);
    EXPECT_EQ(piece.Y, 10);
    engine->DragObject(70, -30, nullptr);
    engine->DragObject(90, -40, nullptr);
    EXPECT_EQ(piece.X, 90);
    EXPECT_EQ(piece.Y, 40);
    Release(90, -40);
    EXPECT_EQ(engine->GetCurrentContact().DragPart, nullptr);
    // A drag is no click.
    EXPECT_EQ(engine->GetCurrentContact().Moved, 1);
}

TEST_F(PointerTest, TurningALinkPartScrubsItsParentBetweenThePagesOfItsAngles) {
    TObj& dial = AddPart("Dial");
    TObj& link = LinkPart(dial, 6, {At(0, 0, 0), At(0, 0, kPi / 2), At(0, 0, kPi)});
    Press(link, 100, 0);
    engine->DragObject(100, 0, nullptr);
    EXPECT_EQ(dial.PagePos, 0);
    // An eighth of a turn counter-clockwise (up on the screen) turns the part to pi/4.
    engine->DragObject(71, -71, nullptr);
    EXPECT_NEAR(dial.PagePos, 0.5, 1e-9);
    // A further quarter turn reaches the third placement.
    engine->DragObject(-71, -71, nullptr);
    EXPECT_NEAR(dial.PagePos, 1.5, 1e-9);
    Release(-71, -71);
}

TEST_F(PointerTest, TurningALinkPartBetweenTwoFartherPlacementsLeansTowardTheNearerNeighbour) {
    // Page 1 holds the largest angle; its neighbours on pages 0 and 2 both lie below the part's
    // angle, page 2 much nearer.  The position lies between pages 1 and 2, not between 0 and 1.
    TObj& dial = AddPart("Dial");
    TObj& link = LinkPart(dial, 6, {At(0, 0, 0), At(0, 0, 1.0), At(0, 0, 0.8)});
    Press(link, 1000, 0);
    engine->DragObject(606, -796, nullptr);
    const double theta = std::atan2(796.0, 606.0);
    ASSERT_GT(theta, 0.9);
    ASSERT_LT(theta, 1.0);
    EXPECT_NEAR(dial.PagePos, 1 + (1.0 - theta) / ((1.0 - theta) + (theta - 0.8)), 1e-9);
    Release(606, -796);
}

TEST_F(PointerTest, DraggingALinkPartHalfwayBetweenTwoPlacesScrubsHalfwayBetweenTheirPages) {
    TObj& path = AddPart("Path");
    TObj& link = LinkPart(path, 5, {At(0, 0), At(100, 0), At(200, 0)});
    path.ChangePagePos(nullptr, -1, 1);
    ASSERT_EQ(link.X, 100);
    Press(link, 100, 0);
    engine->DragObject(150, 0, nullptr);
    EXPECT_NEAR(path.PagePos, 1.5, 1e-9);
    // The link part is not written: it follows its placements.
    EXPECT_NEAR(link.X, 150, 1e-9);
    Release(150, 0);
}

TEST_F(PointerTest, ClickingALinkPartShownOnlyHereAddsAPageWhenTheBoardMayBeEdited) {
    for (const bool editable : {true, false}) {
        DrawingToolsOn = editable;
        TObj& stack = AddPart("Stack");
        TObj& link = LinkPart(stack, 7, {At(20, 30, 0.5)});
        ASSERT_EQ(stack.PageCount(), 1);
        Press(link, 20, -30);
        Release(20, -30);
        if (!editable) {
            EXPECT_EQ(stack.PageCount(), 1);
            EXPECT_EQ(stack.CurPage, 0);
            continue;
        }
        ASSERT_EQ(stack.PageCount(), 2);
        const TPlacement* added = link.FindPlacement(1);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->X, 20);
        EXPECT_EQ(added->Y, 30);
        // A whole turn less: the glide turns the part once round.
        EXPECT_NEAR(added->Angle, 0.5 - 2 * kPi, 1e-12);
        EXPECT_TRUE(stack.Settings.GlideRunning() != 0 || stack.CurPage == 1);
        EXPECT_EQ(stack.Settings.GlideRunning() != 0 ? stack.TargetPage() : stack.CurPage, 1);
    }
    DrawingToolsOn = false;
}

TEST_F(PointerTest, APartDroppedOnALinkPartTravelsToTheTargetPageAtTheLinksOffset) {
    TObj& stack = AddPart("Stack");
    TObj& link = LinkPart(stack, 7, {At(0, 0), At(100, 50)});
    TObj& card = *new TObj(&stack, "Card", KindControl, 0);
    card.X = stack.PageList[0].Placements.back()->X = 10;
    card.Y = stack.PageList[0].Placements.back()->Y = 20;
    // As the release hands a drop to the link part: the dropped part held, parent mode 7.
    TTouchData& contact = engine->GetCurrentContact();
    contact.DragPart = &card;
    contact.PressMode = 0x70;
    engine->ClickObject(link, 0, nullptr, &contact);
    const TPlacement* moved = card.FindPlacement(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->X, 110);
    EXPECT_EQ(moved->Y, 70);
    // It left the page it was dropped on.
    EXPECT_EQ(card.FindPlacement(0), nullptr);
    EXPECT_EQ(stack.Settings.GlideRunning() != 0 ? stack.TargetPage() : stack.CurPage, 1);
    contact.DragPart = nullptr;
}

TEST_F(PointerTest, PullingAHandleScalesThePartAboutTheOppositeSide) {
    struct Case {
        std::int16_t handle;
        std::int32_t pressX, pressY, toX, toY;
        double scaleX, scaleY, x, y;
    };
    // A 100 x 50 part at the centre: its right handle at (50, 0), its bottom-right one at (50, 25).
    const Case cases[] = {
        {6, 50, 0, 150, 0, 2, 1, 50, 0},                // twice as wide, the left side stays at -50
        {6, 50, 0, -150, 0, -1, 1, -100, 0},            // pulled past the left side: mirrored
        {6, 50, 0, -50, 0, -0.01, 1, -50.5, 0},         // never narrower than one pixel
        {7, 50, 25, 100, 25, 1.25, 1.25, 12.5, -6.25},  // a corner takes the mean factor of both axes
    };
    for (const Case& c : cases) {
        TObj& part = AddPart("Box");
        part.SetSize(100, 50, nullptr);
        part.Settings.DragByte() = 3;  // "移動・変形"
        engine->RunMouseMove(c.pressX, c.pressY, &part, board.get(), nullptr, c.handle, 1, 1, nullptr);
        engine->RunMouseDown(c.pressX, c.pressY, &part, board.get(), c.handle, 0, 1, 1, nullptr);
        engine->DragObject(c.pressX, c.pressY, nullptr);
        EXPECT_EQ(part.ScaleX, 1) << c.toX;
        engine->DragObject(c.toX, c.toY, nullptr);
        EXPECT_NEAR(part.ScaleX, c.scaleX, 1e-9) << c.toX;
        EXPECT_NEAR(part.ScaleY, c.scaleY, 1e-9) << c.toX;
        EXPECT_NEAR(part.X, c.x, 1e-9) << c.toX;
        EXPECT_NEAR(part.Y, c.y, 1e-9) << c.toX;
        Release(c.toX, c.toY);
    }
}

TEST_F(PointerTest, AHandleTurnsThePartFreelyAtItsPressDistanceAndIn15DegreeStepsFartherOut) {
    TObj& part = AddPart("Wheel");
    part.SetSize(100, 50, nullptr);
    part.Settings.DragByte() = 2;  // "移動・回転"
    engine->RunMouseMove(50, 0, &part, board.get(), nullptr, 6, 1, 1, nullptr);
    engine->RunMouseDown(50, 0, &part, board.get(), 6, 0, 1, 1, nullptr);
    engine->DragObject(50, 0, nullptr);
    EXPECT_EQ(part.Angle, 0);
    // 50 degrees counter-clockwise at the press distance of 50 pixels from the centre.
    const double a = 50 * kPi / 180;
    const auto at = [&](double r) {
        engine->DragObject(static_cast<std::int32_t>(std::lround(r * std::cos(a))),
                           static_cast<std::int32_t>(std::lround(-r * std::sin(a))), nullptr);
    };
    at(50);
    EXPECT_NEAR(part.Angle, a, 0.02);
    // More than a handle size farther out the angle snaps to 45 degrees.
    at(80);
    EXPECT_NEAR(part.Angle, kPi / 4, 1e-9);
    EXPECT_EQ(part.ScaleX, 1);
    Release(0, 0);
}

// Kind data of a tool part that keeps the contacts its drags were handed.
class RecordingTool final : public TKindData {
public:
    using TKindData::TKindData;
    void DragByContact(const TToolContact& contact) override { drags.push_back(contact); }
    std::vector<TToolContact> drags;
};

TEST_F(PointerTest, AToolPartThatIsNotSelectedIsDraggedByItsOwnKind) {
    TObj& tool = AddPart("Ruler", KindTool);
    tool.Settings.DragByte() = 1;
    tool.X = 30;
    tool.Y = 10;
    auto kind = std::make_unique<RecordingTool>(tool);
    RecordingTool& drags = *kind;
    tool.KindData = std::move(kind);
    engine->RunMouseMove(30, -10, &tool, board.get(), nullptr, 8, 1, 1, nullptr);
    engine->RunMouseDown(30, -10, &tool, board.get(), 8, 0, 1, 1, nullptr);
    engine->DragObject(50, -40, nullptr);
    ASSERT_EQ(drags.drags.size(), 1u);
    const TToolContact& c = drags.drags[0];
    EXPECT_EQ(c.HitCode, 8);
    EXPECT_EQ(c.PressX, 30);
    EXPECT_EQ(c.PressY, -10);
    EXPECT_EQ(c.LastX, 50);
    EXPECT_EQ(c.LastY, -40);
    EXPECT_EQ(c.StartX, 30);
    EXPECT_EQ(c.StartY, -10);
    // The board's frame maps the view point straight into the parent's.
    EXPECT_EQ(c.ParentTransform.m[0], 1);
    EXPECT_EQ(c.ParentTransform.m[4], 1);
    // The engine leaves the part to its kind.
    EXPECT_EQ(tool.X, 30);
    EXPECT_EQ(tool.Y, 10);
    Release(50, -40);

    // Selected in run mode, the part drags as any other part does.
    engine->SelectRunObject(&tool);
    engine->RunMouseMove(30, -10, &tool, board.get(), nullptr, 1, 1, 1, nullptr);
    engine->RunMouseDown(30, -10, &tool, board.get(), 1, 0, 1, 1, nullptr);
    engine->DragObject(50, -40, nullptr);
    EXPECT_EQ(drags.drags.size(), 1u);
    EXPECT_EQ(tool.X, 50);
    EXPECT_EQ(tool.Y, 40);
    Release(50, -40);
}

// A table that takes every press in its input area and records the points it was given.
class InputTable final : public TRunTablesNone {
public:
    bool TableTakesInput(TObj&) override { return true; }
    std::int32_t TableFirstDisplayType(TObj&) override { return firstDisplayType; }
    bool TableHandleMouse(TObj&, double x, double y, bool, std::int32_t, std::int32_t) override {
        calls.push_back({"press", x, y});
        return true;
    }
    bool TableHandleMouseDrag(TObj&, double x, double y, std::int32_t, std::int32_t) override {
        calls.push_back({"drag", x, y});
        return true;
    }
    bool TableHandleMouseUp(TObj&, double x, double y, std::int32_t, std::int32_t) override {
        calls.push_back({"release", x, y});
        return false;
    }
    struct Call {
        std::string what;
        double x, y;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    std::int32_t firstDisplayType = 1;
};

// A chart keeps the drag; a grid keeps it unless a drag would move its part (the board's own drag
// mode does not count, the board is never dragged).
TEST_F(PointerTest, PressDragAndReleaseInATablesInputAreaReachTheTableInItsOwnFrame) {
    struct Case {
        std::int32_t displayType;
        std::uint8_t partDragMode;
        bool tableKeepsTheDrag;
    };
    board->Settings.DragByte() = 4;
    int n = 0;
    for (const Case& k : {Case{1, 4, true}, Case{0, 0, true}, Case{0, 4, false}}) {
        InputTable table;
        table.firstDisplayType = k.displayType;
        platform::SlotOf<TRunTables>().installed = &table;
        TObj& grid = AddPart("Grid" + std::to_string(n++), KindTable);
        grid.X = 50;
        grid.Settings.DragByte() = k.partDragMode;
        engine->RunMouseMove(60, 5, &grid, board.get(), nullptr, 10, 1, 1, nullptr);
        engine->RunMouseDown(60, 5, &grid, board.get(), 10, 0, 1, 1, nullptr);
        engine->DragObject(70, 5, nullptr);
        Release(70, 5);
        platform::SlotOf<TRunTables>().installed = &kinds;
        if (k.tableKeepsTheDrag) {
            EXPECT_EQ(table.calls,
                      (std::vector<InputTable::Call>{{"press", 10, 5}, {"drag", 20, 5}, {"release", 20, 5}}))
                << n;
            EXPECT_EQ(grid.X, 50) << n;
        } else {
            EXPECT_EQ(table.calls.front(), (InputTable::Call{"press", 10, 5})) << n;
            EXPECT_EQ(grid.X, 60) << n;
        }
    }
}

// The left button as the main window holds it.
class HeldButtonWindow final : public TRunMainWindowNone {
public:
    bool LeftButtonHeld() override { return held; }
    bool held = false;
};

// A table that is on only while it is held down (a calculation's push button): the press turns its
// hover on and reaches the table in its own frame, which writes the pressed value; the release
// turns the hover off, which clears it, and is no release of the table's own.
TEST_F(PointerTest, ATableHeldDownHoversAndIsPressedUntilTheRelease) {
    struct HoverTable final : TRunTablesNone {
        bool TableTakesInput(TObj&) override { return true; }
        std::int32_t TableFirstDisplayType(TObj&) override { return 8; }
        bool TableHandleMouse(TObj&, double x, double y, bool, std::int32_t, std::int32_t) override {
            calls.push_back("press " + std::to_string(static_cast<int>(x)) + "," +
                            std::to_string(static_cast<int>(y)));
            return false;
        }
        bool TableHandleMouseUp(TObj&, double, double, std::int32_t, std::int32_t) override {
            calls.push_back("release");
            return false;
        }
        void TableHoverInput(TObj&, bool over, TObj*) override { calls.push_back(over ? "over" : "off"); }
        std::vector<std::string> calls;
    } table;
    HeldButtonWindow window;
    platform::SlotOf<TRunTables>().installed = &table;
    platform::SlotOf<TRunMainWindow>().installed = &window;
    TObj& button = AddPart("Go", KindTable);
    button.X = 50;
    button.SetMouseMode(2, nullptr);
    engine->RunMouseMove(60, 5, &button, board.get(), nullptr, 10, 1, 1, nullptr);
    window.held = true;
    engine->RunMouseDown(60, 5, &button, board.get(), 10, 0, 1, 1, nullptr);
    EXPECT_EQ(table.calls, (std::vector<std::string>{"over", "press 10,5"}));
    window.held = false;
    Release(60, 5);
    EXPECT_EQ(table.calls, (std::vector<std::string>{"over", "press 10,5", "off"}));
    platform::SlotOf<TRunMainWindow>().installed = nullptr;
    platform::SlotOf<TRunTables>().installed = &kinds;
}

// A link part in parent mode 8 leaves its parent gliding on to each next page that shows it, at the
// link's page time, until its two runs have wrapped round to the first page twice; in mode 7 the
// glide ends at the target page.
TEST_F(PointerTest, TheEndOfALinksGlideFollowsTheLinkOnInParentMode8Only) {
    struct Case {
        std::uint8_t parentMode;
        // The parent's current page, step by step (the last wrap ends the glide within its step).
        std::vector<std::int32_t> pages;
    };
    const Case cases[] = {{8, {0, 1, 2, 0, 1, 0}}, {7, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentMode);
        TObj& stack = AddPart("Stack");
        TObj& link = LinkPart(stack, c.parentMode, {At(0, 0), At(100, 0), At(200, 0)});
        link.Settings.AnimCount() = 2;
        link.Settings.SetDefaultPageTime(100);
        engine->ClickObject(link, -1, nullptr, nullptr);
        EXPECT_EQ(stack.AnimDriver, c.parentMode == 8 ? &link : nullptr);
        EXPECT_EQ(stack.AnimStepTime, 100);
        EXPECT_EQ(stack.Settings.RunsLeft(), 2);
        std::vector<std::int32_t> pages;
        for (int step = 0; step < 1000 && stack.Settings.GlideRunning() != 0; ++step) {
            engine->AdvanceAnimations();
            if (pages.empty() || pages.back() != stack.CurPage) pages.push_back(stack.CurPage);
        }
        EXPECT_EQ(stack.Settings.GlideRunning(), 0);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(stack.AnimDriver, nullptr);
    }
}

// The main window's answer whether it is an overlay window.
class OverlayQuery final : public TRunMainWindowNone {
public:
    bool OverlayWindow() override { return overlay; }
    bool overlay = false;
};

TEST_F(PointerTest, ThePointerOverEmptyBoardInAnOverlayWindowShowsTheOverlayArrow) {
    const std::int16_t arrow = CURDEFQz, clickable = CURPTOFF;
    CURDEFQz = 1038;
    CURPTOFF = 1000;
    OverlayQuery window;
    platform::SlotOf<TRunMainWindow>().installed = &window;
    TObj& button = AddPart("Button");
    button.Settings.MouseByte() = 1;
    struct Case {
        bool overlay;
        bool overButton;
        std::int16_t cursor;
    };
    const Case cases[] = {{true, false, 1038}, {false, false, 0}, {true, true, 1000}, {false, true, 1000}};
    int control = 0;
    std::int32_t x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overlay << c.overButton);
        window.overlay = c.overlay;
        platform::Cursors().ShowCursor(999);
        x += 5;  // the pointer moved
        engine->RunMouseMove(x, 0, c.overButton ? &button : nullptr, board.get(), &control, 1, 1, 1, nullptr);
        EXPECT_EQ(platform::Cursors().ShownCursor(), c.cursor);
    }
    platform::SlotOf<TRunMainWindow>().installed = nullptr;
    CURDEFQz = arrow;
    CURPTOFF = clickable;
}

}  // namespace
}  // namespace tallisk::test
