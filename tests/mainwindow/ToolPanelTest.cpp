// A second press on the active tool's button: the pen, eraser and scissors panels get the tool's
// values and their answers change the tool, the drawing or nothing, as the program's own start-up
// connects them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "board/ToolPanels.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "container/PFile.h"
#include "dialogs/ToolButtonActions.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

constexpr std::uint8_t kToolPanelCommand = 24;

// The panel a person would answer: it records what it was shown and answers as told.
class TAnsweringPanels final : public TPenPanel, public TScissorsPanel {
public:
    void ShowPenPanel(TPenPanelValues& values) override {
        shownPen.push_back(values);
        values = penAnswer;
    }
    bool PenPanelShown() override { return penShown; }
    std::int32_t ShowScissorsPanel() override {
        ++scissorsShown;
        return scissorsAnswer;
    }
    std::vector<TPenPanelValues> shownPen;
    TPenPanelValues penAnswer;
    std::int32_t scissorsShown = 0;
    std::int32_t scissorsAnswer = -1;
    bool penShown = false;
};

class ToolPanelTest : public ::testing::Test {
protected:
    ToolPanelTest() {
        EXPECT_TRUE(engines_.Ready());
        window.resize(400, 300);
        window.View().SetBoard(test::WindowTestEnv::NewBoard(400, 300));
        BoardRunning = 1;
        DrawingToolsOn = true;
        QzExeDM->AttachBoard(&Board());
        env_.ui.boxes.Clear();
        keptPen_ = platform::SlotOf<TPenPanel>().installed;
        keptScissors_ = platform::SlotOf<TScissorsPanel>().installed;
    }
    ~ToolPanelTest() override {
        platform::SlotOf<TPenPanel>().installed = keptPen_;
        platform::SlotOf<TScissorsPanel>().installed = keptScissors_;
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
        StandaloneProgramMode = false;
    }
    TObj& Board() { return *window.BoardRoot(); }
    void AnswerWith(TAnsweringPanels& panels) {
        platform::SlotOf<TPenPanel>().installed = &panels;
        platform::SlotOf<TScissorsPanel>().installed = &panels;
    }
    void SecondPress(std::int32_t tool) {
        QzExeDM->SetTool(tool);
        window.PostCommand(0, 0, kToolPanelCommand);
        window.RunUpdateCycle();
    }
    bool SettingsWritten() { return Board().PFile->HasFile(TBoardSettings::StreamName); }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
    TPenPanel* keptPen_ = nullptr;
    TScissorsPanel* keptScissors_ = nullptr;
};

// A pen slot's panel sees the slot's colour in pixel order; an answer changes the slot, a cancel
// leaves it, and both write the settings into the board.
TEST_F(ToolPanelTest, APenPanelsAnswerChangesTheSlotAndACancelLeavesIt) {
    const std::size_t slot = static_cast<std::size_t>(ToolPenFirst + 1 - ToolEraser);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        QzExeDM->PenColour[slot] = 0x00CC6633;  // platform order: red 0x33, blue 0xCC
        QzExeDM->PenKind[slot] = static_cast<std::int8_t>(PenKindPen);
        QzExeDM->PenSize[slot] = 3;
        QzExeDM->PenOptions[slot] = 0;
        TAnsweringPanels panels;
        panels.penAnswer = {false, cancel ? -1 : 0, 0x00112233, PenKindMarker, 5, 4};
        AnswerWith(panels);
        Board().PFile->DeleteFile(TBoardSettings::StreamName);
        SecondPress(ToolPenFirst + 1);

        ASSERT_EQ(panels.shownPen.size(), 1u);
        const TPenPanelValues& shown = panels.shownPen[0];
        EXPECT_FALSE(shown.EraserMode);
        EXPECT_EQ(shown.Result, -1);
        EXPECT_EQ(shown.Colour, 0x003366CCu);
        EXPECT_EQ(shown.Kind, PenKindPen);
        EXPECT_EQ(shown.Size, 3);
        EXPECT_EQ(QzExeDM->PenColour[slot], cancel ? 0x00CC6633u : 0x00332211u);
        EXPECT_EQ(QzExeDM->PenKind[slot], cancel ? PenKindPen : PenKindMarker);
        EXPECT_EQ(QzExeDM->PenSize[slot], cancel ? 3 : 5);
        EXPECT_EQ(QzExeDM->PenOptions[slot], cancel ? 0 : 4);
        EXPECT_TRUE(SettingsWritten());
    }
}

// The eraser's "前面をクリア" clears the drawn layer and keeps the eraser's size.
TEST_F(ToolPanelTest, TheErasersClearingActionClearsTheLayerAndKeepsTheSize) {
    QzExeDM->SelectPageLayer();
    QzExeDM->DrawScriptLine(10, 10, 200, 10, 0x000000, 5);
    const auto inked = [] {
        if (!QzExeDM->LayerPixels) return false;
        const std::int64_t count = std::int64_t{QzExeDM->LayerWidth} * QzExeDM->LayerHeight;
        for (std::int64_t i = 0; i < count; ++i)
            if (QzExeDM->LayerPixels[i] != 0) return true;
        return false;
    };
    ASSERT_TRUE(inked());
    QzExeDM->PenSize[0] = 4;
    TAnsweringPanels panels;
    panels.penAnswer = {true, 1, 0, 0, 4, 0};
    AnswerWith(panels);
    SecondPress(ToolEraser);

    ASSERT_EQ(panels.shownPen.size(), 1u);
    EXPECT_TRUE(panels.shownPen[0].EraserMode);
    EXPECT_EQ(panels.shownPen[0].Size, 4);
    EXPECT_FALSE(inked()) << "the drawing layer was not cleared";
    EXPECT_EQ(QzExeDM->PenSize[0], 4);
}

// The scissors' panel opens for the scissors, but not on a board that is a standalone program.
TEST_F(ToolPanelTest, TheScissorsPanelOpensExceptOnAStandaloneProgramBoard) {
    for (const bool standalone : {false, true}) {
        StandaloneProgramMode = standalone;
        TAnsweringPanels panels;
        AnswerWith(panels);
        SecondPress(ToolScissors);
        EXPECT_EQ(panels.scissorsShown, standalone ? 0 : 1) << (standalone ? "standalone" : "board");
    }
}

// The scissors panel's "描画を部品に変換" makes the drawing into a part on the page.
TEST_F(ToolPanelTest, TheScissorsDrawingToPartsMakesTheInkAPart) {
    QzExeDM->SelectPageLayer();
    QzExeDM->DrawScriptLine(40, 40, 120, 40, 0x000000, 5);
    const std::size_t before = Board().Children.size();
    TAnsweringPanels panels;
    panels.scissorsAnswer = 4;
    AnswerWith(panels);
    SecondPress(ToolScissors);
    EXPECT_EQ(Board().Children.size(), before + 1);
}

// A second press while a dialog is open closes that dialog and opens no panel.
TEST_F(ToolPanelTest, ASecondPressWhileADialogIsOpenClosesIt) {
    QDialog open(&window);
    open.show();
    Forms().SetOpenModalDialog(static_cast<QWidget*>(&open));
    TAnsweringPanels panels;
    AnswerWith(panels);
    SecondPress(ToolPenFirst);
    Forms().SetOpenModalDialog(nullptr);
    EXPECT_FALSE(open.isVisible());
    EXPECT_TRUE(panels.shownPen.empty());
}

// The part action panel's preset codes (here: a copy of the page after it) wait while the pen panel
// is on the screen, and asked from inside one long operation they let the queued commands run first.
TEST_F(ToolPanelTest, ThePartActionWaitsForThePenPanelAndLetsQueuedCommandsRunFirst) {
    TAnsweringPanels panels;
    AnswerWith(panels);
    const std::size_t pages = Board().PageList.size();

    panels.penShown = true;
    ToolButtonHost().RunPartAction(4);
    EXPECT_EQ(Board().PageList.size(), pages) << "nothing while the pen panel is open";

    panels.penShown = false;
    QzExeDM->SetTool(ToolPenFirst);
    window.PostCommand(0, 0, kToolPanelCommand);
    WorkNesting = 1;
    ToolButtonHost().RunPartAction(4);
    const std::int32_t nesting = WorkNesting;
    WorkNesting = 0;
    EXPECT_EQ(nesting, 1) << "the long operation's mark comes back";
    EXPECT_EQ(panels.shownPen.size(), 1u) << "the queued panel command ran";
    EXPECT_EQ(Board().PageList.size(), pages + 1);
}

}  // namespace
}  // namespace tallisk
