// The real program under its own X server runs a board: a pupil clicks a button part whose script
// counts into a text part, drags a part across the board (the saved board shows both), and clicks a
// launcher that opens its text file through the desktop opener once the question is answered; a
// button's script fetches a page from a web server of the test's own into a text part, and a
// launcher of a program starts it only after the user said yes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../net/LocalHttpServer.h"
#include "RealWindowEnv.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "machine/MachineStartup.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace real_run_test {

using test::StubOpener;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealRunTest : public test::RealWindowTest {
protected:
    RealRunTest() {
        RegisterTextKind();
        RegisterExeKind();
    }
    ~RealRunTest() override {
        UnregisterKindData(KindText);
        UnregisterKindData(KindExe);
    }

    // Starts the program on `path` and waits until its board shows.  Use under ASSERT_NO_FATAL_FAILURE.
    void Open(QProcess& program, const std::string& path) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window_, x, y, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        TImg screen(1, 1);
        ASSERT_TRUE(AwaitButtons(screen, x, y, width, height))
            << "no board with its tool buttons on the screen";
    }
    // The board file carries its parts' compiled scripts and the values they computed, as the
    // program saves them.
    static void Compile(TObj& board) { test::CompileBoard(board); }
    // A client point of the window for a board point (Y upward from the centre).
    static int ClientX(double x) { return kBoardWidth / 2 + static_cast<int>(x); }
    static int ClientY(double y) { return kBoardHeight / 2 - static_cast<int>(y); }

    std::string window_;
};

TEST_F(RealRunTest, ThreeClicksOnAButtonCountToThreeInATextPart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/counter.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "counter";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -150, 0);
        // A click steps a one-page part nowhere: the click only runs the script.
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { n = n + 1; }";
        TObj* text = new TObj(board.get(), "Counter", KindText, 0);
        text->X = 150;
        text->ApplyX(false, nullptr);
        text->ExprSource = "@t = @Button@n;";
        Compile(*board);
        ASSERT_FALSE(button->CodeList.empty());
        ASSERT_FALSE(text->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(300);
        ASSERT_TRUE(Click(id, ClientX(-150), ClientY(0)));
    }
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* counter = saved.FindChildByPath("Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Text, "3");
}

TEST_F(RealRunTest, ADraggedPartMovesByThePointersDistance) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/drag.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "drag";
        TObj* piece =
            test::WindowTestEnv::AddPicture(*board, "Piece", test::Solid(80, 60, 0xFFC04020u), -100, 50);
        piece->Settings.DragByte() = 1;  // "移動"
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    // Parts drag under the arrow; the pen draws over them.
    ASSERT_TRUE(Click(id, test::ButtonCentreX(kBoardWidth, test::kArrowButton),
                      kBoardHeight - test::kButtonSide / 2));
    QThread::msleep(300);
    // 200 pixels to the right along the part's own row.
    ASSERT_TRUE(Drag(id, ClientX(-100), ClientX(100), ClientY(50)));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* piece = saved.FindChildByPath("Piece");
    ASSERT_NE(piece, nullptr);
    EXPECT_NEAR(piece->X, 100, 1e-6);
    EXPECT_NEAR(piece->Y, 50, 1e-6);
}

TEST_F(RealRunTest, ClickingALauncherOpensItsTextFileAfterTheQuestionIsAnsweredYes) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/launch.jpeg";
    const std::string notes = env_.Folder() + "/notes.txt";
    std::ofstream(notes) << "lesson notes\n";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "launch";
        TObj* launcher = new TObj(board.get(), "Notes", KindExe, 0);
        launcher->SetSize(80, 60, nullptr);
        launcher->Settings.MouseByte() = 1;
        // The file by its bare name: it lies beside the board, and the opener gets its full path.
        launcher->ExprSource = "_CommandLine$ = \"notes.txt\";";
        Compile(*board);
        ASSERT_FALSE(launcher->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ClientX(0), ClientY(0)));
    std::string box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the click did not ask whether to open the file";
    // Enter alone takes the default answer, No: nothing opens.
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    QThread::msleep(500);
    EXPECT_FALSE(opener.Ran()) << "Enter on the question opened the file";
    ASSERT_TRUE(Click(id, ClientX(0), ClientY(0)));
    box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the second click did not ask";
    ASSERT_TRUE(Key(QString::fromStdString(box), "alt+y"));
    EXPECT_EQ(opener.AwaitArgument(), notes) << "the desktop opener was not started on the file";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
}

// A board whose script left a text file beside it to open when the board closes: closing asks
// first, and Yes hands the file to the desktop opener.
TEST_F(RealRunTest, ClosingABoardAsksBeforeOpeningWhatItsScriptLeftAndYesOpensIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/leaving.jpeg";
    const std::string notes = env_.Folder() + "/notes.txt";
    std::ofstream(notes) << "homework\n";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "leaving";
        board->ExprSource = "_ExitCommandLine$ = \"notes.txt\";";
        Compile(*board);
        ASSERT_EQ(board->GetVariableText("_ExitCommandLine$"), "notes.txt");
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    StubOpener opener(env_.Folder());
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window_)));
    const std::string save = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(save.empty()) << "closing did not ask whether to save";
    ASSERT_TRUE(Key(QString::fromStdString(save), "Return"));
    const std::string box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "closing did not ask whether to open what the script left";
    EXPECT_FALSE(opener.Ran()) << "opened before the answer";
    ASSERT_TRUE(Key(QString::fromStdString(box), "alt+y"));
    ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(opener.AwaitArgument(), notes) << "the desktop opener was not started on the file";
}

TEST_F(RealRunTest, AButtonFetchesAPageIntoATextPart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    test::LocalHttpServer server;
    // A Japanese page in Shift-JIS: "授業" on its last line.
    server.Route("/lesson", {200, "Content-Type: text/html\r\n",
                             "<head><meta charset=Shift_JIS></head>\r\nline two\r\n\x8e\xf6\x8b\xc6\r\n"});
    const std::string path = env_.Folder() + "/fetch.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "fetch";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -250, 0);
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { @Page@httpget(\"" + server.Url("/lesson") + "\"); }";
        TObj* text = new TObj(board.get(), "Page", KindText, 0);
        text->X = 100;
        text->ApplyX(false, nullptr);
        // The text follows the part's data lines: each line in turn, the last one staying.
        text->ExprSource = "@t = @d;";
        Compile(*board);
        ASSERT_FALSE(button->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ClientX(-250), ClientY(0)));
    ASSERT_TRUE(test::WaitFor([&] { return server.Requests() == 1; }, 10000)) << "the click fetched nothing";
    // The result is applied on the board's next timer steps, within 100 ms of its arrival.
    QThread::msleep(1500);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-links-fetch.png", false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* page = saved.FindChildByPath("Page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->DataList,
              (std::vector<std::string>{"<head><meta charset=Shift_JIS></head>", "line two", "授業"}));
    EXPECT_EQ(page->Text, "授業");
}

TEST_F(RealRunTest, ALauncherStartsItsProgramOnlyAfterYes) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/start.jpeg";
    const std::string marks = env_.Folder() + "/ran.txt";
    const std::string stub = env_.Folder() + "/stub.sh";
    std::ofstream(stub) << "#!/bin/sh\necho ran >> '" << marks << "'\n";
    ::chmod(stub.c_str(), 0700);
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "start";
        TObj* launcher = new TObj(board.get(), "Stub", KindExe, 0);
        launcher->SetSize(80, 60, nullptr);
        launcher->Settings.MouseByte() = 1;
        launcher->ExprSource = "_CommandLine$ = \"stub.sh\";";
        Compile(*board);
        ASSERT_FALSE(launcher->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    const auto runs = [&] {
        std::ifstream in(marks);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    };
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ClientX(0), ClientY(0)));
    std::string box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the click did not ask before starting the program";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    QThread::msleep(800);
    EXPECT_EQ(runs(), 0) << "Enter on the question started the program";
    ASSERT_TRUE(Click(id, ClientX(0), ClientY(0)));
    box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the second click did not ask";
    ASSERT_TRUE(Key(QString::fromStdString(box), "alt+y"));
    EXPECT_TRUE(test::WaitFor([&] { return runs() >= 1; }, 10000)) << "はい did not start the program";
    QThread::msleep(500);
    EXPECT_EQ(runs(), 1);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
}

}  // namespace real_run_test
}  // namespace tallisk
