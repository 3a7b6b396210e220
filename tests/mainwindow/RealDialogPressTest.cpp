// The real program under its own X server, without a window manager: the main panel opened from
// the tool bar and closed again, then at once a stroke on the board.  The stroke must be saved
// with the board: the first press after a dialog is never swallowed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"

namespace tallisk {
namespace {

using test::ButtonCentreX;
using test::InkAlong;
using test::kButtonSide;
using test::ProgramStop;
using test::RealWindowTest;

constexpr int kDialogButton = 0;

TEST_F(RealWindowTest, TheFirstStrokeAfterThePanelClosedIsDrawn) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
    ProgramStop stop{program};
    const QString id = QString::fromStdString(window);
    TImg screen(1, 1);
    ASSERT_TRUE(AwaitButtons(screen, x, y, width, height)) << "no tool bar on the screen";

    const int barY = height - kButtonSide / 2;
    ASSERT_TRUE(Click(id, ButtonCentreX(width, kDialogButton), barY));
    const std::string panel = AwaitWindow("^Tallisk 1", 10000);
    ASSERT_FALSE(panel.empty()) << "the tool bar's first button opened no panel";
    ASSERT_TRUE(Key(QString::fromStdString(panel), "Escape"));
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^Tallisk 1", 200).empty(); }, 5000))
        << "the panel did not close";

    const int strokeY = height / 4;
    ASSERT_TRUE(Drag(id, width / 5, width * 3 / 5, strokeY));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    LayerBuffer layer;
    std::int32_t w = 0, h = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, w, h));
    const std::int32_t row = strokeY * h / height;
    EXPECT_GT(InkAlong(layer, w, (width / 5 + 10) * w / width, (width * 3 / 5 - 10) * w / width, row), 0)
        << "the stroke drawn right after the panel closed is not on the board";
}

}  // namespace
}  // namespace tallisk
