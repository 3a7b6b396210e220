// Stores: whole arrays, dynamic arrays, compound and delayed stores, elements, properties and
// run-time array declarations.
#include <climits>

#include "MachineFixture.h"

namespace tallisk::test {
namespace assign_test {

// Each test writes a statement as opcode words, runs it on part p and looks at the variable or
// property afterwards. The helpers build the common statements and run them at once, while Counter
// registers one that runs when a variable changes.
class AssignTest : public MachineTest {
protected:
    // The statements here add numbers, so the add opcode needs a handler before the first run. The
    // range opcode gets its handler in the one test that uses it.
    AssignTest() : p(AddPart("p")) { InstallHandler(OpAdd, AddForTests); }

    // Runs `target = value` (value words given) with the store opcode.
    void Store(std::int32_t target, std::initializer_list<std::int32_t> value, std::int32_t store = OpStore) {
        // The order is fixed: the target is named, the value words push the value, the store uses
        // both, and the discard drops the one value that the store leaves behind.
        std::vector<std::int32_t> body{OpAssignTarget, target};
        body.insert(body.end(), value);
        body.insert(body.end(), {store, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
    }
    // Runs `target[index] = value` with one index.
    void StoreElement(std::int32_t target, std::initializer_list<std::int32_t> index,
                      std::initializer_list<std::int32_t> value, std::int32_t store = OpStoreElement) {
        // Unlike in Store, the index words come before the target, and the 1 after the target
        // tells how many indices to take.
        std::vector<std::int32_t> body(index);
        body.insert(body.end(), {OpAssignElementTarget, target, 1});
        body.insert(body.end(), value);
        body.insert(body.end(), {store, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
    }
    // A statement `counter = counter + 1` that reads `watched`.
    std::int32_t Counter(TValData& watched) {
        // The number of variables so far makes the name unique, so a test can have several
        // counters on one part.
        const std::int32_t counter = AddDoubles(p, "n" + std::to_string(p.VarList.size()), {0});
        CodeBuilder code(p.CodeList);
        // The statement is only registered here and not run, so the counter stays 0 until a change
        // of the watched variable runs it.
        DependsOn(watched, p,
                  code.Statement({OpAssignTarget, counter, OpPushVariable, counter, OpPushInt, 1, OpAdd,
                                  OpStore, OpDiscard, 1}));
        return counter;
    }

    TObj& p;
};

TEST_F(AssignTest, OneValueFillsAWholeArrayInOneStore) {
    const std::int32_t a = AddInts(p, "a", {1, 2, 3, 4});
    const std::int32_t runs = Counter(Value(p, a));
    Store(a, {OpPushInt, 5});
    EXPECT_EQ(Ints(Value(p, a)), (std::vector<std::int32_t>{5, 5, 5, 5}));
    // Four elements changed, but the readers ran once: the fill reports one change for the whole
    // array.
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
    Store(a, {OpPushInt, 5});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1}) << "storing the same values changes nothing";
}

TEST_F(AssignTest, ShorterArrayRepeatsItsLastElement) {
    const std::int32_t b = AddDoubles(p, "b", {1, 2, 3});
    const std::int32_t five = AddDoubles(p, "five", {0, 0, 0, 0, 0});
    const std::int32_t two = AddDoubles(p, "two", {0, 0});
    // A fixed array keeps its own length. Five places take 1, 2, 3 and then 3 twice more; two
    // places take the first two values and the rest are dropped.
    Store(five, {OpPushVariable, b});
    Store(two, {OpPushVariable, b});
    EXPECT_EQ(Doubles(Value(p, five)), (std::vector<double>{1, 2, 3, 3, 3}));
    EXPECT_EQ(Doubles(Value(p, two)), (std::vector<double>{1, 2}));
}

TEST_F(AssignTest, DynamicArrayTakesTheCountOfWhatIsAssigned) {
    const std::int32_t b = AddDoubles(p, "b", {1, 2, 3});
    // The last argument makes the array dynamic, so its length follows the assigned value instead
    // of repeating or cutting it.
    const std::int32_t d = AddDoubles(p, "d", {0}, true);
    Store(d, {OpPushVariable, b});
    EXPECT_EQ(Doubles(Value(p, d)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Value(p, d).Sizes[0], 3);
    // A single value shrinks it from three elements to one.
    Store(d, {OpPushInt, 7});
    EXPECT_EQ(Doubles(Value(p, d)), std::vector<double>{7});
}

TEST_F(AssignTest, CompoundStoreCutsADynamicArrayToOneElement) {
    const std::int32_t d = AddDoubles(p, "d", {1, 2, 3}, true);
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement({OpCompoundTarget, d, OpPushInt, 1, OpAdd, OpStoreCompound, OpDiscard, 1}));
    // The count and the storage behind it have to shrink together, so both are checked.
    EXPECT_EQ(Value(p, d).Count, 1);
    EXPECT_EQ(Doubles(Value(p, d)).size(), 1u);
}

TEST_F(AssignTest, ArrayExpressionStoresElementByElement) {
    const std::int32_t b = AddDoubles(p, "b", {1, 2, 3});
    const std::int32_t c = AddDoubles(p, "c", {0, 0, 0});
    // The single 10 is added to each element of b, giving 1 + 10, 2 + 10 and 3 + 10.
    Store(c, {OpPushVariable, b, OpPushInt, 10, OpAdd});
    EXPECT_EQ(Doubles(Value(p, c)), (std::vector<double>{11, 12, 13}));
}

TEST_F(AssignTest, UndeclaredVariableNeverBecomesInt) {
    const std::int32_t t = AddStrings(p, "t", {"x"});
    // The variable lacks ValDeclared, so its type follows the value. An integer turns it from
    // string into double, not int, and the later string turns it back.
    Store(t, {OpPushInt, 4});
    EXPECT_EQ(Value(p, t).ElemType, ValDouble);
    EXPECT_EQ(Doubles(Value(p, t)), std::vector<double>{4});
    // The opcode carries an index into the part's string table, not the text itself.
    const std::int32_t s = StringIndex(p, "word");
    Store(t, {OpPushString, s});
    EXPECT_EQ(Value(p, t).Current.Strings, std::vector<std::string>{"word"});
}

TEST_F(AssignTest, DelayedStoreWaitsForTheNextStep) {
    const std::int32_t a = AddDoubles(p, "a", {1});
    const std::int32_t seen = AddDoubles(p, "seen", {0});
    const std::int32_t runs = Counter(Value(p, a));
    // a #= a + 1; seen = a   (one statement each)
    Store(a, {OpPushVariable, a, OpPushInt, 1, OpAdd}, OpStoreDelayed);
    // This second statement runs before the flush, so it still reads the old 1.
    Store(seen, {OpPushVariable, a});
    EXPECT_EQ(Doubles(Value(p, a)), std::vector<double>{1});
    EXPECT_EQ(Doubles(Value(p, seen)), std::vector<double>{1});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{0});
    // The new value waits in the queue; neither the variable nor its readers have noticed it yet.
    EXPECT_TRUE(Value(p, a).Queued);
    // The flush moves the waiting 2 into the variable and then runs the counter once.
    engine.Flush();
    EXPECT_EQ(Doubles(Value(p, a)), std::vector<double>{2});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
}

TEST_F(AssignTest, StoreBeyondTheEndGrowsTheArray) {
    const std::int32_t a = AddDoubles(p, "a", {1, 2, 3});
    // Index 7 needs eight elements. The gap at 3 to 6 is filled with the old last value, 3, before
    // 9 goes into place.
    StoreElement(a, {OpPushInt, 7}, {OpPushInt, 9});
    EXPECT_EQ(Doubles(Value(p, a)), (std::vector<double>{1, 2, 3, 3, 3, 3, 3, 9}));
    // An index far past the end or below zero is ignored. The count stays at 8 and element 0 stays
    // 1, so neither index is moved to the nearest end.
    StoreElement(a, {OpPushInt, 1000}, {OpPushInt, 9});
    StoreElement(a, {OpPushInt, -1}, {OpPushInt, 9});
    EXPECT_EQ(Value(p, a).Count, 8);
    EXPECT_EQ(Doubles(Value(p, a)).at(0), 1);
}

TEST_F(AssignTest, FractionalElementStoreSpreadsOverTheNeighbours) {
    const std::int32_t a = AddDoubles(p, "a", {0, 0, 0});
    const std::int32_t r = RecordIndex(p, 1.25);
    StoreElement(a, {OpPushDouble, r}, {OpPushInt, 10});
    // Position 1.25 weighs element 1 by 0.75 and element 2 by 0.25. Each gets 10 times its weight
    // divided by the sum of the squared weights, 0.625: 7.5 / 0.625 = 12 and 2.5 / 0.625 = 4.
    EXPECT_EQ(Doubles(Value(p, a)), (std::vector<double>{0, 12, 4}));
    const std::int32_t back = AddDoubles(p, "back", {0});
    CodeBuilder code(p.CodeList);
    Run(p,
        code.Statement({OpAssignTarget, back, OpPushDouble, r, OpPushElement, a, 1, OpStore, OpDiscard, 1}));
    // Reading at the same position gives the stored value back: 0.75 * 12 + 0.25 * 4 = 10.
    EXPECT_DOUBLE_EQ(Doubles(Value(p, back)).at(0), 10);
}

TEST_F(AssignTest, IntElementsAreHeldToTheIntRangeByEveryStore) {
    // Both numbers lie outside the int32 range, whose ends are near 2.1e9 and -2.1e9, so a plain
    // conversion would be undefined.
    const std::int32_t big = RecordIndex(p, 3e9);
    const std::int32_t low = RecordIndex(p, -3e9);
    // Declared int32 arrays: an undeclared one would become double.
    const std::int32_t one = AddInts(p, "one", {0, 0, 0});
    Value(p, one).Flags |= ValDeclared;
    StoreElement(one, {OpPushInt, 0}, {OpPushDouble, big});
    EXPECT_EQ(Ints(Value(p, one)).at(0), INT_MAX);
    // A block store fills the same value that the element store gives.
    const std::int32_t all = AddInts(p, "all", {0, 0, 0});
    Value(p, all).Flags |= ValDeclared;
    Store(all, {OpPushDouble, big});
    EXPECT_EQ(Ints(Value(p, all)), (std::vector<std::int32_t>(3, INT_MAX)));
    Store(all, {OpPushDouble, low});
    EXPECT_EQ(Ints(Value(p, all)), (std::vector<std::int32_t>(3, INT_MIN)));
}

TEST_F(AssignTest, DelayedElementStoreMarksTheElement) {
    const std::int32_t a = AddDoubles(p, "a", {1, 2, 3});
    StoreElement(a, {OpPushInt, 1}, {OpPushInt, 9}, OpStoreElementDelayed);
    EXPECT_EQ(Doubles(Value(p, a)), (std::vector<double>{1, 2, 3}));
    // A mark of 1 shows which element has a value waiting; the flush must leave the unmarked ones
    // as they are.
    EXPECT_EQ(Value(p, a).NextMarks, (std::vector<std::uint8_t>{0, 1, 0}));
    engine.Flush();
    EXPECT_EQ(Doubles(Value(p, a)), (std::vector<double>{1, 9, 3}));
}

TEST_F(AssignTest, PropertyStoresWriteThePart) {
    TObj& q = AddPart("q");
    q.PageList.resize(3);
    // The page name is what follows the tab, so "end" below finds page 2.
    q.PageList[1].Text = "1\tintro";
    q.PageList[2].Text = "2\tend";
    const std::int32_t own = AddProperty(p, "x", sysvar::X, p);
    const std::int32_t text = AddProperty(p, "", sysvar::T, q, 3);
    const std::int32_t page = AddProperty(p, "", sysvar::PageName, q, 3);
    const std::int32_t end = StringIndex(p, "  end ");
    const std::int32_t nowhere = StringIndex(p, "nowhere");
    Store(text, {OpPushInt, 5});
    EXPECT_EQ(q.Text, "5");
    // The spaces around the name are ignored in the search.
    Store(page, {OpPushString, end});
    EXPECT_EQ(q.PagePos, 2);
    // An unknown name leaves the page where it was.
    Store(page, {OpPushString, nowhere});
    EXPECT_EQ(q.PagePos, 2);
    // Assigning the part's own @x to @x records no change: nothing that reads @x runs.
    const std::int32_t runs = AddDoubles(p, "runs", {0});
    CodeBuilder code(p.CodeList);
    // The entry is added by hand, so the counting statement runs whenever this part's @x changes.
    p.Referrers.push_back({sysvar::X, &p,
                           code.Statement({OpAssignTarget, runs, OpPushVariable, runs, OpPushInt, 1, OpAdd,
                                           OpStore, OpDiscard, 1})});
    Store(own, {OpPushVariable, own});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{0});
    Store(own, {OpPushInt, 3});
    EXPECT_EQ(p.X, 3);
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
}

TEST_F(AssignTest, DataLinesFollowTheRepetitions) {
    TObj& q = AddPart("q");
    q.DataList = {"old1", "old2", "old3", "old4"};
    const std::int32_t list = AddProperty(p, "", sysvar::D, q, 3);
    const std::int32_t b = AddStrings(p, "b", {"x", "y"});
    // The list is replaced as a whole: the two new lines do not leave old3 and old4 behind.
    Store(list, {OpPushVariable, b});
    EXPECT_EQ(q.DataList, (std::vector<std::string>{"x", "y"}));
    StoreElement(list, {OpPushInt, 4}, {OpPushInt, 7});
    EXPECT_EQ(q.DataList, (std::vector<std::string>{"x", "y", "y", "y", "7"}));
    Store(list, {OpPushInt, 1});
    EXPECT_EQ(q.DataList, std::vector<std::string>{"1"});
}

TEST_F(AssignTest, KeyDownStoreDropsTheKey) {
    const std::int32_t key = AddProperty(p, "", sysvar::KeyDown, p);
    // Storing 0 is how a script swallows a key; the flag lives in the shared run state, not in the
    // part.
    Store(key, {OpPushInt, 0});
    EXPECT_TRUE(RunShared().KeyHandled);
}

TEST_F(AssignTest, ArrayDeclarationSizesTheVariable) {
    const std::int32_t a = AddVariable(p, "a", ValInt, {1});
    CodeBuilder code(p.CodeList);
    // Two sizes are pushed and the 2 after the variable says so, but the variable has one
    // dimension and uses just the 3.
    Run(p, code.Statement({OpPushInt, 3, OpPushInt, 2, OpDeclareArray, a, 2, OpDiscard, 1}));
    EXPECT_EQ(Value(p, a).Count, 3) << "a one-dimensional variable takes the first size";
    EXPECT_EQ(Value(p, a).Sizes[0], 3);
    InstallHandler(OpRange, RangeForTests);
    Run(p, code.Statement({OpPushInt, 1, OpPushInt, 4, OpRange, OpDeclareArray, a, 1, OpDiscard, 1}));
    // The refused declaration does not keep the earlier 3 elements: the array falls to one. The
    // message names the board and the part.
    EXPECT_EQ(Value(p, a).Count, 1);
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 配列宣言には、範囲の指定は出来ません。"});
}

}  // namespace assign_test
}  // namespace tallisk::test
