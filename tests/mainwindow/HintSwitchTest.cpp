// The application's hint switch: a suppressed hint shows nothing, and the program's drop-down lists
// switch the hints off while they are open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "board/BoardWindow.h"
#include "mainwindow/HintSwitch.h"
#include "mainwindow/HintWindow.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/headless/Headless.h"
#include "run/forms/PrintF.h"

namespace tallisk {
namespace {

// The event Qt sends when the pointer rests on a widget; true when its tip shows afterwards.  Each
// hover has a tip of its own, so that a tip still fading out from before does not count.
bool HoverShowsTip(QWidget& widget) {
    static int hovers = 0;
    widget.setToolTip(QStringLiteral("ﾋﾝﾄ %1\n説明").arg(++hovers));
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&widget, &event);
    const bool shown = QToolTip::isVisible() && QToolTip::text() == widget.toolTip();
    QToolTip::hideText();
    return shown;
}

class HintSwitchTest : public ::testing::Test {
protected:
    HintSwitchTest() { hinted.show(); }
    QLabel hinted{QStringLiteral("x")};
};

TEST_F(HintSwitchTest, WhileSuppressedAToolTipEventShowsNothing) {
    THintSwitch hints;
    hints.SuppressHints(true);
    EXPECT_FALSE(HoverShowsTip(hinted));
    hints.SuppressHints(false);
    EXPECT_TRUE(HoverShowsTip(hinted));
}

// In the program the hints show in its own hint window, at the window's hint level.
TEST_F(HintSwitchTest, TheMessageWindowsSpeedListSwitchesTheHintsOffWhileOpen) {
    platform::HeadlessUi ui;
    TProgramStartup engines;
    BoardWindowModes().SetHintLevel(5);
    TMyHintWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* hintWindow = dynamic_cast<TMyHintWindow*>(top)) window = hintWindow;
    ASSERT_NE(window, nullptr) << "the program has no hint window";
    static int hovers = 0;
    hinted.setToolTip(QString::fromUtf8("ﾋﾝﾄ\n説明"));
    const auto hoverShowsHint = [&] {
        const QPoint at = hinted.mapToGlobal(QPoint(2 + ++hovers, 2));
        QHelpEvent event(QEvent::ToolTip, hinted.mapFromGlobal(at), at);
        QApplication::sendEvent(&hinted, &event);
        ui.timers.Advance(1000);
        const bool shown = window->isVisible();
        window->Close();
        return shown;
    };
    QComboBox& speeds = *engines.PrintF()->SpeedBox();
    speeds.window()->show();
    speeds.showPopup();
    EXPECT_FALSE(hoverShowsHint());
    speeds.hidePopup();
    EXPECT_TRUE(hoverShowsHint());
    BoardWindowModes().SetHintLevel(0);
}

}  // namespace
}  // namespace tallisk
