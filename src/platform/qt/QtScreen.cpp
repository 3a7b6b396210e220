/*
 * Reports monitors, the cursor and other programs' topmost windows, and fits the program's own
 * windows to a screen. Fitting takes the room left on the owner's screen, limits the size to it,
 * lays the window out and then moves it inside. The scroll area works with this by asking for its
 * full content size, so that the limit decides whether it scrolls.
 */
#include "platform/qt/QtScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

#include "platform/DesktopWindows.h"

namespace tallisk::platform {
namespace {

// Right and bottom are exclusive: a screen 1920 wide at 0 ends at 1920, where QRect::right() would
// say 1919.
ScreenRect FromQt(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

}  // namespace

std::vector<Monitor> QtScreen::Monitors() {
    std::vector<Monitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first, and the loop skips it so that it is not listed twice.
    if (primary) monitors.push_back({FromQt(primary->geometry()), FromQt(primary->availableGeometry())});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        monitors.push_back({FromQt(screen->geometry()), FromQt(screen->availableGeometry())});
    }
    return monitors;
}

ScreenPoint QtScreen::CursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

std::vector<TopmostWindow> QtScreen::TopmostWindowsOfOtherPrograms() {
    return CurrentDesktopWindows().TopmostWindowsOfOtherPrograms();
}

void InstallQtScreen() {
    static QtScreen screen;
    InstallScreen(&screen);
}

QRect ScreenRoom(const QWidget* on) {
    constexpr int kScreenMargin = 8;
    QScreen* screen = on ? on->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->availableGeometry().adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
}

void FitWindowToScreen(QWidget& window, QSize preferred) {
    const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    QLayout* layout = window.layout();
    // Brings the layout up to date before the size hint is read.
    if (layout) layout->activate();
    QSize size = preferred.isValid() ? preferred : window.sizeHint();
    const QRect inside = ScreenRoom(owner ? owner : &window);
    const bool screen = !inside.isNull();
    if (screen) size = size.boundedTo(inside.size());
    // The minimum size wins over the screen, so a window can still come out larger than the room.
    window.resize(size.expandedTo(window.minimumSizeHint()));
    if (layout) {
        layout->invalidate();
        layout->activate();
    }
    if (!screen) return;
    QRect placed(QPoint(), window.size());
    placed.moveCenter(owner ? owner->frameGeometry().center() : inside.center());
    // The maximum is applied last, so a window too wide for the room keeps its left edge visible.
    // With room from 8 to 1912, a window 300 wide at 1800 moves to 1612.
    placed.moveLeft(std::max(inside.left(), std::min(placed.left(), inside.right() + 1 - placed.width())));
    placed.moveTop(std::max(inside.top(), std::min(placed.top(), inside.bottom() + 1 - placed.height())));
    window.move(placed.topLeft());
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

QSize FittingScrollArea::sizeHint() const {
    // Room for the vertical scroll bar, so that a shortened area does not scroll sideways too.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // QScrollArea's own hint is capped by font height, which would make large contents scroll
    // needlessly.
    return (widget() ? widget()->sizeHint() : QSize()) + QSize(bar, 0);
}

}  // namespace tallisk::platform
