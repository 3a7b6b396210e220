#include "platform/qt/QtScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tallisk::platform {
namespace {

ScreenRect FromQt(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

}  // namespace

std::vector<Monitor> QtScreen::Monitors() {
    std::vector<Monitor> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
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

void InstallQtScreen() {
    static QtScreen screen;
    InstallScreen(&screen);
}

}  // namespace tallisk::platform
