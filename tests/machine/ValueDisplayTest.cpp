// The lines of the object information window: names, shapes, referrers and values.
#include <memory>

#include "MachineFixture.h"
#include "machine/ValueDisplay.h"
#include "parts/Connector.h"

namespace tallisk::test {
namespace {

// Supplies a table of 2 columns and 3 rows to the display code. The six cells include a quote and
// an empty text, to show escaping and blanks.
class TableKinds : public TMachineTablesNone {
public:
    std::vector<std::string> cells{"a", "b\"c", "", "d", "e", "f"};
    std::vector<std::string>* TableCells(TObj& part) override {
        // Parts of other kinds get null, meaning they have no cells.
        return part.Kind == KindTable ? &cells : nullptr;
    }
    std::int32_t TableColumns(TObj&) override { return 2; }
    std::int32_t TableRows(TObj&) override { return 3; }
};

class ValueDisplay : public MachineTest {
protected:
    std::string Line(TObj& part, std::int32_t index) {
        // A variable takes two entries in VarList: the first gives its name and code, the one
        // after it the value and the part.
        const TVarItem& name = part.VarList[static_cast<std::size_t>(index)];
        const TVarItem& target = part.VarList[static_cast<std::size_t>(index) + 1];
        return GetValStr(nullptr, name.Text, name.Code, target.Value, target.Part);
    }
    // The property id sits above the low byte of the flags: id 2 gives 512.
    static std::int32_t OwnProperty(std::int32_t id) { return id * 256; }
};

TEST_F(ValueDisplay, VariablesWithTheirShapesAndValues) {
    TObj& p = AddPart("P");
    const std::int32_t a = AddDoubles(p, "A", {1, 2.5});
    const std::int32_t s = AddVariable(p, "s", ValString);
    Value(p, s).Current.Strings = {"say \"hi\"\\"};
    const std::int32_t n = AddInts(p, "n", {-4, 0, 12});
    const std::int32_t grid = AddVariable(p, "g", ValDouble, {2, 1});
    Value(p, grid).Current.Doubles = {3, -0.125};
    const std::int32_t unset = AddVariable(p, "u", ValUnset);
    // A whole double keeps a trailing point, "1.", which sets it apart from an int such as "-4".
    // Sizes stand in brackets, and the one-string variable s shows none.
    EXPECT_EQ(Line(p, a), "A[2] = 1. ,2.5");
    EXPECT_EQ(Line(p, s), "s = \"say \\\"hi\\\"\\\\\"");
    EXPECT_EQ(Line(p, n), "n[3] = -4 ,0 ,12");
    EXPECT_EQ(Line(p, grid), "g[2][1] = 3. ,-0.125");
    EXPECT_EQ(Line(p, unset), "u = ");

    // Pending delayed values follow in parentheses: the marked ones from the next buffer.
    TValData& q = Value(p, a);
    q.Queued = true;
    q.Next.Doubles = {7, 8};
    // The marks are {0, 1}, so the pending list shows the current 1. for the first element and 8.
    // from the next buffer for the second; the 7 stays hidden.
    q.NextMarks = {0, 1};
    EXPECT_EQ(Line(p, a), "A[2] = 1. ,2.5 (1. ,8.)");

    // Three question marks stand for a missing value, four for a value whose part is missing.
    EXPECT_EQ(GetValStr(nullptr, "none", 0, nullptr, nullptr), "none = ???");
    TValData orphan;
    EXPECT_EQ(GetValStr(nullptr, "lost", 0, &orphan, nullptr), "lost = ????");
}

TEST_F(ValueDisplay, LongListsStopAfterTheLimit) {
    TObj& p = AddPart("P");
    std::vector<std::int32_t> digits;
    // Single digits give every element the same width, which makes the cut-off point easy to
    // count.
    for (int i = 0; i < 300; ++i) digits.push_back(i % 10);
    const std::int32_t v = AddInts(p, "v", digits);
    // "v[300] = " is 9 characters and each element with its separator 3: after 83 elements the
    // text (258 characters) is longer than 256.
    std::string expected = "v[300] = ";
    // After 82 elements the text is 9 + 246 = 255 characters, still within 256, so one more
    // element is written before the list stops.
    for (int i = 0; i < 83; ++i) expected += std::to_string(i % 10) + " ,";
    expected += ",,,";
    EXPECT_EQ(Line(p, v), expected);
}

TEST_F(ValueDisplay, ReferencesAndReferrers) {
    TObj& p = AddPart("P");
    TObj& sibling = AddPart("S");
    TObj& child = *new TObj(&p, "C", KindControl, -1);
    const std::int32_t v = AddDoubles(p, "v", {1});
    // The last argument tells how the referrer stands to the owner: 3 for the board, 5 for the
    // sibling and 4 for the child. Seen from there, the names read P@v, @P@v and @@v.
    AddReference(*board, "v", Value(p, v), 3);
    AddReference(sibling, "v", Value(p, v), 5);
    AddReference(child, "v", Value(p, v), 4);
    for (TObj* part : {&p, &sibling}) {
        part->Connectors.push_back(std::make_unique<TConnector>());
        part->Connectors.back()->Owner = part;
    }
    TConnector& mine = *p.Connectors[0];
    mine.RelX = 10.7;
    mine.RelY = 5.2;
    mine.BindVariableByName("v");
    mine.LinkTo(*sibling.Connectors[0], nullptr);
    // The referrers come in a set order: board as @@, sibling as @S, child as C, then the bound
    // connector with its position and its link. The position 10.7, 5.2 prints as 10,-5: fractions
    // are cut and y changes sign.
    EXPECT_EQ(Line(p, v), "v[1] <@@,@S,C,(Connector#0(10,-5)(S#0))> = 1.");

    // A reference shows where the value lives, without referrers.
    const std::int32_t fromBoard = static_cast<std::int32_t>(board->VarList.size()) - 2;
    EXPECT_EQ(Line(*board, fromBoard), "P@v[1] = 1.");
    EXPECT_EQ(Line(sibling, 0), "@P@v[1] = 1.");
    EXPECT_EQ(Line(child, 0), "@@v[1] = 1.");

    // A connector index beyond the list is dropped.
    TObj& lone = AddPart("L");
    const std::int32_t w = AddDoubles(lone, "w", {2});
    // The part has no connectors at all. Building the line also resets the stored index to -1, so
    // displaying a value can change it.
    Value(lone, w).ConnectorIndex = 4;
    EXPECT_EQ(Line(lone, w), "w[1] = 2.");
    EXPECT_EQ(Value(lone, w).ConnectorIndex, -1);
}

TEST_F(ValueDisplay, PropertiesOfParts) {
    TObj& p = AddPart("P");
    p.X = 3;
    p.Angle = 22.5;
    p.Text = "line\n";
    // This reference from the board is what puts <@@> after x. The part's reference to its own
    // angle, added next, is not listed as a referrer.
    AddProperty(*board, "x", 2, p, 3);
    AddProperty(p, "angle", 5, p, 1);
    // The flags hold the property id times 256, and from bit 20 up the relation 3, 4 or 5, which
    // picks the prefix P@, @@ or @P@. With no relation the part's own "@" form appears, the one
    // that lists referrers.
    struct Case {
        const char* name;
        std::int32_t flags;
        const char* text;
    } cases[] = {
        {"x", OwnProperty(2), "@x <@@> = 3. (ｼｽﾃﾑ変数)"},
        {"angle", OwnProperty(5), "@angle = 22.5 (ｼｽﾃﾑ変数)"},
        {"text", OwnProperty(10), "@text = \"line\\n\" (ｼｽﾃﾑ変数)"},
        {"w", OwnProperty(7), "@w = 32 (ｼｽﾃﾑ変数)"},
        {"step", OwnProperty(12), "@step = ? (ｼｽﾃﾑ変数)"},
        {"d", OwnProperty(14), "@d =  (ｼｽﾃﾑ変数)"},
        {"goto", OwnProperty(38), "@goto =  = ... (部品関数)"},
        {"error", OwnProperty(43), "@error =  = ... (ｼｽﾃﾑ変数)"},
        {"x", 3 << 20 | OwnProperty(2), "P@x = 3. (ｼｽﾃﾑ変数)"},
        {"x", 4 << 20 | OwnProperty(2), "@@x = 3. (ｼｽﾃﾑ変数)"},
        {"x", 5 << 20 | OwnProperty(2), "@P@x = 3. (ｼｽﾃﾑ変数)"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetValStr(nullptr, c.name, c.flags, nullptr, &p), c.text) << c.name;
    EXPECT_EQ(GetValStr(nullptr, "x", OwnProperty(2), nullptr, nullptr), "x = ???");
}

TEST_F(ValueDisplay, TheCellsOfATable) {
    TableKinds kinds;
    // The machine keeps a pointer to this local object, so it is set back to null before the test
    // returns.
    SetMachineTables(&kinds);
    TObj& table = AddPart("T", KindTable);
    // The heading gives columns, rows and the number of cells: 2, 3 and 6. Quotes inside a cell
    // are escaped.
    EXPECT_EQ(GetValStr(nullptr, "d", OwnProperty(14), nullptr, &table),
              "@D[2][3]:6 = \"a\" ,\"b\\\"c\" ,\"\" ,\"d\" ,\"e\" ,\"f\" (ｼｽﾃﾑ変数)");
    SetMachineTables(nullptr);
}

TEST_F(ValueDisplay, WhoRefersToAProperty) {
    TObj& p = AddPart("P");
    TObj& sibling = AddPart("S");
    TObj& child = *new TObj(&p, "C", KindControl, -1);
    // The references are added in reverse order of preference. The name found changes each time,
    // which shows that the board wins over a sibling and a sibling over a child, whatever the
    // order of adding.
    AddProperty(child, "py", 3, p, 4);
    EXPECT_EQ(FindPropertyReferrerName(p, 3), "py");
    AddProperty(sibling, "sy", 3, p, 5);
    EXPECT_EQ(FindPropertyReferrerName(p, 3), "sy");
    AddProperty(*board, "by", 3, p, 3);
    EXPECT_EQ(FindPropertyReferrerName(p, 3), "by");
    EXPECT_EQ(FindPropertyReferrerName(p, 2), "");

    EXPECT_TRUE(RefersTo(sibling, p, 3, nullptr));
    EXPECT_FALSE(RefersTo(sibling, p, 2, nullptr));
    EXPECT_EQ(GetReferringName(p, 3, child), "py");
    // A child that refers to property 3 yields no name for 0 or 2, so the match is by property and
    // not just by part.
    EXPECT_EQ(GetReferringName(p, 0, child), "");
    EXPECT_EQ(GetReferringName(p, 2, child), "");
}

}  // namespace
}  // namespace tallisk::test
