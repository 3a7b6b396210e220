// Operands: ranges, whole arrays, indices, interpolation and the properties of parts.
#include "MachineFixture.h"

namespace tallisk::test {
namespace {

// Two ways lead to an operand here: Read resolves one by hand and returns its entry, while Collect
// runs a whole statement and returns what its repetitions stored. The handlers for addition and
// ranges are test versions, installed because the statements below use both opcodes.
class OperandsTest : public MachineTest {
protected:
    OperandsTest() : p(AddPart("p")) {
        InstallHandler(OpAdd, AddForTests);
        InstallHandler(OpRange, RangeForTests);
    }

    // Resolves variable `var` of `part` with the given index entries, as an operator would.
    StackEntry Read(TObj& part, std::int32_t var, const std::vector<StackEntry>& indices) {
        machine->CurrentPart = &part;
        machine->StackHeight = 0;
        for (const StackEntry& e : indices) machine->Push() = e;
        // The indices are already on the stack, so the reference needs just their number. This
        // order, indices below and reference on top, is the one the machine expects.
        machine->PushReference(var, static_cast<std::int32_t>(indices.size()));
        // An operator pops its operand before resolving it, so the reference has to sit just above
        // the stack when ExpandRange is called.
        machine->StackHeight -= 1;
        machine->ExpandRange();
        const StackEntry result = machine->AboveTop();
        // After the resolution the height is where the operand began. It is 0 if the indices were
        // all used up, and a test can check that.
        resolvedHeight = machine->StackHeight;
        machine->CurrentPart = nullptr;
        // The resolution may have set a repetition count; left standing, it would carry over into
        // the next Read or statement.
        machine->RepetitionCount = 0;
        return result;
    }
    // d = <expression words>, with d a dynamic double variable; returns d's elements.
    std::vector<double> Collect(std::initializer_list<std::int32_t> expression) {
        // The size of VarList makes the name unique, so a test may call Collect several times. The
        // variable is dynamic and starts with a single element; it grows to one element for each
        // repetition, which makes its size the repetition count.
        const std::int32_t d = AddDoubles(p, "d" + std::to_string(p.VarList.size()), {0}, true);
        std::vector<std::int32_t> body{OpAssignTarget, d};
        body.insert(body.end(), expression);
        body.insert(body.end(), {OpStore, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
        return Doubles(Value(p, d));
    }
    static StackEntry D(double v) {
        StackEntry e;
        e.Kind = SkDouble;
        e.NumValue = v;
        return e;
    }

    TObj& p;
    std::int32_t resolvedHeight = -1;
};

// The first OpRange joins the bounds 0 and 1, the second adds the step. With a step of 0.1 there
// are 11 values although 0.1 has no exact double; with 0.3 the fourth value, 3 * 0.3 = 0.9, is the
// last that fits below 1.
TEST_F(OperandsTest, RangeCountsItsValuesWithTolerance) {
    const std::int32_t zero = RecordIndex(p, 0);
    const std::int32_t tenth = RecordIndex(p, 0.1);
    const std::int32_t third = RecordIndex(p, 0.3);
    const std::vector<double> tenths =
        Collect({OpPushDouble, zero, OpPushInt, 1, OpRange, OpPushDouble, tenth, OpRange});
    // The size is asserted, not merely expected, because the next lines index the vector.
    ASSERT_EQ(tenths.size(), 11u);
    EXPECT_DOUBLE_EQ(tenths[3], 0.3);
    EXPECT_DOUBLE_EQ(tenths[10], 1.0);
    const std::vector<double> thirds =
        Collect({OpPushDouble, zero, OpPushInt, 1, OpRange, OpPushDouble, third, OpRange});
    ASSERT_EQ(thirds.size(), 4u);
    EXPECT_DOUBLE_EQ(thirds[3], 0.9);
}

TEST_F(OperandsTest, RangeWithoutStepCountsDown) {
    // With no step given, the bounds decide the direction: 5 is above 1, so the values go down by
    // one.
    EXPECT_EQ(Collect({OpPushInt, 5, OpPushInt, 1, OpRange}), (std::vector<double>{5, 4, 3, 2, 1}));
}

TEST_F(OperandsTest, RangeIndexBeyondTheArrayReadsTheLastElement) {
    const std::int32_t a = AddDoubles(p, "a", {10, 11, 12, 13, 14});
    // The range sets the number of repetitions, ten, and not the array. Repetitions 5 to 9 fall
    // outside the five elements and repeat element 4, which holds 14.
    EXPECT_EQ(Collect({OpPushInt, 0, OpPushInt, 9, OpRange, OpPushElement, a, 1}),
              (std::vector<double>{10, 11, 12, 13, 14, 14, 14, 14, 14, 14}));
}

TEST_F(OperandsTest, OpenRangeEndsAtTheLastIndex) {
    const std::int32_t a = AddDoubles(p, "a", {10, 11, 12, 13});
    const std::int32_t empty = StringIndex(p, "");
    // The range takes its end from the array it indexes: with four elements, 1 runs to 3, which
    // makes three repetitions.
    EXPECT_EQ(Collect({OpPushInt, 1, OpPushString, empty, OpRange, OpPushElement, a, 1}),
              (std::vector<double>{11, 12, 13}));
}

TEST_F(OperandsTest, FractionalIndexInterpolates) {
    // Index 1.5 lies midway between elements 1 and 2. For odd that is (20 + 31) / 2 = 25.5, a
    // double; for even it is (20 + 30) / 2 = 25, which is whole and stays an int.
    const std::int32_t odd = AddInts(p, "odd", {10, 20, 31});
    const std::int32_t even = AddInts(p, "even", {10, 20, 30});
    const std::int32_t texts = AddStrings(p, "texts", {"1", "2x", "3"});
    const StackEntry a = Read(p, odd, {D(1.5)});
    EXPECT_EQ(a.Kind, SkDouble);
    EXPECT_DOUBLE_EQ(a.NumValue, 25.5);
    const StackEntry b = Read(p, even, {D(1.5)});
    EXPECT_EQ(b.Kind, SkInt);
    EXPECT_EQ(b.IntValue, 25);
    EXPECT_EQ(resolvedHeight, 0);
    // Texts are mixed by their numbers and the result is a text again: "2x" counts as 2, so
    // halfway from 1 is "1.5".
    const StackEntry c = Read(p, texts, {D(0.5)});
    EXPECT_EQ(c.Kind, SkString);
    EXPECT_EQ(c.TextValue, "1.5");
}

TEST_F(OperandsTest, IndicesAreClampedToTheArray) {
    const std::int32_t a = AddInts(p, "a", {10, 20, 30});
    EXPECT_EQ(Read(p, a, {D(-4)}).IntValue, 10);
    EXPECT_EQ(Read(p, a, {D(7)}).IntValue, 30);
    EXPECT_EQ(Read(p, a, {D(2.5)}).IntValue, 30) << "the last element has no neighbour to mix with";
}

// Elements lie row by row, at row * 4 + column. One index selects a row, so 1 repeats over
// elements 4 to 7; two indices select one element, 2 * 4 + 3 = 11, and no index repeats over all
// twelve.
TEST_F(OperandsTest, TwoDimensionalArrayRepeatsInRowOrder) {
    const std::int32_t b = AddVariable(p, "b", ValDouble, {3, 4});
    for (int i = 0; i < 12; ++i) Value(p, b).Current.Doubles[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(Collect({OpPushVariable, b}), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Collect({OpPushInt, 1, OpPushElement, b, 1}), (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(Collect({OpPushInt, 2, OpPushInt, 3, OpPushElement, b, 2}), (std::vector<double>{11}));
}

// The index operand is itself a whole array of two elements, so it sets two repetitions, which
// read a[3] and then a[1].
TEST_F(OperandsTest, IndexThatIsAnArrayRepeatsOverIt) {
    const std::int32_t a = AddDoubles(p, "a", {10, 11, 12, 13});
    const std::int32_t i = AddInts(p, "i", {3, 1});
    EXPECT_EQ(Collect({OpPushVariable, i, OpPushElement, a, 1}), (std::vector<double>{13, 11}));
}

TEST_F(OperandsTest, RepetitionSymbolInAPlainStatementIsZero) {
    const std::int32_t at = AddProperty(p, "", sysvar::Repetition, p);
    // x starts at 5 so that the 0 it holds afterwards must come from the store.
    const std::int32_t x = AddDoubles(p, "x", {5});
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement({OpAssignTarget, x, OpPushVariable, at, OpStore, OpDiscard, 1}));
    EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{0});
}

TEST_F(OperandsTest, PropertiesReadFromTheirPart) {
    TObj& q = AddPart("q7");
    q.X = 12;
    q.Alpha = 200;
    q.Width = 40;
    q.ScaleX = 1.5;
    q.Text = "hello";
    struct Case {
        std::int32_t id;
        std::uint8_t kind;
        double number;
        const char* text;
    };
    // Two of the values are derived: the width is 40 * 1.5 = 60, scaled by ScaleX, and an alpha of
    // 200 reads as -200 while the part is not active.
    const Case cases[] = {
        {sysvar::X, SkDouble, 12, ""},
        {sysvar::R, SkInt, -200, ""},
        {sysvar::Width, SkDouble, 60, ""},
        {sysvar::T, SkString, 0, "hello"},
        {sysvar::N, SkInt, 7, ""},
        {sysvar::PageCount, SkInt, 1, ""},
        {sysvar::KeyDown, SkString, 0, "-1"},
        {sysvar::MouseDown, SkInt, 0, ""},
        {sysvar::Error, SkString, 0, ""},
        {sysvar::SimTime, SkInt, 0, ""},
    };
    for (const Case& c : cases) {
        const std::int32_t pair = AddProperty(p, "", c.id, q, 3);
        const StackEntry e = Read(p, pair, {});
        EXPECT_EQ(e.Kind, c.kind) << c.id;
        if (c.kind == SkString) {
            EXPECT_EQ(e.TextValue, c.text) << c.id;
        } else {
            EXPECT_DOUBLE_EQ(c.kind == SkInt ? e.IntValue : e.NumValue, c.number) << c.id;
        }
    }
    // With this flag set, the alpha that gave -200 in the table reads as 200. The flag is set
    // after the loop because it would change the expected value there.
    q.Settings.RunFlags() |= 0x10;
    EXPECT_EQ(Read(p, AddProperty(p, "", sysvar::R, q, 3), {}).IntValue, 200) << "an active part's alpha";
    // The key text is given to the part that is the key target; for q it read "-1" in the table,
    // before it was the target.
    RunShared().KeyDownTarget = &q;
    RunShared().KeyDownText = "65";
    EXPECT_EQ(Read(p, AddProperty(p, "", sysvar::KeyDown, q, 3), {}).TextValue, "65");
}

TEST_F(OperandsTest, DataLinesReadAsAList) {
    TObj& q = AddPart("q");
    q.DataList = {"a", "b", "c"};
    const std::int32_t list = AddProperty(p, "", sysvar::D, q, 3);
    EXPECT_EQ(Read(p, list, {D(1)}).TextValue, "b");
    // Reading the list of a part that has no lines changes the part: it is left with one empty
    // line. Code that tests DataList for emptiness after such a read sees one element.
    TObj& empty = AddPart("e");
    EXPECT_EQ(Read(p, AddProperty(p, "", sysvar::D, empty, 3), {}).TextValue, "");
    EXPECT_EQ(empty.DataList, std::vector<std::string>{""});
}

// Stands in for the table service with two columns of three rows. The cells are kept column by
// column, so a cell lies at column * 3 + row.
class FakeTable : public TMachineTablesNone {
public:
    std::vector<std::string>* TableCells(TObj& part) override {
        // Parts that are no tables get a null pointer, which tells the machine to use their data
        // lines.
        return part.Kind == KindTable ? &cells : nullptr;
    }
    std::int32_t TableColumns(TObj&) override { return 2; }
    std::int32_t TableRows(TObj&) override { return 3; }
    void TableCellsChanged(TObj& part, TObj* sender) override { notified.emplace_back(&part, sender); }
    std::vector<std::string> cells{"c0r0", "c0r1", "c0r2", "c1r0", "c1r1", "c1r2"};
    std::vector<std::pair<TObj*, TObj*>> notified;
};

TEST_F(OperandsTest, TableCellsAreAddressedByColumnAndRow) {
    FakeTable table;
    SetMachineTables(&table);
    TObj& t = AddPart("t", KindTable);
    const std::int32_t list = AddProperty(p, "", sysvar::D, t, 3);
    // Column 1, row 2 is cell 1 * 3 + 2 = 5. The single index below ends at cell 3, the first row
    // of the last column.
    EXPECT_EQ(Read(p, list, {D(1), D(2)}).TextValue, "c1r2");
    EXPECT_EQ(Read(p, list, {D(4)}).TextValue, "c1r0") << "one index counts whole columns";
    // The cells come from the table service, so the reads must not have put a line into the part's
    // own list.
    EXPECT_TRUE(t.DataList.empty());
    const std::int32_t one = StringIndex(p, "new");
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement({OpPushInt, 0, OpPushInt, 1, OpAssignElementTarget, list, 2, OpPushString, one,
                           OpStoreElement, OpDiscard, 1}));
    // The table is a local variable, so it is taken out of the machine before it goes out of
    // scope. The checks after this look at the object itself.
    SetMachineTables(nullptr);
    EXPECT_EQ(table.cells[1], "new");
    using Entry = std::pair<TObj*, TObj*>;
    // One store gives exactly one notification, and the sender passed along is the machine's
    // placeholder part.
    EXPECT_EQ(table.notified, std::vector<Entry>{Entry(&t, machine->PlaceholderPart.get())});
}

TEST_F(OperandsTest, StoredPropertyIsAppliedWithItsEvent) {
    TObj& q = AddPart("q");
    const std::int32_t qx = AddProperty(p, "", sysvar::X, q, 3);
    const std::int32_t y = AddDoubles(p, "y", {0});
    CodeBuilder code(p.CodeList);
    const std::int32_t s0 = code.Statement({OpAssignTarget, qx, OpPushInt, 5, OpStore, OpDiscard, 1});
    const std::int32_t s1 =
        code.Statement({OpAssignTarget, y, OpPushVariable, y, OpPushInt, 1, OpAdd, OpStore, OpDiscard, 1});
    // A referrer names the property, the part and the statement to run when that property changes.
    // The code here is built by hand, so the link is entered by hand too: a change of q.X runs s1,
    // which adds 1 to y.
    q.Referrers.push_back({sysvar::X, &p, s1});
    Run(p, s0);
    EXPECT_EQ(q.X, 5);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{1});
    // q.X is already 5, so storing 5 again is no change, the referrer does not run and y stays at
    // 1.
    Run(p, s0);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{1}) << "the same value changes nothing";
}

}  // namespace
}  // namespace tallisk::test
