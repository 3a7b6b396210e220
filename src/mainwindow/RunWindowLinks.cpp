/*
 * Lets the run engine and the tables ask the main window about pointer, view and command queue,
 * and lets the window's commands reach the run engine. Both directions go through globals,
 * MainForRunF and SimMainF, which are tested at each use because either can be null; the answer is
 * then null, 0 or false, or the call does nothing. The view's scale and origin are globals as well
 * and need no window.
 */
#include "mainwindow/RunWindowLinks.h"

#include "mainwindow/HitTest.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

bool TRunWindowLinks::Exists() { return MainForRunF != nullptr; }

TContactList* TRunWindowLinks::Contacts() { return MainForRunF ? &MainForRunF->Contacts() : nullptr; }

TObj* TRunWindowLinks::ShownRoot() { return MainForRunF ? MainForRunF->View().ShownPart : nullptr; }
// The tallisk:: prefix reaches the global; without it the name would mean this method itself.
double TRunWindowLinks::ViewScaleX() { return tallisk::ViewScaleX; }
double TRunWindowLinks::ViewScaleY() { return tallisk::ViewScaleY; }
std::int32_t TRunWindowLinks::ViewOffsetX() { return ViewOriginX; }
std::int32_t TRunWindowLinks::ViewOffsetY() { return ViewOriginY; }

// The point goes on as given, without the view origin that TBoardWindowLinks::HitTestParts adds,
// so callers pass board coordinates.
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

// The second word goes into the queue ahead of the part. CountQueuedCommands below keeps the same
// order and the same one-byte code; change one without the other and posted commands are no longer
// found.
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
    // The last pixel inside counts as the edge: in an 800 pixel wide window x = 799 is at it, and
    // so is any point beyond.
    return pointer.LastPointerX <= 0 || pointer.LastPointerY <= 0 ||
           pointer.LastPointerX >= MainForRunF->width() - 1 ||
           pointer.LastPointerY >= MainForRunF->height() - 1;
}

bool TRunWindowLinks::BorderlessUnmaximized() {
    return MainForRunF && (MainForRunF->windowFlags() & Qt::FramelessWindowHint) &&
           !MainForRunF->isMaximized();
}

bool TRunWindowLinks::OverlayWindow() { return MainForRunF && MainForRunF->View().OverlayMode; }

// Gives the raw time, with 0 also for no window, where TBoardWindowLinks::LastPressTime turns 0
// into -1.
std::int32_t TRunWindowLinks::LeftPressTime() { return MainForRunF ? MainForRunF->Pointer().PressTime : 0; }
std::int32_t TRunWindowLinks::LeftReleaseTime() {
    return MainForRunF ? MainForRunF->Pointer().ReleaseTime : 0;
}
// A press that moved, or whose release was made for it, is no click.
bool TRunWindowLinks::NoClick() { return MainForRunF && MainForRunF->Pointer().DragMoved; }
void TRunWindowLinks::SetNoClick() {
    // This is the router's own drag mark, so TBoardWindowLinks::MovedSincePress answers true from
    // here on as well.
    if (MainForRunF) MainForRunF->Pointer().DragMoved = true;
}

void TRunEnginePointerLinks::SetMouseOver(TObj& part, bool on) {
    if (SimMainF) SimMainF->SetMouseOver(&part, on);
}
void TRunEnginePointerLinks::SnapDroppedConnector(TConnector& connector) {
    if (SimMainF) SimMainF->SnapDroppedConnector(connector);
}
// Only the part and the text are passed on; the value takes no part in it.
void TRunEnginePointerLinks::CardTextCommand(TObj& part, const std::string& text, std::intptr_t /*value*/) {
    // The run engine's part messages keep their limits: no unasked Quit while shared, known peers only.
    if (SimMainF) SimMainF->RunPartMessage(part, text);
}

void TRunEnginePointerLinks::RunDeferredClick(TObj& part) {
    // The handlers see the click over: "@mouseclick" reads 0 now.
    if (SimMainF) SimMainF->RunHandlersOf(part, TSimMainF::ClickEvent);
}

}  // namespace tallisk
