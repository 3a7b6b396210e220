// Tables taking values from parts laid on them, from connectors that learn weights, and the card
// tables of old boards.
#include "TableTestEnv.h"
#include "parts/Connector.h"
#include "parts/Valdata.h"

namespace tallisk::test {
namespace {

// Checks what fills a table's cells besides typing: parts laid on it, a linked connector and, for
// old card tables, the script made from the table's comment. The fixture adds one table, and a
// test sets up its data by hand and calls ApplyHoverInput, ReadConnectorInputs or
// ConvertLegacyCardScripts directly, then reads back the cells or the script. Parts over the table
// are not found by their position: the test lists them in services.over. TableWeights extends the
// fixture with a second part whose connector is linked to one on the table.
class TableFeeds : public TableEnv {
protected:
    TableFeeds() { AddTable(); }
    TObj& TextPart(const std::string& name, const std::string& text) {
        auto* part = new TObj(root.get(), name, KindText, 0);
        part->Text = text;
        return *part;
    }
};

TEST_F(TableFeeds, PartsOverATableCountOnlyInMouseModeTwo) {
    TTableObjData& d = Data();
    services.over = {&TextPart("a", "3")};
    d.ApplyHoverInput(true, nullptr);
    EXPECT_EQ(d.Cells, std::vector<std::string>(10));
    EXPECT_EQ(hub.Count("cells"), 0);
}

TEST_F(TableFeeds, ADropOntoATableThatTakesInputEmptiesIt) {
    SetCells(1, 1, {"5"});
    table->SetMouseMode(2, nullptr);
    // services.over was never filled, so there is no text to take: the 5 gives way to an empty
    // one, and that counts as a change of the cells.
    Data().ApplyHoverInput(false, nullptr);
    EXPECT_EQ(Data().Cells, (std::vector<std::string>{""}));
    EXPECT_EQ(hub.Count("cells"), 1);
}

TEST_F(TableFeeds, OnePartGivesItsLinesAndSeveralTheirSum) {
    TTableObjData& d = Data();
    table->SetMouseMode(2, nullptr);
    d.Displays[0]->inputenablemode = 0;
    SetCells(2, 1, {});
    services.over = {&TextPart("lines", "3\r\n4")};
    d.ApplyHoverInput(true, nullptr);
    EXPECT_EQ(d.Cells, (std::vector<std::string>{"3", "4"}));
    // Three cells but two lines: the list of cells shrinks to the two lines instead of being
    // padded to three.
    SetCells(3, 1, {});
    d.ApplyHoverInput(true, nullptr);
    EXPECT_EQ(d.Cells, (std::vector<std::string>{"3", "4"})) << "another count takes the lines as they are";

    SetCells(2, 2, {});
    services.over = {&TextPart("two", "2"), &TextPart("five", "5")};
    d.ApplyHoverInput(true, nullptr);
    EXPECT_EQ(d.Cells, std::vector<std::string>(4, "7"));
    // 2 and -2 add up to 0, which goes into the cells as an empty text and not as "0".
    services.over = {&TextPart("plus", "2"), &TextPart("minus", "-2")};
    d.ApplyHoverInput(true, nullptr);
    EXPECT_EQ(d.Cells, std::vector<std::string>(4, ""));
}

// A part "n" computing out = w * in, its "out" linked to a connector on the table.
class TableWeights : public TableFeeds {
protected:
    TableWeights() {
        source = new TObj(root.get(), "n", KindControl, 0);
        w = &Add(*source, "w", 2);
        in = &Add(*source, "in", 3);
        out = &Add(*source, "out", 6);
        out->Flags = ValAssigned;
        TConnector& port = Port(*source, "out");
        TConnector& mine = Port(*table, "");
        port.LinkTo(mine, nullptr);
    }
    static TValData& Add(TObj& part, const std::string& name, double value) {
        auto v = std::make_unique<TValData>();
        v->Owner = &part;
        v->PutNumber(value);
        // The reference is taken before v is moved away, since v is null afterwards.
        TValData& held = *v;
        part.VarList.emplace_back(name, 1 << 20 | 1 << 28 | ValDouble);
        part.VarList.emplace_back("");
        part.VarList.back().SetOwned(std::move(v));
        return held;
    }
    static TConnector& Port(TObj& part, const std::string& variable) {
        part.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *part.Connectors.back();
        c.Owner = &part;
        c.Radius = 10;
        // The variable must already be in the part's list, so Add runs before Port; an empty name
        // leaves the connector unbound.
        if (!variable.empty()) c.BindVariableByName(variable);
        return c;
    }
    TObj* source = nullptr;
    TValData* w = nullptr;
    TValData* in = nullptr;
    TValData* out = nullptr;
};

TEST_F(TableWeights, ATargetValueTeachesTheFeedingWeight) {
    TTableObjData& d = Data();
    d.Cells = {"12"};
    EXPECT_TRUE(d.ReadConnectorInputs());
    // 12 wanted with an input of 3 takes the weight from 2 to 12 / 3 = 4 in one call.
    EXPECT_DOUBLE_EQ(w->GetFirstNumber(), 4);
    // Without the machine nothing recomputes "out": the cell shows the sum as it stands.
    EXPECT_EQ(d.Cells, (std::vector<std::string>{"6"}));
    EXPECT_FALSE(d.Training);
}

TEST_F(TableWeights, AZeroInputLeavesWeightsAndCellAlone) {
    TTableObjData& d = Data();
    // With an input of 0 no weight can bring the product to 12, so neither the weight nor the
    // wanted value is touched.
    in->PutNumber(0);
    d.Cells = {"12"};
    EXPECT_TRUE(d.ReadConnectorInputs());
    EXPECT_DOUBLE_EQ(w->GetFirstNumber(), 2);
    EXPECT_EQ(d.Cells, (std::vector<std::string>{"12"}));
}

TEST_F(TableWeights, ATableThatIsNoTargetSaysSo) {
    table->Connectors.front()->UnlinkAll(nullptr);
    EXPECT_FALSE(Data().ReadConnectorInputs());
}

TEST_F(TableFeeds, ACardTableGetsTheScriptOfItsCommentOnce) {
    TTableObjData& d = Data();
    table->Memo = "FL_40";
    table->ExprSource = "x=1;";
    d.Displays[0]->disptype = 8;
    d.LegacyCardFormat = 8;
    d.ConvertLegacyCardScripts();
    EXPECT_EQ(table->ExprSource, "if(@d){@@Set(\"Card\",\"Step40\");}\r\nx=1;");
    // After a save a second conversion must not put the same line in front again.
    d.Save(false);
    d.ConvertLegacyCardScripts();
    EXPECT_EQ(table->ExprSource, "if(@d){@@Set(\"Card\",\"Step40\");}\r\nx=1;");
    // Read back, the stream no longer carries the card writer's mark.
    auto* copy = new TObj(root.get(), "copy", KindTable, 0);
    // The stream is put in place first because CreateKindData reads it.
    SetStream(copy->GetPath() + "!0", Stream("R/T!0"));
    copy->CreateKindData();
    EXPECT_EQ(TableData(*copy)->LegacyCardFormat, 0);
}

TEST_F(TableFeeds, OtherCommentsSendTheirTextAndAnEmptyOneNothing) {
    TTableObjData& d = Data();
    d.Displays[0]->disptype = 8;
    table->Memo = "hello";
    d.LegacyCardFormat = 8;
    d.ConvertLegacyCardScripts();
    EXPECT_EQ(table->ExprSource, "if(@d){@@Set(\"Message\",@t);}\r\n");
    table->Memo.clear();
    table->ExprSource.clear();
    d.LegacyCardFormat = 8;
    d.ConvertLegacyCardScripts();
    EXPECT_EQ(table->ExprSource, "");
    EXPECT_EQ(d.LegacyCardFormat, 0);
}

}  // namespace
}  // namespace tallisk::test
