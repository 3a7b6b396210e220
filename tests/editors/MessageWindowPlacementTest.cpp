// The run's message window opens in the lower right corner of the main window's monitor the first
// time, keeps where the user puts it afterwards, and keeps above the board.
#include <gtest/gtest.h>

#include <QWindow>

#include "platform/headless/HeadlessScreen.h"
#include "run/SimMain.h"
#include "run/forms/PrintF.h"

namespace tallisk {
namespace message_window_placement_test {

TEST(MessageWindowPlacement, OpensInTheLowerRightCornerThenStaysWhereItIsMoved) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    headless.screen.cursor = {900, 500};
    TSimMainF engine;
    TPrintF window(engine);
    window.resize(400, 200);
    window.show();
    const QRect frame = window.frameGeometry();
    EXPECT_EQ(frame.bottomRight(), QPoint(1920 - 8 - 1, 1040 - 8 - 1)) << "not in the corner";
    window.move(300, 200);
    window.hide();
    window.show();
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(300, 200)) << "moved back after the user placed it";
}

}  // namespace message_window_placement_test
}  // namespace tallisk
