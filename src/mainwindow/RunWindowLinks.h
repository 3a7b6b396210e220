#pragma once
// The run engine and the main window as each sees the other for run-mode pointer input: the
// window's view, hit tests, drop targets, contacts and command queue for the engine, and the
// engine's pointer services for the window's commands and touch input.
#include "mainwindow/WindowNeighbours.h"
#include "run/RunNeighbours.h"

namespace tallisk {

// The window's side; answers "none" while no main window exists.
class TRunWindowLinks final : public TRunMainWindow {
public:
    bool Exists() override;
    TContactList* Contacts() override;
    TObj* ShownRoot() override;
    double ViewScaleX() override;
    double ViewScaleY() override;
    std::int32_t ViewOffsetX() override;
    std::int32_t ViewOffsetY() override;
    TObj* HitTestParts(double x, double y, std::int16_t& zone) override;
    std::int32_t ShiftState() override;
    bool LeftButtonHeld() override;
    void PostCommand(std::int32_t code, TObj* first, std::intptr_t second) override;
    std::int32_t CountQueuedCommands(std::int32_t code, TObj* first, std::intptr_t second) override;
    TObj* FindDropTargetPart(TObj* dragged, double x, double y, bool linkTargets) override;
    bool PointerAtEdge() override;
    bool BorderlessUnmaximized() override;
    bool OverlayWindow() override;
};

// The engine's pointer services and card commands for the window's commands; the engine's keys
// and touch contacts are not here.
class TRunEnginePointerLinks final : public TWindowRunEngine {
public:
    void SetMouseOver(TObj& part, bool on) override;
    void SnapDroppedConnector(TConnector& connector) override;
    void RunDeferredClick(TObj& part) override;
    void CardTextCommand(TObj& part, const std::string& text, std::intptr_t value) override;
};

// A script's "message" to a part: "+n" and "-n" turn its page by n, a number goes to that page (a
// "." in it sets the page position itself), a running animation or glide stopped first; "Quit"
// ends the run unless that is queued already.  The network link's words have no link here.
void ApplyTextCommand(TObj& part, const std::string& text);

}  // namespace tallisk
