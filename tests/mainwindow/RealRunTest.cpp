// The real program under its own X server runs a board: a pupil clicks a button part whose script
// counts into a text part, and drags a part across the board; the saved board shows both.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <cmath>
#include <string>

#include "RealWindowEnv.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "kinds/TextObjData.h"
#include "machine/Exec.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr int kArrowButton = 6;

class RealRunTest : public test::RealWindowTest {
protected:
    RealRunTest() { RegisterTextKind(); }
    ~RealRunTest() override { UnregisterKindData(KindText); }

    // Starts the program on `path` and waits until its board shows.  Use under ASSERT_NO_FATAL_FAILURE.
    void Open(QProcess& program, const std::string& path) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window_, x, y, width, height));
        ASSERT_EQ(width, kBoardWidth);
        ASSERT_EQ(height, kBoardHeight);
        TImg screen(1, 1);
        ASSERT_TRUE(test::WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width >= x + width && screen.Height >= y + height &&
                       test::ButtonsShown(screen, x, y, width, height);
            },
            10000))
            << "no board with its tool buttons on the screen";
    }
    // The board file carries its parts' compiled scripts, as the program saves them.
    static void Compile(TObj& board) {
        TProgF prog;
        TExecDM machine;
        platform::ServiceInstallations services;
        services.Install<TProgServices>(prog.PartServices());
        services.Install<TMachineServices>(machine.PartServices());
        services.Install<TValDataServices>(machine.ValueServices());
        prog.CompileTree(board, false);
    }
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
    ASSERT_TRUE(
        Click(id, test::ButtonCentreX(kBoardWidth, kArrowButton), kBoardHeight - test::kButtonSide / 2));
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

}  // namespace
}  // namespace tallisk
