// The edit panel as the program's start-up connects it: a clicked part's panel and the part
// commands it carries out, the page limit, the new-board panel and the record-end panel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <functional>
#include <string>

#include "WindowTestEnv.h"
#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/QzExePanel3.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "mainwindow/WindowNeighbours.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clipboard.h"
#include "recording/RecordingNeighbours.h"

namespace tallisk {
namespace {

class EditPanelTest : public ::testing::Test {
protected:
    explicit EditPanelTest(std::int32_t pages = 3) {
        EXPECT_TRUE(engines_.Ready());
        window.resize(400, 300);
        auto board = test::WindowTestEnv::NewBoard(400, 300);
        for (std::int32_t page = 1; page < pages; ++page) board->InsertPage(page, "", board->NewPageId());
        ball = test::WindowTestEnv::AddPicture(*board, "ball", test::Solid(40, 40, 0xFF2060C0u), 0, 0);
        window.View().SetBoard(std::move(board));
        QzExeDM->AttachBoard(&Board());
        BoardRunning = 1;
        env_.ui.boxes.Clear();
    }
    ~EditPanelTest() override {
        QzExeDM->AttachBoard(nullptr);
        window.View().Closing = true;
        BoardRunning = 0;
    }
    TObj& Board() { return *window.BoardRoot(); }
    // Runs `act` on the modal panel once it shows.
    static void OnPanel(const std::function<void(TQzExePanel3F&)>& act) {
        QTimer::singleShot(0, [act] {
            auto* panel = dynamic_cast<TQzExePanel3F*>(QApplication::activeModalWidget());
            ASSERT_NE(panel, nullptr) << "no edit panel shows";
            act(*panel);
        });
    }
    std::int32_t Run(TObj* part, std::int32_t code) {
        return BoardPartCommands().RunObjMenuCommand(part, code, code);
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
    TObj* ball = nullptr;
};

// Deleting through the panel never takes the board away: on the board it deletes the shown page;
// on a part of one page it takes the part off the page; on a part of several pages its page.
TEST_F(EditPanelTest, DeleteCodesTakeThePageOrThePart) {
    // From the last page back, so that the ball's page 0 stays.
    Board().ChangePagePos(nullptr, -1, 2);
    EXPECT_EQ(Run(&Board(), 101), -1);
    EXPECT_EQ(Board().PageCount(), 2);
    EXPECT_EQ(Run(&Board(), 119), -1);
    EXPECT_EQ(Board().PageCount(), 1);

    ball->InsertPage(1, "", ball->NewPageId());
    ball->InsertPage(2, "TrPage", ball->NewPageId());
    EXPECT_EQ(Run(ball, 127), -1);
    ASSERT_EQ(ball->PageCount(), 2);
    for (std::int32_t page = 0; page < 2; ++page)
        EXPECT_NE(ball->GetPageName(page), "TrPage") << "127 kept the TrPage page";
    EXPECT_EQ(Run(ball, 101), -1);
    EXPECT_EQ(ball->PageCount(), 1);
    EXPECT_EQ(ball->Parent, &Board());
    ASSERT_NE(ball->FindPlacement(0), nullptr);
    EXPECT_EQ(Run(ball, 101), -1);
    const auto onPage = [&](const std::string& name) {
        for (const auto& placement : Board().PageList[0].Placements)
            if (placement->Child && placement->Child->Name == name) return true;
        return false;
    };
    EXPECT_FALSE(onPage("ball")) << "a one-page part stayed on the page";
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
}

class ThousandPagesTest : public EditPanelTest {
protected:
    ThousandPagesTest() : EditPanelTest(999) {}
};

// The page-adding codes refuse a target of 1000 pages with the information box; at 999 they go on
// to the add operation.
TEST_F(ThousandPagesTest, PageAddsStopAtAThousandPages) {
    EXPECT_EQ(Run(ball, 115), 115);
    EXPECT_EQ(Run(ball, 120), 120);
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
    Board().InsertPage(999, "", Board().NewPageId());
    for (const std::int32_t code : {115, 116, 117, 120}) {
        env_.ui.boxes.Clear();
        EXPECT_EQ(Run(ball, code), -1) << code;
        EXPECT_EQ(env_.ui.boxes.Texts(),
                  std::vector<std::string>{"すでにページ数が1000以上のため追加出来ません。"})
            << code;
    }
    EXPECT_EQ(Run(ball, 128), 128) << "a plain add is no page add";
}

// The part's own switches: movable and fixed, clicks on and off, Local on the part and all inside.
TEST_F(EditPanelTest, PartCommandsSetThePartsBehaviour) {
    TObj* inner = test::WindowTestEnv::AddPicture(*ball, "inner", test::Solid(8, 8, 0xFF000000u), 0, 0);
    EXPECT_EQ(Run(ball, 18), -1);
    EXPECT_EQ(ball->Settings.DragByte() & 7, 4);
    EXPECT_EQ(Run(ball, 19), -1);
    EXPECT_EQ(ball->Settings.DragByte() & 7, 0);
    EXPECT_EQ(Run(ball, 24), -1);
    EXPECT_EQ(ball->GetMouseMode(), 1);
    EXPECT_EQ(Run(ball, 25), -1);
    EXPECT_EQ(ball->GetMouseMode(), 0);
    ball->Settings.DragByte() = 4;
    EXPECT_EQ(Run(ball, 36), -1);
    EXPECT_TRUE(ball->Local);
    EXPECT_TRUE(inner->Local);
    EXPECT_EQ(ball->Settings.DragByte() & 7, 0) << "a Local part stays draggable";
    EXPECT_EQ(Run(ball, 36), -1);
    EXPECT_FALSE(ball->Local);
    EXPECT_FALSE(inner->Local);
    EXPECT_EQ(Run(nullptr, 18), 18) << "no part, nothing done";
}

// A click on a part opens the add/replace panel at the pointer; "前へ" brings the part to the top
// of its page, and cancelling selects the part.
TEST_F(EditPanelTest, AClickedPartsPanelCarriesOutItsCommand) {
    TObj* top = test::WindowTestEnv::AddPicture(Board(), "top", test::Solid(40, 40, 0xFFC02020u), 10, 10);
    const auto order = [&] {
        std::vector<TObj*> parts;
        for (const auto& placement : Board().PageList[0].Placements) parts.push_back(placement->Child);
        return parts;
    };
    ASSERT_EQ(order().back(), top);
    std::string title;
    OnPanel([&](TQzExePanel3F& panel) {
        title = panel.windowTitle().toStdString();
        ASSERT_TRUE(panel.Button(MoveToFrontBtn)->isEnabled());
        panel.Button(MoveToFrontBtn)->click();
    });
    WindowEditPanel().ShowEditPanelAt(ball, 3, false);
    EXPECT_EQ(title, "ball");
    EXPECT_EQ(order().back(), ball) << "前へ left the part behind";

    // Cancelled: nothing changes.
    OnPanel([](TQzExePanel3F& panel) { panel.Button(DropObjCanclelBtn)->click(); });
    WindowEditPanel().ShowEditPanelAt(top, 3, false);
    EXPECT_EQ(order().back(), ball);
    EXPECT_EQ(order().size(), 2u);
}

// Command 30: the new-board panel replaces the open board with a new one of the chosen size when
// its box is ticked.
TEST_F(EditPanelTest, TheNewBoardPanelReplacesTheBoard) {
    OnPanel([](TQzExePanel3F& panel) {
        panel.QzSizeCBox->setCurrentIndex(panel.QzSizeCBox->findText("640x480"));
        panel.ClearAllPageCBox->setChecked(true);
        panel.ChangeNewQzOKBtn->click();
    });
    window.PostCommand(0, 0, 30);
    window.RunUpdateCycle();
    ASSERT_NE(window.BoardRoot(), nullptr);
    EXPECT_EQ(window.BoardRoot()->Width, 640);
    EXPECT_EQ(window.BoardRoot()->Height, 480);
    EXPECT_EQ(window.BoardRoot()->PageCount(), 1);
    EXPECT_TRUE(env_.ui.boxes.Texts().empty());
}

// A paste goes onto the board at the pointer; with the board's setting "新規追加以外の貼付け(Ctrl+V)時も
// ダイアログを表示" on, the edit panel asks first, and cancelling it pastes nothing.
TEST_F(EditPanelTest, APasteAsksInThePanelOnlyWhenTheSettingSaysSo) {
    platform::MemoryClipboard clipboard;
    clipboard.content.Text = "Hallo";
    platform::Clipboard* kept = platform::SlotOf<platform::Clipboard>().installed;
    platform::SlotOf<platform::Clipboard>().installed = &clipboard;
    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks);
        if (asks)
            QzExeDM->MiscFlags |= 1 << 6;
        else
            QzExeDM->MiscFlags &= ~(1 << 6);
        const std::size_t before = Board().Children.size();
        bool panelShown = false;
        QTimer::singleShot(0, [&] {
            auto* panel = dynamic_cast<TQzExePanel3F*>(QApplication::activeModalWidget());
            if (!panel) return;
            panelShown = true;
            panel->Button(DropObjCanclelBtn)->click();
        });
        window.PostCommand(0, 0, 25);
        window.RunUpdateCycle();
        QApplication::processEvents();
        EXPECT_EQ(panelShown, asks);
        EXPECT_EQ(Board().Children.size(), before + (asks ? 0 : 1));
    }
    QzExeDM->MiscFlags &= ~(1 << 6);
    platform::SlotOf<platform::Clipboard>().installed = kept;
}

// The end of a board recording asks in the record-end panel: its title, the sound box from the
// setting, and the pressed button's code with the boxes come back.
TEST_F(EditPanelTest, TheRecordEndPanelAnswersWithItsCodeAndBoxes) {
    ASSERT_TRUE(RecordEndPanel().Available());
    std::string title;
    bool soundShown = true;
    OnPanel([&](TQzExePanel3F& panel) {
        title = panel.windowTitle().toStdString();
        soundShown = panel.UseRecSoundCBox->isChecked();
        panel.AddConnectorToRecObjCBox->setChecked(false);
        panel.RecordEndButton(4)->click();
    });
    const TRecordEndAnswer answer = RecordEndPanel().Ask("記録終了 - 1ﾍﾟｰｼﾞ 約 3 秒", false);
    EXPECT_EQ(title, "記録終了 - 1ﾍﾟｰｼﾞ 約 3 秒");
    EXPECT_FALSE(soundShown) << "the sound box does not follow the setting";
    EXPECT_EQ(answer.Choice, 4);
    EXPECT_FALSE(answer.UseSound);
    EXPECT_FALSE(answer.AddConnector);
    EXPECT_FALSE(answer.AdjustLoopTime);
}

}  // namespace
}  // namespace tallisk
