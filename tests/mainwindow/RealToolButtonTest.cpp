// The real program under its own X server: a board part whose script, on a click, turns the first pen
// red, and a teacher who drags that pen's button off the bar onto the board: the layout dialog opens
// there for the pen, and its picture of the pen, dragged onto the board, becomes a push-button part.
// The saved board holds the part, whose script sets the pen as it was, and its settings the red pen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdlib>
#include <string>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_tool_button_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

// Run without and under a window manager (a teacher's desktop).
class RealToolButtonTest : public test::RealWindowTest, public ::testing::WithParamInterface<bool> {};

// Red, also where the bar lets the white board show through it.
bool Reddish(std::uint32_t pixel) {
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return r > 200 && r - g > 80 && r - b > 80;
}

TEST_P(RealToolButtonTest, APensButtonDraggedOffTheBarOpensItsLayoutDialogWhoseButtonBecomesAButtonPart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    if (GetParam()) {
        ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    }
    const std::string path = env_.Folder() + "/buttons.jpeg";
    {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "buttons";
        TObj* script = test::WindowTestEnv::AddPicture(*board, "red", test::Solid(40, 40, 0xFF808080u), 250, 150);
        script->Settings.MouseByte() = 1;
        script->ExprSource = "if (@mouseclick) { @Set(\"Tool\",\"pen0 color 24\"); }\r\n";
        test::CompileBoard(*board);
        ASSERT_FALSE(script->CodeList.empty());
        ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    }
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, test::kPenButton, window, left, top, width, height));
    ASSERT_EQ(width, kBoardWidth);
    ASSERT_EQ(height, kBoardHeight);
    const QString id = QString::fromStdString(window);

    // A click on the grey part runs its script; the first pen's button shows red then.
    ASSERT_TRUE(Click(id, kBoardWidth / 2 + 250, kBoardHeight / 2 - 150));
    const int penX = test::ButtonCentreX(width, test::kPenButton);
    const int penY = height - test::kButtonSide / 2;
    TImg screen(1, 1);
    const auto redOnButton = [&] {
        if (!Screenshot(screen) || screen.Width < left + width || screen.Height < top + height) return false;
        for (int y = penY - 20; y < penY + 20; ++y)
            for (int x = penX - 20; x < penX + 20; ++x)
                if (Reddish(screen.Row(top + y)[left + x])) return true;
        return false;
    };
    EXPECT_TRUE(test::WaitFor(redOnButton, 10000)) << "the pen's button does not show red";

    // From the button up and left onto the middle of the board, well past three tap radii: the
    // layout dialog opens for the pen where it was let go.
    const int letGoX = 200, letGoY = 250;
    QStringList drag = {"mousemove", "--window", id, QString::number(penX), QString::number(penY), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step)
        drag << "sleep"
             << "0.03"
             << "mousemove"
             << "--window" << id << QString::number(penX + (letGoX - penX) * step / 10)
             << QString::number(penY + (letGoY - penY) * step / 10);
    drag << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    const std::string dialog = AwaitWindow("^ﾎﾞﾀﾝ配置設定", 10000);
    ASSERT_FALSE(dialog.empty()) << "the pen dragged off the bar opened no layout dialog";
    QThread::msleep(300);
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(dialog, dx, dy, dw, dh));
    Screenshot(screen);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-tool-button-layout" + (GetParam() ? "-wm" : "") + ".png";
    screen.SavePngFile(shot.toStdString(), false);
    // At the point where the pen was let go, or as near to it as the screen lets the whole dialog
    // be (a window manager's frame adds its title bar).
    EXPECT_NEAR(dx, left + letGoX, 12) << "not opened where the pen was let go; see " << shot.toStdString();
    EXPECT_TRUE(std::abs(dy - (top + letGoY)) <= 24 || (dy < top + letGoY && dy + dh >= screen.Height - 8))
        << "opened at " << dy << " for " << top + letGoY << "; see " << shot.toStdString();

    // The dialog offers the pen's picture between its lists: dragged onto the board's free top left,
    // it becomes a button part there, and the dialog goes.
    const int fromX = dx + 267 + 31, fromY = dy + 40 + 31, toX = left + 100, toY = top + 100;
    QStringList out = {"mousemove", QString::number(fromX), QString::number(fromY), "mousedown", "1"};
    for (int step = 1; step <= 12; ++step)
        out << "sleep"
            << "0.03"
            << "mousemove" << QString::number(fromX + (toX - fromX) * step / 12)
            << QString::number(fromY + (toY - fromY) * step / 12);
    out << "sleep"
        << "0.2"
        << "mouseup"
        << "1";
    ASSERT_TRUE(Xdotool(out).has_value());
    EXPECT_TRUE(AwaitClosed("^ﾎﾞﾀﾝ配置設定")) << "the dialog stayed after its button was dropped on the board";
    QThread::msleep(500);
    Screenshot(screen);
    screen.SavePngFile(
        (QString(TALLISK_SHOT_FOLDER) + "/real-tool-button" + (GetParam() ? "-wm" : "") + ".png").toStdString(),
        false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* button = nullptr;
    for (const auto& child : saved.Children)
        if (child && child->Kind == KindTable && child->Name.rfind("Btn", 0) == 0) button = child.get();
    ASSERT_NE(button, nullptr) << "no button part in the saved board";
    // Dropped at client (100, 100) of the 800 x 600 board: up and left of its centre.
    EXPECT_NEAR(button->X, -300, 40);
    EXPECT_NEAR(button->Y, 200, 40);
    EXPECT_NE(button->ExprSource.find("@Set(\"Tool\",\"pen0\");"), std::string::npos) << button->ExprSource;
    EXPECT_NE(button->ExprSource.find("@Set(\"Tool\",\"pen0 color 24\")"), std::string::npos)
        << button->ExprSource;
    ASSERT_EQ(button->Children.size(), 1u);
    EXPECT_EQ(button->Children[0]->Name, "BtnImg");

    // The settings saved with the board hold the red pen.
    ASSERT_TRUE(saved.PFile && saved.PFile->HasFile(TBoardSettings::StreamName));
    TQzExeDM engine;
    TVFile settings(saved.PFile.get(), TBoardSettings::StreamName);
    engine.ReadExeConfig(&settings);
    EXPECT_EQ(engine.PenColour[ToolPenFirst - ToolEraser] & 0xFFFFFFu, 0xFF0000u);
}

INSTANTIATE_TEST_SUITE_P(Desktops, RealToolButtonTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& desktop) {
                             return desktop.param ? "UnderAWindowManager" : "WithoutAWindowManager";
                         });

}  // namespace real_tool_button_test
}  // namespace tallisk
