#include "mainwindow/RunWindowLinks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

bool TRunWindowLinks::Exists() { return MainForRunF != nullptr; }

TContactList* TRunWindowLinks::Contacts() { return MainForRunF ? &MainForRunF->Contacts() : nullptr; }

TObj* TRunWindowLinks::ShownRoot() { return MainForRunF ? MainForRunF->View().ShownPart : nullptr; }
double TRunWindowLinks::ViewScaleX() { return tallisk::ViewScaleX; }
double TRunWindowLinks::ViewScaleY() { return tallisk::ViewScaleY; }
std::int32_t TRunWindowLinks::ViewOffsetX() { return ViewOriginX; }
std::int32_t TRunWindowLinks::ViewOffsetY() { return ViewOriginY; }

TObj* TRunWindowLinks::HitTestParts(double x, double y, std::int16_t& zone) {
    zone = 0;
    if (!MainForRunF) return nullptr;
    const TConnector* wire = SimMainF ? SimMainF->WireConnector : nullptr;
    return tallisk::HitTestParts(MainForRunF->View().Display, MainForRunF->Pointer().HitContext(), x, y, zone,
                                 const_cast<TConnector*>(wire), false);
}

std::int32_t TRunWindowLinks::ShiftState() {
    return MainForRunF ? static_cast<std::int32_t>(MainForRunF->Pointer().LastShiftState) : 0;
}
bool TRunWindowLinks::LeftButtonHeld() { return MainForRunF && (MainForRunF->Pointer().PressedButtons & 1); }

void TRunWindowLinks::PostCommand(std::int32_t code, TObj* first, std::intptr_t second) {
    if (MainForRunF)
        MainForRunF->PostCommand(second, reinterpret_cast<std::intptr_t>(first),
                                 static_cast<std::uint8_t>(code));
}

std::int32_t TRunWindowLinks::CountQueuedCommands(std::int32_t code, TObj* first, std::intptr_t second) {
    return MainForRunF ? MainForRunF->View().Commands.CountQueuedCommands(
                             second, reinterpret_cast<std::intptr_t>(first), static_cast<std::uint8_t>(code))
                       : 0;
}

TObj* TRunWindowLinks::FindDropTargetPart(TObj* dragged, double x, double y, bool linkTargets) {
    return MainForRunF ? tallisk::FindDropTargetPart(MainForRunF->View().Display, dragged, x, y, linkTargets)
                       : nullptr;
}

bool TRunWindowLinks::PointerAtEdge() {
    if (!MainForRunF) return false;
    const TPointerRouter& pointer = MainForRunF->Pointer();
    return pointer.LastPointerX <= 0 || pointer.LastPointerY <= 0 ||
           pointer.LastPointerX >= MainForRunF->width() - 1 ||
           pointer.LastPointerY >= MainForRunF->height() - 1;
}

bool TRunWindowLinks::BorderlessUnmaximized() {
    return MainForRunF && (MainForRunF->windowFlags() & Qt::FramelessWindowHint) &&
           !MainForRunF->isMaximized();
}

bool TRunWindowLinks::OverlayWindow() { return MainForRunF && MainForRunF->View().OverlayMode; }

void TRunEnginePointerLinks::SetMouseOver(TObj& part, bool on) {
    if (SimMainF) SimMainF->SetMouseOver(&part, on);
}
void TRunEnginePointerLinks::SnapDroppedConnector(TConnector& connector) {
    if (SimMainF) SimMainF->SnapDroppedConnector(connector);
}
void TRunEnginePointerLinks::CardTextCommand(TObj& part, const std::string& text, std::intptr_t /*value*/) {
    ApplyTextCommand(part, text);
}

void ApplyTextCommand(TObj& part, const std::string& text) {
    constexpr std::uint8_t kCloseCommand = 10;
    const auto startsWith = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
    if (text == "Quit") {
        if (MainForRunF && MainForRunF->View().Commands.CountQueuedCommands(0, 0, kCloseCommand) == 0)
            MainForRunF->PostCommand(0, 0, kCloseCommand);
        return;
    }
    // The network link's words: no sharing runs here, and a script's message is not the user's.
    if (text == "Send" || startsWith("Send,") || startsWith("Recive,") || startsWith("Connect,")) return;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin || *end != '\0' || !std::isfinite(number)) return;
    const bool relative = text[0] == '+' || text[0] == '-';
    if (SimMainF) {
        if (part.Settings.GlideRunning() != 0)
            SimMainF->StopGotoPage(part);
        else if (part.Settings.AnimRunning())
            SimMainF->StopAnimation(part, nullptr);
    }
    const double last = std::max(part.PageCount() - 1, 0);
    if (text.find('.') != std::string::npos) {
        part.SetPagePos(std::clamp(relative ? part.PagePos + number : number, 0.0, last));
        return;
    }
    const double target = std::clamp(std::trunc(relative ? part.CurPage + number : number), 0.0, last);
    part.ChangePagePos(nullptr, -1, target);
}

void TRunEnginePointerLinks::RunDeferredClick(TObj& part) {
    // The handlers see the click over: "@mouseclick" reads 0 now.
    if (SimMainF) SimMainF->RunHandlersOf(part, TSimMainF::ClickEvent);
}

}  // namespace tallisk
