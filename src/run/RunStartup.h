#pragma once
// The run engine's side of the service interfaces of the folders below it: the changed-value
// set, relinked parts, deferred operations and run-part services of the part tree, the handler
// lists that follow the compiler, the contacts and pause of the script machine, and the deferred
// work of script commands.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expr/CompilerServices.h"
#include "machine/BoardCommandServices.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "run/MessageWindow.h"
#include "run/RunUnits.h"

namespace tallisk {

class TSimMainF;

// Everything here is the engine's own: nothing is handed on to another implementation.  The
// program's start-up installs it for each interface, after the engine exists.
class TSimMainLinks final : public TMachineRunEngine,
                            public TSimMainServices,
                            public TCompilerRunEngine,
                            public TCommandRunEngine,
                            public TDrawStampService,
                            public TRunViewServices {
public:
    explicit TSimMainLinks(TSimMainF& engine) : engine_(engine) {}

    // --- script machine ---
    TContact CurrentContact() override;
    double PointerPosInObject(TObj& part, int axis) override;
    void MakeRoomForError() override;
    bool IsRunPaused() override;
    void TogglePause() override;
    void PressThroughContact(TObj& part) override;

    // --- part tree ---
    void ForgetObj(TObj& part) override;
    TObj* FocusPart() override;
    void SelectRunObject(TObj* part) override;
    void DeactivateObjectTree(TObj& part) override;
    void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) override;
    bool IsDeferredDelete(const TObj& part) override;
    TObj* DraggedPart() override;
    void AddRelinkedPart(TObj& part) override;
    void AddChangedValue(TValData& value) override;
    void RemoveChangedValue(TValData& value) override;
    void RemoveChangedValueBySearch(TValData& value) override;
    std::vector<SavedConnector> SavedFocusConnectors() override;
    std::vector<TConnector*> SavedFocusConnectorsToEdit() override;
    TObj* CurrentPart() override;
    void SetCurrentPart(TObj* part) override;
    void DropRunImage(TObj& part) override;
    void ChangeObjectPage(TObj& part, std::int32_t oldPage) override;
    void RefreshAutoAnimation(TObj& part, TObj* sender) override;
    void ResetAllCards() override;

    // --- compiler ---
    TObj* CurrentRoot() override;
    void OnReferrerInserted(std::int32_t index, std::int32_t id) override;
    void OnReferrerRemoved(std::int32_t index) override;

    // --- script commands ---
    void StartAnimation(TObj& part, std::int32_t count, std::int32_t waitMs, TObj* sender) override;
    void StopAnimation(TObj& part, TObj* sender) override;
    void GotoPage(TObj& part, double target) override;
    void StopGotoPage(TObj& part) override;
    void DeferRecompile(TObj& part, TObj* caller) override;
    void DeferRecordReload(TObj& part, TObj* caller) override;
    void CardCommand(TObj& part, const std::string& text, TObj* caller) override;

    // --- "@Draw" stamps and the export view area ---
    void AddDrawStamp(TObj& part, double x, double y, std::int32_t alpha) override;
    TViewArea ViewArea() override;

private:
    TSimMainF& engine_;
};

// The engine's units as the folders above it reach them.
class TSimMainUnitLinks final : public TSimMainUnits {
public:
    explicit TSimMainUnitLinks(TSimMainF& engine) : engine_(engine) {}

    void StopAnimation(TObj& part, TObj* sender) override;
    TObj* CurrentContactPart() override;
    void KeepDraggedObjectInside() override;
    void SelectRunObject(TObj* part) override;
    double PointerPosInObject(TObj& part, int axis) override;
    TObj* ResolvePointerTarget(TObj* shown, TObj* hit) override;
    void ClickObject(TObj& part, std::int32_t mode, TObj* sender) override;
    // The main window's run-mode pointer road.
    void RunMouseMove(double x, double y, TObj* part, TObj* shown, std::int16_t zone, double viewScaleX,
                      double viewScaleY, TTouchData* contact) override;
    void RunMouseDown(double x, double y, TObj* part, TObj* shown, std::int16_t zone, std::int32_t button,
                      double viewScaleX, double viewScaleY, TTouchData* contact) override;
    void RunMouseDrag(double x, double y) override;
    void RunMouseUp(double x, double y, TObj* pressed, TObj* shown, TObj* hit, TObj* under, bool moved,
                    std::int32_t button, TTouchData* contact) override;
    void RunPointerUpdate(double x, double y, TObj* part, TObj* shown, double viewScaleX,
                          double viewScaleY) override;
    void DragObject(std::int32_t x, std::int32_t y, TTouchData& contact) override;
    std::string PointerInfoText() override;

    // The message window, null until the forms made it.
    void SetMessageWindow(TMessageWindow* window) { messageWindow_ = window; }
    bool MessageWindowVisible() override { return messageWindow_ && messageWindow_->Visible(); }
    void ShowSpeed(std::int32_t percent) override {
        if (messageWindow_) messageWindow_->ShowSpeed(percent);
    }
    void SetPauseButton(bool down) override {
        if (messageWindow_) messageWindow_->SetPauseButton(down);
    }
    void MakeRoomForError() override {
        if (messageWindow_) messageWindow_->MakeRoomForError();
    }

private:
    TSimMainF& engine_;
    TMessageWindow* messageWindow_ = nullptr;
};

}  // namespace tallisk
