#include "run/RunStartup.h"

#include "expr/CompilerServices.h"
#include "machine/ExecServices.h"
#include "machine/Operators.h"
#include "machine/RunCommandServices.h"
#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk {

// The engine's side of the lower folders' service interfaces.  What belongs to another folder
// is handed on to the implementation that was installed before.
class TSimMainLinks final : public TMachineRunEngine,
                            public TSimMainServices,
                            public TCompilerServices,
                            public TCommandRunEngine,
                            public TOperatorServices,
                            public TConnectorServices {
public:
    explicit TSimMainLinks(TSimMainF& engine)
        : engine_(engine),
          compiler_(CompilerServices()),
          operators_(OperatorServices()),
          connectors_(ConnectorServices()) {
        SetMachineRunEngine(this);
        SetSimMainServices(this);
        SetCompilerServices(this);
        SetCommandRunEngine(this);
        SetOperatorServices(this);
        SetConnectorServices(this);
    }
    ~TSimMainLinks() override {
        SetConnectorServices(&connectors_);
        SetOperatorServices(&operators_);
        SetCommandRunEngine(nullptr);
        SetCompilerServices(&compiler_);
        SetSimMainServices(nullptr);
        SetMachineRunEngine(nullptr);
    }

    // --- script machine ---
    TContact CurrentContact() override { return SimMainUnits().CurrentContact(); }
    double PointerPosInObject(TObj& part, int axis) override {
        return SimMainUnits().PointerPosInObject(part, axis);
    }
    void AddChangedValue(TValData& value) override { engine_.AddChangedValue(value); }
    void RemoveChangedValue(TValData& value) override { engine_.RemoveChangedValue(value); }
    void RemoveChangedValueBySearch(TValData& value) override { engine_.DropChangedValue(value); }
    void MakeRoomForError() override { SimMainUnits().MakeRoomForError(); }

    // --- part tree ---
    void ForgetObj(TObj& part) override { engine_.ForgetRunPart(part); }
    TObj* FocusPart() override { return engine_.SelectedPart; }
    void SelectRunObject(TObj* part) override { SimMainUnits().SelectRunObject(part); }
    void DeactivateObjectTree(TObj& part) override { SimMainUnits().DeactivateObjectTree(part); }
    void DeferObjectDelete(std::unique_ptr<TObj> part, TObj* sender) override {
        engine_.DeferObjectDelete(std::move(part), sender);
    }
    bool IsDeferredDelete(const TObj& part) override { return engine_.IsDeferredDelete(part); }
    TObj* DraggedPart() override { return engine_.PortDragPart; }

    // --- compiler ---
    TObj* CurrentRoot() override { return engine_.Root; }
    void OnReferrerInserted(std::int32_t index, std::int32_t id) override {
        engine_.InsertEventTriple(index, id);
    }
    void OnReferrerRemoved(std::int32_t index) override { engine_.RemoveEventTriple(index); }
    void RequestReferencedTextPart(TObj& parent, const std::string& name) override {
        compiler_.RequestReferencedTextPart(parent, name);
    }
    void UpdateExeMode(TObj& part) override { RunKinds().UpdateExeMode(part); }

    // --- script commands ---
    void StartAnimation(TObj& part, std::int32_t count, std::int32_t waitMs, TObj* sender) override {
        SimMainUnits().StartAnimation(part, count, waitMs, sender);
    }
    void StopAnimation(TObj& part, TObj* sender) override { SimMainUnits().StopAnimation(part, sender); }
    void GotoPage(TObj& part, double target) override { SimMainUnits().GotoPage(part, target); }
    void StopGotoPage(TObj& part) override { SimMainUnits().StopGotoPage(part); }
    void DeferRecompile(TObj& part, TObj* caller) override { engine_.DeferRecompile(part, caller); }
    void DeferRecordReload(TObj& part, TObj* caller) override { engine_.DeferRecordReload(part, caller); }
    void CardCommand(TObj& part, const std::string& text, TObj* caller) override {
        SimMainUnits().CardCommand(part, text, caller);
    }

    // --- operators: the run-control functions ---
    bool IsRunPaused() override { return engine_.Paused; }
    void TogglePause() override { engine_.TogglePause(); }
    void ReleaseLeftButton() override { operators_.ReleaseLeftButton(); }
    void CloseMainWindow() override { operators_.CloseMainWindow(); }

    // --- connectors ---
    void RecordConnectorUndo(TObj& part, TObj* source) override {
        connectors_.RecordConnectorUndo(part, source);
    }
    void NotifyConnectorChanged(TObj& part, TObj* source) override {
        connectors_.NotifyConnectorChanged(part, source);
    }
    void AddRelinkedPart(TObj& part) override {
        for (TObj* known : engine_.RelinkedParts)
            if (known == &part) return;
        engine_.RelinkedParts.push_back(&part);
    }

private:
    TSimMainF& engine_;
    TCompilerServices& compiler_;
    TOperatorServices& operators_;
    TConnectorServices& connectors_;
};

TRunEngineInstallation::TRunEngineInstallation()
    : engine_(std::make_unique<TSimMainF>()), links_(std::make_unique<TSimMainLinks>(*engine_)) {}

TRunEngineInstallation::~TRunEngineInstallation() {
    // The engine goes first: parts it still holds for deletion reach its services as they go.
    engine_.reset();
    links_.reset();
}

std::unique_ptr<TRunEngineInstallation> StartRunEngine() {
    return std::make_unique<TRunEngineInstallation>();
}

}  // namespace tallisk
