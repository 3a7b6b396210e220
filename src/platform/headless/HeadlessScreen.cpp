/*
 * Returns the installed screen, or a shared headless one while the pointer is null; the installer
 * keeps ownership of its service.
 */
#include "platform/headless/HeadlessScreen.h"

namespace tallisk::platform {
namespace {

ScreenService*& Installed() {
    static ScreenService* service = nullptr;
    return service;
}

}  // namespace

ScreenService& Screen() {
    static HeadlessScreen fallback;
    ScreenService* service = Installed();
    return service ? *service : fallback;
}

void InstallScreen(ScreenService* service) { Installed() = service; }

}  // namespace tallisk::platform
