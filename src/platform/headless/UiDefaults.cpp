/*
 * Holds the UI services in use, starting with headless ones. InstallUi replaces each null member
 * with its fallback separately, so a caller may supply only some.
 */
#include "platform/Ui.h"
#include "platform/headless/Headless.h"

namespace tallisk::platform {
namespace {

UiServices& Fallback() {
    static HeadlessMessageBoxes boxes;
    static HeadlessPump pump;
    static HeadlessTimers timers;
    static UiServices services{&boxes, &pump, &timers};
    return services;
}

}  // namespace

UiServices& Ui() {
    // This is a copy, so installing services leaves the fallback table unchanged.
    static UiServices services = Fallback();
    return services;
}

void InstallUi(const UiServices& services) {
    const UiServices& fallback = Fallback();
    UiServices& current = Ui();
    current.messageBoxes = services.messageBoxes ? services.messageBoxes : fallback.messageBoxes;
    current.pump = services.pump ? services.pump : fallback.pump;
    current.timers = services.timers ? services.timers : fallback.timers;
}

}  // namespace tallisk::platform
