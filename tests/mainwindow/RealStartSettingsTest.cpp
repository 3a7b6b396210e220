// The real program started without a document: the standard settings' start choice decides between
// the last saved board and a new one; and a board kept with its page list shown shows it again.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/CommandLine.h"
#include "container/VFile.h"

namespace tallisk {
namespace real_start_settings_test {

using test::ProgramStop;
using test::RealWindowTest;

TEST_F(RealWindowTest, TheStandardSettingsChooseTheLastSavedBoardOrANewOneAtStart) {
    const std::string folder = env_.Folder();
    const std::string lesson = MakeBoard(320, 240);
    {
        const test::ScopedEnv config("XDG_CONFIG_HOME", (folder + "/config").c_str());
        StoreLastSaveFileName(lesson);
    }
    const std::string settingsFolder = folder + "/documents/Tallisk/設定";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsFolder)));
    // A new board takes the page background the settings give (1: transparent); a board that is a
    // file keeps its own.
    const struct {
        std::int32_t startMode, pageBack;
        const char* caption;
        std::int32_t savedPageKind;
    } cases[] = {{0, 1, "lesson", 0}, {1, 0, "ﾌｧｲﾙ名なし", 0}, {1, 1, "ﾌｧｲﾙ名なし", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startMode);
        TQzExeDM settings;
        settings.ResetSettings(false, 0);
        settings.Settings.BoardSizeW = 800;
        settings.Settings.BoardSizeH = 600;
        settings.Settings.StartMode = c.startMode;
        settings.Settings.PageBackMode = c.pageBack;
        ASSERT_TRUE(SaveSettingsFile(settings, settingsFolder + "/標準設定.qzs", false));
        ASSERT_EQ(ReadSettingsStartMode(settingsFolder + "/標準設定.qzs"), c.startMode);
        QProcess program;
        ProgramStop stop{program};
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {}));
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(
            AwaitProgramWindow(window, x, y, width, height, QString("^%1 \\(").arg(c.caption)));
        TImg screen(1, 1);
        ASSERT_TRUE(AwaitButtons(screen, x, y, width, height));
        // Saved on closing: the lesson in its file, a new board in the dated folder of the records.
        ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
        std::string saved = lesson;
        if (c.startMode == 1) {
            QDirIterator files(QString::fromStdString(folder + "/documents"), {"*.jpeg"}, QDir::Files,
                               QDirIterator::Subdirectories);
            ASSERT_TRUE(files.hasNext()) << "the new board was saved nowhere";
            saved = files.next().toStdString();
        }
        {
            TObj board(saved);
            ASSERT_NE(board.Kind, KindBare);
            EXPECT_EQ(board.GetPageKind(0), c.savedPageKind);
        }
        // The next start finds no other new board.
        if (saved != lesson) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(saved)));
        }
    }
}

TEST_F(RealWindowTest, ABoardKeptWithItsPageListShownShowsItAgainAtStart) {
    const std::string path = env_.Folder() + "/lesson.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(640, 480);
        board->Name = "lesson";
        test::WriteBoardSettings(*board, 640, 480,
                                 [](TQzExeDM& settings) { settings.Settings.PageListState = 256; });
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(shown, path));
    EXPECT_FALSE(AwaitWindow("^ページ一覧", 10000).empty()) << "the page list did not show at start";
}

}  // namespace real_start_settings_test
}  // namespace tallisk
