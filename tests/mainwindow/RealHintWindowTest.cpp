// The real program under its own X server: Ctrl+F1 switches the hints on, a pointer resting on a
// tool button shows the button's hint in the program's hint window, a small jitter keeps it and a
// real move closes it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"

namespace tallisk {
namespace real_hint_window_test {

class RealHintWindowTest : public test::RealWindowTest {
protected:
    bool HintShown() {
        const auto found = Xdotool({"search", "--onlyvisible", "--name", "^Tallisk hint$"}, 2000);
        return found && !found->empty();
    }
};

TEST_F(RealHintWindowTest, AButtonsHintShowsAfterTheDelayAndARealMoveClosesIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, MakeBoard(800, 600), test::kArrowButton, window, left,
                                              top, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_TRUE(Key(id, "ctrl+F1")) << "the hints were not switched on";
    const int x = test::ButtonCentreX(width, test::kNextPageButton);
    const int y = height - test::kButtonSide / 2;
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x - 20), QString::number(y)}).has_value());
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y)}).has_value());
    ASSERT_TRUE(test::WaitFor([&] { return HintShown(); }, 6000)) << "no hint over the next-page button";
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-hint.png", false);

    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x + 3), QString::number(y)}).has_value());
    QThread::msleep(200);
    EXPECT_TRUE(HintShown()) << "a 3-pixel jitter closed the hint";
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(x + 3), QString::number(y - 12)}).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return !HintShown(); }, 1000)) << "a real move kept the hint";
}

}  // namespace real_hint_window_test
}  // namespace tallisk
