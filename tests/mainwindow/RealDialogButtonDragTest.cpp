// The real program under its own X server: a teacher opens the main panel from the tool bar and
// drags its first command button ("新規追加") onto the board.  The panel goes, and the saved board
// holds a button part whose script presses that command.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <string>

#include "RealWindowEnv.h"
#include "dialogs/ToolButtonCatalogue.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_dialog_button_drag_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::ProgramStop;

// The main panel's "新規追加" on the bar.
constexpr std::int32_t kNewButtonId = 14;

class RealDialogButtonDragTest : public test::RealWindowTest {
protected:
    // Where a window lies on the screen.
    bool Geometry(const std::string& window, int& x, int& y, int& width, int& height) {
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(window)});
        return geometry && std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y,
                                       &width, &height) == 4;
    }
};

TEST_F(RealDialogButtonDragTest, APanelButtonDraggedOntoTheBoardBecomesAButtonPart) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);

    ASSERT_TRUE(Click(id, ButtonCentreX(width, test::kDialogButton), height - kButtonSide / 2));
    const std::string panel = AwaitWindow("^Tallisk 1", 10000);
    ASSERT_FALSE(panel.empty()) << "the tool bar's first button opened no panel";
    QThread::msleep(300);
    int px = 0, py = 0, pw = 0, ph = 0;
    ASSERT_TRUE(Geometry(panel, px, py, pw, ph));

    // The first command button sits at the panel's top left; the drop lands on the board beside the
    // panel.
    const int fromX = px + pw / 4, fromY = py + 25;
    const int toX = px + pw + 120 < x + width - 60 ? px + pw + 120 : px - 120;
    const int toY = y + height / 3;
    QStringList drag = {"mousemove", QString::number(fromX), QString::number(fromY), "mousedown", "1"};
    for (int step = 1; step <= 12; ++step)
        drag << "sleep"
             << "0.03"
             << "mousemove" << QString::number(fromX + (toX - fromX) * step / 12)
             << QString::number(fromY + (toY - fromY) * step / 12);
    drag << "sleep"
         << "0.2"
         << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return AwaitWindow("^Tallisk 1", 200).empty(); }, 5000))
        << "the panel stayed after its button was dropped on the board";
    QThread::msleep(500);
    Screenshot(screen);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-dialog-button-drag.png";
    screen.SavePngFile(shot.toStdString(), false);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    const TObj* button = nullptr;
    for (const auto& child : saved.Children)
        if (child && child->Kind == KindTable && child->Name.rfind("Btn", 0) == 0) button = child.get();
    ASSERT_NE(button, nullptr) << "no button part in the saved board; see " << shot.toStdString();
    EXPECT_EQ(button->ExprSource, ToolButtonScript(kNewButtonId, {}));
    // Dropped a third of the way down the window: above the board's middle.
    EXPECT_GT(button->Y, 0);
}

}  // namespace real_dialog_button_drag_test
}  // namespace tallisk
