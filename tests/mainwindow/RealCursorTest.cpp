// The real program under its own X server: the green picture is selected and the arrow chosen; the
// pointer over its side, top and corner handles and over the picture itself shows the program's own
// cursor pictures, read back from the X server as the screen shows them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/CursorArt.h"
#include "platform/x11/X11ScreenCapture.h"

namespace tallisk {
namespace real_cursor_test {

class RealCursorTest : public test::RealWindowTest {};

TEST_F(RealCursorTest, TheHandlesOfASelectedPartShowTheProgramsOwnCursors) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string lesson = MakeBoard(800, 600);
    test::ProgramWindow shown;
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, lesson, test::kScissorsButton));
    const QString id = QString::fromStdString(shown.window);
    // The green picture, 80 × 60, lies in the middle of the board.  A scissors tap selects it; the
    // arrow keeps the selection.  Its handles lie just outside it, a dozen pixels from its edges.
    const int cx = shown.width / 2, cy = shown.height / 2;
    ASSERT_TRUE(Click(id, cx, cy));
    QThread::msleep(400);
    ASSERT_TRUE(PressBarButton(shown.window, shown.width, shown.height, test::kArrowButton));
    QThread::msleep(400);

    platform::X11ScreenCapture screen(x_.Display());
    ASSERT_TRUE(screen.Available());
    const struct {
        const char* where;
        int x, y;
        CursorArt art;
    } cases[] = {
        {"the right side", cx + 51, cy, CursorArt::SizeAll},
        {"the bottom", cx, cy + 41, CursorArt::SizeAll},
        {"the bottom right corner", cx + 51, cy + 41, CursorArt::SizeFalling},
        {"the top right corner", cx + 51, cy - 41, CursorArt::SizeRising},
    };
    for (const auto& c : cases) {
        platform::CursorPicture expected;
        ASSERT_TRUE(DrawCursorArt(c.art, expected));
        ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(c.x), QString::number(c.y)}));
        platform::ScreenCursorImage cursor;
        const bool shows = test::WaitFor(
            [&] {
                return screen.CursorSerial(&cursor) != 0 && cursor.Width == CursorArtSize &&
                       cursor.Height == CursorArtSize && cursor.Argb == expected.pixels;
            },
            5000);
        if (!shows) KeepScreenshot("real-cursor-handle.png");
        EXPECT_TRUE(shows) << "over " << c.where << " the cursor is " << cursor.Width << " × " << cursor.Height
                           << ", not the program's own";
        EXPECT_EQ(cursor.HotX, expected.hotX) << c.where;
        EXPECT_EQ(cursor.HotY, expected.hotY) << c.where;
    }
}

}  // namespace real_cursor_test
}  // namespace tallisk
