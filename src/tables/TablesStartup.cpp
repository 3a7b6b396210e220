/*
 * Connects table parts with the script machine and the run engine in both directions. One object
 * takes the questions about tables, finds the part's table data through TableData and passes the
 * call on; a second one answers what tables ask about the run, the pointer and the parts lying
 * over them. The installation object owns both and registers the table kind for as long as it
 * lives. InstallInto hands out the owned objects themselves, so the installation has to outlive
 * their use.
 */
#include "tables/TablesStartup.h"

#include <algorithm>
#include <vector>

#include "common/Globals.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "parts/Obj.h"
#include "parts/ObjMatrix.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "run/RunNeighbours.h"
#include "run/RunUnits.h"
#include "run/SimMain.h"
#include "tables/TableObjData.h"
#include "tables/TableServices.h"

namespace tallisk {

// What the script machine and the run engine ask of table parts.
class TTableLinks final : public TCommandTables, public TMachineTables, public TRunTables {
public:
    // --- "@Set" and "@Get" ---
    std::int32_t SetProperty(TObj& part, const std::string& keyword, std::int32_t display,
                             const std::string& value, bool save) override {
        // TableData may give null, so the methods of this class that use it test the result first
        // and then answer 0, false or empty, or do nothing.
        TTableObjData* table = TableData(part);
        return table ? table->SetProperty(keyword, display, value, save) : 0;
    }

    std::string GetProperty(TObj& part, const std::string& keyword, bool& found) override {
        TTableObjData* table = TableData(part);
        // Set before the lookup, so the caller gets a definite false when there is no table.
        found = false;
        return table ? table->GetProperty(keyword, found) : std::string();
    }

    // A negative slot means that the word is no table keyword.
    bool IsKeyword(const std::string& keyword) override { return TableKeywordSlot(keyword) >= 0; }

    // --- the machine's "@d" and connectors ---
    std::vector<std::string>* TableCells(TObj& part) override {
        TTableObjData* table = TableData(part);
        // This is the table's own vector, not a copy: a write through the pointer changes the
        // cells at once, and the pointer is good only as long as the table data lives.
        // TableCellLines is the one that copies.
        return table ? &table->Cells : nullptr;
    }
    std::int32_t TableColumns(TObj& part) override {
        TTableObjData* table = TableData(part);
        return table ? table->colcount : 0;
    }
    std::int32_t TableRows(TObj& part) override {
        TTableObjData* table = TableData(part);
        return table ? table->rowcount : 0;
    }
    void TableCellsChanged(TObj& part, TObj* sender) override {
        // Passes no texts, in contrast to SetTableCells, which gives the new ones along; the
        // sender goes with it in both cases.
        if (TTableObjData* table = TableData(part)) table->SetCellsFromStrings(nullptr, nullptr, sender);
    }
    void SetTableCells(TObj& part, const std::vector<std::string>& texts, TObj* source) override {
        if (TTableObjData* table = TableData(part)) table->SetCellsFromStrings(&texts, nullptr, source);
    }
    void ReadTableConnectorInputs(TObj& part) override {
        if (TTableObjData* table = TableData(part)) table->ReadConnectorInputs();
    }

    // --- the run engine ---
    std::uint32_t TableStepStamp(TObj& part) override {
        TTableObjData* table = TableData(part);
        // `HeldButton` is itself the stamp. 0 stands for nothing held, which is what
        // EndTableMoment sets it back to and what a part without table data answers.
        return table ? static_cast<std::uint32_t>(table->HeldButton) : 0;
    }
    void EndTableMoment(TObj& part) override {
        if (TTableObjData* table = TableData(part)) {
            table->HeldButton = 0;
            // The cached picture was made with the button held, so it has to be marked for drawing
            // again.
            table->ImageStale = true;
        }
    }
    bool TableHandleKey(TObj& part, double x, double y, std::int32_t key, std::int32_t character,
                        std::int32_t shift, bool keyUp) override {
        TTableObjData* table = TableData(part);
        return table && table->HandleKey(x, y, key, character, shift, keyUp);
    }
    // Showing or hiding a table's page in run mode leaves its cells, selection, pending edit and
    // cached picture as they are, so the part comes back as it went.
    void TableActivate(TObj& /*part*/) override {}
    void TableDeactivate(TObj& /*part*/) override {}
    // A part dropped on a table in run mode: the cells as lines, and the cells filled from lines.
    std::vector<std::string> TableCellLines(TObj& part) override {
        TTableObjData* table = TableData(part);
        return table ? table->Cells : std::vector<std::string>();
    }
    void FillTableCells(TObj& part, const std::vector<std::string>& lines, TObj* source) override {
        if (TTableObjData* table = TableData(part)) {
            table->SetCellsFromStrings(&lines, nullptr, source);
            // The connectors are read after the fill, so that this step meets the dropped lines
            // and not the old cells.
            table->ReadConnectorInputs();
        }
    }
    bool TableHasKind4Port(TObj& part) override {
        // Looks at the part's own connectors, so the answer does not depend on table data.
        return std::any_of(part.Connectors.begin(), part.Connectors.end(),
                           [](const auto& connector) { return connector->Kind == 4; });
    }
    bool TableTakesInput(TObj& part) override {
        TTableObjData* table = TableData(part);
        return table && table->HasInputEnabled();
    }
    std::int32_t TableFirstDisplayType(TObj& part) override {
        TTableObjData* table = TableData(part);
        return table ? table->FirstDisplayType() : 0;
    }
    void TableHoverInput(TObj& part, bool over, TObj* other) override {
        if (TTableObjData* table = TableData(part)) table->ApplyHoverInput(over, other);
    }
    bool TableHandleMouse(TObj& part, double x, double y, bool force, std::int32_t pointerX,
                          std::int32_t pointerY) override {
        TTableObjData* table = TableData(part);
        return table && table->HandleMouse(x, y, force, pointerX, pointerY);
    }
    bool TableHandleMouseDrag(TObj& part, double x, double y, std::int32_t pointerX,
                              std::int32_t pointerY) override {
        TTableObjData* table = TableData(part);
        return table && table->HandleMouseDrag(x, y, pointerX, pointerY);
    }
    bool TableHandleMouseUp(TObj& part, double x, double y, std::int32_t pointerX,
                            std::int32_t pointerY) override {
        TTableObjData* table = TableData(part);
        return table && table->HandleMouseUp(x, y, pointerX, pointerY);
    }
};

// What table parts ask of the run engine (and of the part tree it runs).
class TTableNeighbours final : public TTableServices {
public:
    std::int32_t RunStepCount() override {
        // The mask keeps the low 31 bits, so the count never turns negative: after 0x7FFFFFFF it
        // starts again at 0. Differences between two counts have to allow for that.
        return SimMainF ? static_cast<std::int32_t>(SimMainF->SimTime & 0x7FFFFFFF) : 0;
    }
    void AddHeldTable(TObj& part) override {
        if (SimMainF) SimMainF->AddTimedTable(part);
    }
    TObj* RunSelection() override { return SimMainF ? SimMainF->SelectedPart : nullptr; }
    bool PointerInPart(TObj& part, double& x, double& y) override {
        // While the board is not running, `x` and `y` are left untouched, so the caller may use
        // them only after a true result.
        if (!BoardRunning) return false;
        x = SimMainUnits().PointerPosInObject(part, 0);
        y = SimMainUnits().PointerPosInObject(part, 1);
        return true;
    }
    std::vector<TObj*> PartsOverPart(TObj& part) override {
        TObj* board = MainWindowServices().OpenBoard();
        // Leaves before the draw list is built, so there is nothing to restore on this path.
        if (!board || !board->ContainsPart(&part)) return {};
        std::vector<TDrawEntry> list;
        board->BuildDrawList(board, -1, 1.0, 1.0, list);
        const TDrawEntry* own = nullptr;
        for (const TDrawEntry& entry : list) {
            // There is no break, so if the part has several entries the last one counts. `own`
            // stays null when the part is not in the list, and the result is then empty.
            if (entry.Part == &part) own = &entry;
        }
        std::vector<TObj*> over;
        if (own) {
            // The area lies in the part's own frame, around its centre. Each other centre is
            // therefore taken back through the inverse of the part's transform, which lets the
            // plain comparison below hold for a turned or scaled part too. The left and top edges
            // count as inside, the right and bottom edges do not.
            const IntRect area = CentredRect(part.Width, part.Height);
            for (const TDrawEntry& entry : list) {
                TObj* other = entry.Part;
                // Tested both ways round, to leave out the parts that enclose this one as well as
                // those within it.
                if (other->ContainsPart(&part) || part.ContainsPart(other)) continue;
                const double cx = entry.Transform.m[8];
                const double cy = entry.Transform.m[11];
                const double lx = own->Transform.InverseX(cx, cy);
                const double ly = own->Transform.InverseY(cx, cy);
                if (lx >= area.left && lx < area.right && ly >= area.top && ly < area.bottom)
                    over.push_back(other);
            }
        }
        // Has to run whenever the list was built, also with `own` null, so add no return between
        // the two. Going backwards undoes the last entry first; for a part listed twice, its first
        // entry has the final word.
        for (auto it = list.rbegin(); it != list.rend(); ++it) TObj::RestoreFromDrawEntry(*it);
        // Of nested parts only the outermost counts.
        std::erase_if(over, [&](TObj* p) {
            // Searches `over` while erase_if is still moving its entries. This works because an
            // outermost part is never dropped and so stays findable: with a inside b inside c,
            // both a and b fall to c even if b is already gone. `q != p` keeps a part from being
            // dropped on its own account.
            return std::any_of(over.begin(), over.end(),
                               [&](TObj* q) { return q != p && q->ContainsPart(p); });
        });
        return over;
    }
};

TTablesInstallation::TTablesInstallation()
    : links_(std::make_unique<TTableLinks>()), neighbours_(std::make_unique<TTableNeighbours>()) {
    RegisterTableKind();
}

// The body runs before the members are destroyed, so the kind is withdrawn while both service
// objects still exist.
TTablesInstallation::~TTablesInstallation() { UnregisterKindData(KindTable); }

void TTablesInstallation::InstallInto(platform::ServiceInstallations& services) {
    // The same object is installed three times, each time under another of its interfaces, so what
    // it does to a table is seen alike by all three users.
    services.Install<TCommandTables>(*links_);
    services.Install<TMachineTables>(*links_);
    services.Install<TRunTables>(*links_);
    services.Install<TTableServices>(*neighbours_);
}

// The caller must keep the result: dropping it unregisters the table kind and destroys the
// installed objects.
std::unique_ptr<TTablesInstallation> StartTables() { return std::make_unique<TTablesInstallation>(); }

}  // namespace tallisk
