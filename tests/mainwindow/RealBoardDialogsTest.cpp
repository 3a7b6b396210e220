// The real program under its own X server: the board's dialogs as a teacher uses them, on a small
// screen too.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

#include "RealWindowEnv.h"

namespace tallisk {
namespace real_board_dialogs_test {

using test::ProgramWindow;
using test::RealWindowTest;

// From the command dialog's focused save button on to its "設定".
constexpr int kTabsToSettings = 5;

// The program on an 800 × 600 screen, the smallest a classroom projector shows.
class RealBoardDialogsSmallScreenTest : public RealWindowTest {
protected:
    static constexpr int kScreenWidth = 800, kScreenHeight = 600;
    // Dialogs keep this far inside the screen.
    static constexpr int kMargin = 8;
    RealBoardDialogsSmallScreenTest() : RealWindowTest("800x600x24") {}
};

TEST_F(RealBoardDialogsSmallScreenTest, TheSettingsDialogFitsTheScreenWithItsButtons) {
    const std::string path = MakeBoard(780, 540);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    ASSERT_NO_FATAL_FAILURE(
        PressDialogButton(QString::fromStdString(shown.window), shown.width, shown.height, kTabsToSettings));
    const std::string settings = AwaitWindow("^設定 - ", 10000);
    ASSERT_FALSE(settings.empty()) << "\"設定\" opened no settings dialog";
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(settings, x, y, width, height));
    KeepScreenshot("real-board-dialogs-settings-small-screen.png");
    EXPECT_GE(x, kMargin);
    EXPECT_GE(y, kMargin);
    EXPECT_LE(x + width, kScreenWidth - kMargin) << "the dialog runs off the right of the screen";
    EXPECT_LE(y + height, kScreenHeight - kMargin) << "OK and ｷｬﾝｾﾙ run off the bottom of the screen";

    ASSERT_TRUE(Key(QString::fromStdString(settings), "Escape"));
    EXPECT_TRUE(AwaitClosed("^設定 - ")) << "Escape did not close the settings dialog";
}

}  // namespace real_board_dialogs_test
}  // namespace tallisk
