// Calls of functions that a part's script defines out of its own variables.
#include "MachineFixture.h"
#include "OperatorsFixture.h"
#include "machine/UserFunctions.h"

namespace tallisk::test {
namespace {

// Starts at -1, a value no repetition count takes here, so a probe that never ran cannot pass for
// one that saw 0 or 1.
std::int32_t seenRepetitionCount = -1;

// Stands for an object function later in the statement: notes the repetition count it sees.
void NoteRepetitionCount(TExecDM& m) {
    seenRepetitionCount = m.RepetitionCount;
    // Leaves a value on the stack for the OpAdd that follows, which adds it to the call's result;
    // without it the addition would lack an operand.
    m.PushInt(0);
}

class UserFunctionsTest : public MachineTest {
protected:
    UserFunctionsTest() : p(AddPart("p")) {
        InstallHandler(OpAdd, AddForTests);
        // Passes the handler already in the table through InstallHandler. This has to come before
        // RegisterUserFunctionHandlers puts its own handlers in place.
        InstallHandler(OpCallFunction, GetOpHandler(OpCallFunction));
        RegisterUserFunctionHandlers();
    }

    // target = expression; the statement reads every variable in `reads`.
    std::int32_t Assign(std::int32_t target, std::initializer_list<std::int32_t> value,
                        std::initializer_list<std::int32_t> reads = {}) {
        // Assign(y, {OpPushInt, 2}) becomes the words OpAssignTarget, y, OpPushInt, 2, OpStore,
        // OpDiscard, 1.
        std::vector<std::int32_t> body{OpAssignTarget, target};
        body.insert(body.end(), value);
        body.insert(body.end(), {OpStore, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        const std::int32_t s = code.Statement(body);
        // A change restarts the statement only for variables listed in `reads`; merely pushing a
        // variable in the expression registers nothing. The tests use this to decide what triggers
        // what.
        for (std::int32_t v : reads) DependsOn(Value(p, v), p, s);
        return s;
    }
    // An undeclared variable: one dynamic dimension of doubles.
    std::int32_t Plain(const std::string& name) { return AddDoubles(p, name, {0}, true); }
    // counter = counter + 1 whenever `watched` changes.
    std::int32_t Counter(std::int32_t watched) {
        // The growing size of VarList gives each counter a name of its own.
        const std::int32_t counter = Plain("runs" + std::to_string(p.VarList.size()));
        // The counter pushes itself but lists only `watched`, so its own store does not start it
        // again.
        Assign(counter, {OpPushVariable, counter, OpPushInt, 1, OpAdd}, {watched});
        return counter;
    }

    TObj& p;
};

// Traces y = area(2): the call stores 2 in area_1, the change runs area = 2 + 2, and the call then
// yields 4. The run counter hangs on area_1, so it shows whether the argument was written as a
// change.
TEST_F(UserFunctionsTest, CallAssignsTheArgumentAndYieldsTheRecomputedFunction) {
    const std::int32_t area = Plain("area");
    const std::int32_t area1 = Plain("area_1");
    Assign(area, {OpPushVariable, area1, OpPushVariable, area1, OpAdd}, {area1});  // area = area_1 × 2
    const std::int32_t runs = Counter(area1);
    const std::int32_t y = Plain("y");
    // After OpCallFunction come the function's variable, the argument count and one parameter
    // variable for each argument: area, 1, area_1.
    const std::int32_t call = Assign(y, {OpPushInt, 2, OpCallFunction, area, 1, area1});
    Run(p, call);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{4});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1});
    // area_1 already holds 2, so neither area nor the counter runs again, and y still gets the
    // stored 4.
    Run(p, call);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{4});
    EXPECT_EQ(Doubles(Value(p, runs)), std::vector<double>{1}) << "an equal argument starts nothing";
}

// f has no statement here, because only what lands in the parameter matters. An undeclared
// parameter takes the argument's type, while a declared int keeps its type and converts the value:
// 2.7 is stored as 2.
TEST_F(UserFunctionsTest, ScalarArgumentsAdaptTheParameter) {
    const std::int32_t f = Plain("f");
    const std::int32_t text = AddDoubles(p, "text_1", {0}, true);
    const std::int32_t whole = AddInts(p, "whole_1", {0});
    const std::int32_t big = AddInts(p, "big_1", {0});
    const std::int32_t y = Plain("y");
    Run(p, Assign(y, {OpPushString, StringIndex(p, "abc"), OpCallFunction, f, 1, text}));
    EXPECT_EQ(Value(p, text).ElemType, ValString);
    EXPECT_EQ(Value(p, text).Current.Strings, std::vector<std::string>{"abc"});
    Run(p, Assign(y, {OpPushDouble, RecordIndex(p, 2.7), OpCallFunction, f, 1, whole}));
    EXPECT_EQ(Value(p, whole).ElemType, ValInt);
    EXPECT_EQ(Ints(Value(p, whole)), std::vector<std::int32_t>{2});
    // 1e12 stops at the largest int32. Keeping the low 32 bits, as CoerceToInt does, would give
    // -727379968 instead.
    Run(p, Assign(y, {OpPushDouble, RecordIndex(p, 1e12), OpCallFunction, f, 1, big}));
    EXPECT_EQ(Ints(Value(p, big)), std::vector<std::int32_t>{2147483647}) << "held to the int32 range";
}

TEST_F(UserFunctionsTest, WholeArraysAndRowsPassAsBlocks) {
    const std::int32_t grid = AddVariable(p, "grid", ValDouble, {3, 4});
    // The values lie row after row: row r, column c holds 4r + c, so row 1 is 4 to 7 and row 2 is
    // 8 to 11.
    for (int i = 0; i < 12; ++i) Value(p, grid).Current.Doubles[static_cast<std::size_t>(i)] = i;
    const std::int32_t f = Plain("f");
    const std::int32_t f1 = Plain("f_1");
    const std::int32_t y = Plain("y");
    struct Case {
        std::vector<std::int32_t> argument;
        std::vector<double> passed;
    };
    // One index on a two-dimensional array passes a whole row. Index 9 is held to the last row, 2,
    // and 1.75 is cut to row 1. With no index the whole grid goes over as 12 values.
    const Case cases[] = {
        {{OpPushVariable, grid}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{OpPushInt, 1, OpPushElement, grid, 1}, {4, 5, 6, 7}},
        {{OpPushInt, 9, OpPushElement, grid, 1}, {8, 9, 10, 11}},
        {{OpPushDouble, RecordIndex(p, 1.75), OpPushElement, grid, 1}, {4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // The statement is put together here because Assign takes an initializer list, while each
        // case holds its argument in a vector.
        std::vector<std::int32_t> body{OpAssignTarget, y};
        body.insert(body.end(), c.argument.begin(), c.argument.end());
        body.insert(body.end(), {OpCallFunction, f, 1, f1, OpStore, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
        EXPECT_EQ(Doubles(Value(p, f1)), c.passed);
    }
}

TEST_F(UserFunctionsTest, DataListPassesItsLinesAsStrings) {
    TObj& q = AddPart("q");
    q.DataList = {"one", "two"};
    const std::int32_t data = AddProperty(p, "q@d", sysvar::D, q, 3);
    const std::int32_t f = Plain("f");
    const std::int32_t f1 = Plain("f_1");
    const std::int32_t y = Plain("y");
    // f_1 starts as one double and ends as two strings, so the argument sets both the type and the
    // length of an undeclared parameter.
    Run(p, Assign(y, {OpPushVariable, data, OpCallFunction, f, 1, f1}));
    EXPECT_EQ(Value(p, f1).ElemType, ValString);
    EXPECT_EQ(Value(p, f1).Current.Strings, (std::vector<std::string>{"one", "two"}));
}

TEST_F(UserFunctionsTest, CallMakesTheStatementRepeatOnce) {
    InstallHandler(OpSimStop, NoteRepetitionCount);
    const std::int32_t f = Plain("f");
    const std::int32_t f1 = Plain("f_1");
    CodeBuilder code(p.CodeList);
    // The probe stands after the call in the same statement, because the count it checks is the
    // one the call leaves behind. There is no target, so the sum is simply discarded.
    Run(p, code.Statement({OpPushInt, 1, OpCallFunction, f, 1, f1, OpSimStop, OpAdd, OpDiscard, 1}));
    EXPECT_EQ(seenRepetitionCount, 1);
}

TEST_F(UserFunctionsTest, NestedCallsKeepTheOuterArguments) {
    // g = g_1 + g_2;  t = g(f_1, f_1) reads f_1;  f = f_1 + f_2 reads only f_2;  y = f(1, 5).
    const std::int32_t g = Plain("g");
    const std::int32_t g1 = Plain("g_1");
    const std::int32_t g2 = Plain("g_2");
    const std::int32_t f = Plain("f");
    const std::int32_t f1 = Plain("f_1");
    const std::int32_t f2 = Plain("f_2");
    const std::int32_t t = Plain("t");
    const std::int32_t y = Plain("y");
    Assign(g, {OpPushVariable, g1, OpPushVariable, g2, OpAdd}, {g1, g2});
    // Storing f_1 starts this statement while the outer call f(1, 5) still has its second argument
    // waiting.
    Assign(t, {OpPushVariable, f1, OpPushVariable, f1, OpCallFunction, g, 2, g1, g2}, {f1});
    Assign(f, {OpPushVariable, f1, OpPushVariable, f2, OpAdd}, {f2});
    // f_1 = 1 starts t = g(1, 1) = 2. Then f_2 = 5 starts f = 1 + 5 = 6. If the inner call
    // overwrote the waiting 5, y would not come out as 6.
    Run(p, Assign(y, {OpPushInt, 1, OpPushInt, 5, OpCallFunction, f, 2, f1, f2}));
    EXPECT_EQ(Doubles(Value(p, t)), std::vector<double>{2});
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{6});
}

TEST_F(UserFunctionsTest, FunctionThatCallsItselfYieldsItsStoredValue) {
    // h = h(h_1) + 1: the inner call finds the statement running and does not recurse.
    const std::int32_t h = Plain("h");
    const std::int32_t h1 = Plain("h_1");
    const std::int32_t y = Plain("y");
    Assign(h, {OpPushVariable, h1, OpCallFunction, h, 1, h1, OpPushInt, 1, OpAdd}, {h1});
    // Storing 5 in h_1 starts h's statement. Its inner call yields the stored h, still 0, so h
    // becomes 0 + 1 = 1 and y takes that 1.
    Run(p, Assign(y, {OpPushInt, 5, OpCallFunction, h, 1, h1}));
    EXPECT_EQ(Doubles(Value(p, h)), std::vector<double>{1});
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{1});
    EXPECT_TRUE(forms.lines.empty());
}

TEST_F(UserFunctionsTest, MoreArgumentsThanScratchSlotsEndTheStatement) {
    const std::int32_t f = Plain("f");
    const std::int32_t f1 = Plain("f_1");
    const std::int32_t y = Plain("y");
    // No argument values are pushed, yet all 300 parameter words follow the count, so the
    // instruction has its full length.
    std::vector<std::int32_t> body{OpAssignTarget, y, OpCallFunction, f, 300};
    body.insert(body.end(), 300, f1);
    body.insert(body.end(), {OpStore, OpDiscard, 1});
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement(body));
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> ランタイムエラー 範囲外のパラメータ"});
    // The statement ends at the call, so OpStore is not reached and y keeps its initial 0.
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{0});
}

}  // namespace
}  // namespace tallisk::test

namespace tallisk::test {
namespace {

// Runs the same calls from script text, so the compiler's code for a call is checked together with
// the handlers.
class UserFunctionScriptTest : public ScriptMachineTest {
protected:
    UserFunctionScriptTest() { RegisterUserFunctionHandlers(); }
};

TEST_F(UserFunctionScriptTest, CompiledCallsPassArgumentsAndReturnTheFunctionsValue) {
    struct Case {
        const char* script;
        const char* variable;
        std::vector<std::string> values;
    };
    // In the third case m holds 1, 2 in row 0 and 3, 4 in row 1, so m[1] passes 3 and 4; the check
    // reads the parameter t_1, not y. In the last case the declared int k_1 cuts 2.7 to 2, and 2 +
    // 1 gives 3.
    const Case cases[] = {
        {"area = area_1 * 2; y = area(2);", "y", {"4"}},
        {"s = s_1 !! \"-\" !! s_2; y = s(\"a\", 3);", "y", {"a-3"}},
        {"double m[2][2]; m[0:1][0:1] = @ + 1; t =+= t_1[]; y = t(m[1]);", "t_1", {"3", "4"}},
        {"int k_1; k = k_1 + 1; y = k(2.7);", "y", {"3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TObj& p = RunScript(c.script);
        EXPECT_EQ(Elements(p, c.variable), c.values);
        EXPECT_TRUE(Lines().empty());
    }
}

}  // namespace
}  // namespace tallisk::test
