// The real program under its own X server opens boards as older versions of the program left them,
// written byte by byte from their layouts: what the person sees is the board as it was made, and a
// save that cannot be made keeps the program and the board as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "OlderBoardBytes.h"
#include "RealWindowEnv.h"
#include "XClose.h"
#include "imaging/Image.h"
#include "platform/Files.h"

namespace tallisk {
namespace real_older_boards_test {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;

bool IsRed(std::uint32_t pixel) {
    const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 220 && g < 40 && b < 40;
}

bool IsBackground(std::uint32_t pixel) { return (pixel & 0xFFFFFF) == test::kBackground; }

class RealOlderBoardsTest : public test::RealWindowTest {
protected:
    // A version-600 board in the older JPEG layout (the sample board of OlderBoardBytes.h, its
    // texts in the code page) at `path`.
    void WriteOlderBoard(const std::string& path) {
        TImg front(16, 12);
        front.Fill(0xFF3060C0);
        const std::string picture = env_.Folder() + "/front.jpg";
        ASSERT_TRUE(front.SaveJpegFile(picture, 90));
        const std::string bytes =
            test::Jpeg570(platform::ReadWholeFile(picture),
                          test::Container(test::SampleBoardFiles(false), "Quorvelan 020600"));
        ASSERT_TRUE(platform::WriteFileAtomically(path, bytes));
    }
    // The red part (60 x 40 centred at -100, 50 of the board's centre) and the board's own colour
    // around it, in the window's client area at (x, y).
    static bool ShowsTheBoardAsMade(const TImg& screen, int x, int y) {
        if (screen.Width < x + kBoardWidth || screen.Height < y + kBoardHeight) return false;
        const int cx = x + kBoardWidth / 2 - 100, cy = y + kBoardHeight / 2 - 50;
        return IsRed(screen.Row(cy)[cx]) && IsRed(screen.Row(cy - 18)[cx - 28]) &&
               IsRed(screen.Row(cy + 18)[cx + 28]) && IsBackground(screen.Row(cy)[cx + 40]) &&
               IsBackground(screen.Row(cy - 30)[cx]) && IsBackground(screen.Row(y + 100)[x + 500]);
    }
};

// Opened from the command line like any board, an older board with a name of Japanese text and a
// space shows its title, its size, its colour and its picture part where it was put.
TEST_F(RealOlderBoardsTest, AnOlderBoardOpensInTheWindowAsItWasMade) {
    const std::string path = env_.Folder() + "/古い 板.jpeg";
    ASSERT_NO_FATAL_FAILURE(WriteOlderBoard(path));
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^古い 板 \\(0/1\\)"));
    EXPECT_EQ(width, kBoardWidth);
    EXPECT_EQ(height, kBoardHeight);
    TImg screen(1, 1);
    EXPECT_TRUE(test::WaitFor([&] { return Screenshot(screen) && ShowsTheBoardAsMade(screen, x, y); }, 10000))
        << "the board does not show its colour and its part as made";
}

// An older board made by a newer version is refused with that reason alone: no second box calls
// it damaged, and the program starts with a new board rather than the board's picture.
TEST_F(RealOlderBoardsTest, AnOlderBoardOfANewerVersionIsRefusedWithItsReasonOnly) {
    TImg front(16, 12);
    front.Fill(0xFF3060C0);
    const std::string picture = env_.Folder() + "/front.jpg";
    ASSERT_TRUE(front.SaveJpegFile(picture, 90));
    const std::string path = env_.Folder() + "/新しい 板.jpeg";
    ASSERT_TRUE(platform::WriteFileAtomically(
        path, test::Jpeg570(platform::ReadWholeFile(picture),
                            test::Container(test::SampleBoardFiles(false), "Quorvelan 021001"))));
    const std::string before = platform::ReadWholeFile(path);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(path)}));
    const std::string box = AwaitWindow("^エラー$", 15000);
    ASSERT_FALSE(box.empty()) << "the board of a newer version was refused without a word";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(AwaitClosed("^エラー$", 5000));
    EXPECT_TRUE(AwaitWindow("^エラー$", 2000).empty()) << "a second box followed the reason";
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
    TImg screen(1, 1);
    EXPECT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height))
        << "no new board with its tool buttons on the screen";
    EXPECT_EQ(platform::ReadWholeFile(path), before);
}

// An older board cut short on the disk (a copy that stopped half-way) has lost the trailer that
// marks it as a board, but still holds its picture and the first of its board segments.  Named on
// the command line it is reported, not opened as its picture, and closing with a save leaves what
// is left of it as it was.
TEST_F(RealOlderBoardsTest, AnOlderBoardCutShortIsReportedAndNeverOverwritten) {
    const std::string whole = env_.Folder() + "/whole.jpeg";
    ASSERT_NO_FATAL_FAILURE(WriteOlderBoard(whole));
    const std::string bytes = platform::ReadWholeFile(whole);
    const std::string cut = bytes.substr(0, bytes.size() / 2);
    const std::string path = env_.Folder() + "/切れた 板.jpeg";
    ASSERT_TRUE(platform::WriteFileAtomically(path, cut));
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(StartProgram(shown.program, {QString::fromStdString(path)}));
    const std::string box = AwaitWindow("^エラー$", 15000);
    ASSERT_FALSE(box.empty()) << "the cut board was opened without a word";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, shown.x, shown.y, shown.width, shown.height))
        << "no new board with its tool buttons on the screen";
    ASSERT_TRUE(
        Drag(QString::fromStdString(shown.window), shown.width / 5, shown.width * 3 / 5, shown.height / 4));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    EXPECT_EQ(platform::ReadWholeFile(path), cut) << "saving at the end wrote over the cut board";
}

// An older board in a folder where no new file may be made, the board file itself writable: the
// save at the end, which writes the new file beside the old one, cannot be made; the program says
// so and keeps running with the board, and the file stays as it was.  Root may write anywhere, so
// then the program runs as another user.
TEST_F(RealOlderBoardsTest, SavingAnOlderBoardInAReadOnlyFolderKeepsTheBoardAndTheFile) {
    const std::string folder = env_.Folder() + "/書込み禁止";
    ASSERT_TRUE(platform::MakeDirectories(folder));
    const std::string path = folder + "/古い 板.jpeg";
    ASSERT_NO_FATAL_FAILURE(WriteOlderBoard(path));
    const std::string before = platform::ReadWholeFile(path);
    QString binary = TALLISK_BINARY;
    QStringList arguments = {QString::fromStdString(path)};
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "no setpriv to run as another user";
        for (const char* sub : {"/config", "/documents", "/runtime", "/tmp"})
            ASSERT_TRUE(platform::MakeDirectories(env_.Folder() + sub));
        ASSERT_EQ(std::system(("chown -R 65534:65534 '" + env_.Folder() + "'").c_str()), 0);
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", binary} + arguments;
        binary = QStandardPaths::findExecutable("setpriv");
    }
    ::chmod(env_.Folder().c_str(), 0755);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, arguments, binary));
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^古い 板 \\(0/1\\)"));
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor([&] { return Screenshot(screen) && ShowsTheBoardAsMade(screen, x, y); }, 10000))
        << "the board does not show its colour and its part as made";
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Drag(id, 400, 560, 120));
    QThread::msleep(300);

    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window)));
    const std::string exit = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(exit.empty()) << "closing did not ask whether to save";
    ASSERT_TRUE(Key(QString::fromStdString(exit), "Return"));
    // The reason, then the failed save: each an error box, answered.
    for (int box = 0; box < 2; ++box) {
        const std::string error = AwaitWindow("^エラー$", 10000);
        ASSERT_FALSE(error.empty()) << "the failed save showed no error box " << box + 1;
        if (box == 0) KeepScreenshot("real-older-boards-read-only-folder.png");
        ASSERT_TRUE(Key(QString::fromStdString(error), "Return"));
        QThread::msleep(500);
    }
    EXPECT_FALSE(program.waitForFinished(1500)) << "the program ended although the board was not saved";
    EXPECT_FALSE(AwaitWindow("^古い 板 \\(0/1\\)", 3000).empty()) << "the board's window is gone";
    EXPECT_EQ(platform::ReadWholeFile(path), before) << "the board file changed";
    ::chmod(folder.c_str(), 0755);
}

}  // namespace real_older_boards_test
}  // namespace tallisk
