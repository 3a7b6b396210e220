// The real program under its own X server: a teacher drags the tool bar's dialog button up to the
// top of the window and the bar goes along the top, where the saved board keeps it; and the popup
// menu's grid item shows the grid over the board.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_tool_bar_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kDialogButton;
using test::ProgramStop;

class RealToolBarTest : public test::RealWindowTest {
protected:
    // The settings record saved with the board at `path`.
    static void ReadSavedSettings(const std::string& path, TQzExeDM& engine) {
        TObj saved(path);
        ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
        ASSERT_TRUE(saved.PFile && saved.PFile->HasFile(TBoardSettings::StreamName));
        TVFile settings(saved.PFile.get(), TBoardSettings::StreamName);
        engine.ReadExeConfig(&settings);
    }
    // Pixels of the row that are not the white of the board.
    static int Marked(const TImg& screen, int x0, int x1, int y) {
        int n = 0;
        for (int x = x0; x < x1; ++x) n += (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
        return n;
    }
};

TEST_F(RealToolBarTest, TheDialogButtonDraggedToTheTopTakesTheBarThere) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(800, 600);
    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
    TImg screen(1, 1);

    // From the dialog button straight up to the middle of the top edge.
    const int fromX = x + ButtonCentreX(width, kDialogButton), fromY = y + height - kButtonSide / 2;
    const int toX = x + width / 2, toY = y + 20;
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
    // The bar's buttons now fill the top row of the window and the bottom row is board again.
    const bool moved = test::WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= x + width &&
                   Marked(screen, x + 100, x + width - 100, y + kButtonSide / 2) > 200 &&
                   Marked(screen, x + 100, x + width - 100, y + height - kButtonSide / 2) < 20;
        },
        5000);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-tool-bar-top.png";
    screen.SavePngFile(shot.toStdString(), false);
    EXPECT_TRUE(moved) << "the bar did not go to the top; see " << shot.toStdString();
    EXPECT_TRUE(AwaitWindow("^Tallisk 1", 300).empty()) << "the drag opened the main panel";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TQzExeDM engine;
    ASSERT_NO_FATAL_FAILURE(ReadSavedSettings(path, engine));
    EXPECT_GE(engine.BarPosition, 12) << "the saved bar is not along the top";
    EXPECT_LE(engine.BarPosition, 14);
}

TEST_F(RealToolBarTest, ThePopupMenusGridItemShowsTheGrid) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(800, 600);
    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(program, path, test::kArrowButton, window, x, y, width, height));
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    const int blankBefore = Marked(screen, x + 20, x + 300, y + 60);

    // The popup on the empty board; its "表示・その他" submenu by its key, the grid item third in it.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "150", "60", "click", "3"}).has_value());
    QThread::msleep(500);
    ASSERT_TRUE(Xdotool({"key", "i"}).has_value());
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"key", "Down", "Down", "Return"}).has_value());
    const bool grid = test::WaitFor(
        [&] { return Screenshot(screen) && Marked(screen, x + 20, x + 300, y + 60) > blankBefore + 20; }, 5000);
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-tool-bar-grid.png";
    screen.SavePngFile(shot.toStdString(), false);
    EXPECT_TRUE(grid) << "no grid over the board; see " << shot.toStdString();
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TQzExeDM engine;
    ASSERT_NO_FATAL_FAILURE(ReadSavedSettings(path, engine));
    EXPECT_TRUE(engine.GridOn) << "the saved board forgot the grid";
}

}  // namespace real_tool_bar_test
}  // namespace tallisk
