// The operators: kinds and values of their results, division by zero, floating-point faults,
// the enumerator, ranges, the trace print and the run-control functions.
#include <climits>

#include "OperatorsFixture.h"
#include "machine/RunCommandServices.h"

namespace tallisk::test {
namespace operators_test {

// One expression with its expected result. kind selects the field that is compared: number for 'd'
// and 'i', text for 't'; the other field is a filler.
struct Case {
    const char* expression;
    char kind;  // 'd' double, 'i' int, 't' text
    double number;
    const char* text;
};

class OperatorsTest : public ScriptMachineTest {
protected:
    // Checks the kind as well as the value, so an int 1 does not pass for a double 1, and requires
    // that the expression wrote no message. A case that is meant to report something therefore
    // cannot go through here.
    void Check(const Case& c) {
        SCOPED_TRACE(c.expression);
        const StackEntry e = Eval(c.expression);
        switch (c.kind) {
            case 'd':
                EXPECT_TRUE(IsDouble(e, c.number));
                break;
            case 'i':
                // The cast loses nothing, since a double holds each 32-bit integer exactly,
                // INT_MIN included.
                EXPECT_TRUE(IsInt(e, static_cast<std::int32_t>(c.number)));
                break;
            default:
                EXPECT_TRUE(IsText(e, c.text));
                break;
        }
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Lines().empty()) << Lines().front();
    }
};

TEST_F(OperatorsTest, ArithmeticGivesDoubles) {
    // The remainder works on whole numbers: 7.9 % 2.9 cuts its operands to 7 and 2 and gives 1,
    // and its sign follows the left operand. In the product of two 1e200 the left factor is held
    // at 1e100, which gives 1e300. Texts are taken as numbers, even for + between two of them.
    const Case cases[] = {
        {"7 / 2", 'd', 3.5, ""},
        {"7 % 2", 'd', 1, ""},
        {"-7 % 2", 'd', -1, ""},
        {"-7 % 3", 'd', -1, ""},
        {"7 % -3", 'd', 1, ""},
        {"7.9 % 2.9", 'd', 1, ""},
        {"2 * 3", 'd', 6, ""},
        {"10 - 4", 'd', 6, ""},
        {"\"3\" + 4", 'd', 7, ""},
        {"\"2\" + \"3\"", 'd', 5, ""},
        {"\"3\" * \"4\"", 'd', 12, ""},
        {"\"9\" / 2", 'd', 4.5, ""},
        {"1e200 * 1e200", 'd', 1e300, ""},
        {"-\"5\"", 'd', -5, ""},
        {"+\"2.5\"", 'd', 2.5, ""},
        {"-(3)", 'd', -3, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(OperatorsTest, LogicBitsAndShifts) {
    // && and || cut their operands to integers first, so 0.5 and 0.9 count as 0, and their results
    // are ints while ! gives a double. A negative shift count shifts the other way: 16 >> -2 is 16
    // << 2 = 64. Counts of 32 give 0, also for -8 >> 32, where a sign-filling shift would leave
    // -1.
    const Case cases[] = {
        {"!0.5", 'd', 1, ""},     {"!2", 'd', 0, ""},
        {"!0", 'd', 1, ""},       {"!1", 'd', 0, ""},
        {"!\"3\"", 'd', 0, ""},   {"~0", 'i', -1, ""},
        {"~\"5\"", 'i', -6, ""},  {"0.5 && 1", 'i', 0, ""},
        {"1 && 1.0", 'i', 1, ""}, {"2 || 0", 'i', 1, ""},
        {"0 || 0.9", 'i', 0, ""}, {"6 & 3", 'i', 2, ""},
        {"6 ^ 3", 'i', 5, ""},    {"6 | 3", 'i', 7, ""},
        {"5.9 & 7", 'i', 5, ""},  {"1 << 31", 'i', INT_MIN, ""},
        {"1 << 32", 'i', 0, ""},  {"16 >> -2", 'i', 64, ""},
        {"-8 >> 1", 'i', -4, ""}, {"-8 >> 32", 'i', 0, ""},
        {"1 << -1", 'i', 0, ""},  {"-8 << -1", 'i', -4, ""},
        {"1 << -32", 'i', 0, ""}, {"3 >> -31", 'i', INT_MIN, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(OperatorsTest, JoinMakesTexts) {
    // Numbers are joined by their number text: -1 gives "-1" and 1e20 gives "1E20", hence
    // "-11E20".
    const Case cases[] = {
        {"1.5 !! 2", 't', 0, "1.52"},         {"\"3\" !! 4", 't', 0, "34"},
        {"0.5 !! \"\"", 't', 0, "0.5"},       {"-1 !! 1e20", 't', 0, "-11E20"},
        {"\"あ\" !! \"い\"", 't', 0, "あい"},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(OperatorsTest, ComparisonsChooseNumbersOrTexts) {
    // Texts that begin with a number compare as numbers: "10a" < "9a" is 10 < 9 and thus 0,
    // whereas text order would say 1. "a10" and "a9" have no leading number and compare as texts,
    // where '1' sorts before '9'.
    const Case cases[] = {
        {"\"abc\" < \"abd\"", 'i', 1, ""},
        {"\"abc\" < \"abcd\"", 'i', 1, ""},
        {"\"10\" < \"9\"", 'i', 0, ""},
        {"\"10a\" < \"9a\"", 'i', 0, ""},
        {"\"a10\" < \"a9\"", 'i', 1, ""},
        {"\"\" == 0", 'i', 1, ""},
        {"\"あ\" > \"z\"", 'i', 1, ""},
        {"\"abc\" == \"abc\"", 'i', 1, ""},
        {"\"abc\" != \"ABC\"", 'i', 1, ""},
        {"10 < \"a\"", 'i', 1, ""},  // a text comparison: "10" sorts before "a"
        {"2 >= 2", 'i', 1, ""},
        {"3 != 3", 'i', 0, ""},
        {"1 <= 0.5", 'i', 0, ""},
        {"2 > 1.5", 'i', 1, ""},
        // A text that is exactly the number text of the other value counts as that value.
        {"1 / 3 == \"0.333333333333333\"", 'i', 1, ""},
        {"\"0.333333333333333\" == 1 / 3", 'i', 1, ""},
        {"0.333333333333333 == 1 / 3", 'i', 0, ""},
        {"\" 5\" == 5", 'i', 1, ""},
    };
    for (const Case& c : cases) Check(c);
}

TEST_F(OperatorsTest, DivisionByZeroReportsAndGoesOn) {
    TObj& p = RunScript("x = 5 / 0; y = 0 / 0;");
    // A division by zero still gives a value, 5E100 for the dividend 5, and x receives it. There
    // is a single report although y divides by zero too, because the shown report ended the run of
    // the part.
    EXPECT_EQ(Elements(p, "x"), std::vector<std::string>{"5E100"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"Board/" + p.Name + " >> ゼロ除算エラー"});
    // The shown report stops running the part's other statements, as every shown error does.
    forms.lines.clear();
    // Each Eval runs in a part of its own, so the division in the earlier part does not keep this
    // one from running.
    EXPECT_TRUE(IsDouble(Eval("0 / 0"), 0));
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(OperatorsTest, RemainderByZeroIsQuietWhileTheBoardHidesCalculationErrors) {
    EXPECT_FALSE(TRunShared{}.ShowCalcErrors) << "a new board hides calculation errors";

    // Shown: "%" reports like "/".
    EXPECT_TRUE(IsDouble(Eval("5 % 0"), 0));
    // Asserted because the next check reads the first line.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find(" >> ゼロ除算エラー"), std::string::npos);

    // Hidden: "%" reports nothing at all, so no "@error" handler runs; "/" still reaches them.
    RunShared().ShowCalcErrors = false;
    // The setting changes in the middle of the test, so the line from the shown report is removed
    // to let the last check see just the hidden phase.
    forms.lines.clear();
    TObj& quiet = RunScript("x = 5 % 0; if (@error != \"\") { e = @error; }");
    EXPECT_EQ(Elements(quiet, "x"), std::vector<std::string>{"0"});
    // An e that no handler has assigned reads as "0"; a run of the handler would have put the
    // error text there, as the next script shows for "/".
    for (const std::string& e : Elements(quiet, "e")) EXPECT_EQ(e, "0") << "no handler ran";
    TObj& loud = RunScript("x = 5 / 0; if (@error != \"\") { e = @error; }");
    EXPECT_EQ(Elements(loud, "e"), std::vector<std::string>{"1:ゼロ除算エラー"});
    EXPECT_TRUE(Lines().empty()) << "the hidden report is dropped after its handlers";
}

TEST_F(OperatorsTest, ErrorHandlersSeeTheDivisionAndTheResultSurvives) {
    // "@error" handlers run inside the report; the result they interrupt must not be disturbed.
    TObj& p = RunScript("x = 5 / 0 + 1; if (@error != \"\") { e = @error; }");
    EXPECT_EQ(Elements(p, "x"), std::vector<std::string>{"5E100"});
    EXPECT_EQ(Elements(p, "e"), std::vector<std::string>{"1:ゼロ除算エラー"});
}

TEST_F(OperatorsTest, FloatingPointFaultsEndTheStatement) {
    // A script whose last statement faults, and the end of the message that the fault must
    // produce.
    struct Fault {
        const char* script;
        const char* text;
    };
    // Each script first sets x to 1, so the value left shows whether the faulting statement stored
    // anything. In the first, the bracket gives 1e300 and the outer product 1e100 * 1e300 is
    // beyond the range of a double. In the third, the difference of two infinities is invalid. In
    // the last, the quotient 2147483648 does not fit a 32-bit integer.
    const Fault faults[] = {
        // The left factor is held at 1e100; the right one is not.
        {"x = 1; x = 1e200 * (1e200 * 1e200);", "ランタイムエラー 浮動小数点オーバーフロー"},
        {"x = 1; x = 1e200 * 1e200 / 0;", "ランタイムエラー 浮動小数点オーバーフロー"},
        {"x = 1; x = ATanh(1) - ATanh(1);", "ランタイムエラー 浮動小数点数値演算"},
        {"x = 1; x = -2147483648 % -1;", "ランタイムエラー 整数オーバーフロー"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.script);
        // The scripts share one list of lines; clearing it makes sure that the line checked below
        // comes from this script.
        forms.lines.clear();
        TObj& p = RunScript(f.script);
        ASSERT_FALSE(Lines().empty());
        EXPECT_EQ(Lines().back(), "Board/" + p.Name + " >> " + f.text);
        EXPECT_EQ(Elements(p, "x"), std::vector<std::string>{"1"}) << "the faulting store never happens";
    }
}

TEST_F(OperatorsTest, CommaKeepsTheRightOperand) {
    // The right operand comes through with its kind, a text after a number and an int after a
    // text.
    EXPECT_TRUE(IsText(Eval("(1, \"x\")"), "x"));
    EXPECT_TRUE(IsInt(Eval("(\"x\", 7)"), 7));
}

TEST_F(OperatorsTest, EnumeratorRepeatsTheStatement) {
    struct Repeat {
        const char* script;
        const char* sum;
    };
    // =+= adds up the value over the repetitions. @(10) counts from 0 to 9, which makes 45, and
    // @(5000) stops at 999, which makes 499500. Counts of 0 and below still give one repetition
    // with the value 0. Where a term is multiplied by 0, the sum of the ones shows the number of
    // repetitions.
    const Repeat cases[] = {
        {"s =+= @(10);", "45"},
        {"s =+= @(5000);", "499500"},  // at most 1000 repetitions
        {"s =+= @(0) + 1;", "1"},
        {"s =+= @(-3) + 1;", "1"},
        {"s =+= 1 + @(3) * 0 + @(7) * 0;", "7"},  // the later one-argument form sets the count anew
        {"s =+= 1 + @(7) * 0 + @(3) * 0;", "3"},
        {"s =+= @(1000000) * 0 + 1;", "1000"},
    };
    for (const Repeat& c : cases) {
        SCOPED_TRACE(c.script);
        TObj& p = RunScript(c.script);
        EXPECT_EQ(Elements(p, "s"), std::vector<std::string>{c.sum});
    }
}

TEST_F(OperatorsTest, EnumeratorCyclesThroughItsArguments) {
    // The seven elements on the left set the repetitions and the arguments are taken in turn:
    // repetition 6 is back at the first, as 6 % 3 is 0.
    TObj& p = RunScript("double x[7]; x[0:6] = @(1, \"2\", 3.5);");
    EXPECT_EQ(Elements(p, "x"), (std::vector<std::string>{"1", "2", "3.5", "1", "2", "3.5", "1"}));
    // Two arguments make at least two repetitions of their own.
    TObj& q = RunScript("s =+= @(10, 20);");
    EXPECT_EQ(Elements(q, "s"), std::vector<std::string>{"30"});
}

TEST_F(OperatorsTest, RangesWalkTheirValues) {
    struct Walk {
        const char* script;
        std::vector<std::string> values;
    };
    // The array a is as long as the walk, so its elements are the walked values in order. With
    // 1:9:2:2 the steps multiply to 4, giving 1, 5 and 9; a range with no start, as in b[:2],
    // begins at 0.
    const Walk cases[] = {
        {"double a[11]; a[0:10] = b[0:1:0.1];",
         {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}},
        {"double a[4]; a[0:3] = b[0:1:0.3];", {"0", "0.3", "0.6", "0.9"}},
        {"double a[5]; a[0:4] = b[5:1];", {"5", "4", "3", "2", "1"}},
        {"double a[3]; a[0:2] = b[0:4:2];", {"0", "2", "4"}},
        {"double a[3]; a[0:2] = b[1:9:2:2];", {"1", "5", "9"}},  // a further step multiplies
        {"double a[3]; a[] = b[:2];", {"0", "1", "2"}},
    };
    for (const Walk& c : cases) {
        SCOPED_TRACE(c.script);
        // b holds its own index at each element so that reading b[i] gives i.
        TObj& p = RunScript(std::string("double b[20]; b[0:19] = @; ") + c.script);
        EXPECT_EQ(Elements(p, "a"), c.values);
    }
}

TEST_F(OperatorsTest, OpenEndedRangeRunsToTheLastElement) {
    // b holds 0, 10, 20 and 30, and the range from 1 covers the last three, which add up to 60.
    TObj& p = RunScript("int b[4]; b[0:3] = @ * 10; s =+= b[1:];");
    EXPECT_EQ(Elements(p, "s"), std::vector<std::string>{"60"});
}

// The first repetition stores its value as it is and the later ones apply the operator to what is
// there. Starting from 0 instead would turn the product, the quotient and the & into 0.
TEST_F(OperatorsTest, AccumulatingAssignmentsStartFromTheFirstValue) {
    struct Fold {
        const char* script;
        const char* result;
    };
    // For & the values are 7, 6 and 5: 7 & 6 is 6, and 6 & 5 is 4. For | and ^ they are 1, 2 and
    // 4, which share no bit, so both give 7.
    const Fold cases[] = {
        {"int b[4]; b[0:3] = @ + 1; s =+= b[];", "10"},
        {"int b[4]; b[0:3] = @ + 1; s =*= b[];", "24"},
        {"int b[4]; b[0:3] = @ + 1; s =-= b[];", "-8"},  // 1 - 2 - 3 - 4
        // The divisors stay above 0 while b is still being filled (a shown error would stop the run).
        {"int b[3]; b[0:2] = @ + 1; s =/= b[] + 1;", "0.166666666666667"},  // 2 / 3 / 4
        {"int b[2]; b[0:1] = @ * 2; s =%= b[] + 7;", "7"},                  // 7 % 9
        {"int b[3]; b[0:2] = 1 << @; s =|= b[];", "7"},
        {"int b[3]; b[0:2] = 7 - @; s =&= b[];", "4"},
        {"int b[3]; b[0:2] = 1 << @; s =^= b[];", "7"},
        {"s =+= \"abc\";", "abc"},  // one repetition: the value itself, not converted
    };
    for (const Fold& c : cases) {
        SCOPED_TRACE(c.script);
        TObj& p = RunScript(c.script);
        EXPECT_EQ(Elements(p, "s"), std::vector<std::string>{c.result});
    }
}

TEST_F(OperatorsTest, TracePrintWritesTheValueAndKeepsTheOperand) {
    // The second statement runs twice: when x changes, and in its own turn.
    TObj& p = RunScript("x = 3;\ny = ??x + 1;");
    EXPECT_EQ(Elements(p, "y"), std::vector<std::string>{"4"});
    // The number in brackets is the line of the script: the statement stands after the line break,
    // hence 2. In the next test the whole script is on one line and the number is 1.
    const std::string line = "Board/" + p.Name + "(2) > 3";
    EXPECT_EQ(Lines(), (std::vector<std::string>{line, line}));
}

// The print has to read b[i] while the index entry below the reference stays on the stack, because
// + resolves the same operand afterwards. If the print used the index up, + would read a wrong
// element; b[2] is 4, so y must be 5.
TEST_F(OperatorsTest, TracePrintOfAnElementLeavesItsIndexForTheConsumer) {
    TObj& p = RunScript("int b[3]; b[0:2] = @ * 2; i = 2; y = ??b[i] + 1;");
    EXPECT_EQ(Elements(p, "y"), std::vector<std::string>{"5"});
    ASSERT_FALSE(Lines().empty());
    // Checks just the last line, since the statement can also run, and print, while b and i are
    // still being set.
    EXPECT_EQ(Lines().back(), "Board/" + p.Name + "(1) > 4");
}

TEST_F(OperatorsTest, TracePrintIsSilentForOtherBoards) {
    // Set before the script runs, so that the board is not the current one while the statement is
    // carried out. The print is then dropped, but its operand must still reach the join, which
    // gives "a1".
    RunShared().CurrentRoot = nullptr;
    TObj& p = RunScript("y = ??\"a\" !! 1;");
    EXPECT_EQ(Elements(p, "y"), std::vector<std::string>{"a1"});
    EXPECT_TRUE(Lines().empty());
}

TEST_F(OperatorsTest, RunControlFunctions) {
    // The pause belongs to the run engine, the window to the main window.
    std::vector<std::string> calls;
    // Both fakes write to the same list, so the order of calls across the two services can be
    // checked, and not just within one. The engine also keeps a pause state, because the service
    // offers a toggle and a query instead of separate calls to pause and resume.
    struct Engine : TMachineRunEngineNone {
        explicit Engine(std::vector<std::string>& log) : calls(log) {}
        bool paused = false;
        std::vector<std::string>& calls;
        bool IsRunPaused() override { return paused; }
        void TogglePause() override {
            paused = !paused;
            calls.push_back("toggle");
        }
    } runEngine(calls);
    struct Window : TCommandMainWindowNone {
        explicit Window(std::vector<std::string>& log) : calls(log) {}
        std::vector<std::string>& calls;
        void ReleaseLeftButton() override { calls.push_back("release"); }
        void CloseMainWindow() override { calls.push_back("close"); }
    } window(calls);
    // Declared after the two fakes and so destroyed before them: the installations end while the
    // objects they refer to still exist.
    platform::ServiceInstallations installed;
    installed.Install<TMachineRunEngine>(runEngine);
    installed.Install<TCommandMainWindow>(window);
    EXPECT_TRUE(IsInt(Eval("SimStart()"), 0));
    EXPECT_TRUE(calls.empty()) << "not paused: nothing to resume";
    Eval("SimStop()");
    EXPECT_TRUE(runEngine.paused);
    // A second stop must not toggle again, as that would resume the run. SimStop therefore depends
    // on asking for the state first, and SimStart does the same in the other direction.
    Eval("SimStop()");
    EXPECT_TRUE(runEngine.paused) << "already paused";
    Eval("SimStart()");
    EXPECT_FALSE(runEngine.paused);
    // Removes the entries of the toggles above so that the list holds just what SimEnd does.
    calls.clear();
    EXPECT_TRUE(IsInt(Eval("SimEnd()"), 0));
    // The order is part of the check: the left button is released before the window is told to
    // close.
    EXPECT_EQ(calls, (std::vector<std::string>{"release", "close"}));
}

}  // namespace operators_test
}  // namespace tallisk::test
