// The page list and the input dialog as the program's own start-up connects them: command 7 shows
// and hides the list, a click past the last page adds one, thumbnails rest while the board is
// drawn on and go with the board, the slide-show panel starts the show, and a locked board asks once and then opens by
// its saved-password file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <utility>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/Password.h"
#include "container/PFile.h"
#include "dialogs/InputDlg.h"
#include "dialogs/PageSelect.h"
#include "files/BoardLock.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/PointerRouter.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

class PageListRoad : public ::testing::Test {
protected:
    PageListRoad() {
        EXPECT_TRUE(engines_.Ready());
        window.resize(400, 300);
        auto board = test::WindowTestEnv::NewBoard(400, 300);
        board->InsertPage(1, "", board->NewPageId());
        window.View().SetBoard(std::move(board));
        BoardRunning = 1;
        DrawingToolsOn = true;
        QzExeDM->AttachBoard(&Board());
    }
    ~PageListRoad() override {
        QzExeDM->AttachBoard(nullptr);
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
    }
    TObj& Board() { return *window.BoardRoot(); }
    void Post(std::uint8_t code) {
        window.PostCommand(0, 0, code);
        window.RunUpdateCycle();
    }
    TPageSelectF* List() {
        auto* host = dynamic_cast<TPageListHost*>(&PageListServices());
        return host ? host->Form() : nullptr;
    }

    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

TEST_F(PageListRoad, CommandSevenShowsTheListAndAClickOnTheFirstEmptySlotAddsAPage) {
    Post(7);
    TPageSelectF* list = List();
    ASSERT_NE(list, nullptr) << "command 7 made no page list";
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(PageListServices().Exists());
    EXPECT_EQ(QzExeDM->Settings.PageListState & 0x100, 0x100);
    list->resize(666, 293);
    list->ComputeLayout(false);
    EXPECT_EQ(list->windowTitle().toStdString().rfind("ページ一覧", 0), 0u);

    // Pages 0 and 1 hold the first two slots; slot 2 is the first empty one.
    const IntRect empty = list->Grid().Cell(2);
    list->GridMouseDown(empty.left + 3, empty.top + 3);
    list->GridMouseUp(empty.left + 3, empty.top + 3);
    EXPECT_EQ(Board().PageCount(), 3);
    EXPECT_EQ(Board().CurPage, 2) << "the new page is not shown";

    // A click on a page shows it.
    const IntRect first = list->Grid().Cell(0);
    list->GridMouseDown(first.left + 3, first.top + 3);
    list->GridMouseUp(first.left + 3, first.top + 3);
    EXPECT_EQ(Board().CurPage, 0);

    Post(7);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QzExeDM->Settings.PageListState & 0x100, 0);
}

// No thumbnail is made while a button is held on the board, nor within 500 ms of its release;
// only the first pass after showing the list skips the wait.
TEST_F(PageListRoad, ThumbnailsRestWhileTheBoardIsDrawnOn) {
    Post(7);
    TPageSelectF* list = List();
    ASSERT_NE(list, nullptr);
    list->resize(666, 293);
    env_.ui.clock.SetMsOfDay(5000);
    window.Pointer().FormMouseDown(TPointerSender::Window, mbLeft, ssLeft, 50, 50);
    PageListServices().UpdateThumbnails();
    EXPECT_EQ(list->GetThumbnail(0), nullptr) << "a thumbnail was made with the button held";
    window.Pointer().FormMouseUp(TPointerSender::Window, mbLeft, 0, 50, 50);
    PageListServices().UpdateThumbnails();
    EXPECT_NE(list->GetThumbnail(0), nullptr) << "the first pass after showing waits";
    ASSERT_TRUE(list->IsPageStale(1));
    env_.ui.clock.SetMsOfDay(5499);
    PageListServices().UpdateThumbnails();
    EXPECT_TRUE(list->IsPageStale(1)) << "a thumbnail was made within 500 ms of the release";
    env_.ui.clock.SetMsOfDay(5500);
    PageListServices().UpdateThumbnails();
    EXPECT_FALSE(list->IsPageStale(1));
    EXPECT_NE(list->GetThumbnail(1), nullptr);
}

// Another board in the window takes the old board's thumbnails out of the list at once, before
// the list looks at the board again.
TEST_F(PageListRoad, AnotherBoardEmptiesTheListsThumbnails) {
    Post(7);
    TPageSelectF* list = List();
    ASSERT_NE(list, nullptr);
    list->resize(666, 293);
    PageListServices().UpdateThumbnails();
    ASSERT_NE(list->GetThumbnail(0), nullptr);
    window.SetCurrentBoard(test::WindowTestEnv::NewBoard(400, 300), false);
    EXPECT_EQ(list->GetThumbnail(0), nullptr) << "the old board's page 0 is still shown";
    EXPECT_FALSE(list->IsPageStale(0));
}

// "2秒でスライドショー" turns every page time into 2000 ms for the show.
TEST_F(PageListRoad, TheSlideShowPanelStartsTheShowWithItsPageTime) {
    TInputDlgF dialog;
    dialog.DialogMode = InputModeSlideShow;
    dialog.show();
    dialog.PageTimeCBox->setCurrentIndex(5);
    dialog.SlideShowOKBtn->click();
    window.RunUpdateCycle();
    EXPECT_EQ(Board().GetPageTime(0), 2000);
    EXPECT_EQ(Board().GetPageTime(1), 2000);
    window.EndSlideShow();
}

// The one password road: a locked board asks in the input dialog; with the right password it
// opens and leaves its saved-password file, and the next start opens it without asking.
TEST(LockedBoardRoad, AsksOnceThenOpensByItsSavedFile) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    const std::string path = env.Folder() + "/lesson.jpeg";
    {
        // A board root of its own document container, in the program's block cache.
        TProgramStartup engines;
        auto board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = 320;
        board->Height = 240;
        ASSERT_NE(board->PFile, nullptr);
        const std::string digest = HashBoardPassword("sakura");
        std::copy(digest.begin(), digest.end(), board->PFile->Header.RunPassword());
        board->PFile->Header.SetBoardOptions(board->PFile->Header.BoardOptions() | (1u << 24));
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    std::vector<std::string> asked;
    const auto start = [&] {
        TProgramStartup engines;
        TMainForRunF window;
        window.resize(320, 240);
        window.ProgramFile = env.Folder() + "/tallisk";
        DocumentPath = path;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<TInputDlgF*>(QApplication::activeModalWidget());
            if (!dialog) return;
            asked.push_back(dialog->windowTitle().toStdString());
            // A wrong password first: the dialog stays and empties its field.
            dialog->MaskEdit1->setText("sakra");
            dialog->PasswordOkBtn->click();
            EXPECT_TRUE(dialog->isVisible());
            dialog->MaskEdit1->setText("sakura");
            dialog->PasswordOkBtn->click();
        });
        answer.start();
        window.OpenStartBoard();
        EXPECT_NE(window.BoardRoot(), nullptr) << "the locked board did not open";
        window.View().Closing = true;
        BoardRunning = 0;
        DocumentPath.clear();
    };
    start();
    EXPECT_EQ(asked, std::vector<std::string>{"ﾊﾟｽﾜｰﾄﾞ入力 - lesson.jpeg"});
    EXPECT_TRUE(platform::FileExists(env.Folder() + "/lesson_Password.txt"));
    start();
    EXPECT_EQ(asked.size(), 1u) << "the saved password was not taken";
}

}  // namespace
}  // namespace tallisk
