#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TValData;
class TExecDM;

// What the machine reads of the folders above it, one interface per owner.  Each does nothing by
// default and answers "none"; the program's start-up installs the implementation of each built
// owner (Set...; null restores the default).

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

// Owner: the run engine (its changed-value set is in TSimMainServices of the part tree).
class TMachineRunEngine {
public:
    virtual ~TMachineRunEngine() = default;
    virtual TContact CurrentContact() { return {}; }
    // The current contact's position in the part's own frame (y up), axis 0 = x, 1 = y.
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) { return 0; }
    // The message window clears its pending lines when too many wait, to show an error.
    virtual void MakeRoomForError() {}
    // The pause state and the pause toggle.
    virtual bool IsRunPaused() { return false; }
    virtual void TogglePause() {}
    // Clicks the part in run mode through the current pointer contact, the contact's current
    // part cleared around the click; nothing when there is no contact.
    virtual void PressThroughContact(TObj& /*part*/) {}
};

// Not built yet: the part editors' object information window will own it.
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

// Not built yet: the table parts will own it.  The cells the machine reads and writes.
class TMachineTables {
public:
    virtual ~TMachineTables() = default;
    // A table part's cell list (column after column); null when the part has no table data.
    virtual std::vector<std::string>* TableCells(TObj& /*part*/) { return nullptr; }
    virtual std::int32_t TableColumns(TObj& /*part*/) { return 0; }
    virtual std::int32_t TableRows(TObj& /*part*/) { return 0; }
    // The table's cells were written: redraw and notify.
    virtual void TableCellsChanged(TObj& /*part*/, TObj* /*sender*/) {}
    // The table's cells become the texts, one column, and the change is notified.
    virtual void SetTableCells(TObj& /*table*/, const std::vector<std::string>& /*texts*/, TObj* /*source*/) {
    }
    // A cell fed through connectors changed: the table solves the change back into its sources.
    virtual void ReadTableConnectorInputs(TObj& /*table*/) {}
};

// Not built yet: the execution parts of the part kinds will own it.
class TMachineKinds {
public:
    virtual ~TMachineKinds() = default;
    // An execution part's text property was stored by a script.
    virtual void SendTextToDevice(TObj& /*part*/, std::int32_t /*id*/) {}
};

TMachineRunEngine& MachineRunEngine();
TMachineInfoWindow& MachineInfoWindow();
TMachineTables& MachineTables();
TMachineKinds& MachineKinds();

void SetMachineRunEngine(TMachineRunEngine* services);
void SetMachineInfoWindow(TMachineInfoWindow* services);
void SetMachineTables(TMachineTables* services);
void SetMachineKinds(TMachineKinds* services);

}  // namespace tallisk
