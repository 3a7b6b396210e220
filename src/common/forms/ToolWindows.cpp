#include "common/forms/ToolWindows.h"

#include <QWindow>
#include <algorithm>
#include <vector>

#include "common/FormServices.h"
#include "platform/Screen.h"

namespace tallisk {

void KeepAboveMainWindow(QWidget& toolWindow) {
    auto* main = static_cast<QWidget*>(Forms().MainForm());
    if (!main || main == &toolWindow || toolWindow.parentWidget()) return;
    toolWindow.winId();
    main->winId();
    if (QWindow* window = toolWindow.windowHandle()) window->setTransientParent(main->windowHandle());
}

void AdjustToolWindowSize(QWidget& window) {
    const std::vector<platform::Monitor> monitors = platform::Screen().Monitors();
    if (monitors.empty()) return;
    WindowPosChange change{window.width(), window.height(), true};
    AdjustWindowPosChanging(change, window.minimumWidth(), window.minimumHeight(), monitors.front().work, {});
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
    const int left = std::max(work.left + 8, work.right - 8 - frame.width());
    const int top = std::max(work.top + 8, work.bottom - 8 - frame.height());
    window.move(left, top);
}

}  // namespace tallisk
