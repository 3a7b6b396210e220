// What start-up installs for table parts: the kind data, the properties of "@Set", the cells of
// "@d" and of connectors, the run engine's held buttons and keys, and the defaults put back
// afterwards.
#include "TableTestEnv.h"
#include "machine/Exec.h"
#include "machine/ExecServices.h"
#include "machine/RunCommandServices.h"
#include "machine/SetGet.h"
#include "platform/ServiceSlot.h"
#include "run/RunNeighbours.h"
#include "tables/TablesStartup.h"

namespace tallisk::test {
namespace {

class TablesStartup : public TableEnv {
protected:
    TablesStartup() { UnregisterKindData(KindTable); }
};

TEST_F(TablesStartup, InstallsTheTableServicesAndTakesThemAwayAgain) {
    {
        std::unique_ptr<TTablesInstallation> tables = StartTables();
        platform::ServiceInstallations tableServices;
        tables->InstallInto(tableServices);
        TObj& part = AddTable();
        TTableObjData* data = TableData(part);
        ASSERT_NE(data, nullptr);

        TExecDM machineDM;
        SetObjectProperty(machineDM, part, "XTitle", -1, "題");
        EXPECT_EQ(data->Displays[0]->xtitle, "題");
        // The script machine accepts the table keywords on other kinds through the same list.
        EXPECT_TRUE(CommandTables().IsKeyword("xtitle"));
        EXPECT_FALSE(CommandTables().IsKeyword("rowatmouse"));

        EXPECT_EQ(MachineTables().TableCells(part), &data->Cells);
        EXPECT_EQ(MachineTables().TableColumns(part), 2);
        EXPECT_EQ(MachineTables().TableRows(part), 5);
        const std::size_t before = hub.calls.size();
        data->Cells[0] = "written by a script";
        MachineTables().TableCellsChanged(part, nullptr);
        EXPECT_EQ(hub.calls.size(), before + 1);

        MachineTables().SetTableCells(part, {"7"}, nullptr);
        EXPECT_EQ(data->Cells, (std::vector<std::string>{"7"}));

        bool found = false;
        EXPECT_EQ(CommandTables().GetProperty(part, "rowatmouse", found), "-1");
        EXPECT_TRUE(found);
        EXPECT_FALSE(RunTables().TableHandleKey(part, 0, 0, 38, 0, 0, false))
            << "no display under the pointer yet";
        data->HitTest(0, 0, false);
        data->SetSelectedCell(0, 0);
        EXPECT_TRUE(RunTables().TableHandleKey(part, 0, 0, 38, 0, 0, true));

        data->HeldButton = 12;
        EXPECT_EQ(RunTables().TableStepStamp(part), 12u);
        RunTables().EndTableMoment(part);
        EXPECT_EQ(data->HeldButton, 0);
        EXPECT_TRUE(data->ImageStale);

        data->Displays[0]->disptype = 3;
        EXPECT_EQ(RunTables().TableFirstDisplayType(part), 3);

        // Hiding and showing the page again leaves the table as it was, typing included.
        data->ImageStale = false;
        data->BeginCellEdit();
        data->EditText = "4";
        const std::vector<std::string> cells = data->Cells;
        const std::size_t reports = hub.calls.size();
        RunTables().TableDeactivate(part);
        RunTables().TableActivate(part);
        EXPECT_EQ(data->Cells, cells);
        EXPECT_TRUE(data->Editing);
        EXPECT_EQ(data->EditText, "4");
        EXPECT_EQ(data->SelectedRow, 0);
        EXPECT_FALSE(data->ImageStale);
        EXPECT_EQ(hub.calls.size(), reports);
    }
    TObj plain(nullptr, "P", KindTable, 0);
    EXPECT_EQ(plain.KindData, nullptr);
    bool found = true;
    EXPECT_EQ(CommandTables().GetProperty(plain, "rowatmouse", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(MachineTables().TableCells(plain), nullptr);
    EXPECT_FALSE(CommandTables().IsKeyword("xtitle"));
}

}  // namespace
}  // namespace tallisk::test
