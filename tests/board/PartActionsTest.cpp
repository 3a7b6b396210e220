// The part action panel's work on the engine: duplicates, parts placed on further pages, and the
// commands that act on a part or on every part of the shown page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestEnv.h"
#include "board/CutParts.h"
#include "kinds/Kinds.h"
#include "parts/ObjData.h"

namespace tallisk {
namespace {

using test::EngineEnv;

// Keeps two logs that the tests read back, text commands and the names of added parts. Tests
// compare whole vectors with them, so a surplus notification fails as surely as a missing one.
class TextCommandHub final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void NotifyTextCommand(TObj&, std::int32_t code, const std::string& text, TObj*, std::int32_t,
                           const std::string&) override {
        commands.push_back(std::to_string(code) + " " + text);
    }
    void NotifyObjReplaced(TObj* oldPart, TObj* newPart, std::int32_t, TObj*) override {
        // A null old part with a new one marks an addition. A replacement has both, and a call
        // without a new part adds nothing, so neither is logged.
        if (!oldPart && newPart) added.push_back(newPart->Name);
    }
    std::vector<std::string> commands;
    std::vector<std::string> added;
};

// What was compiled, and whether its statements were to run afterwards.
class CompileRecorder final : public TProgServicesNone {
public:
    void CompileObject(TObj& part, bool run) override { compiled.emplace_back(part.Name, run); }
    std::vector<std::pair<std::string, bool>> compiled;
};

class PartActionsTest : public ::testing::Test {
protected:
    PartActionsTest() {
        RegisterImageKind();
        SetChangeHub(&hub);
    }
    ~PartActionsTest() override {
        // The hub is a member and dies after this body, so it is taken off first; otherwise the
        // global pointer would outlast it. The kinds are unregistered so that they do not carry
        // over to the next test.
        SetChangeHub(nullptr);
        for (const std::int32_t kind : {KindImage, KindImage8}) UnregisterKindData(kind);
    }
    // Makes a 20 by 20 image part with the board as parent. X and Y count from the board's centre,
    // with Y growing upward.
    TObj& Picture(const std::string& name, double x, double y) {
        TObj& part = *new TObj(env.board.get(), name, KindImage, 0x8000);
        part.SetSize(20, 20, nullptr);
        part.SetX(x);
        part.SetY(y);
        return part;
    }
    // Compares addresses, so a copy with equal contents does not count. The page number is not
    // range-checked, which is why tests assert PageCount before asking about a page they expect to
    // be new.
    static bool PlacedOn(const TObj& parent, std::int32_t page, const TObj& part) {
        for (const auto& placement : parent.PageList[static_cast<std::size_t>(page)].Placements)
            if (placement->Child == &part) return true;
        return false;
    }

    EngineEnv env{200, 150, 2};
    TQzExeDM& dm = env.engine;
    TextCommandHub hub;
};

TEST_F(PartActionsTest, ADuplicateLandsEightRightAndEightDownAndCanBeDragged) {
    TObj& ball = Picture("Ball", 30, 40);
    TObj* copy = dm.DuplicatePart(ball);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &ball);
    EXPECT_EQ(copy->Parent, env.board.get());
    EXPECT_DOUBLE_EQ(copy->X, 38);
    // Y grows upward, so eight down from 40 is 32, while eight right from 30 is 38.
    EXPECT_DOUBLE_EQ(copy->Y, 32);
    // The test has given Ball no drag mode, yet the copy must report 4; once Ball has mode 2, the
    // copy below keeps 2.
    EXPECT_EQ(DragModeOf(*copy), 4);
    EXPECT_TRUE(PlacedOn(*env.board, env.board->CurPage, *copy));
    EXPECT_EQ(hub.added, std::vector<std::string>{copy->Name});
    // A copy of a movable part keeps its own drag mode.
    SetDragMode(ball, 2);
    EXPECT_EQ(DragModeOf(*dm.DuplicatePart(ball)), 2);
    EXPECT_EQ(dm.DuplicatePart(*env.board), nullptr) << "the board has no parent to copy into";
}

TEST_F(PartActionsTest, ADuplicateRunsItsStatementsOnceLikeANewPart) {
    TObj& ball = Picture("Ball", 30, 40);
    CompileRecorder compiler;
    SetProgServices(&compiler);
    TObj* copy = dm.DuplicatePart(ball);
    // The recorder is a local, so it is detached before the first ASSERT, which could leave the
    // test early with the recorder still installed.
    SetProgServices(nullptr);
    ASSERT_NE(copy, nullptr);
    const std::pair<std::string, bool> ranOnce{copy->Name, true};
    EXPECT_NE(std::find(compiler.compiled.begin(), compiler.compiled.end(), ranOnce), compiler.compiled.end());
}

TEST_F(PartActionsTest, PlacingOnTheNextPageAtTheLastPageAddsAPageAndShowsIt) {
    TObj& ball = Picture("Ball", 10, 10);
    // Pages count from 0, so page 1 is the last of the two the fixture creates and there is no
    // next page to use yet.
    env.board->CurPage = 1;
    env.board->PagePos = 1;
    ASSERT_EQ(env.board->PageCount(), 2);
    dm.PlacePartOnNextPage(ball);
    ASSERT_EQ(env.board->PageCount(), 3);
    EXPECT_EQ(env.board->CurPage, 2);
    EXPECT_TRUE(PlacedOn(*env.board, 2, ball));
}

TEST_F(PartActionsTest, PlacingOnEveryPageKeepsThePlaceAndRemovingTakesItOffEveryPage) {
    TObj& ball = Picture("Ball", 12, -7);
    dm.PlacePartOnEveryPage(ball);
    for (std::int32_t page = 0; page < env.board->PageCount(); ++page) {
        ASSERT_TRUE(PlacedOn(*env.board, page, ball)) << page;
        TObj* shown = &ball;
        // A page's placement has its own X and Y, so the position is read page by page. Two
        // different values, one of them negative, would show up swapped or reset coordinates.
        EXPECT_DOUBLE_EQ(shown->FindPlacement(page)->X, 12);
        EXPECT_DOUBLE_EQ(shown->FindPlacement(page)->Y, -7);
    }
    dm.RemovePartFromEveryPage(ball);
    for (std::int32_t page = 0; page < env.board->PageCount(); ++page)
        EXPECT_FALSE(PlacedOn(*env.board, page, ball)) << page;
}

// The board stands for its shown page: the command reaches every part placed there.
TEST_F(PartActionsTest, CommandsOnTheBoardActOnEveryPartOfTheShownPage) {
    TObj& a = Picture("A", 0, 0);
    TObj& b = Picture("B", 30, 0);
    a.SetScaleX(0.5);
    b.SetScaleX(2);
    std::vector<std::string> reached;
    dm.ForPartOrPageParts(*env.board, [&](TObj& part) {
        reached.push_back(part.Name);
        part.SetMouseDragMode(4, nullptr);
        BakePart(part, true);
    });
    EXPECT_EQ(reached, (std::vector<std::string>{"A", "B"}));
    for (TObj* part : {&a, &b}) {
        EXPECT_EQ(DragModeOf(*part), 4) << part->Name;
        EXPECT_DOUBLE_EQ(part->ScaleX, 1.0) << part->Name;
    }
    // Baking moves the scale into the size and leaves scale 1: 20 * 0.5 gives 10 for A, 20 * 2
    // gives 40 for B.
    EXPECT_EQ(a.Width, 10);
    EXPECT_EQ(b.Width, 40);
    EXPECT_EQ(hub.commands, (std::vector<std::string>{"61 1", "61 1"}));
    reached.clear();
    dm.ForPartOrPageParts(a, [&](TObj& part) { reached.push_back(part.Name); });
    EXPECT_EQ(reached, std::vector<std::string>{"A"}) << "a part alone";
}

TEST_F(PartActionsTest, AnEmptyLayerAndABlankBackgroundShowNothingToTurnIntoParts) {
    EXPECT_TRUE(dm.FrontLayerEmpty());
    EXPECT_TRUE(dm.BackgroundEmpty(env.board.get())) << "a board that is no picture";
    dm.LayerPixels[5 * dm.LayerWidth + 5] = 200;
    EXPECT_FALSE(dm.FrontLayerEmpty());
    TObj& back = Picture("Back", 0, 0);
    TImg picture(20, 20);
    picture.Fill(0);
    back.KindData->SetPageImage(0, picture, nullptr);
    EXPECT_TRUE(dm.BackgroundEmpty(&back));
    // Opaque black has all colour bits zero; the alpha in the top byte alone tells it from the
    // cleared picture, so the check has to look at alpha.
    picture.Row(3)[4] = 0xFF000000u;
    back.KindData->SetPageImage(0, picture, nullptr);
    EXPECT_FALSE(dm.BackgroundEmpty(&back));
}

// A copied page shows the parts of the page it copies.
TEST_F(PartActionsTest, ACopyOfThePageHoldsItsParts) {
    TObj& ball = Picture("Ball", 12, -7);
    env.board->CurPage = 0;
    dm.InsertBoardPage(nullptr, true, true);
    ASSERT_EQ(env.board->PageCount(), 3);
    EXPECT_EQ(env.board->CurPage, 1);
    ASSERT_TRUE(PlacedOn(*env.board, 1, ball));
    EXPECT_DOUBLE_EQ(ball.FindPlacement(1)->X, 12);
    EXPECT_TRUE(PlacedOn(*env.board, 0, ball));
    // The copy goes in right after page 0, which moves the old, empty page 1 to index 2.
    EXPECT_FALSE(PlacedOn(*env.board, 2, ball));
}

}  // namespace
}  // namespace tallisk
