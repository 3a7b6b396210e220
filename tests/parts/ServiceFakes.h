/*
 * Records the calls that part code makes to its services and lets a test choose the answers.
 * Creating a Fakes object registers its members through the service setters, and destroying it
 * passes null to the same setters. In between, calls made through the interfaces either append to
 * public vectors, which the test reads afterwards, or return public fields, which the test sets
 * beforehand. Recorded parts are plain pointers that nobody here owns, so they may be followed
 * only while the parts live. Whatever a fake does not override is left to its base class.
 */
#pragma once
// Recording stand-ins for the services the part tree reports to, installed for one test.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "parts/Connector.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk::test {

// One call that reached a fake, with the arguments the tests look at.
struct Call {
    // Takes only what most records share. It also lets callers push a braced list straight into
    // `calls`, while the fields after `page` keep their defaults until set by name.
    Call(std::string w, TObj* p, std::int32_t c = 0, TObj* s = nullptr, std::int32_t pg = -1)
        : what(std::move(w)), part(p), code(c), source(s), page(pg) {}
    std::string what;
    TObj* part = nullptr;
    std::int32_t code = 0;
    TObj* source = nullptr;
    std::int32_t page = -1;
    // Tells an absent old value from an old value of 0, which would look the same in the fields
    // below.
    bool hasOld = false;
    double oldNumber = 0;
    std::int32_t oldInt = 0;
    std::string text;
    std::int32_t from = 0;
    std::int32_t to = 0;
};

class FakeHub final : public TChangeHubNone {
public:
    std::vector<Call> calls;

    bool Exists() override { return true; }
    // The code decides what `old` points to: a 32-bit integer for 4 and 96 to 99, a string for 10
    // and 15, a double for the rest. The value is copied at once, so the record does not depend on
    // the caller's variable. A new code with a smaller old value needs its own case, because the
    // default reads eight bytes.
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void* old,
                               std::int32_t page) override {
        Call c{"property", &part, code, source, page};
        c.hasOld = old != nullptr;
        if (old) {
            switch (code) {
                case 4:
                case 96:
                case 97:
                case 98:
                case 99:
                    std::memcpy(&c.oldInt, old, sizeof c.oldInt);
                    break;
                case 10:
                case 15:
                    c.text = *static_cast<const std::string*>(old);
                    break;
                default:
                    std::memcpy(&c.oldNumber, old, sizeof c.oldNumber);
                    break;
            }
        }
        calls.push_back(c);
    }
    // Unlike the property call, this one needs a non-null `old` that points to a double.
    void NotifyPlacementApplied(TObj& part, std::int32_t code, const void* old, TObj* source) override {
        Call c{"placement", &part, code, source};
        std::memcpy(&c.oldNumber, old, sizeof c.oldNumber);
        calls.push_back(c);
    }
    // The last string argument is not recorded.
    void NotifyTextCommand(TObj& part, std::int32_t code, const std::string& text, TObj* source,
                           std::int32_t page, const std::string&) override {
        Call c{"text", &part, code, source, page};
        c.text = text;
        calls.push_back(c);
    }
    void RecordObjInfoUndo(TObj& part, TObj* source) override {
        calls.push_back({"infoUndo", &part, 0, source});
    }
    void NotifyObjInfoChanged(TObj& part, TObj* source) override {
        calls.push_back({"info", &part, 0, source});
    }
    void RecordPageListUndo(TObj& part, std::int32_t from, std::int32_t to, TObj* source) override {
        Call c{"pagesUndo", &part, 0, source};
        c.from = from;
        c.to = to;
        calls.push_back(c);
    }
    void NotifyPageListChanged(TObj& part, std::int32_t from, std::int32_t to, TObj* source) override {
        Call c{"pages", &part, 0, source};
        c.from = from;
        c.to = to;
        calls.push_back(c);
    }
    // Keeps the old part only; the replacement is left unnamed and does not reach the record.
    void NotifyObjReplaced(TObj* oldPart, TObj*, std::int32_t page, TObj* source) override {
        calls.push_back({"replaced", oldPart, 0, source, page});
    }
    // Goes to a list of its own, so tests that count `calls` are not disturbed, and the order of
    // "undo" and "changed" can still be checked.
    void RecordConnectorUndo(TObj&, TObj*) override { connectorCalls.push_back("undo"); }
    void NotifyConnectorChanged(TObj&, TObj*) override { connectorCalls.push_back("changed"); }
    // The connector records, apart from the other calls.
    std::vector<std::string> connectorCalls;

    // Returns copies in order of arrival, or an empty list when no such call came.
    std::vector<Call> Named(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }
};

// Runs nothing; notes which handler entries ran for which event, and answers the connector
// questions the way a test sets them up.
class FakeMachine final : public TMachineServicesNone {
public:
    struct Run {
        TObj* part;
        std::int32_t entry;
        TObj* cause;
        std::int32_t event;
    };
    std::vector<Run> runs;
    // Handed out for each connector question; null means that no value part is found.
    TObj* valuePart = nullptr;
    std::vector<std::pair<TConnector*, std::int32_t>> passed;

    void RunCode(TObj& part, std::int32_t entry, TObj* cause, std::int32_t event) override {
        runs.push_back({&part, entry, cause, event});
    }
    TObj* FindValuePartUnder(TConnector&, TObj&) override { return valuePart; }
    // Notes the connector and the event but passes nothing on and leaves the list argument alone,
    // so a chain of connectors stops after one step.
    void PassChange(TConnector& linked, TObj&, std::int32_t event, std::vector<TConnector*>&) override {
        passed.emplace_back(&linked, event);
    }
    // Matches the cause by address; null selects the runs that had no cause.
    std::vector<std::int32_t> EventsOf(const TObj* cause) const {
        std::vector<std::int32_t> out;
        for (const Run& r : runs)
            if (r.cause == cause) out.push_back(r.event);
        return out;
    }
};

class FakeNet final : public TNetServicesNone {
public:
    // Starts as machine 0 without a connection, although Exists already answers true.
    std::int32_t machine = 0;
    bool connected = false;
    bool Exists() override { return true; }
    std::int32_t MachineNumber() override { return machine; }
    bool IsClientConnected() override { return connected; }
};

class FakeTools final : public TDrawingModuleServicesNone {
public:
    std::int32_t tool = -1;
    std::vector<std::string> calls;
    std::int32_t ActiveTool() override { return tool; }
    // The entry's name preserves the argument, so a test can tell dropping with discard from
    // dropping without it.
    void DropLayerCaches(bool discard) override { calls.push_back(discard ? "drop-discard" : "drop-save"); }
    void ClearLayerUnsaved() override { calls.push_back("clear-unsaved"); }
    void SelectPageLayer() override { calls.push_back("select"); }
};

class FakeSimMain final : public TSimMainServicesNone {
public:
    TObj* focus = nullptr;
    TObj* current = nullptr;
    std::vector<TObj*> refreshed;
    TObj* FocusPart() override { return focus; }
    TObj* CurrentPart() override { return current; }
    // Writes the field that CurrentPart returns, so a change made by the code under test is
    // visible to later calls and to the test.
    void SetCurrentPart(TObj* part) override { current = part; }
    void RefreshAutoAnimation(TObj& part, TObj*) override { refreshed.push_back(&part); }
};

class FakeMainWindow final : public TMainWindowServicesNone {
public:
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

// Installs every fake for the lifetime of the object.
class Fakes {
public:
    // The services get the addresses of members, which are fully built by the time this body runs.
    Fakes() {
        SetChangeHub(&hub);
        SetMachineServices(&machine);
        SetNetServices(&net);
        SetBoardToolServices(&tools);
        SetSimMainServices(&sim);
        SetMainWindowServices(&window);
    }
    // Runs before the members are destroyed, so no service is left pointing at a dead fake. It
    // clears the settings without restoring earlier ones, so two Fakes objects must not overlap.
    ~Fakes() {
        SetChangeHub(nullptr);
        SetMachineServices(nullptr);
        SetNetServices(nullptr);
        SetBoardToolServices(nullptr);
        SetSimMainServices(nullptr);
        SetMainWindowServices(nullptr);
    }
    // A copy's destructor would unregister the fakes of the original.
    Fakes(const Fakes&) = delete;
    Fakes& operator=(const Fakes&) = delete;

    FakeHub hub;
    FakeMachine machine;
    FakeNet net;
    FakeTools tools;
    FakeSimMain sim;
    FakeMainWindow window;
};

// A handler on `part` that runs entry `entry` of `target` for `event`.
inline void AddHandler(TObj& part, std::int32_t event, TObj& target, std::int32_t entry = 0) {
    // Stores the target's address, so the target must live as long as the handler can run.
    part.Referrers.push_back({event, &target, entry});
}

}  // namespace tallisk::test
