// The real program under its own X server: the sharing window's "メール送信" hands the board to the
// mail program, here a stand-in "xdg-email" on PATH that notes its arguments.  The attachment is the
// board, without the addresses of its settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <fstream>
#include <string>
#include <vector>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "board/QzExe.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_mail_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// "メール送信" in the send panel: its client point, from the window's bottom-left corner.
constexpr int kMailFromLeft = 394;
constexpr int kMailFromBottom = 23;

class RealMailTest : public test::RealWindowTest {
protected:
    // The arguments the stand-in noted, each ended by a NUL (a body holds line breaks).
    std::vector<std::string> Arguments(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> words;
        for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
        return words;
    }
};

TEST_F(RealMailTest, TheMailButtonHandsTheBoardToTheMailProgram) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    // The board's settings carry an address that the attachment must not.
    const std::string path = env_.Folder() + "/lesson.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        TQzExeDM engine;
        engine.AttachMainBoard(board.get());
        engine.Settings.MailAddress = "-teacher@school.example";
        engine.Settings.MailReplyAddress = "";
        engine.Settings.MailFileType = 0;
        engine.WriteExeConfig(nullptr);
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    // The stand-in mail program notes each argument.
    const std::string bin = env_.Folder() + "/bin";
    const std::string noted = env_.Folder() + "/mail-arguments";
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    std::ofstream(bin + "/xdg-email")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << noted << "'\nexit 0\n";
    ::chmod((bin + "/xdg-email").c_str(), 0700);
    test::ScopedEnv pathEnv("PATH", (bin + ":" + std::getenv("PATH")).c_str());

    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, test::kTabsToSend));
    const std::string send = AwaitWindow("^送受信$", 10000);
    ASSERT_FALSE(send.empty()) << "送受信 opened no send window";
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-mail-send.png"));
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(send)});
    ASSERT_TRUE(geometry.has_value());
    int sx = 0, sy = 0, sw = 0, sh = 0;
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &sx, &sy, &sw, &sh);
    ASSERT_TRUE(Click(QString::fromStdString(send), kMailFromLeft, sh - kMailFromBottom));
    // The question before sending: Yes.
    const std::string box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the mail button asked nothing";
    ASSERT_NO_FATAL_FAILURE(KeepScreenshot("real-mail-question.png"));
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(test::WaitFor([&] { return QFile::exists(QString::fromStdString(noted)); }, 15000))
        << "the mail program was not started";
    QThread::msleep(300);
    const std::vector<std::string> arguments = Arguments(noted);
    ASSERT_EQ(arguments.size(), 9u);
    EXPECT_EQ(arguments[0], "--utf8");
    EXPECT_EQ(arguments[1], "--subject");
    EXPECT_EQ(arguments[2].rfind("[Board] lesson ", 0), 0u) << arguments[2];
    EXPECT_EQ(arguments[3], "--body");
    EXPECT_EQ(arguments[4].substr(0, 2), "\r\n");
    EXPECT_EQ(arguments[5], "--attach");
    EXPECT_EQ(arguments[6], env_.Folder() + "/documents/Tallisk/メール送信用/lesson.jpeg");
    // The address goes after "--to": it never reads as an option.
    EXPECT_EQ(arguments[7], "--to");
    EXPECT_EQ(arguments[8], "-teacher@school.example");

    // The attachment is the board, and its settings hold no address.
    TObj attached(arguments[6]);
    ASSERT_NE(attached.Kind, KindBare) << "the attachment is no board";
    EXPECT_NE(attached.FindChildByPath("green"), nullptr);
    TQzExeDM reader;
    reader.AttachMainBoard(&attached);
    reader.ReadExeConfig(nullptr);
    EXPECT_EQ(reader.Settings.MailAddress, "");
    EXPECT_EQ(reader.Settings.MailReplyAddress, "");
}

}  // namespace real_mail_test
}  // namespace tallisk
