// The real program under its own X server, started on a locked board: the password dialog asks
// first.  A wrong password leaves the dialog asking and the board closed; the right one opens the
// board and leaves the saved-password file beside it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <algorithm>
#include <string>

#include "RealWindowEnv.h"
#include "common/Password.h"
#include "container/PFile.h"
#include "container/PFileHeader.h"
#include "parts/Obj.h"
#include "platform/Files.h"

namespace tallisk {
namespace real_password_test {

class RealPasswordTest : public test::RealWindowTest {};

TEST_F(RealPasswordTest, ALockedBoardOpensOnlyWithItsPassword) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/lesson.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(640, 480);
        board->Name = "lesson";
        ASSERT_NE(board->PFile, nullptr);
        const std::string digest = HashBoardPassword("sakura");
        // std::copy checks no bounds, so a digest longer than the header's field must stop the
        // test before the copy.
        ASSERT_LE(digest.size(), std::size_t(TPFileHeader::RunPasswordSize));
        std::copy(digest.begin(), digest.end(), board->PFile->Header.RunPassword());
        // The OR adds bit 24 and keeps the option bits the new board already has.
        board->PFile->Header.SetBoardOptions(board->PFile->Header.BoardOptions() | (1u << 24));
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    // Declared after program, so it is destroyed first, while the process object still exists,
    // even when an ASSERT leaves the test early.
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
    const std::string prompt = AwaitWindow("^ﾊﾟｽﾜｰﾄﾞ入力 - lesson.jpeg$", 15000);
    ASSERT_FALSE(prompt.empty()) << "the locked board asked for no password";
    const QString id = QString::fromStdString(prompt);

    // The field takes the keys; Enter in it confirms.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "30", "sakra"}).has_value());
    ASSERT_TRUE(Key(id, "Return"));
    // A fixed pause, because the expected result is that nothing changes: looking at once could
    // find a dialog that was just about to close.
    QThread::msleep(800);
    EXPECT_FALSE(AwaitWindow("^ﾊﾟｽﾜｰﾄﾞ入力 - lesson.jpeg$", 1000).empty())
        << "a wrong password closed the dialog";
    EXPECT_FALSE(platform::FileExists(env_.Folder() + "/lesson_Password.txt"));

    // Nothing clears the field here, so this also needs the wrong text to be gone or selected;
    // otherwise the field would hold "sakrasakura".
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "type", "--delay", "30", "sakura"}).has_value());
    ASSERT_TRUE(Key(id, "Return"));
    // AwaitWindow gives an empty string when no window matches, so each poll looks for up to 200
    // ms and the first empty answer ends the wait.
    EXPECT_TRUE(test::WaitFor([&] { return AwaitWindow("^ﾊﾟｽﾜｰﾄﾞ入力", 200).empty(); }, 5000))
        << "the right password did not close the dialog";

    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height));
    TImg screen(1, 1);
    // The result is kept and checked only after the screenshot is written, so a failure still
    // leaves its picture.
    const bool shown = AwaitButtons(screen, x, y, width, height);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-password.png";
    screen.SavePngFile(shot.toStdString(), false);
    EXPECT_TRUE(shown) << "the board did not open after the right password; see " << shot.toStdString();
    // The same file was absent after the wrong password, so finding it now ties it to the right
    // one.
    EXPECT_TRUE(platform::FileExists(env_.Folder() + "/lesson_Password.txt"))
        << "the password was not saved beside the board";
}

}  // namespace real_password_test
}  // namespace tallisk
