// Tool buttons at work in the program as its start-up connects them: a button dragged off the bar
// becomes a push-button part whose script presses it, and a custom button's click runs its action.
#include <gtest/gtest.h>

#include <string>

#include "WindowTestEnv.h"
#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/ToolButtonCatalogue.h"
#include "machine/BoardCommandServices.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

// Saves an empty 320 by 240 board to disk, opens it through the window's start-up path, and then
// asks the tool button catalogue for parts at given window points. The tests read the result back
// from the board's child list: script, size, connector, picture and position. The last test
// presses bar buttons by key name and watches the page position. Path, running flag and program
// mode are globals shared with other tests, so they have to be put back.
class ToolButtonPartTest : public ::testing::Test {
protected:
    ToolButtonPartTest() {
        EXPECT_TRUE(engines_.Ready());
        // The file has to exist, and DocumentPath has to name it, before OpenStartBoard runs.
        EXPECT_EQ(test::WindowTestEnv::NewBoard(320, 240)->SaveAsImageBoard(env_.Folder() + "/buttons.jpeg"), 0);
        window_.resize(320, 240);
        window_.ProgramFile = env_.Folder() + "/tallisk";
        DocumentPath = env_.Folder() + "/buttons.jpeg";
        window_.OpenStartBoard();
        window_.View().RunUpdateCycle();
        board_ = window_.BoardRoot();
    }
    ~ToolButtonPartTest() override {
        // This body runs before window_ is destroyed, so the window already knows it is closing
        // when its own destructor starts.
        window_.View().Closing = true;
        BoardRunning = 0;
        DocumentPath.clear();
    }
    // The button part made last.
    TObj* LastButton() {
        // Each match overwrites the one before, so the table part furthest along Children wins;
        // with none the result is null.
        TObj* found = nullptr;
        for (const auto& child : board_->Children)
            if (child && child->Kind == KindTable) found = child.get();
        return found;
    }

    // Members are destroyed in reverse order, so the window goes before the engines and the
    // environment. board_ is only borrowed from the window.
    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window_;
    TObj* board_ = nullptr;
};

TEST_F(ToolButtonPartTest, APenDraggedOffTheBarBecomesAButtonPartThatSetsThePen) {
    ASSERT_NE(board_, nullptr);
    ASSERT_NE(QzExeDM, nullptr);
    // Pen settings are indexed by distance from the eraser tool, not by tool number.
    const auto slot = static_cast<std::size_t>(ToolPenFirst - ToolEraser);
    QzExeDM->PenKind[slot] = 1;
    QzExeDM->PenSize[slot] = 3;
    QzExeDM->PenColour[slot] = 0x00FF0000u;
    QzExeDM->PenOptions[slot] = 0;
    ToolButtonCatalogue().MakeToolButtonPart(ToolPenFirst, 160, 120, nullptr);

    TObj* button = LastButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name.rfind("Btn", 0), 0u) << button->Name;
    // The script clears the press before it selects the tool, then sends the slot's settings; the
    // 3 in the size line is PenSize from above.
    EXPECT_EQ(button->ExprSource,
              "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"pen0\");\r\n"
              "  @Set(\"Tool\",\"pen0 type 0 0\"),\r\n"
              "  @Set(\"Tool\",\"pen0 size 3\"),\r\n"
              "  @Set(\"Tool\",\"pen0 color 24\")\r\n}\r\n");
    EXPECT_TRUE(board_->MessageList.empty()) << "the button's script does not compile";
    EXPECT_EQ(button->Width, 64);
    EXPECT_EQ(button->Height, 64);
    EXPECT_EQ(button->Settings.MouseByte(), 1);
    EXPECT_NE(button->FindPlacement(board_->CurPage), nullptr);
    ASSERT_EQ(button->Connectors.size(), 1u);
    EXPECT_EQ(button->Connectors[0]->Kind, 2);
    EXPECT_EQ(button->Connectors[0]->Radius, 10);
    EXPECT_EQ(button->Connectors[0]->RelX, 0);
    ASSERT_EQ(button->Children.size(), 1u);
    const TObj& picture = *button->Children[0];
    EXPECT_EQ(picture.Name, "BtnImg");
    EXPECT_EQ(picture.Kind, KindImage);
    EXPECT_EQ(picture.Width, 50);
    auto* table = dynamic_cast<TTableObjData*>(button->KindData.get());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->HasButtonDisplay());
}

TEST_F(ToolButtonPartTest, APartLetGoAtTheWindowsEdgeLandsInsideTheBoard) {
    ASSERT_NE(board_, nullptr);
    // One point lies beyond the top left of the 320 by 240 window, the other beyond the bottom
    // right.
    for (const auto& [x, y] : {std::pair{-50, -50}, std::pair{5000, 5000}}) {
        ToolButtonCatalogue().MakeToolButtonPart(15, x, y, nullptr);
        TObj* button = LastButton();
        ASSERT_NE(button, nullptr);
        // Half of the part's 64 units, scaled; the X scale serves for both axes.
        const double half = button->GetScaleX() * 32;
        EXPECT_GT(half, 0);
        // Board coordinates start at the centre, so X runs from -160 to 160 and Y from -120 to
        // 120; 1e-9 absorbs rounding.
        EXPECT_GE(button->X - half, -160.0 - 1e-9) << x;
        EXPECT_LE(button->X + half, 160.0 + 1e-9) << x;
        EXPECT_GE(button->Y - half, -120.0 - 1e-9) << y;
        EXPECT_LE(button->Y + half, 120.0 + 1e-9) << y;
        EXPECT_EQ(button->ExprSource, "Btn#=@d;\r\nif(Btn){\r\n  Btn=0,@d=0,@Set(\"Tool\",\"save\");\r\n}\r\n");
    }
}

TEST_F(ToolButtonPartTest, ABoardRunningAsAProgramMakesNoButtonParts) {
    ASSERT_NE(board_, nullptr);
    StandaloneProgramMode = true;
    ToolButtonCatalogue().MakeToolButtonPart(15, 100, 100, nullptr);
    // Reset before the check, since the fixture's destructor leaves this global alone.
    StandaloneProgramMode = false;
    EXPECT_EQ(LastButton(), nullptr);
}

// The bar's page buttons, pressed by their keys, turn the board's pages.
TEST_F(ToolButtonPartTest, PageButtonsPressedByKeyTurnThePages) {
    ASSERT_NE(board_, nullptr);
    board_->InsertPage(1, "", board_->NewPageId());
    // Upper case here and lower case below: the key's case does not matter.
    ToolButtonDialog().PressToolByKey("PAGEDOWN");
    window_.View().RunUpdateCycle();
    EXPECT_EQ(board_->PagePos, 1.0);
    ToolButtonDialog().PressToolByKey("pageup");
    EXPECT_EQ(board_->PagePos, 0.0);
    // An unknown key does nothing and says nothing.
    ToolButtonDialog().PressToolByKey("nowhere");
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
}

}  // namespace
}  // namespace tallisk
