// The real program under its own X server reaches the outside: a button's script fetches a page
// from a web server of the test's own into a text part while the board goes on, and a launcher of
// a program starts it only after the user said yes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <fstream>
#include <sstream>
#include <string>

#include "../net/LocalHttpServer.h"
#include "RealWindowEnv.h"
#include "expr/Prog.h"
#include "kinds/Kinds.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "machine/MachineStartup.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

// ClientX and ClientY take half of these as the middle of the window, so a click lands on its part
// only while the window shows the board 1:1.
constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

// Each test builds a board in its own process, compiles the scripts, saves the board and hands the
// file to the program through Open. The results are read from outside: the server's request count,
// the board saved on closing, or a file that the started script writes.
class RealLinksTest : public test::RealWindowTest {
protected:
    // The kinds are registered before a test body makes its parts or reads a saved board, and the
    // destructor takes them out again so that they don't stay for later tests in the same process.
    RealLinksTest() {
        RegisterTextKind();
        RegisterExeKind();
    }
    ~RealLinksTest() override {
        UnregisterKindData(KindText);
        UnregisterKindData(KindExe);
    }
    // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop there too.
    void Open(QProcess& program, const std::string& path) {
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window_, x, y, width, height));
        TImg screen(1, 1);
        ASSERT_TRUE(AwaitButtons(screen, x, y, width, height))
            << "no board with its tool buttons on the screen";
        x_at_ = x;
        y_at_ = y;
    }
    // Compiles the scripts of the whole board in this process. The services object is declared
    // after prog and machine and so is destroyed before them, which keeps the installations from
    // outliving the objects they refer to.
    static void Compile(TObj& board) {
        TProgF prog;
        TExecDM machine;
        platform::ServiceInstallations services;
        services.Install<TProgServices>(prog.PartServices());
        services.Install<TMachineServices>(machine.PartServices());
        services.Install<TValDataServices>(machine.ValueServices());
        StartMachineHandlers();
        prog.CompileTree(board, true);
    }
    // Part positions count from the board's middle with y upwards, client pixels from the top left
    // with y downwards: the button at (-250, 0) is clicked at (150, 300).
    static int ClientX(double x) { return kBoardWidth / 2 + static_cast<int>(x); }
    static int ClientY(double y) { return kBoardHeight / 2 - static_cast<int>(y); }

    std::string window_;
    int x_at_ = 0, y_at_ = 0;
};

TEST_F(RealLinksTest, AButtonFetchesAPageIntoATextPart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    test::LocalHttpServer server;
    // A Japanese page in Shift-JIS: "授業" on its second line.
    server.Route("/lesson", {200, "Content-Type: text/html\r\n",
                             "<head><meta charset=Shift_JIS></head>\r\n\x8e\xf6\x8b\xc6\r\nline three\r\n"});
    const std::string path = env_.Folder() + "/fetch.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "fetch";
        TObj* button =
            test::WindowTestEnv::AddPicture(*board, "Button", test::Solid(80, 60, 0xFF2040C0u), -250, 0);
        button->Settings.MouseByte() = 1;
        button->ExprSource = "if (@mouseclick) { Page@httpget(\"" + server.Url("/lesson") + "\"); }";
        TObj* text = new TObj(board.get(), "Page", KindText, 0);
        text->X = 100;
        text->ApplyX(false, nullptr);
        // The text shows the part's data lines, one line each.
        text->ExprSource = "@t = @d;";
        Compile(*board);
        // An empty code list means the script did not compile; stopping here tells that apart from
        // a click that fails later.
        ASSERT_FALSE(button->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    ASSERT_NO_FATAL_FAILURE(Open(program, path));
    const QString id = QString::fromStdString(window_);
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ClientX(-250), ClientY(0)));
    // The count shows only that the request reached the server, not that the text part has the
    // answer, hence the further wait below.
    ASSERT_TRUE(test::WaitFor([&] { return server.Requests() == 1; }, 10000)) << "the click fetched nothing";
    // The result is applied on the board's next timer steps.
    QThread::msleep(1000);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-links-fetch.png", false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));

    // Read only after the program has closed, since closing is what writes the fetched lines into
    // the file.
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* page = saved.FindChildByPath("Page");
    ASSERT_NE(page, nullptr);
    // The Shift-JIS bytes must arrive as UTF-8, and the line break at the page's end must not add
    // an empty fourth line.
    EXPECT_EQ(page->DataList,
              (std::vector<std::string>{"<head><meta charset=Shift_JIS></head>", "授業", "line three"}));
    EXPECT_NE(page->Text.find("授業"), std::string::npos) << page->Text;
}

TEST_F(RealLinksTest, ALauncherStartsItsProgramOnlyAfterYes) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = env_.Folder() + "/start.jpeg";
    const std::string marks = env_.Folder() + "/ran.txt";
    const std::string stub = env_.Folder() + "/stub.sh";
    // The script appends, so two starts would leave two lines. The temporary stream closes at the
    // end of this statement, so the file is complete and no longer open for writing when it is
    // run.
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
    // Counts the starts by lines; while the file does not exist yet the loop reads nothing and the
    // result is 0.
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
    // Gives a wrongly started script time to write its line; checked at once, the count could be 0
    // by mere earliness.
    QThread::msleep(800);
    EXPECT_EQ(runs(), 0) << "Enter on the question started the program";
    ASSERT_TRUE(Click(id, ClientX(0), ClientY(0)));
    box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "the second click did not ask";
    ASSERT_TRUE(Key(QString::fromStdString(box), "alt+y"));
    EXPECT_TRUE(test::WaitFor([&] { return runs() >= 1; }, 10000)) << "はい did not start the program";
    QThread::msleep(500);
    // The wait above ends at the first line; after the pause, exactly one shows that a single yes
    // did not start the program twice.
    EXPECT_EQ(runs(), 1);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window_));
}

}  // namespace
}  // namespace tallisk
