// The road of a file through the program's own objects: open a board, pick a picture in the
// add-files dialog and import it, save the board under a new name as a JPEG board, close it and
// open the new file again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <string>

#include "WindowTestEnv.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "dialogs/QzExePanel3.h"
#include "files/Import.h"
#include "files/Open.h"
#include "files/Save.h"
#include "imaging/Image.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ProgramStartup.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/HeadlessFileDialogs.h"

namespace tallisk {
namespace {

// A red 80 x 60 picture "red.png" in the test folder; its path.
std::string WriteRedPicture(const test::WindowTestEnv& env) {
    const std::string picture = env.Folder() + "/red.png";
    TImg red(80, 60);
    red.Fill(0xFFFF0000);
    EXPECT_TRUE(red.SavePngFile(picture, true));
    return picture;
}

// The add/replace panel that the drop import shows is answered with "部品として追加"; the panel it
// showed, null when none.
void AnswerPanelWithAdd(TQzExePanel3F*& shown) {
    QTimer::singleShot(0, [&shown] {
        shown = dynamic_cast<TQzExePanel3F*>(QApplication::activeModalWidget());
        if (shown) shown->Button(DragBitBtnNew)->click();
    });
}

// A blank 320 x 240 board "lesson.jpeg" opened in the window as from the command line.
void OpenLesson(const test::WindowTestEnv& env, TMainForRunF& window) {
    {
        auto start = test::WindowTestEnv::NewBoard(320, 240);
        start->Name = "lesson";
        ASSERT_EQ(start->SaveAsImageBoard(env.Folder() + "/lesson.jpeg"), 0);
    }
    window.resize(320, 240);
    // Started as the board program itself, not as a board saved as a program.
    window.ProgramFile = env.Folder() + "/tallisk";
    DocumentPath = env.Folder() + "/lesson.jpeg";
    window.OpenStartBoard();
    ASSERT_NE(window.BoardRoot(), nullptr);
}

TEST(FilesRoad, ImportedPictureIsSavedAsAJpegBoardAndOpensAgain) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    const std::string picture = WriteRedPicture(env);
    const std::string saved = env.Folder() + "/copy.jpeg";
    {
        TProgramStartup engines;
        ASSERT_TRUE(engines.Ready());
        platform::HeadlessFileDialogs dialogs;
        TMainForRunF window;
        ASSERT_NO_FATAL_FAILURE(OpenLesson(env, window));
        TObj* board = window.BoardRoot();

        // The add-files dialog, answered here, fills the drop list the import works off.
        std::vector<std::string> drops;
        TSaveContext save{board, &DocumentPath, {}, 0, {}};
        TOpenContext open;
        open.Save = &save;
        open.PendingDrops = &drops;
        dialogs.answers.push_back({picture});
        ShowAddFilesDialog(open);
        ASSERT_EQ(drops, std::vector<std::string>{picture});
        TImportContext import;
        import.Placement.Board = board;
        import.Placement.View.OriginX = -160;  // window point (160, 120) is the board's centre
        import.Placement.View.OriginY = -120;
        for (const std::string& path : drops)
            EXPECT_EQ(ImportFileAsParts(import, path, nullptr, AddCopy, 160, 120, false, 1), 0);
        ASSERT_NE(board->FindChildByPath("red"), nullptr);

        dialogs.answers.push_back({saved});
        EXPECT_EQ(SaveBoardAs(save, SaveTypeBoard, board), saved);
        EXPECT_EQ(DocumentPath, saved);
        window.View().Closing = true;
        BoardRunning = 0;
        DocumentPath.clear();
    }
    TProgramStartup engines;
    TObj reopened(saved);
    ASSERT_NE(reopened.Kind, 0);
    TObj* part = reopened.FindChildByPath("red");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Width, 80);
    EXPECT_EQ(part->Height, 60);

    // Any picture viewer sees the page: the board's picture with the red part in its middle.
    TImg shown(1, 1);
    ASSERT_TRUE(shown.LoadJpegFile(saved));
    ASSERT_EQ(shown.Width, 320);
    ASSERT_EQ(shown.Height, 240);
    const std::uint32_t middle = shown.Row(120)[160];
    EXPECT_GT((middle >> 16) & 0xFF, 200u);
    EXPECT_LT((middle >> 8) & 0xFF, 60u);
    const std::uint32_t corner = shown.Row(5)[5];
    EXPECT_GT((corner >> 8) & 0xFF, 200u);  // white outside the part
}

// The window's commands reach the file operations: the add-files dialog (31) fills the drop list,
// the drop import (11) brings its pictures onto the board through the add/replace panel, a save of the board
// in a save type (8) writes under the chosen name, and a name a script missed (82) becomes a text part.
TEST(FilesRoad, TheWindowsCommandsRunTheFileOperations) {
    test::WindowTestEnv env(test::TBlockCache::FromStartUp);
    const std::string picture = WriteRedPicture(env);
    const std::string saved = env.Folder() + "/copy.jpeg";
    TProgramStartup engines;
    ASSERT_TRUE(engines.Ready());
    platform::HeadlessFileDialogs dialogs;
    TMainForRunF window;
    ASSERT_NO_FATAL_FAILURE(OpenLesson(env, window));
    TObj* board = window.BoardRoot();

    dialogs.answers.push_back({picture});
    window.ExecuteCommand({31, 0, 0, {}});
    TQzExePanel3F* panel = nullptr;
    AnswerPanelWithAdd(panel);
    window.ExecuteCommand({11, 0, 0, {}});
    ASSERT_NE(panel, nullptr) << "the add/replace panel did not ask";
    EXPECT_EQ(panel->windowTitle().toStdString(), "red");
    TObj* placed = board->FindChildByPath("red");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->Width, 80);
    window.ExecuteCommand({11, 0, 0, {}});  // the list was used up: nothing is imported twice
    std::int32_t reds = 0;
    for (const auto& child : board->Children) reds += child->Name.rfind("red", 0) == 0 ? 1 : 0;
    EXPECT_EQ(reds, 1);

    window.ExecuteCommand({82, 0, PartArgument(board), "Total"});
    EXPECT_NE(board->FindChildByPath("Total"), nullptr);

    dialogs.answers.push_back({saved});
    window.ExecuteCommand({8, SaveTypeBoard, PartArgument(board), {}});
    EXPECT_EQ(DocumentPath, saved);
    TObj reopened(saved);
    EXPECT_NE(reopened.FindChildByPath("red"), nullptr);
    EXPECT_NE(reopened.FindChildByPath("Total"), nullptr);

    // Code 0 shows the main command dialog, made once and kept for the next showing.
    window.ExecuteCommand({0, 0, 0, {}});
    auto* dialog = window.findChild<TQzDialogF*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
    window.ExecuteCommand({0, 0, 0, {}});
    EXPECT_EQ(window.findChildren<TQzDialogF*>().size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();

    window.View().Closing = true;
    BoardRunning = 0;
    DocumentPath.clear();
}

}  // namespace
}  // namespace tallisk
