// The run loop: statement layout, steering opcodes, nesting, tracing, time limit, faults and the
// stack limits, on code words written by hand.
#include "MachineFixture.h"
#include "expr/Prog.h"

namespace tallisk::test {
namespace {

// Closes a statement's code. The top bit marks the end, and the low bits can carry the position of
// the statement's first token in the script, as the trace test does with 4; here they are 0.
constexpr std::int32_t kEnd = static_cast<std::int32_t>(0x80000000u);

class RunLoopTest : public MachineTest {
protected:
    // OpAdd gets the fixture's test handler, as several statements below need an addition.
    RunLoopTest() : p(AddPart("p")) { InstallHandler(OpAdd, AddForTests); }
    TObj& p;
};

TEST_F(RunLoopTest, WorkedExampleAddsOneToA) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    const std::int32_t a = AddDoubles(p, "a", {4});
    // The hand-written words use 0 and 2 as the operands for x and a. With other indexes the code
    // would address the wrong variables, so the test stops here instead of running it.
    ASSERT_EQ(x, 0);
    ASSERT_EQ(a, 2);
    // x = a + 1, word for word as the instruction set's own example lays it out.
    p.CodeList = {0, 14, 8, 0, 6, 2, 3, 1, 116, 14, 2, 1, 1, kEnd};
    Run(p, 0);
    EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{5});
    // The second word of the statement is its length, 14 words here. Reading exactly 14 after the
    // run shows that no mark is left in that word.
    EXPECT_EQ(Header(p, 0), 14u);
    // After the outermost run the machine must be idle again: nothing on the stack and no current
    // part.
    EXPECT_EQ(machine->StackHeight, 0);
    EXPECT_EQ(machine->CurrentPart, nullptr);
}

TEST_F(RunLoopTest, StatementOfOneConstantRunsOnce) {
    // No target is named, so the 7 is pushed and then discarded. Even such a statement must leave
    // its header, the stack and the trace depth as they were.
    p.CodeList = {0, 8, 3, 7, 2, 1, 1, kEnd};
    Run(p, 0);
    EXPECT_EQ(Header(p, 0), 8u);
    EXPECT_EQ(machine->StackHeight, 0);
    EXPECT_EQ(machine->TraceDepth, 0);
}

TEST_F(RunLoopTest, UnknownAndEmptyOpcodesAreNoOperations) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    // Starts at 9 so that the 0 pushed by OpPushZero shows as a change.
    const std::int32_t y = AddDoubles(p, "y", {9});
    CodeBuilder code(p.CodeList);
    // x must end at 7, so none of 999, OpNop53, OpNop121 and -5 may disturb the pushed number or
    // the target named before it.
    const std::int32_t s0 =
        code.Statement({OpAssignTarget, x, 999, OpNop53, OpPushInt, 7, OpNop121, -5, OpStore, OpDiscard, 1});
    // Opcode 115's operand is read and ignored, even when it looks like an opcode.
    const std::int32_t s1 = code.Statement({OpAssignTarget, y, OpPushZero, OpPushInt, OpStore, OpDiscard, 1});
    Run(p, s0);
    Run(p, s1);
    EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{7});
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{0});
}

TEST_F(RunLoopTest, StringIndexMinusOneIsTheEmptyText) {
    // The variable starts with a text, so an index of -1 that was ignored would leave "abc"
    // behind.
    const std::int32_t t = AddStrings(p, "t", {"abc"});
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement({OpAssignTarget, t, OpPushString, -1, OpStore, OpDiscard, 1}));
    EXPECT_EQ(Value(p, t).Current.Strings, std::vector<std::string>{""});
}

TEST_F(RunLoopTest, ConditionalTakesTheSecondBranchBelowOne) {
    const std::int32_t x = AddDoubles(p, "x", {0});
    struct Case {
        double condition;
        double expected;
    };
    // The condition is compared with 1 without rounding, so 0.99 counts as false just as -3 does.
    for (const Case c : {Case{0.99, 2}, Case{1.0, 1}, Case{-3, 2}}) {
        // Both lists are emptied so that each case builds its statement and its constant from the
        // start instead of appending to the previous case.
        p.CodeList.clear();
        p.CodeRecords.clear();
        const std::int32_t r = RecordIndex(p, c.condition);
        // Jump distances count words from behind the operand. OpJumpIfFalse 4 passes over
        // "OpPushInt, 1, OpJump, 2" and lands on the second push; OpJump 2 passes over that push
        // and lands on OpStore.
        CodeBuilder code(p.CodeList);
        // x = c ? 1 : 2
        const std::int32_t s = code.Statement({OpAssignTarget, x, OpPushDouble, r, OpJumpIfFalse, 4,
                                               OpPushInt, 1, OpJump, 2, OpPushInt, 2, OpStore, OpDiscard, 1});
        Run(p, s);
        EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{c.expected}) << c.condition;
    }
}

TEST_F(RunLoopTest, StatementDoesNotRunIntoItself) {
    const std::int32_t x = AddDoubles(p, "x", {1});
    CodeBuilder code(p.CodeList);
    // x = x + 1, and the statement reads x.
    const std::int32_t s =
        code.Statement({OpAssignTarget, x, OpPushVariable, x, OpPushInt, 1, OpAdd, OpStore, OpDiscard, 1});
    // Makes the statement a reader of the variable it writes. Storing x would start it again; the
    // nested run is refused because it is already running, so x goes from 1 to 2 and no further.
    DependsOn(Value(p, x), p, s);
    Run(p, s);
    EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{2});
    // This is the only statement in the list, so its length equals the size of the whole list.
    EXPECT_EQ(Header(p, s), static_cast<std::uint32_t>(p.CodeList.size()));
}

TEST_F(RunLoopTest, TraceLinesShowTheNesting) {
    TProgF prog;
    RunShared().TraceSwitch = true;
    const std::int32_t x = AddDoubles(p, "x", {0});
    const std::int32_t y = AddDoubles(p, "y", {0});
    const std::int32_t cond = AddIfVariable(p, "(c)");
    // The guard must hold, or the nested statement would not set y.
    Value(p, cond).Current.Ints = {1};
    p.ExprSource = "x = 1;\ny = 2;";
    CodeBuilder code(p.CodeList);
    const std::int32_t s0 = code.Statement({OpAssignTarget, x, OpPushInt, 1, OpStore, OpDiscard, 1}, 0);
    const std::int32_t s1 = code.Guarded({cond}, {OpAssignTarget, y, OpPushInt, 2, OpStore, OpDiscard, 1});
    // The end word is overwritten because Guarded is given no token position. Counting from 0, the
    // tokens are x, =, 1, ; and then y at 4, which lies on the script's second line.
    p.CodeList.back() = static_cast<std::int32_t>(0x80000000u | 4);  // y is the script's fifth token
    // Storing x starts s1 while s0 is still running, which gives the second trace line its extra
    // level.
    DependsOn(Value(p, x), p, s1);
    Run(p, s0);
    // The numbers in brackets are the script lines of the two statements. The nested line repeats
    // the level mark, shows the guard text taken from the if variable, and names x as the variable
    // that caused the run.
    EXPECT_EQ(forms.lines, (std::vector<std::string>{
                               "|-Board/p(1) x = 1 << 関係式の更新による実行",
                               "|-|-Board/p(2) if((c)){y = 2 << 変数 x による実行",
                           }));
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{2});
}

TEST_F(RunLoopTest, RefusedNestedRunWritesNoTraceLine) {
    RunShared().TraceSwitch = true;
    const std::int32_t x = AddDoubles(p, "x", {1});
    CodeBuilder code(p.CodeList);
    const std::int32_t s =
        code.Statement({OpAssignTarget, x, OpPushVariable, x, OpPushInt, 1, OpAdd, OpStore, OpDiscard, 1});
    DependsOn(Value(p, x), p, s);
    Run(p, s);
    // The store to x asks for s again, yet only the outer run leaves a line, so the refusal must
    // come before the trace is written. With no script text set, the line holds just the part's
    // name.
    EXPECT_EQ(forms.lines, std::vector<std::string>{"|-Board/p"});
}

// A handler receives nothing but the machine, so the test passes the clock through this variable
// and must set it before the code runs.
platform::FakeClock* tickClock = nullptr;

// Stands for a slow function: every call takes 101 ms.
void SlowTick(TExecDM& m) {
    tickClock->Advance(101);
    m.PushInt(0);
}

TEST_F(RunLoopTest, RepeatingStatementStopsAfterThirtySeconds) {
    tickClock = &ui.clock;
    InstallHandler(OpSimStop, SlowTick);
    // 1000 repetitions of 101 ms would take 101 s, well past the limit.
    const std::int32_t a = AddDoubles(p, "a", std::vector<double>(1000, 1.0));
    const std::int32_t d = AddDoubles(p, "d", {0}, true);
    const std::int32_t y = AddDoubles(p, "y", {0});
    CodeBuilder code(p.CodeList);
    // d = a + slow(): repeats over the 1000 elements of a.
    const std::int32_t s0 =
        code.Statement({OpAssignTarget, d, OpPushVariable, a, OpSimStop, OpAdd, OpStore, OpDiscard, 1});
    const std::int32_t s1 = code.Statement({OpAssignTarget, y, OpPushInt, 1, OpStore, OpDiscard, 1});
    // y's statement reads d, so y would become 1 if the change to d were still passed on after the
    // time-out.
    DependsOn(Value(p, d), p, s1);
    Run(p, s0);
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 実行時間タイムオーバー(３０秒)エラー"});
    // Stopped at the first check after 30 s: 300 repetitions of 101 ms.
    EXPECT_EQ(ui.clock.MsOfDay() - 12 * 3600 * 1000, 300 * 101);
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{0}) << "no propagation after a time-out";
    // The top byte of the header must be free of marks, or the statement would look as if it were
    // still running.
    EXPECT_EQ(Header(p, s0) & 0xFF000000u, 0u);
    // The changed bit is cleared as well, so a later run doesn't pass on a change that was
    // abandoned here.
    EXPECT_EQ(p.VarList[static_cast<std::size_t>(d)].Code & VarChangedBit, 0);
}

// Raises the fault directly and pushes nothing, so the test needs no real division.
void DivideByZero(TExecDM&) { throw MachineFault(FaultKind::IntegerDivideByZero); }

TEST_F(RunLoopTest, FaultIsReportedAndEndsTheStatement) {
    InstallHandler(OpSimStart, DivideByZero);
    const std::int32_t x = AddDoubles(p, "x", {0});
    const std::int32_t y = AddDoubles(p, "y", {0});
    CodeBuilder code(p.CodeList);
    // The fault comes after OpStore and before OpDiscard. What was stored stays, so x is 5, but
    // the discard is never reached and the machine itself has to bring the stack back to 0.
    const std::int32_t s0 =
        code.Statement({OpAssignTarget, x, OpPushInt, 5, OpStore, OpSimStart, OpDiscard, 2});
    const std::int32_t s1 = code.Statement({OpAssignTarget, y, OpPushInt, 1, OpStore, OpDiscard, 1});
    DependsOn(Value(p, x), p, s1);
    Run(p, s0);
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> ランタイムエラー ゼロ除算エラー"});
    EXPECT_EQ(Doubles(Value(p, x)), std::vector<double>{5});
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{0});
    EXPECT_EQ(Header(p, s0), static_cast<std::uint32_t>(s1 - s0));
    EXPECT_EQ(p.VarList[static_cast<std::size_t>(x)].Code & VarChangedBit, 0);
    EXPECT_EQ(machine->StackHeight, 0);
}

TEST_F(RunLoopTest, FaultTextsByKind) {
    struct Case {
        FaultKind kind;
        const char* text;
    };
    for (const Case c : {Case{FaultKind::IntegerDivideByZero, "ゼロ除算エラー"},
                         Case{FaultKind::InvalidFloatOperation, "浮動小数点数値演算"},
                         Case{FaultKind::ArgumentOutOfRange, "範囲外のパラメータ"},
                         Case{FaultKind::FloatOverflow, "浮動小数点オーバーフロー"},
                         Case{FaultKind::FloatUnderflow, "浮動小数点アンダーフロー"}}) {
        EXPECT_EQ(MachineFault(c.kind).FaultText(), c.text);
    }
    // Only the kind Other uses the text it is given; the kinds above have fixed texts of their
    // own.
    EXPECT_EQ(MachineFault(FaultKind::Other, "own words").FaultText(), "own words");
}

TEST_F(RunLoopTest, FaultInNestedRunDropsTheOuterChangesToo) {
    InstallHandler(OpSimStart, DivideByZero);
    TObj& q = AddPart("q");
    const std::int32_t x = AddDoubles(p, "x", {0});
    const std::int32_t y = AddDoubles(p, "y", {0});
    const std::int32_t z = AddDoubles(q, "z", {0});
    CodeBuilder code(p.CodeList);
    // x = 1 and y = 2 in one statement; x's reader faults, y's reader would set z.
    const std::int32_t s0 = code.Statement(
        {OpAssignTarget, x, OpPushInt, 1, OpStore, OpAssignTarget, y, OpPushInt, 2, OpStore, OpDiscard, 2});
    CodeBuilder other(q.CodeList);
    const std::int32_t faulty = other.Statement({OpSimStart, OpDiscard, 1});
    const std::int32_t setsZ = other.Statement({OpAssignTarget, z, OpPushInt, 1, OpStore, OpDiscard, 1});
    // x's reader runs first and faults. That fault also drops the pending change of y, so z stays
    // 0.
    DependsOn(Value(p, x), q, faulty);
    DependsOn(Value(p, y), q, setsZ);
    Run(p, s0);
    // The report names q, whose code faulted, not p, whose statement started the run.
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/q >> ランタイムエラー ゼロ除算エラー"});
    EXPECT_EQ(Doubles(Value(p, y)), std::vector<double>{2});
    EXPECT_EQ(Doubles(Value(q, z)), std::vector<double>{0});
    EXPECT_EQ(p.VarList[static_cast<std::size_t>(y)].Code & VarChangedBit, 0);
}

TEST_F(RunLoopTest, FullStackEndsTheStatementWithTheOverflowError) {
    std::vector<std::int32_t> body;
    // 1030 pushes are more than the stack holds, so the run ends before it reaches OpDiscard.
    for (int i = 0; i < 1030; ++i) body.insert(body.end(), {OpPushInt, i});
    body.insert(body.end(), {OpDiscard, 1030});
    CodeBuilder code(p.CodeList);
    Run(p, code.Statement(body));
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 計算スタックオーバーフローエラー"});
    EXPECT_EQ(machine->StackHeight, 0);
}

TEST_F(RunLoopTest, RunWithoutAFreeSlotIsRefused) {
    CodeBuilder code(p.CodeList);
    const std::int32_t s = code.Statement({OpPushInt, 1, OpDiscard, 1});
    // The height is set by hand to leave no free slot. The refused run must neither change it nor
    // leave a mark in the statement's header.
    machine->StackHeight = TExecDM::kStackSize;
    Run(p, s);
    EXPECT_EQ(machine->StackHeight, TExecDM::kStackSize);
    machine->StackHeight = 0;
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 計算スタックオーバーフローエラー"});
    EXPECT_EQ(Header(p, s), 8u);
}

TEST_F(RunLoopTest, PropagationAboveHeight768IsRefused) {
    // Longer than the chain can get, so the end is set by the height limit and not by running out
    // of variables.
    constexpr int n = 800;
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(AddDoubles(p, "v" + std::to_string(i), {0}));
    CodeBuilder code(p.CodeList);
    const std::int32_t s0 = code.Statement({OpAssignTarget, v[0], OpPushInt, 1, OpStore, OpDiscard, 1});
    for (int i = 1; i < n; ++i) {
        const std::int32_t s = code.Statement({OpAssignTarget, v[static_cast<std::size_t>(i)], OpPushVariable,
                                               v[static_cast<std::size_t>(i - 1)], OpStore, OpDiscard, 1});
        // Links the statements into a chain: storing v[i-1] starts the one that sets v[i]. Each
        // nested run keeps one stack slot in use, so the statement setting v[i] runs at height i +
        // 1.
        DependsOn(Value(p, v[static_cast<std::size_t>(i - 1)]), p, s);
    }
    Run(p, s0);
    // The statement that sets v768 runs at a height of 769 when it ends: its change stays put.
    EXPECT_EQ(Doubles(Value(p, v[768])), std::vector<double>{1});
    EXPECT_EQ(Doubles(Value(p, v[769])), std::vector<double>{0});
    // The refusal is reported once, although every run of the chain still has to finish on the way
    // back.
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 計算スタックオーバーフローエラー"});
    EXPECT_EQ(machine->StackHeight, 0);
}

TEST_F(RunLoopTest, GuardPrefixNamesTheIfVariables) {
    const std::int32_t outer = AddIfVariable(p, "(a>1)");
    const std::int32_t inner = AddIfVariable(p, "(b)");
    CodeBuilder code(p.CodeList);
    const std::int32_t plain = code.Statement({OpPushInt, 1, OpDiscard, 1});
    // The added 0x10000 marks an if variable as negated, as in an else branch, and produces the
    // "!" before "(b)".
    const std::int32_t guarded = code.Guarded({outer, inner | 0x10000}, {OpPushInt, 1, OpDiscard, 1});
    // The guard text is looked up in the current part. No run is active here to set it, so the
    // test sets it and clears it again afterwards.
    machine->CurrentPart = &p;
    EXPECT_EQ(machine->GetGuardPrefixText(plain), "");
    EXPECT_EQ(machine->GetGuardPrefixText(guarded), "if((a>1)&&!(b)){");
    machine->CurrentPart = nullptr;
}

}  // namespace
}  // namespace tallisk::test
