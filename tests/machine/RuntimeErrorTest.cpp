// Run-time error reports, and the variables' own reports through the machine.
#include "MachineFixture.h"
#include "expr/Prog.h"

namespace tallisk::test {
namespace {

// Keeps each request to show the run stack as one text, depth followed by suffix, so "0 << RunTime
// Err >>" is a request made at depth 0.
class RecordingInfoWindow : public TMachineInfoWindowNone {
public:
    void ShowRunStack(TExecDM&, std::int32_t depth, const std::string& suffix) override {
        stacks.push_back(std::to_string(depth) + suffix);
    }
    std::vector<std::string> stacks;
};

// The part on which the handler below reports, passed this way because a handler's only argument
// is the machine.
TObj* innerTarget = nullptr;

void ReportOnInnerTarget(TExecDM& m) {
    ReportRuntimeError(&m, innerTarget, 7, "inner");
    // The statement that calls this ends with OpDiscard 1 and needs a value to take off.
    m.PushInt(0);
}

// Reports errors on p and looks at three outcomes: what an "@error" handler read (seen), what
// reached the message lines, and which stack displays were requested (info).
class RuntimeErrorTest : public MachineTest {
protected:
    RuntimeErrorTest() : p(AddPart("p")) {
        SetMachineInfoWindow(&info);
        // Reading this variable gives the pending error as "number:text"; assigning an empty text
        // to it marks the error as handled.
        error = AddProperty(p, "", sysvar::Error, p);
        seen = AddStrings(p, "seen", {""});
        Value(p, seen).Dynamic = true;  // as an undeclared variable is
    }
    // The installed pointer refers to a member of this fixture and must be cleared before that
    // member goes away.
    ~RuntimeErrorTest() override { SetMachineInfoWindow(nullptr); }

    // An "@error" handler of p: seen = @error, then optionally @error = "".
    void AddHandler(bool handles) {
        CodeBuilder code(p.CodeList);
        // The error text is copied before the optional second assignment empties it; the other way
        // round, seen would hold nothing useful.
        std::vector<std::int32_t> body{OpAssignTarget, seen, OpPushVariable, error, OpStore, OpDiscard, 1};
        if (handles)
            body.insert(body.end(), {OpAssignTarget, error, OpPushString, -1, OpStore, OpDiscard, 1});
        // This entry is how the report finds the handler: the system variable, the part that owns
        // the code and the position of the statement.
        p.Referrers.push_back({sysvar::Error, &p, code.Statement(body)});
    }
    std::string Seen() { return Value(p, seen).Current.Strings.at(0); }

    TObj& p;
    RecordingInfoWindow info;
    std::int32_t error = 0;
    std::int32_t seen = 0;
};

TEST_F(RuntimeErrorTest, UnhandledErrorReachesTheMessageWindow) {
    // Supplies the CompileErrorFlag that an unhandled report has to set.
    TProgF prog;
    AddHandler(false);
    // The handler reads the error but leaves its text in place, so the report goes on to the
    // message line, the stack display and the compile error flag.
    ReportRuntimeError(machine.get(), &p, 4, "ランタイムエラー テスト");
    EXPECT_EQ(Seen(), "4:ランタイムエラー テスト");
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> ランタイムエラー テスト"});
    // The depth is 0 because the report is made with no statement running.
    EXPECT_EQ(info.stacks, std::vector<std::string>{"0 << RunTime Err >>"});
    EXPECT_TRUE(prog.CompileErrorFlag);
    // The pending error is shared state, filled in for the handlers to read. It must be empty
    // again afterwards, or a later handler would see an old error.
    EXPECT_EQ(RunShared().PendingErrorPart, nullptr);
    EXPECT_EQ(RunShared().PendingErrorText, "");
}

TEST_F(RuntimeErrorTest, HandlerThatEmptiesTheTextHandlesTheError) {
    TProgF prog;
    AddHandler(true);
    ReportRuntimeError(machine.get(), &p, 2, "x");
    EXPECT_EQ(Seen(), "2:x");
    // The handler did see "2:x", but since the text was empty when it finished, neither a message
    // nor the flag follows.
    EXPECT_TRUE(forms.lines.empty());
    EXPECT_FALSE(prog.CompileErrorFlag);
}

TEST_F(RuntimeErrorTest, SettingsDropReports) {
    AddHandler(false);
    // Turns off only the message of calculation errors: number 1 is dropped, while number 4 below
    // still appears.
    RunShared().ShowCalcErrors = false;
    ReportRuntimeError(machine.get(), &p, 1, "ゼロ除算エラー");
    EXPECT_EQ(Seen(), "1:ゼロ除算エラー") << "the handlers still run";
    EXPECT_TRUE(forms.lines.empty());
    ReportRuntimeError(machine.get(), &p, 4, "shown");
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> shown"});
    // Hides the message of number 5 as well, so the line count stays at 1; the handler still runs
    // and records it.
    RunShared().HideExecErrMessages = true;
    ReportRuntimeError(machine.get(), &p, 5, "hidden");
    EXPECT_EQ(Seen(), "5:hidden");
    EXPECT_EQ(forms.lines.size(), 1u);
}

TEST_F(RuntimeErrorTest, ReportWithoutAPartGoesToTheOpenBoard) {
    TObj& root = *board;
    const std::int32_t rootSeen = AddErrorRecorder(root);
    // With neither a machine nor a part, the open board's root takes the error and its handler
    // runs. No stack display is requested, as there is no machine whose stack could be shown.
    ReportRuntimeError(nullptr, nullptr, 3, "solver");
    EXPECT_EQ(Value(root, rootSeen).Current.Strings, std::vector<std::string>{"3:solver"});
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board >> solver"});
    EXPECT_TRUE(info.stacks.empty());
    // Without an open board there is no name to print, but the text must still reach the message
    // line.
    RunShared().CurrentRoot = nullptr;
    ReportRuntimeError(nullptr, nullptr, 3, "nowhere");
    EXPECT_EQ(forms.lines.back(), ">>nowhere");
}

TEST_F(RuntimeErrorTest, FailingHandlerDoesNotSwallowTheOuterError) {
    TObj& q = AddPart("q");
    const std::int32_t qSeen = AddErrorRecorder(q);
    // p's handler reports an error of its own on q.
    innerTarget = &q;
    InstallHandler(OpSimStop, ReportOnInnerTarget);
    CodeBuilder code(p.CodeList);
    p.Referrers.push_back({sysvar::Error, &p, code.Statement({OpSimStop, OpDiscard, 1})});
    // While p's handler runs, it raises error 7 on q, and that report uses the same shared pending
    // error. The outer error must survive this.
    ReportRuntimeError(machine.get(), &p, 4, "outer");
    EXPECT_EQ(Value(q, qSeen).Current.Strings, std::vector<std::string>{"7:inner"});
    // The inner report finishes inside the outer handler, so its line comes first; the outer one
    // follows because p's handler never emptied its text.
    EXPECT_EQ(forms.lines, (std::vector<std::string>{"Board/q >> inner", "Board/p >> outer"}));
}

TEST_F(RuntimeErrorTest, GrowingAnArrayKeepsTheLimits) {
    const std::int32_t a = AddInts(p, "a", {4, 7});
    TValData& v = Value(p, a);
    EXPECT_TRUE(v.SetElementCount(5, machine.get()));
    // New elements repeat the last old one: {4, 7} grown to five gives three more 7s.
    EXPECT_EQ(Ints(v), (std::vector<std::int32_t>{4, 7, 7, 7, 7}));
    // A request for 5000 is held to 1000 elements and still counts as a success, with no report.
    EXPECT_TRUE(v.SetElementCount(5000, machine.get()));
    EXPECT_EQ(v.Count, 1000);
    EXPECT_TRUE(forms.lines.empty());
    const std::int32_t big = AddVariable(p, "big", ValDouble, {2, 2});
    // 20000 by 20000 is 400 million elements, which is refused with a report. The variable then
    // holds one element, not its earlier four.
    Value(p, big).SetSizes(20000, 20000, 0, 0, machine.get());
    EXPECT_EQ(Value(p, big).Count, 1);
    EXPECT_EQ(forms.lines, std::vector<std::string>{"Board/p >> 配列ﾒﾓﾘ確保エラー ( 1 )"});
    EXPECT_EQ(Seen(), "") << "no handler is registered";
}

TEST_F(RuntimeErrorTest, VariableConvertsWithTheMachinesNumberText) {
    // 1/3 shows that at most fifteen significant digits are written, and 1e15 that the exponent
    // has neither a plus sign nor leading zeros.
    const std::int32_t d = AddDoubles(p, "d", {0.1, 1e15, 1.0 / 3});
    Value(p, d).ConvertType(ValString);
    EXPECT_EQ(Value(p, d).Current.Strings, (std::vector<std::string>{"0.1", "1E15", "0.333333333333333"}));
}

}  // namespace
}  // namespace tallisk::test
