// Change propagation, the delayed commit, connectors, the setters that notify, and if blocks.
#include "MachineFixture.h"
#include "parts/Connector.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// Provides one part p and two helpers that write statements into its code. Writing a statement
// does not run it: a test either passes the returned position to Run or hangs it on a value with
// DependsOn, and propagation runs it from there.
class PropagateTest : public MachineTest {
protected:
    // Many of the reader statements add, so the handler for OpAdd has to be in place before a test
    // runs any code.
    PropagateTest() : p(AddPart("p")) { InstallHandler(OpAdd, AddForTests); }

    // Appends one assignment to p's code and returns where it starts. Assign(x, {OpPushInt, 5})
    // yields OpAssignTarget, x, OpPushInt, 5, OpStore, OpDiscard, 1. Passing OpStoreDelayed as the
    // store makes it a delayed assignment.
    std::int32_t Assign(std::int32_t target, std::initializer_list<std::int32_t> value,
                        std::int32_t store = OpStore) {
        std::vector<std::int32_t> body{OpAssignTarget, target};
        body.insert(body.end(), value);
        body.insert(body.end(), {store, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        return code.Statement(body);
    }
    // Makes a variable that goes up by one whenever the watched value sets off its readers, and
    // returns its index. It counts runs of the readers, not stores, so a store that changes
    // nothing leaves it alone.
    std::int32_t Counter(TValData& watched) {
        // The size of VarList goes into the name, which keeps the names apart when a test makes
        // several counters.
        const std::int32_t counter = AddDoubles(p, "n" + std::to_string(p.VarList.size()), {0});
        // The statement reads the counter it writes, but it is registered on the watched value
        // alone, so its own store does not set it off again.
        DependsOn(watched, p, Assign(counter, {OpPushVariable, counter, OpPushInt, 1, OpAdd}));
        return counter;
    }

    TObj& p;
};

TEST_F(PropagateTest, PlainStoreRunsTheReadersAtOnce) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    const std::int32_t y = AddDoubles(p, "y", {0});
    const std::int32_t setX = Assign(x, {OpPushInt, 5});
    // No test line runs this statement. That y becomes 5 + 1 = 6 shows that the store to x ran it.
    DependsOn(Value(p, x), p, Assign(y, {OpPushVariable, x, OpPushInt, 1, OpAdd}));
    const std::int32_t runs = Counter(Value(p, x));
    Run(p, setX);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{6});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
    // Stores 5 over 5. The count staying at one shows that readers are set off by a change of
    // value, not by the act of storing.
    Run(p, setX);
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1}) << "an unchanged value runs no reader";
}

TEST_F(PropagateTest, ReaderInAnotherPartSeesTheNewValue) {
    TObj& q = AddPart("q");
    const std::int32_t x = AddDoubles(p, "x", {0});
    // The reader's code belongs to q, so it needs a variable of q that refers to x in p.
    const std::int32_t ref = AddReference(q, "p@x", Value(p, x), 5);
    const std::int32_t copy = AddDoubles(q, "copy", {0});
    CodeBuilder code(q.CodeList);
    DependsOn(Value(p, x), q,
              code.Statement({OpAssignTarget, copy, OpPushVariable, ref, OpStore, OpDiscard, 1}));
    Run(p, Assign(x, {OpPushInt, 8}));
    EXPECT_EQ(Doubles(Value(q, copy)), std::vector<double>{8});
}

TEST_F(PropagateTest, DelayedStoreIsListedEvenWhenUnchanged) {
    const std::int32_t a = AddDoubles(p, "a", {4});
    const std::int32_t runs = Counter(Value(p, a));
    // The variable already holds 4, so this covers a delayed store that brings no change.
    Run(p, Assign(a, {OpPushInt, 4}, OpStoreDelayed));
    EXPECT_TRUE(Value(p, a).Queued);
    EXPECT_EQ(engine.set, std::vector<TValData*>{&Value(p, a)});
    engine.Flush();
    EXPECT_FALSE(Value(p, a).Queued);
    // Being queued does not by itself run the readers: the commit finds 4 over 4 and leaves the
    // count at zero.
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{0});
}

TEST_F(PropagateTest, DelayedSwapExchangesAtTheNextStep) {
    const std::int32_t a = AddDoubles(p, "a", {1});
    const std::int32_t b = AddDoubles(p, "b", {2});
    const std::int32_t sum = AddDoubles(p, "sum", {0});
    const std::int32_t sumStatement = Assign(sum, {OpPushVariable, a, OpPushVariable, b, OpAdd});
    // Only a sets off the sum. Were it run after a became 2 but before b became 1, it would give
    // 4, and the later change of b would not correct it.
    DependsOn(Value(p, a), p, sumStatement);
    const std::int32_t aFromB = Assign(a, {OpPushVariable, b}, OpStoreDelayed);
    const std::int32_t bFromA = Assign(b, {OpPushVariable, a}, OpStoreDelayed);
    Run(p, aFromB);
    // Runs before the flush, so it still reads the old a, which is 1. With immediate stores b
    // would get 2 back and the swap would be lost.
    Run(p, bFromA);
    engine.Flush();
    EXPECT_EQ(Doubles(Value(p, a)), std::vector<double>{2});
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{1});
    // The reader ran once both delayed values were current.
    EXPECT_EQ(Doubles(Value(p, sum)), std::vector<double>{3});
}

TEST_F(PropagateTest, ChangeIsPushedThroughEveryBoundConnectorButAnInput) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    // The part owns the connector through a unique_ptr, so the returned pointer stays valid when
    // later calls make the Connectors list grow.
    auto connector = [&](TObj& owner, std::uint8_t kind, std::int32_t var) {
        owner.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *owner.Connectors.back();
        c.Owner = &owner;
        c.Kind = kind;
        c.VarIndex = var;
        return &c;
    };
    // One receiving variable of q per connector of x, each read by a statement.
    TObj& q = AddPart("q");
    // The reader is an empty statement: the test looks at the values that arrive, and what a
    // reader does with them is of no interest here.
    auto receiver = [&](const std::string& name) {
        const std::int32_t i = AddDoubles(q, name, {0});
        DependsOn(Value(q, i), q, CodeBuilder(q.CodeList).Statement({}));
        return i;
    };
    const std::int32_t viaFirst = receiver("a");
    const std::int32_t viaInput = receiver("b");
    const std::int32_t viaOutput = receiver("c");
    // The three connectors of p are all bound to x and differ in kind. Each has its own receiver
    // in q, so the values that arrive tell which of them passed the change on.
    connector(p, ConnectAuto, x)->Links = {connector(q, ConnectAuto, viaFirst)};
    connector(p, FixInput, x)->Links = {connector(q, ConnectAuto, viaInput)};
    connector(p, FixOutput, x)->Links = {connector(q, ConnectAuto, viaOutput)};
    // Names the first connector alone. The output at position 2 is expected to deliver as well, so
    // the push must not stop at the one this index gives.
    Value(p, x).ConnectorIndex = 0;
    Run(p, Assign(x, {OpPushInt, 1}));
    EXPECT_EQ(Doubles(Value(q, viaFirst)), std::vector<double>{1});
    EXPECT_EQ(Doubles(Value(q, viaInput)), std::vector<double>{0}) << "nothing leaves through an input";
    EXPECT_EQ(Doubles(Value(q, viaOutput)), std::vector<double>{1});
}

TEST_F(PropagateTest, StaleConnectorIndexIsDropped) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    // The part has no connectors, so 3 points at nothing. The store has to cope with that and put
    // back -1.
    Value(p, x).ConnectorIndex = 3;
    Run(p, Assign(x, {OpPushInt, 1}));
    EXPECT_EQ(Value(p, x).ConnectorIndex, -1);
}

TEST_F(PropagateTest, ReaderWithoutCodeLeavesTheList) {
    TObj& q = AddPart("q");
    const std::int32_t x = AddDoubles(p, "x", {0});
    // Position 0 stands for a reader with no statement to run.
    DependsOn(Value(p, x), q, 0);
    // Pushed straight into the list, which DependsOn has created by now; before that call there
    // would be no list to add to.
    Value(p, x).Dependents->push_back({&p, -1});
    Run(p, Assign(x, {OpPushInt, 1}));
    ASSERT_TRUE(Value(p, x).Dependents);
    // The entry at 0 is gone and the one at -1 remains, so the clearing must test for zero and not
    // for every position that cannot be run.
    EXPECT_EQ(*Value(p, x).Dependents, (std::vector<TValDependent>{{&p, -1}}));
}

TEST_F(PropagateTest, AssignFromRepeatsTheLastElement) {
    const std::int32_t s = AddDoubles(p, "s", {1, 2});
    const std::int32_t v = AddDoubles(p, "v", {0, 0, 0, 0});
    const std::int32_t runs = Counter(Value(p, v));
    // Two elements go into four: the target keeps its size and the last source element, 2, fills
    // the rest. The readers run once for the whole assignment, not once per element.
    Value(p, v).AssignFrom(Value(p, s), CauseConnector);
    EXPECT_EQ(Doubles(Value(p, v)), (std::vector<double>{1, 2, 2, 2}));
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
    // The target already holds 1, 2, 2, 2, so this assignment changes nothing and the count stays
    // at one.
    Value(p, v).AssignFrom(Value(p, s), CauseCompile);
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
}

TEST_F(PropagateTest, SetNumberMakesOneDouble) {
    // Starts as a text, so that SetNumber has to change the element type as well as the value.
    // Both together are expected to run the reader once.
    const std::int32_t d = AddStrings(p, "d", {"a"});
    Value(p, d).Dynamic = true;
    const std::int32_t runs = Counter(Value(p, d));
    Value(p, d).SetNumber(2.5);
    EXPECT_EQ(Value(p, d).ElemType, ValDouble);
    EXPECT_EQ(Doubles(Value(p, d)), std::vector<double>{2.5});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
}

TEST_F(PropagateTest, PropertyTextSplitsAtLinesBeginningWithAt) {
    TObj& q = AddPart("q");
    const std::int32_t v = AddDoubles(p, "v", {0});
    // The cut falls before a line that begins with @, and the line break at the cut is dropped.
    // The break before "still second" stays inside its element, because that line does not begin
    // with @.
    q.Text = "first\r\n@second\r\nstill second";
    Value(p, v).SetFromObjectProperty(q, sysvar::T, CauseConnector);
    EXPECT_EQ(Value(p, v).Current.Strings, (std::vector<std::string>{"first", "@second\r\nstill second"}));
    EXPECT_EQ(Value(p, v).Count, 2);
    // With no line beginning with @ the text stays whole, breaks included, and the variable
    // shrinks from two elements to one.
    q.Text = "one\r\ntwo";
    Value(p, v).SetFromObjectProperty(q, sysvar::T, CauseConnector);
    EXPECT_EQ(Value(p, v).Current.Strings, std::vector<std::string>{"one\r\ntwo"});
    q.Width = 40;
    q.ScaleX = 2;
    // Width 40 at a scale of 2 would read 80 if the scale were applied. The variable also goes
    // back from texts to doubles here.
    Value(p, v).SetFromObjectProperty(q, sysvar::Width, CauseConnector);
    EXPECT_EQ(Doubles(Value(p, v)), std::vector<double>{40}) << "the internal width, not the scaled one";
}

TEST_F(PropagateTest, DataListPropertyBecomesAStringList) {
    TObj& q = AddPart("q");
    q.DataList = {"a", "b", "c"};
    const std::int32_t v = AddDoubles(p, "v", {0, 0}, false);
    // Set to two by hand, so that the single dimension expected below has to come from the
    // property store.
    Value(p, v).DimCount = 2;
    Value(p, v).SetFromObjectProperty(q, sysvar::D, CauseConnector);
    EXPECT_EQ(Value(p, v).DimCount, 1);
    EXPECT_EQ(Value(p, v).Current.Strings, q.DataList);
    EXPECT_EQ(Value(p, v).Sizes[0], 3);
}

TEST_F(PropagateTest, CommitCopiesOnlyMarkedElements) {
    const std::int32_t a = AddDoubles(p, "a", {1, 2, 3});
    TValData& v = Value(p, a);
    // All three pending values differ from the current ones, so the marks alone decide which
    // arrive: 2 becomes 8, while 7 and 9 are left behind.
    v.Next.Doubles = {7, 8, 9};
    v.NextMarks = {0, 1, 0};
    EXPECT_TRUE(v.CommitNext());
    EXPECT_EQ(Doubles(v), (std::vector<double>{1, 8, 3}));
    EXPECT_EQ(v.NextMarks, (std::vector<std::uint8_t>{0, 0, 0}));
    // The first commit cleared the marks, so a second one has nothing to do and says so by
    // returning false.
    EXPECT_FALSE(v.CommitNext());
}

// Keeps changed and queued values in separate lists, in the order heard, together with the part
// named as sender.
class RecordingHub : public TChangeHubNone {
public:
    void NotifyVariableChanged(TValData& value, TObj* sender) override {
        changed.emplace_back(&value, sender);
    }
    void NotifyVariableQueued(TValData& value, TObj* sender) override { queued.emplace_back(&value, sender); }
    std::vector<std::pair<TValData*, TObj*>> changed;
    std::vector<std::pair<TValData*, TObj*>> queued;
};

TEST_F(PropagateTest, ChangeHubHearsOfEveryHandedOnChange) {
    RecordingHub hub;
    SetChangeHub(&hub);
    const std::int32_t a = AddDoubles(p, "a", {0});
    const std::int32_t b = AddDoubles(p, "b", {0});
    Run(p, Assign(a, {OpPushInt, 1}));
    // Stores 0 over 0, which is still reported as queued. There is no flush in this test, so no
    // commit follows.
    Run(p, Assign(b, {OpPushInt, 0}, OpStoreDelayed));
    // The variable already holds 1, so this store must add no second entry to the changed list.
    Run(p, Assign(a, {OpPushInt, 1}));
    // The hub is a local variable, so it has to be unregistered before the test returns and its
    // address goes stale.
    SetChangeHub(nullptr);
    using Entry = std::pair<TValData*, TObj*>;
    EXPECT_EQ(hub.changed, std::vector<Entry>{Entry(&Value(p, a), &p)});
    EXPECT_EQ(hub.queued, std::vector<Entry>{Entry(&Value(p, b), &p)});
}

// Lays out one if block as a chain of readers: a change of c runs the condition, which writes the
// If-variable, and a change of that runs the branches. The guard in a branch decides whether its
// body takes effect.
class IfBlockTest : public PropagateTest {
protected:
    // if (c) { b = 2; } else { b = 3; }
    IfBlockTest() {
        c = AddDoubles(p, "c", {0});
        b = AddDoubles(p, "b", {0});
        cond = AddIfVariable(p, "(c)");
        CodeBuilder code(p.CodeList);
        // The condition is written directly before the first branch. The tests rely on this when
        // they expect its header to equal thenBranch - condition.
        condition = code.Condition({OpPushVariable, c, OpDiscard, 1}, cond);
        thenBranch = code.Guarded({cond}, {OpAssignTarget, b, OpPushInt, 2, OpStore, OpDiscard, 1});
        // The bit 0x10000 on the guard turns it round, so this branch holds when the If-variable
        // is 0.
        elseBranch = code.Guarded({cond | 0x10000}, {OpAssignTarget, b, OpPushInt, 3, OpStore, OpDiscard, 1});
        DependsOn(Value(p, c), p, condition);
        // Both branches hang on the same If-variable and are told of any change to it; their
        // opposite guards let one of them through.
        DependsOn(Value(p, cond), p, thenBranch);
        DependsOn(Value(p, cond), p, elseBranch);
    }
    std::int32_t c = 0, b = 0, cond = 0, condition = 0, thenBranch = 0, elseBranch = 0;
};

TEST_F(IfBlockTest, ConditionRunsTheBranchThatHolds) {
    // Puts the truth at 1 while c is 0, out of step on purpose. The later store of 1 into c then
    // runs the condition without changing the truth, and b stays 0.
    Value(p, cond).Current.Ints = {1};
    Run(p, Assign(c, {OpPushInt, 0}));  // unchanged: nothing runs
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{0});
    Run(p, Assign(c, {OpPushInt, 1}));
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{0}) << "the truth did not change";
    // The truth goes from 1 to 0, which is the first real change, so the else branch stores 3.
    Run(p, Assign(c, {OpPushInt, 0}));
    EXPECT_EQ(Ints(Value(p, cond)), std::vector<std::int32_t>{0});
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{3});
    Run(p, Assign(c, {OpPushInt, 1}));
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{2});
    // After the runs the header holds the plain distance to the next statement again, and the
    // changed bit below is clear, so nothing of the propagation is left behind in either.
    EXPECT_EQ(Header(p, condition), static_cast<std::uint32_t>(thenBranch - condition));
    EXPECT_EQ(p.VarList[static_cast<std::size_t>(cond)].Code & VarChangedBit, 0);
}

TEST_F(IfBlockTest, BranchThatChangesTheConditionEvaluatesItOnceMore) {
    // if (c) { c = 0; }: the branch changes what the condition reads.
    CodeBuilder code(p.CodeList);
    const std::int32_t reset = code.Guarded({cond}, {OpAssignTarget, c, OpPushInt, 0, OpStore, OpDiscard, 1});
    // Registered after the two branches from the constructor, so it is the last of the three
    // readers of the If-variable.
    DependsOn(Value(p, cond), p, reset);
    // Setting c to 1 makes the truth 1, b becomes 2, and the reset puts c back to 0. The condition
    // is then evaluated again and gives 0, but the else branch does not follow, or b would be 3.
    Run(p, Assign(c, {OpPushInt, 1}));
    EXPECT_EQ(Doubles(Value(p, c)), std::vector<double>{0});
    EXPECT_EQ(Ints(Value(p, cond)), std::vector<std::int32_t>{0});
    EXPECT_EQ(Doubles(Value(p, b)), std::vector<double>{2}) << "the branch ran with the first truth";
    EXPECT_EQ(Header(p, condition), static_cast<std::uint32_t>(thenBranch - condition));
}

TEST_F(IfBlockTest, ArrayConditionRepeatsTheGuardedStatement) {
    // if (m) { k = 5; } with m = {1, 0, 1}: the If-variable takes one truth per element.
    const std::int32_t m = AddDoubles(p, "m", {1, 0, 1});
    const std::int32_t k = AddDoubles(p, "k", {0, 0, 0});
    const std::int32_t ifm = AddIfVariable(p, "(m)");
    CodeBuilder code(p.CodeList);
    const std::int32_t test = code.Condition({OpPushVariable, m, OpDiscard, 1}, ifm);
    // The body names a single 5 and no index. The repetition comes from the guard, which holds one
    // truth per element of m.
    const std::int32_t branch = code.Guarded({ifm}, {OpAssignTarget, k, OpPushInt, 5, OpStore, OpDiscard, 1});
    DependsOn(Value(p, ifm), p, branch);
    // The condition is run directly, as nothing was made to depend on m. The branch is set off
    // through the If-variable.
    Run(p, test);
    EXPECT_EQ(Ints(Value(p, ifm)), (std::vector<std::int32_t>{1, 0, 1}));
    // The middle element keeps its 0 because its truth is 0: the guard skips that repetition and
    // does not end the statement.
    EXPECT_EQ(Doubles(Value(p, k)), (std::vector<double>{5, 0, 5}));
}

}  // namespace
}  // namespace tallisk::test
