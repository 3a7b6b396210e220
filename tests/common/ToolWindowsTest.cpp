// Tool windows of the forms layer: kept above the main window, and placed where the shared
// placement puts them.
#include <gtest/gtest.h>

#include <QMargins>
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

// A window not shown before has no frame yet: placed, it counts with the main window's frame, so
// that its frame, title bar and all, lands where the placement says.
TEST(ToolWindows, AWindowNeverShownIsPlacedWithTheFrameItWillGet) {
    FakeForms forms;
    QWidget main;
    main.show();
    const QMargins frame = main.windowHandle()->frameMargins();
    ASSERT_FALSE(frame.isNull()) << "the platform draws no frames";
    forms.mainForm = static_cast<QWidget*>(&main);
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.resize(200, 100);
    TPlacedWidget placed(dialog);
    EXPECT_EQ(placed.Width(), 200 + frame.left() + frame.right());
    EXPECT_EQ(placed.Height(), 100 + frame.top() + frame.bottom());
    placed.SetPosition(300, 200);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(300, 200));
    // Made (as a window whose handle was asked for) but never shown: the same.
    QWidget made(nullptr, Qt::Dialog);
    made.resize(200, 100);
    made.winId();
    TPlacedWidget(made).SetPosition(320, 220);
    made.show();
    EXPECT_EQ(made.frameGeometry().topLeft(), QPoint(320, 220));
    // Once shown it knows its frame.
    TPlacedWidget again(dialog);
    EXPECT_EQ(again.Width(), dialog.frameGeometry().width());
    again.SetPosition(400, 250);
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(400, 250));
    // A window without a frame gets none.
    QWidget bare(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    bare.resize(50, 40);
    EXPECT_EQ(TPlacedWidget(bare).Width(), 50);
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

// A tool window is never larger than the primary work area, nor smaller than its minimum size.
TEST(ToolWindows, KeepTheirSizeBetweenTheMinimumAndThePrimaryWorkArea) {
    platform::ScopedHeadlessScreen headless;
    headless.screen.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}};
    QWidget window(nullptr, Qt::Tool);
    window.setMinimumSize(420, 240);
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    for (const Case c : {Case{2500, 1200, 1920, 1040}, Case{600, 300, 600, 300}}) {
        window.resize(c.width, c.height);
        AdjustToolWindowSize(window);
        EXPECT_EQ(window.size(), QSize(c.expectedWidth, c.expectedHeight));
    }
}

}  // namespace tool_windows_test
}  // namespace tallisk::test
