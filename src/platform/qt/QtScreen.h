#pragma once
#include <QRect>
#include <QScrollArea>
#include <QSize>

#include "platform/Screen.h"

class QWidget;

namespace tallisk::platform {

// The screen as Qt sees it (device pixels: the program turns Qt's high-DPI scaling off); other
// programs' windows as the desktop's window list tells them.  Needs a QGuiApplication.
class QtScreen final : public ScreenService {
public:
    std::vector<Monitor> Monitors() override;
    ScreenPoint CursorPos() override;
    std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() override;
};

// Installs the Qt screen for the program's lifetime.
void InstallQtScreen();

// The room a fitted window has on the screen that shows `on` (the primary screen when none does):
// the screen's work area less 8 pixels on each side; empty without a screen.
QRect ScreenRoom(const QWidget* on);

// Sizes a window about to show to `preferred` (its size hint when not given), but no larger than
// its screen's work area less 8 pixels on each side, and places it centred on its owner within that,
// so that a small classroom screen shows all of it; the window's layout shrinks what can shrink.
// The layout is done at once, so the controls have their sizes before the window shows.
void FitWindowToScreen(QWidget& window, QSize preferred = {});

// Holds part of a window's controls: it asks for room for all of them, so they all show where the
// screen has room, and scrolls where the window is fitted to a smaller screen.
class FittingScrollArea final : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent);
    QSize sizeHint() const override;
};

}  // namespace tallisk::platform
