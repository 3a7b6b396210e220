#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tallisk {

class TObj;
class TValData;
class TExecDM;

// What the machine reads of the folders above it, one interface per owner.  The program's start-up
// installs each owner's implementation, or the main window's "not available" one (Set...; null
// restores the quiet answer, which does nothing and answers "none").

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

class TMachineRunEngineNone;
// Owner: the run engine (its changed-value set is in TSimMainServices of the part tree).
class TMachineRunEngine {
public:
    using None = TMachineRunEngineNone;
    virtual ~TMachineRunEngine() = default;
    virtual TContact CurrentContact() = 0;
    // The current contact's position in the part's own frame (y up), axis 0 = x, 1 = y.
    virtual double PointerPosInObject(TObj& /*part*/, int /*axis*/) = 0;
    // The message window clears its pending lines when too many wait, to show an error.
    virtual void MakeRoomForError() = 0;
    // The pause state and the pause toggle.
    virtual bool IsRunPaused() = 0;
    virtual void TogglePause() = 0;
    // Clicks the part in run mode through the current pointer contact, the contact's current
    // part cleared around the click; nothing when there is no contact.
    virtual void PressThroughContact(TObj& /*part*/) = 0;
};

// TMachineRunEngine's quiet answer: does nothing and answers "none".
class TMachineRunEngineNone : public TMachineRunEngine {
public:
    TContact CurrentContact() override { return {}; }
    double PointerPosInObject(TObj& /*part*/, int /*axis*/) override { return 0; }
    void MakeRoomForError() override {}
    bool IsRunPaused() override { return false; }
    void TogglePause() override {}
    void PressThroughContact(TObj& /*part*/) override {}
};

class TMachineInfoWindowNone;
// Owner: the part editors' object information window.
class TMachineInfoWindow {
public:
    using None = TMachineInfoWindowNone;
    virtual ~TMachineInfoWindow() = default;
    virtual bool Exists() = 0;
    virtual void SetCaption(const std::string& /*caption*/) = 0;
    // Makes the window when missing and lists the machine's active runs with the suffix.
    virtual void ShowRunStack(TExecDM& /*machine*/, std::int32_t /*depth*/,
                              const std::string& /*suffix*/) = 0;
    // Appends the value to the running statement's trace line when the watch list holds it.
    // `value` is set for a variable, `part` for a property (its id in the flags word).
    virtual void TraceWatchedValue(TExecDM& /*machine*/, const std::string& /*name*/, std::int32_t /*flags*/,
                                   TValData* /*value*/, TObj* /*part*/, std::int32_t /*height*/) = 0;
};

// TMachineInfoWindow's quiet answer: does nothing and answers "none".
class TMachineInfoWindowNone : public TMachineInfoWindow {
public:
    bool Exists() override { return false; }
    void SetCaption(const std::string& /*caption*/) override {}
    void ShowRunStack(TExecDM& /*machine*/, std::int32_t /*depth*/, const std::string& /*suffix*/) override {}
    void TraceWatchedValue(TExecDM& /*machine*/, const std::string& /*name*/, std::int32_t /*flags*/,
                           TValData* /*value*/, TObj* /*part*/, std::int32_t /*height*/) override {}
};

// The source of a run: a part (events), a variable (changes) or nothing.
struct RunSource {
    TObj* Part = nullptr;
    TValData* Value = nullptr;
};

class TMachineTablesNone;
// Owner: the table parts.  The cells the machine reads and writes.
class TMachineTables {
public:
    using None = TMachineTablesNone;
    virtual ~TMachineTables() = default;
    // A table part's cell list (column after column); null when the part has no table data.
    virtual std::vector<std::string>* TableCells(TObj& /*part*/) = 0;
    virtual std::int32_t TableColumns(TObj& /*part*/) = 0;
    virtual std::int32_t TableRows(TObj& /*part*/) = 0;
    // The table's cells were written: redraw and notify.
    virtual void TableCellsChanged(TObj& /*part*/, TObj* /*sender*/) = 0;
    // The table's cells become the texts, one column, and the change is notified.
    virtual void SetTableCells(TObj& /*table*/, const std::vector<std::string>& /*texts*/,
                               TObj* /*source*/) = 0;
    // A cell fed through connectors changed: the table solves the change back into its sources.
    virtual void ReadTableConnectorInputs(TObj& /*table*/) = 0;
};

// TMachineTables's quiet answer: does nothing and answers "none".
class TMachineTablesNone : public TMachineTables {
public:
    std::vector<std::string>* TableCells(TObj& /*part*/) override { return nullptr; }
    std::int32_t TableColumns(TObj& /*part*/) override { return 0; }
    std::int32_t TableRows(TObj& /*part*/) override { return 0; }
    void TableCellsChanged(TObj& /*part*/, TObj* /*sender*/) override {}
    void SetTableCells(TObj& /*table*/, const std::vector<std::string>& /*texts*/,
                       TObj* /*source*/) override {}
    void ReadTableConnectorInputs(TObj& /*table*/) override {}
};

class TMachineKindsNone;
// Owner: the execution parts of the part kinds.
class TMachineKinds {
public:
    using None = TMachineKindsNone;
    virtual ~TMachineKinds() = default;
    // An execution part's text property was stored by a script.
    virtual void SendTextToDevice(TObj& /*part*/, std::int32_t /*id*/) = 0;
};

// TMachineKinds's quiet answer: does nothing and answers "none".
class TMachineKindsNone : public TMachineKinds {
public:
    void SendTextToDevice(TObj& /*part*/, std::int32_t /*id*/) override {}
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
