/*
 * Works out window sizes with the frame included before the window system has added one, and keeps
 * tool windows above the main window, within the screen and at set places. A window without a
 * known frame borrows the main window's margins. The free functions hold no state and work
 * straight on the widget they are given.
 */
#include "common/forms/ToolWindows.h"

#include <QWindow>
#include <algorithm>
#include <vector>

#include "common/FormServices.h"
#include "platform/Screen.h"

namespace tallisk {

namespace {

// The frame a decorated window gets, as the main window's shows it; none while that is unknown.
QMargins ExpectedFrame(const QWidget& window) {
    if (window.windowFlags() & Qt::FramelessWindowHint) return {};
    const QWindow* own = window.windowHandle();
    if (own && !own->frameMargins().isNull()) return {};  // the window knows its frame
    const auto* main = static_cast<QWidget*>(Forms().MainForm());
    if (!main || main == &window || !main->windowHandle()) return {};
    return main->windowHandle()->frameMargins();
}

}  // namespace

// The margins are taken once, here. An object kept until the window has its own frame could count
// that frame twice, so make a new one for each placement.
TPlacedWidget::TPlacedWidget(QWidget& window) : window_(window), frame_(ExpectedFrame(window)) {}

int TPlacedWidget::Width() const { return window_.frameGeometry().width() + frame_.left() + frame_.right(); }

int TPlacedWidget::Height() const {
    return window_.frameGeometry().height() + frame_.top() + frame_.bottom();
}

void TPlacedWidget::SetPosition(int left, int top) {
    // A window not made yet takes the position as its frame's; one made but never shown takes it
    // as its client area's.
    if (!window_.testAttribute(Qt::WA_WState_Created)) {
        window_.move(left, top);
        return;
    }
    // With borrowed margins of 8 left and 31 top, a request for 0, 0 moves the client area to 8,
    // 31, which puts the frame's corner at 0, 0.
    window_.move(left + frame_.left(), top + frame_.top());
}

void KeepAboveMainWindow(QWidget& toolWindow) {
    auto* main = static_cast<QWidget*>(Forms().MainForm());
    if (!main || main == &toolWindow || toolWindow.parentWidget()) return;
    // Asking for the ids creates the native windows; before that windowHandle() may be null and
    // there would be nothing to link.
    toolWindow.winId();
    main->winId();
    if (QWindow* window = toolWindow.windowHandle()) window->setTransientParent(main->windowHandle());
}

void KeepInTopmostBand(QWidget& window, bool onTop) {
    if (QWindow* native = window.windowHandle())
        native->setFlag(Qt::WindowStaysOnTopHint, onTop);
    else
        window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void AdjustToolWindowSize(QWidget& window) {
    const std::vector<platform::Monitor> monitors = platform::Screen().Monitors();
    if (monitors.empty()) return;
    WindowPosChange change{window.width(), window.height(), true};
    AdjustWindowPosChanging(change, window.minimumWidth(), window.minimumHeight(), monitors.front().work, {});
    // Resizing only on a difference lets the resize handler that calls this settle instead of
    // triggering itself again.
    if (change.Width != window.width() || change.Height != window.height())
        window.resize(change.Width, change.Height);
}

void CentreInWorkArea(QWidget& window) {
    ScreenRect work;
    if (!MainMonitorWorkArea(&work)) return;
    const QRect frame = window.frameGeometry();
    window.move(work.left + (work.right - work.left - frame.width()) / 2,
                work.top + (work.bottom - work.top - frame.height()) / 2);
}

void PlaceInLowerRightCorner(QWidget& window) {
    ScreenRect work;
    if (!MainMonitorWorkArea(&work)) return;
    const QRect frame = window.frameGeometry();
    // In a work area from 0 to 1920, a frame 300 wide opens at 1612. One 1910 wide would give 2,
    // so the maximum holds it at 8 and the excess runs off the right.
    const int left = std::max(work.left + 8, work.right - 8 - frame.width());
    const int top = std::max(work.top + 8, work.bottom - 8 - frame.height());
    window.move(left, top);
}

}  // namespace tallisk
