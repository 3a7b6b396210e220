// The real program under its own X server: a board part whose script, on a click, turns the first pen
// red, and a teacher who drags that pen's button off the bar onto the board and saves.  The saved board holds
// a push-button part whose script sets the pen as it was, and its settings hold the red pen.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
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

class RealToolButtonTest : public test::RealWindowTest {};

// Red, also where the bar lets the white board show through it.
bool Reddish(std::uint32_t pixel) {
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return r > 200 && r - g > 80 && r - b > 80;
}

TEST_F(RealToolButtonTest, APensButtonDraggedOntoTheBoardBecomesAButtonPartThatSetsThePen) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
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

    // From the button up and left onto the middle of the board, well past three tap radii.
    QStringList drag = {"mousemove", "--window", id, QString::number(penX), QString::number(penY), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step)
        drag << "sleep"
             << "0.03"
             << "mousemove"
             << "--window" << id << QString::number(penX + (200 - penX) * step / 10)
             << QString::number(penY + (250 - penY) * step / 10);
    drag << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    // The part shows where the button was let go: a red pen face on the white board.
    const auto partShown = [&] {
        if (!Screenshot(screen) || screen.Width < left + width || screen.Height < top + height) return false;
        for (int y = 220; y < 280; ++y)
            for (int x = 170; x < 230; ++x)
                if (Reddish(screen.Row(top + y)[left + x])) return true;
        return false;
    };
    const bool shown = test::WaitFor(partShown, 10000);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-tool-button.png";
    screen.SavePngFile(shot.toStdString(), false);
    EXPECT_TRUE(shown) << "no button part where the pen was let go; see " << shot.toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* button = nullptr;
    for (const auto& child : saved.Children)
        if (child && child->Kind == KindTable && child->Name.rfind("Btn", 0) == 0) button = child.get();
    ASSERT_NE(button, nullptr) << "no button part in the saved board";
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

}  // namespace real_tool_button_test
}  // namespace tallisk
