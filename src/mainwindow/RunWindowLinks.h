#pragma once
// The run engine and the main window as each sees the other for run-mode pointer input: the
// window's view, hit tests, drop targets, contacts and command queue for the engine, and the
// engine's pointer services for the window's commands and touch input.
#include "machine/BoardCommandServices.h"
#include "mainwindow/WindowNeighbours.h"
#include "run/RunNeighbours.h"
#include "tables/TableServices.h"

namespace tallisk {

// The window's side; answers "none" while no main window exists.
class TRunWindowLinks final : public TRunMainWindow, public TTableWindowServices {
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

    // The pointer state that tables read to tell a click.
    std::int32_t LeftPressTime() override;
    std::int32_t LeftReleaseTime() override;
    bool NoClick() override;
    void SetNoClick() override;
};

// The engine's pointer services and card commands for the window's commands; the engine's keys and
// touch contacts are not here.
class TRunEnginePointerLinks final : public TWindowRunEngine {
public:
    void SetMouseOver(TObj& part, bool on) override;
    void SnapDroppedConnector(TConnector& connector) override;
    void RunDeferredClick(TObj& part) override;
    void CardTextCommand(TObj& part, const std::string& text, std::intptr_t value) override;
};

}  // namespace tallisk
