/*
 * Checks the Qt screen against whatever monitors the test machine has, then the service behind
 * Screen(), which reports no monitors until a scoped headless screen is installed, and none again
 * once that scope ends.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessScreen.h"
#include "platform/qt/QtScreen.h"

namespace tallisk::platform {
namespace {

TEST(QtScreenTest, PrimaryMonitorComesFirstWithItsWorkAreaInside) {
    QtScreen screen;
    const std::vector<Monitor> monitors = screen.Monitors();
    ASSERT_FALSE(monitors.empty());
    const Monitor& primary = monitors.front();
    EXPECT_GT(primary.full.Width(), 0);
    EXPECT_GT(primary.full.Height(), 0);
    EXPECT_GE(primary.work.left, primary.full.left);
    EXPECT_GE(primary.work.top, primary.full.top);
    EXPECT_LE(primary.work.right, primary.full.right);
    EXPECT_LE(primary.work.bottom, primary.full.bottom);
    EXPECT_TRUE(screen.TopmostWindowsOfOtherPrograms().empty());
}

TEST(ScreenServiceTest, InstalledServiceServesUntilRemoved) {
    EXPECT_TRUE(Screen().Monitors().empty());  // nothing known without a window system
    {
        ScopedHeadlessScreen headless;
        headless.screen.cursor = {12, 34};
        // The first rectangle is the full monitor, the second its work area, here 30 rows shorter
        // at the bottom. The two differ so that mixing them up would fail the check below.
        headless.screen.monitors = {{{0, 0, 800, 600}, {0, 0, 800, 570}}};
        EXPECT_EQ(Screen().CursorPos(), (ScreenPoint{12, 34}));
        ASSERT_EQ(Screen().Monitors().size(), 1u);
        EXPECT_EQ(Screen().Monitors()[0].work, (ScreenRect{0, 0, 800, 570}));
    }
    EXPECT_TRUE(Screen().Monitors().empty());
}

}  // namespace
}  // namespace tallisk::platform
