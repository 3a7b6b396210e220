// The repetitions that run from a statement's prepared code end with the values, element types,
// sizes and messages of the general loop: each script runs once each way on a fresh part.
#include "OperatorsFixture.h"

namespace tallisk::test {
namespace prepared_repetitions_test {

// A case pairs a script with an expectation. The test runs the script with prepared code switched
// off and on and compares the two outcomes, so a row states no values of its own.
struct Row {
    const char* topic;
    // Ends with a semicolon, and holds at least two statements where prepared is true: the test
    // cuts the text at the semicolon before the last one to get the script without its final
    // statement.
    const char* script;
    // False leaves the count unchecked. It does not claim that no repetition runs prepared, and
    // the comparison with the general loop still applies.
    bool prepared;  // whether some repetition of the last statement is expected to run from prepared code
};

// The last statement of a row is the one whose prepared repetitions are checked, so the arrays it
// reads are filled by statements before it. A new statement under test belongs at the end of its
// row.
const Row kRows[] = {
    {"the benchmark's statement", "double z[1]; s =+= (@ % 7) * 0.5 + Sqrt(@) + z[0:99];", true},
    {"ranges with steps, downwards and beyond the array",
     "double a[12]; a[0:11] = @ * 1.5; double b[12]; b[0:11] = a[11:0] * 2 + a[0:11:3] + a[4:40]; "
     "double c[12]; c[0:11:2] = a[] - 3;",
     true},
    {"ranges of constants, chained, short, reversed and beyond both ends",
     "double a[10]; a[0:9] = @ * 2 + 1; double b[20]; b[0:19] = a[2:5] + a[9:0:-3] + a[-3:2.5:0.5] + "
     "a[0:20:2:2];",
     true},
    {"operators of a constant", "int k[8]; k[0:7] = @ % 3 + (@ > 3) + (@ == 4.0) + (@ && 0) + (@ << 2) - 7;",
     true},
    {"functions of a constant",
     "double a[8]; a[0:7] = (@, 2.5) + ATan2(@, 2) + Pow(@, 2) + LogN(@ + 2, 2) + @ * 1e300 + @ / 0.5;",
     true},
    {"operators on a variable read", "x = 3; double b[8]; b[0:7] = @ * x - @;", true},
    {"a division by a constant zero", "double d[8]; d[0:7] = @ / 0;", false},
    {"an index between two elements goes the general way",
     "double a[10]; a[0:9] = @ * @; double b[10]; b[0:9] = a[0:4.5:0.5] + a[@ / 4];", true},
    {"ints, bits, shifts and comparisons",
     "int n[12]; n[0:11] = @ * 3 - 7; int m[12]; m[0:11] = n[] % 5 + (n[] & 6) + (n[] >> 1) + (~n[] ^ 3) "
     "+ (n[] << 33) + (n[] >> -2); double q[12]; q[0:11] = n[] / 2 + !n[] + -n[] + +n[] + (n[] > 2) + "
     "(n[] <= 5) + (n[] == 5) + (n[] != 5) + (n[] < 2) + (n[] >= 8) + (n[] && 1) + (n[] || 0) + !0.5;",
     true},
    {"numeric functions",
     "double f[16]; f[0:15] = Sqrt(@) + Sin(@) + Cos(@) + Tan(@ / 10) + Log(@ + 1) + Log10(@ + 1) + "
     "Pow(@, 0.5) + ATan2(@, 3) + ATan2(0, 0) + Hypot(@, 2) + LogN(2, @ + 2) + Floor(@ / 3) + Ceil(@ / 3) "
     "+ Abs(@ - 8) + Exp(@ / 10) + ASinh(@) + ACosh(@ + 1) + ATanh(@ / 20) + CoTan(@ + 1) + Log2(@ + 1) "
     "+ ACos(@ / 16) + ASin(@ / 16) + ATan(@) + Cosh(@ / 8) + Sinh(@ / 8) + Tanh(@);",
     true},
    {"accumulating assignments",
     "double a[10]; a[0:9] = @ + 1; p =+= a[]; q =-= a[]; r =*= a[]; t =/= a[] + 1; int b[10]; "
     "b[0:9] = @ + 1; x =%= b[] + 100; y =&= b[] | 8; z =|= b[]; w =^= b[];",
     true},
    {"compound assignments of elements and of a whole array",
     "double a[10]; a[0:9] = @; a[] *= 2; a[2:5] += 100; a[0:9] -= @; int k[6]; k[0:5] = @; k[] <<= 2;",
     true},
    {"a variable that grows with the repetitions", "double z[10]; v = z[0:9] + @ * 2; u = v[] * 3;", true},
    {"a whole array shorter than the repetitions", "double a[4]; a[0:3] = @; double b[8]; b[0:7] = a[] + @;",
     true},
    {"stores converting the value",
     "int n[6]; n[0:5] = @ * 0.75; string u[6]; u[0:5] = @ * 1.5; w = @(6) * 0.5; double d[6]; d[0:5] = 7;",
     true},
    {"a comma, and a product's clamp",
     "double a[6]; a[0:5] = (@, @ * 2); double c[6]; c[0:5] = 1e200 * (@ + 1) / 1e150;", true},
    {"two dimensions and an index from a variable",
     "int i = 2; double a[10]; double m[3][4]; a[i:i + 5] = @ + m[1][2]; m[0:2][0:3] = @ * 2;", true},
    {"texts go the general way",
     "string t[8]; t[0:7] = @; double d[8]; d[0:7] = t[] * 2; string e[8]; e[0:7] = t[] !! @;", false},
    {"a delayed store", "double a[5]; a[0:4] #= @ * 3;", true},
    {"a remainder by zero is quiet unless shown", "int r[6]; r[0:5] = 7 % (@ - 2);", true},
    {"a division by zero part way", "double b[10]; b[0:9] = 100 / (@ - 4);", true},
    {"a math error part way", "double a[10]; a[0:9] = Sqrt(@ - 5);", false},
    {"a result too large part way",
     "double a[10]; a[0:9] = Pow(10, 300 + @ * 2); double b[10]; b[0:9] = 1e308 + 1e308 * (@ > 4);", false},
    {"an overflowing sum ends the statement", "double a[10]; a[0:9] = @ * 1e307 + 1e308 * (@ > 3);", true},
    // The stores that write their element without the stack, and the cases they leave to the
    // general store.
    {"a whole variable accumulating", "double a[6]; a[0:5] = @ + 1; s =+= a[] * 2;", true},
    {"a whole variable keeping its value", "double a[6]; a[0:5] = @; t = 5 + a[] * 0;", true},
    {"a whole array stored with #=", "double a[6]; a[0:5] = @; double q[6]; q #= a[] * 2;", true},
    {"a declared int taking doubles", "double a[6]; a[0:5] = @ * 0.75; int n; n = a[] * 3 - 1;", true},
    {"a declared int array taking ints", "int b[6]; b[0:5] = @; int m[6]; m = b[] * 2 + (b[] > 2);", true},
    {"a dynamic variable resized by its store", "double a[6]; a[0:5] = @; v[3] = 1; v = a[] * 2;", true},
    {"one element through a constant index", "double a[6]; a[0:5] = @; double b[6]; b[2] = a[] * 2;", true},
    {"one element through a constant index with #=", "double a[6]; a[0:5] = @; double b[6]; b[4] #= a[] + 1;",
     true},
    {"elements through a computed index", "double a[9]; a[0:8] = @; double b[4]; b[a[] % 4] = a[] + 1;",
     true},
    {"elements through a range computed from a variable",
     "int i = 1; double a[8]; a[0:7] = @; double b[8]; b[i:i + 4] = a[] * 3;", true},
    {"an element between two others takes a share",
     "double a[6]; a[0:5] = @; double b[6]; b[a[] / 2] = @ + 10;", true},
    {"an element beyond the array grows it", "double a[6]; a[0:5] = @; double g[2]; g[a[] * 2] = @ + 1;",
     true},
    {"an element below the array is left alone", "double a[6]; a[0:5] = @; double g[4]; g[a[] - 3] = 7;",
     true},
    {"a compound store into one element", "double a[6]; a[0:5] = @; double c[3]; c[1] += a[];", true},
    {"a compound store into one element of ints", "int a[6]; a[0:5] = @; int c[3]; c[2] *= a[] + 1;", true},
    {"elements read through a computed index and a computed range",
     "double a[8]; a[0:7] = @ * @; int i = 2; double b[8]; b[0:7] = a[@ % 5] + a[i:i + 5] - a[];", true},
    {"a text variable stored with numbers", "double a[6]; a[0:5] = @; string u; u = a[] * 1.5;", true},
};

// The two text lists are what the tests compare between the ways. The count is kept apart from
// them, since it is meant to differ.
struct Outcome {
    // Name, element type, dimensions, the kinds of store marked and the elements of each.
    std::vector<std::string> variables;
    std::vector<std::string> lines;  // the message window, then the changes the hub heard of
    // Repetitions counted during this one run, taken as a difference of the machine's running
    // total.
    std::uint64_t prepared = 0;
};

// The changes handed on to undo, recording and the peers, by the variable's elements' address (the
// part is made anew for each run).
class ChangeLog : public TChangeHubNone {
public:
    void NotifyVariableChanged(TValData& value, TObj*) override { Add("changed", value); }
    void NotifyVariableQueued(TValData& value, TObj*) override { Add("queued", value); }
    // Holds addresses, not copies of the values. RunEachWay turns them into names by comparing
    // them with the addresses in the part's VarList, without reading through them.
    std::vector<std::pair<std::string, const TValData*>> entries;

private:
    // The two prefixes keep an immediate change and a queued one apart, so a store that took the
    // wrong one of these routes shows up even when the final elements agree.
    void Add(const char* what, const TValData& value) { entries.emplace_back(what, &value); }
};

// Keeps a change log installed for the whole life of a test and offers the one helper that runs a
// script in either way and writes down what came of it.
class PreparedRepetitionsTest : public ScriptMachineTest {
protected:
    PreparedRepetitionsTest() { SetChangeHub(&hub_); }
    // Runs before the member hub_ is destroyed, so the registered pointer is taken back while the
    // log still exists.
    ~PreparedRepetitionsTest() override { SetChangeHub(nullptr); }

    // Runs the script on a new part and describes the result as text that does not depend on the
    // part's name or addresses, so two runs can be compared directly. The order matters: set the
    // switch, empty the logs, take the count, run, flush, then read.
    Outcome RunEachWay(const std::string& script, bool prepared) {
        machine->PreparedRepetitions = prepared;
        // Both logs grow from run to run. Without emptying them here, the second run would also
        // report the lines and changes of the first.
        forms.lines.clear();
        hub_.entries.clear();
        // A shown error ends the compile run it happens in, and no later one.
        prog.CompileErrorFlag = false;
        // The total goes on counting over the runs of a test, so the earlier value is subtracted
        // below.
        const std::uint64_t before = machine->PreparedRepetitionsRun;
        TObj& p = RunScript(script);
        // Commits what a script stored with #=. Without it the elements read below would still be
        // the old ones.
        engine.Flush();
        Outcome out;
        out.prepared = machine->PreparedRepetitionsRun - before;
        // Pairs the address of a value with its name, for naming the hub's entries further down.
        std::vector<std::pair<const TValData*, std::string>> names;
        // VarList is read in pairs, the name at i and the value at i + 1. Writing the bound as i +
        // 1 < size leaves out an unpaired last entry and avoids an unsigned subtraction that would
        // wrap on an empty list.
        for (std::size_t i = 0; i + 1 < p.VarList.size(); i += 2) {
            const TValData* v = p.VarList[i + 1].Value;
            const std::string& name = p.VarList[i].Text;
            // Entries without a value or a name are left out of the outcome. A change to such a
            // value is still logged below, under a question mark.
            if (!v || name.empty()) continue;
            names.emplace_back(v, name);
            // Elements gives text in which a double 1 reads "1", so the element type is written
            // beside it. Otherwise a run that left the wrong type but the right numbers would
            // pass. Dimensions and marks are included for the same reason.
            std::string line = name + " type " + std::to_string(v->ElemType) + " dims " +
                               std::to_string(v->DimCount) + " marks " + std::to_string(v->AssignMarks) + ":";
            for (const std::string& e : Elements(p, name)) line += " " + e;
            out.variables.push_back(line);
        }
        // The hub's changes go into the list first, in the order they were heard, and the messages
        // follow. A difference in the order of changes therefore fails the comparison too.
        for (const auto& [what, value] : hub_.entries) {
            std::string line = what + " ?";
            // An address with no match among the named variables leaves the question mark in
            // place, so the change still counts.
            for (const auto& [v, name] : names)
                if (v == value) line = what + " " + name;
            out.lines.push_back(line);
        }
        // Taken by copy, because the replacement below edits the line and forms.lines should keep
        // its own text.
        for (std::string line : forms.lines) {
            // Messages can carry the name of the part, which is not the same in both runs, so it
            // is replaced by "p". The search resumes at at + 1, just past the inserted letter;
            // resuming at the same place would never end for a part itself named "p".
            for (std::size_t at = line.find(p.Name); at != std::string::npos; at = line.find(p.Name, at + 1))
                line.replace(at, p.Name.size(), "p");
            out.lines.push_back(line);
        }
        return out;
    }

private:
    ChangeLog hub_;
};

TEST_F(PreparedRepetitionsTest, PreparedRepetitionsEndAsTheGeneralLoopDoes) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.topic) + ": " + row.script);
        // The general loop goes first and serves as the reference; the prepared run is then judged
        // against it.
        const Outcome general = RunEachWay(row.script, false);
        const Outcome prepared = RunEachWay(row.script, true);
        // Shows that the switch really keeps prepared code out. If it did not, the comparisons
        // below would set prepared code against itself.
        EXPECT_EQ(general.prepared, 0u);
        EXPECT_EQ(prepared.variables, general.variables);
        EXPECT_EQ(prepared.lines, general.lines);
        if (row.prepared) {
            // The statements before the last, run alone, run fewer repetitions from prepared code.
            const std::string script = row.script;
            // Starting at size - 2 steps over the closing semicolon. For "double a[5]; a[0:4] #= @
            // * 3;" the search stops at index 11, and the first 12 characters, "double a[5];", are
            // the script without its last statement.
            const std::size_t last = script.rfind(';', script.size() - 2);
            // A script of one statement has no such semicolon. The assertion then ends the whole
            // test, so the rows after it are not run.
            ASSERT_NE(last, std::string::npos);
            // The shortened script is run for its count alone. A larger count for the full script
            // means that the last statement itself added prepared repetitions, and not merely the
            // ones that fill its arrays.
            EXPECT_GT(prepared.prepared, RunEachWay(script.substr(0, last + 1), true).prepared)
                << "no repetition of the last statement ran from prepared code";
        }
    }
}

TEST_F(PreparedRepetitionsTest, ErrorsAreReportedOncePerElementAsInTheGeneralLoop) {
    // Set once before the loop, so both ways run under it. A shown error would end the run it
    // happens in, and these scripts need to go on to their later errors.
    RunShared().ShowCalcErrors = false;
    // In the first script the divisors become zero at different repetitions, @ = 4 and @ = 6. In
    // the second, @ % 3 is 0 at @ = 0, 3 and 6, which gives a remainder by zero and the root of -1
    // within the same element.
    for (const char* script : {"double b[10]; b[0:9] = 100 / (@ - 4) + 100 / (@ - 6);",
                               "double r[9]; r[0:8] = 5 % (@ % 3) + Sqrt(@ % 3 - 1);"}) {
        SCOPED_TRACE(script);
        const Outcome general = RunEachWay(script, false);
        const Outcome prepared = RunEachWay(script, true);
        EXPECT_EQ(prepared.variables, general.variables);
        EXPECT_EQ(prepared.lines, general.lines);
        // Counts the whole script without a baseline, so it shows that prepared code took part but
        // not in which statement.
        EXPECT_GT(prepared.prepared, 0u);
    }
}

TEST_F(PreparedRepetitionsTest, ARangeReadAsAValueGivesItsElementAtEachRepetition) {
    // No script writes this, code words can: a[0:7] = (2:9:2 as a value) + @ * (0:3).
    std::vector<std::vector<double>> results;
    // The general loop comes first, so results[0] is the reference. The two parts get different
    // names because both are added within one test.
    for (const bool prepared : {false, true}) {
        machine->PreparedRepetitions = prepared;
        TObj& p = AddPart(prepared ? "prepared" : "general");
        const std::int32_t a = AddDoubles(p, "a", std::vector<double>(8, 0.0));
        // A nameless variable bound to the repetition number, which the code words read as @.
        const std::int32_t at = AddProperty(p, "", sysvar::Repetition, p);
        CodeBuilder code(p.CodeList);
        // OpRange joins two values, so a range with a step takes two of them: 2 and 9 first, then
        // that range and 2. The left operand of OpAdd is pushed before the product, as the stack
        // requires.
        const std::int32_t s = code.Statement({OpPushInt,
                                               0,
                                               OpPushInt,
                                               7,
                                               OpRange,
                                               OpAssignElementTarget,
                                               a,
                                               1,
                                               OpPushInt,
                                               2,
                                               OpPushInt,
                                               9,
                                               OpRange,
                                               OpPushInt,
                                               2,
                                               OpRange,
                                               OpPushVariable,
                                               at,
                                               OpPushInt,
                                               0,
                                               OpPushInt,
                                               3,
                                               OpRange,
                                               OpMultiply,
                                               OpAdd,
                                               OpStoreElement,
                                               OpDiscard,
                                               1});
        const std::uint64_t before = machine->PreparedRepetitionsRun;
        Run(p, s);
        // Seven of the eight repetitions are counted as prepared, so one is left to the general
        // loop even when nothing stands in the way.
        EXPECT_EQ(machine->PreparedRepetitionsRun - before, prepared ? 7u : 0u);
        results.push_back(Doubles(Value(p, a)));
    }
    // The ranges read 2, 4, 6, 8 and 0, 1, 2, 3, then stay at their ends, 9 and 3. So @ = 3 gives
    // 8 + 3 * 3 = 17 and @ = 4 gives 9 + 4 * 3 = 21. The first range ends on 9 although its step
    // never lands there.
    EXPECT_EQ(results[0], (std::vector<double>{2, 5, 10, 17, 21, 24, 27, 30}));
    EXPECT_EQ(results[1], results[0]);
}

TEST_F(PreparedRepetitionsTest, ReplacedOperatorsAreLeftToTheirHandlers) {
    // A handler installed over the machine's own is one the prepared code cannot know.
    InstallHandler(OpAdd, AddForTests);
    // Switched on explicitly, so that the unchanged count at the end is owed to the replaced
    // handler and not to the switch.
    machine->PreparedRepetitions = true;
    const std::uint64_t before = machine->PreparedRepetitionsRun;
    TObj& p = RunScript("double a[6]; a[0:5] = @ + 1;");
    EXPECT_EQ(Elements(p, "a"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(machine->PreparedRepetitionsRun, before);
}

}  // namespace prepared_repetitions_test
}  // namespace tallisk::test
