#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Rect.h"

namespace tallisk {

class TObj;
class TValData;
class TConnector;
class TExecDM;
class TImg;
struct TObjMatrix;

// What the machine reads of the folders above it.  Each interface does nothing by default and
// answers "none"; the folder that owns the subsystem registers its implementation at start-up
// (Set...; null restores the default).

// Values that the run engine and the main window own and the machine reads (and, for the pending
// error and the key flag, writes).  They stay at their zero values until those folders set them.
struct TRunShared {
    // Run engine: the trace switch of the message window's trace button.
    bool TraceSwitch = false;
    // Run engine: the root of the board it has open.
    TObj* CurrentRoot = nullptr;
    // Run engine: the run-time error whose "@error" handlers are running.
    TObj* PendingErrorPart = nullptr;
    std::string PendingErrorText;
    // Run engine: set by a script that assigns "@keydown"; the engine then drops the key.
    bool KeyHandled = false;
    // Run engine: the run-mode selection.
    TObj* SelectedPart = nullptr;
    // Run engine: targets and texts of the last key-down, key-press and key-up events.
    TObj* KeyDownTarget = nullptr;
    std::string KeyDownText;
    TObj* KeyPressTarget = nullptr;
    std::string KeyPressText;
    TObj* KeyUpTarget = nullptr;
    std::string KeyUpText;
    // Run engine: the start flag, the step counter and the time and date values of the run.
    bool StartFlag = false;
    std::int32_t StepCounter = 0;
    std::int32_t TimeValue = 0;
    std::int32_t DateValue = 0;
    // Main window: bit 0 while the pointer button is held on the board.
    std::uint8_t PointerState = 0;
    // Board settings held by the main window, each read from here only.  "実行ｴﾗｰ表示を行わない":
    // no run-time error reaches the user.
    bool HideExecErrMessages = false;
    // "0割りや演算ｴﾗｰを表示", off on a new board: while it is off "%" by zero and failed equation
    // systems report nothing at all (no "@error" either) and other arithmetic reports are dropped
    // after their "@error" handlers ran.
    bool ShowCalcErrors = false;
};
TRunShared& RunShared();

// One pointer contact of the run engine.
struct TContact {
    TObj* Part = nullptr;     // the part under the contact
    TObj* Dragged = nullptr;  // the part it drags
    std::int32_t Buttons = 0;
    std::int32_t Click = 0;
};

// The run engine.
class TMachineRunEngine {
public:
    virtual ~TMachineRunEngine() = default;
    virtual TContact CurrentContact() { return {}; }
    // The current contact's position in the part's own frame (y up), axis 0 = x, 1 = y.
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) { return 0; }
    // The changed-value set.
    virtual void AddChangedValue(TValData& /*value*/) {}
    virtual void RemoveChangedValue(TValData& /*value*/) {}
    virtual void RemoveChangedValueBySearch(TValData& /*value*/) {}
    // The message window clears its pending lines when too many wait, to show an error.
    virtual void MakeRoomForError() {}
};

// The object information window (part editors).
class TMachineInfoWindow {
public:
    virtual ~TMachineInfoWindow() = default;
    virtual bool Exists() { return false; }
    virtual void SetCaption(const std::string& /*caption*/) {}
    // Makes the window when missing and lists the machine's active runs with the suffix.
    virtual void ShowRunStack(TExecDM& /*machine*/, std::int32_t /*depth*/, const std::string& /*suffix*/) {}
    // Appends the value to the running statement's trace line when the watch list holds it.
    // `value` is set for a variable, `part` for a property (its id in the flags word).
    virtual void TraceWatchedValue(TExecDM& /*machine*/, const std::string& /*name*/, std::int32_t /*flags*/,
                                   TValData* /*value*/, TObj* /*part*/, std::int32_t /*height*/) {}
};

// The source of a run: a part (events), a variable (changes) or nothing.
struct RunSource {
    TObj* Part = nullptr;
    TValData* Value = nullptr;
};

// The parts whose data the machine reads through their kind (tables, execution parts).
class TMachineKinds {
public:
    virtual ~TMachineKinds() = default;
    // A table part's cell list (column after column); null when the part has no table data.
    virtual std::vector<std::string>* TableCells(TObj& /*part*/) { return nullptr; }
    virtual std::int32_t TableColumns(TObj& /*part*/) { return 0; }
    virtual std::int32_t TableRows(TObj& /*part*/) { return 0; }
    // The table's cells were written: redraw and notify.
    virtual void TableCellsChanged(TObj& /*part*/, TObj* /*sender*/) {}
    // An execution part's text property was stored by a script.
    virtual void SendTextToDevice(TObj& /*part*/, std::int32_t /*id*/) {}
};

// The value flow through connectors.
class TMachineConnectorFlow {
public:
    virtual ~TMachineConnectorFlow() = default;
    // Pushes a changed variable into a connector linked to one of its bound connectors.
    virtual void PushValue(TValData& /*value*/, TConnector& /*linked*/,
                           std::vector<TConnector*>& /*visited*/) {}
    // The connector behaviours the part tree asks of the machine (see TMachineServices).
    virtual TObj* FindValuePartUnder(TConnector& /*connector*/, TObj& /*part*/) { return nullptr; }
    virtual void PassChange(TConnector& /*linked*/, TObj& /*origin*/, std::int32_t /*event*/,
                            std::vector<TConnector*>& /*visited*/) {}
    virtual void MoveLinkedPorts(TConnector& /*connector*/, TObj& /*part*/) {}
    virtual IntRect DrawConnector(TConnector& /*connector*/, TImg& /*image*/, const TObjMatrix& /*transform*/,
                                  double /*viewScale*/) {
        return {};
    }
};

TMachineRunEngine& MachineRunEngine();
TMachineInfoWindow& MachineInfoWindow();
TMachineKinds& MachineKinds();
TMachineConnectorFlow& MachineConnectorFlow();

void SetMachineRunEngine(TMachineRunEngine* services);
void SetMachineInfoWindow(TMachineInfoWindow* services);
void SetMachineKinds(TMachineKinds* services);
void SetMachineConnectorFlow(TMachineConnectorFlow* services);

}  // namespace tallisk
