#pragma once
#include "platform/Screen.h"

namespace tallisk::platform {

// The screen as Qt sees it (device pixels: the program turns Qt's high-DPI scaling off).  Qt
// shows no windows of other programs, so their list is empty.  Needs a QGuiApplication.
class QtScreen final : public ScreenService {
public:
    std::vector<Monitor> Monitors() override;
    ScreenPoint CursorPos() override;
    std::vector<TopmostWindow> TopmostWindowsOfOtherPrograms() override { return {}; }
};

// Installs the Qt screen for the program's lifetime.
void InstallQtScreen();

}  // namespace tallisk::platform
