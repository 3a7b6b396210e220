// Tool windows of the forms layer: kept above the main window, and placed where the shared
// placement puts them.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "FakeForms.h"
#include "common/forms/ToolWindows.h"
#include "platform/headless/HeadlessScreen.h"

namespace tallisk::test {
namespace tool_windows_test {

// A tool window without an owner of its own keeps above the main window: its transient parent is
// the main window, so that clicking the board does not bury it.
TEST(ToolWindows, KeepAboveTheMainWindow) {
    FakeForms forms;
    QWidget main;
    QWidget tool(nullptr, Qt::Tool);
    forms.mainForm = nullptr;
    KeepAboveMainWindow(tool);
    tool.winId();
    EXPECT_EQ(tool.windowHandle()->transientParent(), nullptr) << "a parent without a main window";
    forms.mainForm = static_cast<QWidget*>(&main);
    KeepAboveMainWindow(tool);
    EXPECT_EQ(tool.windowHandle()->transientParent(), main.windowHandle());
}

TEST(ToolWindows, TheLowerRightCornerIsEightPixelsInsideTheMainMonitorsWorkArea) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
    QWidget window(nullptr, Qt::Tool);
    window.resize(300, 200);
    PlaceInLowerRightCorner(window);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(1612, 832));
    // Larger than the work area: its left and top edges stay inside.
    window.resize(2500, 1500);
    PlaceInLowerRightCorner(window);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(8, 8));
}

}  // namespace tool_windows_test
}  // namespace tallisk::test
