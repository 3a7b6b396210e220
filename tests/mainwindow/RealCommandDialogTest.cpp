// The real program under its own X server: the main command dialog's ｸﾞﾘｯﾄﾞ shows the grid over the
// board and takes it away again, and its 隠す hides the tool buttons.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"

namespace tallisk {
namespace real_command_dialog_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
// From the dialog's focused save button on to ｸﾞﾘｯﾄﾞ and to 隠す, in its focus order.
constexpr int kTabsToGrid = 13;
constexpr int kTabsToHide = 15;

class RealCommandDialogTest : public test::RealWindowTest {
protected:
    // The pixels that are not white in the board's upper left corner, away from its picture.
    int MarkedInCorner(int left, int top) {
        if (!Screenshot(screen_)) return -1;
        int marked = 0;
        for (int y = top + 10; y < top + 150; ++y)
            for (int x = left + 10; x < left + 200; ++x)
                marked += (screen_.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
        return marked;
    }
    TImg screen_{1, 1};
};

TEST_F(RealCommandDialogTest, TheGridComesAndGoesAndTheToolButtonsHide) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, left, top, width, height));
    const QString id = QString::fromStdString(window);
    ASSERT_EQ(MarkedInCorner(left, top), 0) << "the corner is not plain white to begin with";

    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToGrid));
    const bool shown = test::WaitFor([&] { return MarkedInCorner(left, top) > 100; }, 5000);
    KeepScreenshot("real-command-dialog-grid.png");
    ASSERT_TRUE(shown) << "ｸﾞﾘｯﾄﾞ showed no grid";
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToGrid));
    EXPECT_TRUE(test::WaitFor([&] { return MarkedInCorner(left, top) == 0; }, 5000)) << "the grid stayed";

    ASSERT_NO_FATAL_FAILURE(PressDialogButton(id, width, height, kTabsToHide));
    EXPECT_TRUE(test::WaitFor(
        [&] { return Screenshot(screen_) && !test::ButtonsShown(screen_, left, top, width, height); }, 5000))
        << "隠す left the tool buttons on the board";
}

}  // namespace real_command_dialog_test
}  // namespace tallisk
