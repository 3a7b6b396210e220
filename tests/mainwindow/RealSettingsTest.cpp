// The real program under its own X server: the settings dialog from the command panel moves the
// tool bar to the top left and the saved board keeps the position; the scissors' second press
// shows the scissors panel.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "container/PFile.h"
#include "container/VFile.h"

namespace tallisk {
namespace real_settings_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kDialogButton;
using test::ProgramWindow;
using test::RealWindowTest;

// Whether the screenshot shows a button's art (anything not white) in the square at the client
// point (x, y) of the window at (wx, wy).
bool ArtAt(const TImg& screen, int wx, int wy, int x, int y) {
    for (int dy = -kButtonSide / 2 + 4; dy < kButtonSide / 2 - 4; ++dy)
        for (int dx = -kButtonSide / 2 + 4; dx < kButtonSide / 2 - 4; ++dx)
            if ((screen.Row(wy + y + dy)[wx + x + dx] & 0xFFFFFFu) != 0xFFFFFFu) return true;
    return false;
}

TEST_F(RealWindowTest, TheSettingsDialogMovesTheToolBarToTheTopLeft) {
    const std::string path = MakeBoard(960, 640);
    ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(shown, path));
    const int x = shown.x, y = shown.y, width = shown.width, height = shown.height;

    // The command panel, then its "設定" (five steps on from the focused "上書保存").
    std::string opened;
    ASSERT_NO_FATAL_FAILURE(OpenFromBar(shown.window, width, height, kDialogButton, "^Tallisk 1", opened));
    const QString panel = QString::fromStdString(opened);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Key(panel, "Tab"));
    ASSERT_TRUE(Key(panel, "space"));
    const QString settings = QString::fromStdString(AwaitWindow("^設定 - ", 10000));
    ASSERT_FALSE(settings.isEmpty()) << "\"設定\" opened no settings dialog";

    // "道具位置" is five steps on from the size list; "左上側" is its fourth entry.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Key(settings, "Tab"));
    ASSERT_TRUE(Key(settings, "Home"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Key(settings, "Down"));
    ASSERT_TRUE(Key(settings, "Return"));
    ASSERT_TRUE(AwaitClosed("^設定 - ")) << "OK did not close the settings dialog";

    // The bar now runs from the top left corner; the bottom is empty.
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return Screenshot(screen) && ArtAt(screen, x, y, kButtonSide / 2, kButtonSide / 2) &&
                   !ArtAt(screen, x, y, ButtonCentreX(width, kDialogButton), height - kButtonSide / 2);
        },
        10000))
        << "the tool bar is not at the top left";

    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    TObj saved(path);
    ASSERT_TRUE(saved.PFile);
    TVFile record(saved.PFile.get(), "QzExeConfig.dat");
    record.Seek(0);
    record.ReadInt();
    EXPECT_EQ(record.ReadInt(), 3) << "the saved board does not keep the bar at the top left";
}

TEST_F(RealWindowTest, TheScissorsSecondPressShowsTheScissorsPanel) {
    const std::string path = MakeBoard(960, 640);
    ProgramWindow shown;
    std::string opened;
    ASSERT_NO_FATAL_FAILURE(OpenToolPanel(shown, path, test::kScissorsButton, "^はさみ$", opened));
    const QString panel = QString::fromStdString(opened);
    int px = 0, py = 0, pw = 0, ph = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(opened, px, py, pw, ph));
    TImg screen(1, 1);
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_GE(screen.Width, px + pw);
    ASSERT_GE(screen.Height, py + ph);
    // The panel is drawn: its buttons and text are not all one colour.
    const std::uint32_t first = screen.Row(py + 2)[px + 2] & 0xFFFFFFu;
    bool varied = false;
    for (int yy = py; yy < py + ph && !varied; ++yy)
        for (int xx = px; xx < px + pw && !varied; ++xx) varied = (screen.Row(yy)[xx] & 0xFFFFFFu) != first;
    EXPECT_TRUE(varied) << "the scissors panel shows nothing";
    ASSERT_TRUE(Key(panel, "Escape"));
    ASSERT_TRUE(AwaitClosed("^はさみ$"));
}

}  // namespace real_settings_test
}  // namespace tallisk
