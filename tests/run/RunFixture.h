#pragma once
// A board, the run engine with its services installed, and recording stand-ins for everything the
// engine drives: the script machine, the change hub, the main window, the sharing, the kinds and
// the engine's other units.  Time moves only when a test moves the fake clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/FormServices.h"
#include "common/Globals.h"
#include "machine/ExecServices.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "run/RunInternal.h"
#include "run/RunNeighbours.h"
#include "run/RunStartup.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"

namespace tallisk::test {

// One handler run: the part whose code ran, the code position, the cause part, the event, and the
// key-up text the machine would have read.
struct RunRecord {
    TObj* Part;
    std::int32_t Entry;
    TObj* Cause;
    std::int32_t Event;
    std::string KeyUpText;
    bool operator==(const RunRecord&) const = default;
};

class RecordingMachine final : public TMachineServicesNone {
public:
    void RunCode(TObj& part, std::int32_t entry, TObj* cause, std::int32_t event) override {
        runs.push_back({&part, entry, cause, event, RunShared().KeyUpText});
        if (onRun) onRun(part, event);
    }
    std::vector<RunRecord> runs;
    std::function<void(TObj&, std::int32_t)> onRun;
};

// The variables' link to the machine: notifications are recorded.
class RecordingValues final : public TValDataServicesNone {
public:
    void NotifyChanged(TValData& v, std::int32_t cause) override {
        notified.emplace_back(&v, cause);
        if (onNotify) onNotify(v);
    }
    std::vector<std::pair<TValData*, std::int32_t>> notified;
    std::function<void(TValData&)> onNotify;
};

class RecordingHub final : public TChangeHubNone {
public:
    bool Exists() override { return true; }
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void*,
                               std::int32_t) override {
        properties.emplace_back(&part, code, source);
    }
    std::int32_t PendingRequest() override { return request; }
    void DispatchUndoRequest() override {
        ++dispatched;
        request = NoRequest;
    }
    void Tick() override { ++ticks; }
    std::vector<std::tuple<TObj*, std::int32_t, TObj*>> properties;
    std::int32_t request = NoRequest;
    int dispatched = 0;
    int ticks = 0;
};

// The main window with its board recording and its periodic mouse check.
class RecordingMainWindow final : public TMainWindowServicesNone,
                                  public TBoardRecordingServicesNone,
                                  public TWindowModeServicesNone {
public:
    void CloseBoard() override { ++closed; }
    void ResetInputState() override { ++inputResets; }
    void RefreshCaptionAndMenu() override { ++captionRefreshes; }
    void UpdateBoardIfRunning() override {
        ++updates;
        BoardUpdatePending = false;
    }
    std::int32_t RecordingStepCounter() override { return recording; }
    void SetRecordingStepCounter(std::int32_t v) override { recording = v; }
    void StopBoardRecording() override {
        ++recordingStops;
        recording = -1;
    }
    void ForgetPart(TObj* part, TObj*, std::int32_t, TObj*) override { forgotten.push_back(part); }
    TObj* PartAtPoint(double, double, bool) override { return under; }
    void MouseCheckTimerTimer() override { ++mouseChecks; }
    bool IsSegmentStartPending() override { return holds; }
    int closed = 0, inputResets = 0, captionRefreshes = 0, updates = 0, recordingStops = 0, mouseChecks = 0;
    std::int32_t recording = -1;
    bool holds = false;
    std::vector<TObj*> forgotten;
    TObj* under = nullptr;
};

class RecordingNet final : public TNetServicesNone {
public:
    bool Exists() override { return exists; }
    std::vector<std::string>* PendingReceived() override { return exists ? &pending : nullptr; }
    void ReceiveStep() override {
        ++receives;
        if (failReceive) throw std::runtime_error("socket");
    }
    void SendStep() override { ++sends; }
    void CloseConnections() override { ++closes; }
    TObj* ReceiveRecorder() override { return receiver; }
    bool exists = false;
    TObj* receiver = nullptr;
    bool failReceive = false;
    std::vector<std::string> pending;
    int receives = 0, sends = 0, closes = 0;
};

// The engine's units that are not built yet: selection and dragging.
class RecordingUnits final : public TSimMainUnitsNone {
public:
    void SelectRunObject(TObj* part) override { events.push_back(part ? "select" : "unselect"); }
    void DragObject(std::int32_t x, std::int32_t y, TTouchData& contact) override {
        drags.push_back({x, y, &contact});
    }
    struct Drag {
        std::int32_t x, y;
        TTouchData* contact;
    };
    std::vector<std::string> events;
    std::vector<Drag> drags;
};

// The part kinds, the table parts and the recording parts in one record.
class RecordingKinds final : public TRunKindsNone, public TRunTablesNone, public TRunRecordingNone {
public:
    std::uint32_t TableStepStamp(TObj& part) override { return stamps[&part]; }
    void EndTableMoment(TObj& part) override {
        stamps[&part] = 0;
        ended.push_back(&part);
    }
    void ReloadRecordText(TObj& part) override { reloaded.push_back(&part); }
    void UpdateExeMode(TObj& part) override { exeModes.push_back(&part); }
    bool TableHandleKey(TObj&, double, double, std::int32_t, std::int32_t, std::int32_t, bool) override {
        return tableTakesKeys;
    }
    std::map<TObj*, std::uint32_t> stamps;
    std::vector<TObj*> ended, reloaded, exeModes;
    bool tableTakesKeys = false;
};

class RecordingProg final : public TProgServicesNone {
public:
    void CompileObject(TObj& part, bool run) override { compiled.emplace_back(&part, run); }
    std::vector<std::pair<TObj*, bool>> compiled;
};

class ProgressRecorder final : public ProgressDialog {
public:
    FormHandle Handle() const override { return nullptr; }
    FormHandle CancelButton() const override { return nullptr; }
    bool Visible() const override { return false; }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const std::string&) override {}
    std::string LabelText() const override { return label; }
    void SetLabelText(const std::string& text) override { label = text; }
    void RepaintLabel() override {}
    void SetBarPosition(int p) override { position = p; }
    void RepaintBar() override {}
    bool CancelVisible() const override { return false; }
    void SetCancelVisible(bool) override {}
    bool CancelEnabled() const override { return false; }
    void SetCancelEnabled(bool) override {}
    void SetHeight(int) override {}
    std::string label;
    int position = -1;
};

class RecordingForms final : public TCommonDialogsNone, public TMessageLinesNone {
public:
    ProgressDialog* Progress() override { return &progress; }
    void QueueMessageLine(const std::string& line) override { lines.push_back(line); }
    ProgressRecorder progress;
    std::vector<std::string> lines;
};

class RunTest : public ::testing::Test {
protected:
    RunTest();
    ~RunTest() override;

    // A child of the board placed on its current page.
    TObj& AddPart(const std::string& name, std::int32_t kind = KindControl);
    // A handler triple on `owner`'s event list whose target has runnable code at entry 0.
    void AddHandler(TObj& owner, std::int32_t event, TObj& target, std::int32_t entry = 0);
    // An own variable of the part holding one double.
    TValData& AddVariable(TObj& part, const std::string& name, double value);
    // What a script's "#=" does: the next value, then the variable queues itself once.
    static void AssignDelayed(TValData& value, double next);

    // One main-loop tick that does the run start's resynchronisation (no steps, then the pause).
    void FirstLoopTick();
    // One run tick `ms` after the previous one; the number of steps it made.
    std::uint32_t StepsOfTick(std::int32_t ms = 10);
    std::vector<std::int32_t> EventsRun() const;

    platform::HeadlessUi ui;
    RecordingForms forms;
    RecordingMachine machine;
    RecordingValues values;
    RecordingHub hub;
    RecordingMainWindow mainWindow;
    RecordingNet net;
    RecordingUnits units;
    RecordingKinds kinds;
    RecordingProg prog;
    std::unique_ptr<TObj> board;
    std::unique_ptr<TSimMainF> ownEngine;
    std::unique_ptr<TSimMainLinks> links;
    platform::ServiceInstallations services;
    TSimMainF* engine = nullptr;
};

}  // namespace tallisk::test
