/*
 * Surrounds a table part with everything it calls and records what it sends out. TableEnv installs
 * the hub, the machine and the services before it creates the root, and takes them away only after
 * the root is gone. A test usually puts bytes in place with SetStream, creates the part with
 * AddTable, which reads them, changes it through Data, and then looks at Stream, hub.calls,
 * machine.events or the fields of services. Data() and SetCells work on the part that AddTable
 * made last, so AddTable has to come first.
 */
#pragma once
// What the table part tests share: a block cache in a folder of their own, the table kind
// registered, a board "R" holding the table part "T" (made by the test), and recording stand-ins
// for the change hub, the machine (the part's events) and the table's neighbours.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "TempBlockCache.h"
#include "common/Globals.h"
#include "container/VFile.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "tables/TableKeypad.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk::test {

// One entry for all kinds of report, told apart by what; fields that a report does not use stay
// empty. The part pointers are only borrowed and must not be followed once the part is deleted.
struct HubCall {
    std::string what;
    TObj* part = nullptr;
    std::int32_t code = 0;
    TObj* source = nullptr;
    // Filled only for "cells" entries whose caller passed the old cells.
    std::vector<std::string> before;
    std::string file;
};

// All reports go into one list in the order they arrive, so a test can check their sequence as
// well as their number.
class RecordingHub final : public TChangeHubNone {
public:
    std::vector<HubCall> calls;
    bool Exists() override { return true; }
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void* old,
                               std::int32_t /*page*/) override {
        // Data changes of tables (code 14) as "cells", every other property as "property".
        HubCall c{code == 14 ? "cells" : "property", &part, code, source, {}, {}};
        // What old points to depends on the code; only for 14 is it taken as a list of cells. The
        // list is copied, so the entry still shows the earlier cells after the table has changed.
        if (code == 14 && old) c.before = *static_cast<const std::vector<std::string>*>(old);
        calls.push_back(c);
    }
    void NotifyObjVFileChanged(TObj& part, const std::string& file, TObj* source) override {
        calls.push_back({"file", &part, 0, source, {}, file});
    }
    std::int32_t Count(const std::string& what) const {
        std::int32_t n = 0;
        for (const HubCall& c : calls) n += c.what == what;
        return n;
    }
    // Logged among the changes, so that it shows which of them came before the step ended.
    void EndUndoStep() override { calls.push_back({"step", nullptr, 0, nullptr, {}, {}}); }
};

// Counts the handler runs that firing an event on a part causes.
class RecordingMachine final : public TMachineServicesNone {
public:
    std::vector<std::int32_t> events;
    // No handler code is run; only the event number is kept.
    void RunCode(TObj&, std::int32_t, TObj*, std::int32_t event) override { events.push_back(event); }
};

// One object answers for all four services. A test sets the plain fields to decide what the part
// is told, and reads the lists to see what the part asked for.
class FakeTableServices : public TTableServicesNone,
                          public TTableWindowServicesNone,
                          public TTableBoardServicesNone,
                          public TTableKeypadNone {
public:
    std::int32_t step = 0;
    bool longer = false;
    std::vector<TObj*> held;
    std::vector<TObj*> over;
    TObj* selection = nullptr;
    std::int32_t pressTime = 0;
    std::int32_t releaseTime = 0;
    // Set by a test or by the part through SetNoClick; nothing here clears it again.
    bool noClick = false;
    std::vector<std::int32_t> keypads;
    bool hasPointer = false;
    double pointerX = 0;
    double pointerY = 0;

    std::int32_t RunStepCount() override { return step; }
    void AddHeldTable(TObj& part) override { held.push_back(&part); }
    TObj* RunSelection() override { return selection; }
    bool PointerInPart(TObj&, double& x, double& y) override {
        // The position is filled in even when hasPointer is false, so a caller has to go by the
        // result.
        x = pointerX;
        y = pointerY;
        return hasPointer;
    }
    std::vector<TObj*> PartsOverPart(TObj&) override { return over; }
    std::int32_t LeftPressTime() override { return pressTime; }
    std::int32_t LeftReleaseTime() override { return releaseTime; }
    bool NoClick() override { return noClick; }
    void SetNoClick() override { noClick = true; }
    bool ShowButtonsLonger() override { return longer; }
    void ShowKeypad(TObj&, std::int32_t kind) override { keypads.push_back(kind); }
};

class TableEnv : public ::testing::Test {
protected:
    TableEnv() {
        RegisterTableKind();
        // This is a global, so a value left by an earlier test would otherwise carry over.
        BoardRunning = 0;
        SetChangeHub(&hub);
        SetMachineServices(&machine);
        installed.Install<TTableServices>(services);
        installed.Install<TTableWindowServices>(services);
        installed.Install<TTableBoardServices>(services);
        installed.Install<TTableKeypad>(services);
        // The root has no parent, and its name starts every stream name, as in "R/T!0". It comes
        // last, when all it may call is installed.
        root = std::make_unique<TObj>(nullptr, "R", 5, 0);
    }
    ~TableEnv() override {
        // The root goes first, so that its parts are destroyed while the hub, the machine and the
        // services can still be called. The kinds are unregistered last, when no part of them is
        // left.
        root.reset();
        installed.RemoveAll();
        SetMachineServices(nullptr);
        SetChangeHub(nullptr);
        UnregisterKindData(KindTable);
        UnregisterKindData(KindImage);
    }

    // A table part of the given size on the board, reading whatever "R/<name>!0" holds.
    TObj& AddTable(std::int32_t width = 200, std::int32_t height = 100, const std::string& name = "T") {
        // The root takes the new part as its child. A second call moves table to the newer part,
        // while references to the earlier one stay valid.
        table = new TObj(root.get(), name, KindTable, 0);
        table->Width = width;
        table->Height = height;
        // Its events run through the recording machine.
        table->Referrers.push_back({14, table, 0});
        return *table;
    }
    // An image part under `parent` whose pages are each one colour.
    TObj& AddPicture(TObj& parent, const std::string& name, std::int32_t width, std::int32_t height,
                     const std::vector<std::uint32_t>& pageColours) {
        RegisterImageKind();
        auto* part = new TObj(&parent, name, KindImage, 0);
        part->SetSize(width, height, nullptr);
        // A new part already has its first page, so pages are inserted from index 1.
        for (std::size_t i = 1; i < pageColours.size(); ++i)
            part->InsertPage(static_cast<std::int32_t>(i), "", -1);
        // Page i is stored in the stream "!i"; a single colour word stands for the whole page.
        for (std::size_t i = 0; i < pageColours.size(); ++i)
            SetStream(part->GetPath() + "!" + std::to_string(i), ByteWriter().U32(pageColours[i]).Bytes());
        return *part;
    }

    // Needs a part made by AddTable, as table is null until then.
    TTableObjData& Data() { return *TableData(*table); }
    static TTableObjData& Data(TObj& part) { return *TableData(part); }

    std::string Stream(const std::string& name) {
        // Takes the full name, such as "R/T!0". An empty stream gives an empty text without a
        // read.
        TVFile file(root->PFile.get(), name);
        std::string bytes(static_cast<std::size_t>(file.GetSize()), '\0');
        file.Seek(0);
        if (!bytes.empty()) file.ReadBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }
    void SetStream(const std::string& name, const std::string& bytes) {
        TVFile file(root->PFile.get(), name);
        // Without clearing, a shorter text would leave the end of the old stream behind it. A part
        // that is already loaded does not notice the new bytes before Reload.
        file.Clear();
        file.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    // Fills the cells column after column.
    void SetCells(std::int32_t cols, std::int32_t rows, const std::vector<std::string>& cells) {
        TTableObjData& d = Data();
        // The fields are set directly, past saving and the hub, so filling the cells adds no
        // entries to hub.calls.
        d.colcount = cols;
        d.rowcount = rows;
        d.ColWidths.assign(static_cast<std::size_t>(cols), 64);
        d.RowHeights.assign(static_cast<std::size_t>(rows), 16);
        d.Cells = cells;
        // A short list is filled up with empty cells and a long one is cut, so {} gives an empty
        // grid. The cell of column c and row r lies at c * rows + r.
        d.Cells.resize(static_cast<std::size_t>(cols * rows));
    }

    platform::HeadlessUi ui;
    RecordingHub hub;
    RecordingMachine machine;
    FakeTableServices services;
    // Declared after services, so it is destroyed before the object it points to.
    platform::ServiceInstallations installed;
    std::unique_ptr<TObj> root;
    TObj* table = nullptr;

private:
    // Though declared last, it is ready before the constructor's body creates the root, and it is
    // destroyed after the destructor's body has deleted it.
    TempBlockCache cache_{platform::SystemTempFolder() + "/tallisk-table-test"};
};

}  // namespace tallisk::test
