// The page commands "@Run", "@Stop", "@Goto" and "@SetPageTime", and the command services'
// defaults.
#include "MachineFixture.h"
#include "common/Globals.h"
#include "machine/RunCommandServices.h"
#include "machine/RunCommands.h"
#include "machine/ValueConv.h"
#include "parts/Services.h"

namespace tallisk::test {
namespace {

// The run engine and the change hub, writing one line per call into one log.
class LoggingRunEngine : public TCommandRunEngineNone {
public:
    // Both recorders keep a reference to the caller's vector, not a vector of their own, so their
    // lines interleave in call order.
    explicit LoggingRunEngine(std::vector<std::string>& log) : log_(log) {}
    // Count and wait are logged exactly as received, with "-" for a null sender, so "start q 2
    // 1235 q" is count 2, wait 1235 ms, sender q.
    void StartAnimation(TObj& part, std::int32_t count, std::int32_t waitMs, TObj* sender) override {
        log_.push_back("start " + part.Name + " " + std::to_string(count) + " " + std::to_string(waitMs) +
                       " " + (sender ? sender->Name : "-"));
    }
    void StopAnimation(TObj& part, TObj* sender) override {
        log_.push_back("stop " + part.Name + " " + (sender ? sender->Name : "-"));
    }
    // Logs the page position at the moment of the call, so a test can tell whether the command
    // moved the part before or after it asked for the glide.
    void GotoPage(TObj& part, double target) override {
        log_.push_back("goto " + part.Name + " " + NumberText(target) + " from " + NumberText(part.PagePos));
    }
    void StopGotoPage(TObj& part) override { log_.push_back("stopgoto " + part.Name); }

private:
    std::vector<std::string>& log_;
};

class LoggingHub : public TChangeHubNone {
public:
    explicit LoggingHub(std::vector<std::string>& log) : log_(log) {}
    void NotifyPropertyChanged(TObj& part, std::int32_t code, TObj* source, const void* oldValue,
                               std::int32_t page) override {
        // The old value arrives as an untyped pointer and is read as a double only for code 1;
        // other codes return first and leave no line.
        if (code != 1) return;
        log_.push_back("hub " + part.Name + " 1 " + (source ? source->Name : "-") + " " +
                       NumberText(*static_cast<const double*>(oldValue)) + " " + std::to_string(page));
    }

private:
    std::vector<std::string>& log_;
};

// Runs the command opcodes in code belonging to p against the part q. The run engine and the hub
// share one log, so a test can check the order of calls between the two as well as their
// arguments.
class RunCommandsTest : public MachineTest {
protected:
    RunCommandsTest() : p(AddPart("p")), q(AddPart("q")), run(log), hub(log) {
        // Each opcode's present handler is read and passed to InstallHandler before
        // RegisterRunCommandHandlers is called. In the reverse order GetOpHandler would return
        // what that call had just registered.
        for (std::int32_t op :
             {OpRun0, OpRun1, OpRun2, OpStop, OpGoto1, OpGoto2, OpSetPageTime1, OpSetPageTime2})
            InstallHandler(op, GetOpHandler(op));
        RegisterRunCommandHandlers();
        SetCommandRunEngine(&run);
        SetChangeHub(&hub);
        while (q.PageCount() < 3) q.InsertPage(q.PageCount(), "", q.NewPageId());
        // The operand of every command below is this variable of p, which refers to q. That is why
        // the log names q although the statement runs in p.
        target = AddProperty(p, "q", 0, q, 3);
        // Starts at -1, so that a 0 read back shows the command did push a value and OpStore did
        // write it.
        result = AddDoubles(p, "result", {-1});
    }
    // The service pointers refer to members of this fixture, so they are cleared before those
    // members are destroyed. BoardRunning is global too and would carry over into the next test.
    ~RunCommandsTest() override {
        BoardRunning = 0;
        SetChangeHub(nullptr);
        SetCommandRunEngine(nullptr);
    }

    // result = command(arguments) on q; returns the command's value.
    double Command(std::int32_t op, std::initializer_list<double> arguments) {
        // For Command(OpRun2, {2, 1}) the body is: name the target, push 2, push 1, run the
        // command on q, store its value, discard one stack entry.
        std::vector<std::int32_t> body{OpAssignTarget, result};
        // OpPushDouble takes the index of a constant in p's records, not the number itself.
        for (double a : arguments) body.insert(body.end(), {OpPushDouble, RecordIndex(p, a)});
        body.insert(body.end(), {op, target, OpStore, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
        return Value(p, result).Current.Doubles.at(0);
    }

    TObj& p;
    TObj& q;
    // Declared before run and hub, since members are built in this order and destroyed in reverse:
    // the log outlives both objects that refer to it.
    std::vector<std::string> log;
    LoggingRunEngine run;
    LoggingHub hub;
    std::int32_t target = 0;
    std::int32_t result = 0;
};

// Each command still has to push its 0 outside run mode, or the OpStore that follows would have no
// value to write.
TEST_F(RunCommandsTest, OutsideRunModeTheAnimationCommandsOnlyYieldZero) {
    BoardRunning = 0;
    EXPECT_EQ(Command(OpRun0, {}), 0);
    EXPECT_EQ(Command(OpRun2, {2, 1}), 0);
    EXPECT_EQ(Command(OpStop, {}), 0);
    EXPECT_EQ(Command(OpGoto2, {1, 2}), 0);
    EXPECT_TRUE(log.empty());
    // In run mode the first argument of OpGoto2 becomes the start position, so 0 here shows that
    // this step is skipped along with the engine call.
    EXPECT_EQ(q.PagePos, 0);
}

TEST_F(RunCommandsTest, RunPassesCountAndWaitToTheRunEngine) {
    BoardRunning = 1;
    // OpRun0 has no count argument and falls back to this setting, hence the 3 in the first case.
    q.Settings.AnimCount() = 3;
    struct Case {
        std::int32_t op;
        std::vector<double> arguments;
        const char* call;
    };
    // A missing wait is passed as -1. The count is cut to a whole number (2.9 gives 2), while the
    // wait is turned from seconds into milliseconds and rounded (1.2345 gives 1235). A wait of -1
    // given in the script therefore arrives as -1000 and stays distinct from the -1 that means no
    // argument.
    const Case cases[] = {
        {OpRun0, {}, "start q 3 -1 q"},           {OpRun1, {2.9}, "start q 2 -1 q"},
        {OpRun1, {-1}, "start q -1 -1 q"},        {OpRun2, {2, 1.2345}, "start q 2 1235 q"},
        {OpRun2, {-1, -1}, "start q -1 -1000 q"},
    };
    for (const Case& c : cases) {
        log.clear();
        // Repeats the body of Command, which takes an initializer_list and so can't be given the
        // vector stored in the case.
        std::vector<std::int32_t> body{OpAssignTarget, result};
        for (double a : c.arguments) body.insert(body.end(), {OpPushDouble, RecordIndex(p, a)});
        body.insert(body.end(), {c.op, target, OpStore, OpDiscard, 1});
        CodeBuilder code(p.CodeList);
        Run(p, code.Statement(body));
        EXPECT_EQ(log, std::vector<std::string>{c.call});
        EXPECT_EQ(Value(p, result).Current.Doubles, std::vector<double>{0});
    }
}

TEST_F(RunCommandsTest, StopEndsARunningGlideFirst) {
    BoardRunning = 1;
    Command(OpStop, {});
    EXPECT_EQ(log, std::vector<std::string>{"stop q q"});
    log.clear();
    // Set by hand because the logging engine starts no real glide. With the flag on, the same
    // command must end the glide before it stops the animation.
    q.Settings.GlideRunning() = 1;
    Command(OpStop, {});
    EXPECT_EQ(log, (std::vector<std::string>{"stopgoto q", "stop q q"}));
}

TEST_F(RunCommandsTest, GotoTellsTheHubBeforeTheGlide) {
    BoardRunning = 1;
    // Gives the glide a start that differs from the target, so the old value sent to the hub and
    // the "from" position can both be recognised as 0.5.
    q.SetPagePos(0.5);
    Command(OpGoto1, {2});
    // The hub is given p, whose code issued the command, as the source and page -1. It comes first
    // in the log, ahead of the glide request.
    EXPECT_EQ(log, (std::vector<std::string>{"hub q 1 p 0.5 -1", "goto q 2 from 0.5"}));
    log.clear();
    // The logging engine doesn't move the part, so q is still at 0.5 here. The first argument
    // replaces that with 1 before either call is made, and both lines therefore show 1.
    Command(OpGoto2, {1, 2});
    EXPECT_EQ(log, (std::vector<std::string>{"hub q 1 p 1 -1", "goto q 2 from 1"}))
        << "the start position is taken at once";
}

TEST_F(RunCommandsTest, SetPageTimeWithOneArgumentSetsTheDefault) {
    // A table of times per page is put in place to show that the one-argument form removes it;
    // otherwise these values would still hide the new default.
    q.PageTimes = std::vector<std::int32_t>{1000, 2000, 3000};
    q.DirtyFlags = 0;
    EXPECT_EQ(Command(OpSetPageTime1, {1.5}), 0);
    EXPECT_FALSE(q.PageTimes.has_value());
    EXPECT_EQ(q.Settings.DefaultPageTime(), 1500);
    // Comparing the masked value with DirtyAll demands that all of its bits are set; a plain
    // non-zero test would accept a single one.
    EXPECT_EQ(q.DirtyFlags & DirtyAll, DirtyAll);
    for (int page = 0; page < 3; ++page) EXPECT_EQ(q.GetPageTime(page), 1500);
    // 1e10 s is 1e13 ms, far above the largest int32.
    Command(OpSetPageTime1, {1e10});
    EXPECT_EQ(q.Settings.DefaultPageTime(), 2147483647) << "held to the int32 range, not wrapped";
}

TEST_F(RunCommandsTest, SetPageTimeInARepeatingStatementVisitsEveryPage) {
    // @SetPageTime(times) with times = [1, 2.5, 0.0004]: the array makes the statement repeat.
    const std::int32_t times = AddDoubles(p, "times", {1, 2.5, 0.0004});
    CodeBuilder code(p.CodeList);
    // One repetition runs per element, and the n-th sets page n rather than the default: 1 s gives
    // 1000, 2.5 s gives 2500, and 0.0004 s is 0.4 ms, which becomes 0. The command's value isn't
    // stored, so OpDiscard takes it off.
    Run(p, code.Statement({OpPushVariable, times, OpSetPageTime1, target, OpDiscard, 1}));
    EXPECT_EQ(q.PageTimes, (std::vector<std::int32_t>{1000, 2500, 0}));
}

TEST_F(RunCommandsTest, SetPageTimeOfAPageClampsThePage) {
    // Pages the command doesn't name must show this default in the new table, so 1000 marks them
    // against the 2000 being set.
    q.Settings.SetDefaultPageTime(1000);
    struct Case {
        double page;
        std::vector<std::int32_t> times;
    };
    // With three pages, 99 is held to the last index 2 and -5 to 0, while 1.9 is cut to 1 rather
    // than rounded to 2.
    for (const Case& c :
         {Case{99, {1000, 1000, 2000}}, Case{-5, {2000, 1000, 1000}}, Case{1.9, {1000, 2000, 1000}}}) {
        // Without the reset the 2000 from the previous case would remain in the table and spoil
        // the next comparison.
        q.PageTimes.reset();
        q.DirtyFlags = 0;
        EXPECT_EQ(Command(OpSetPageTime2, {c.page, 2}), 0);
        EXPECT_EQ(q.PageTimes, c.times) << c.page;
        EXPECT_EQ(q.DirtyFlags & DirtyAll, DirtyAll);
    }
}

TEST_F(RunCommandsTest, CommandServicesDoNothingUntilInstalled) {
    // After this the fixture's own engine must no longer be reached, although the hub stays
    // installed.
    SetCommandRunEngine(nullptr);
    BoardRunning = 1;
    EXPECT_EQ(Command(OpRun0, {}), 0);
    EXPECT_TRUE(log.empty());

    // The accessors return an object that can be called even when nothing is installed, so callers
    // need no null check; its answers are null, 0 or empty text.
    EXPECT_EQ(CommandMainWindow().FindPartAboveOrBelow(p, false), nullptr);
    EXPECT_EQ(CommandInfoWindow().GetObj(), nullptr);
    EXPECT_EQ(CommandTables().SetProperty(q, "xtitle", -1, "T", true), 0);
    // Starts as true, so that the false expected below proves the default service writes the flag.
    bool found = true;
    EXPECT_EQ(CommandTables().GetProperty(q, "rowatmouse", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(CommandRecording().RecordText(q), nullptr);
    // A copy taken beforehand, since the two calls below return nothing and a changed script text
    // would be the visible effect.
    const std::string source = q.ExprSource;
    CommandRunEngine().DeferRecompile(q, &p);
    CommandRunEngine().CardCommand(q, "show", &p);
    EXPECT_EQ(q.ExprSource, source);
}

}  // namespace
}  // namespace tallisk::test
