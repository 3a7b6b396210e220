// Equation systems solved with the solve's shortcuts (statements that only push constants hand
// their values over without running, rows written as the terms are read) end exactly as the
// general way ends: each script runs once each way on a fresh part, and every variable, record,
// code word and message is compared.
#include <memory>

#include "OperatorsFixture.h"
#include "machine/EquationRun.h"
#include "machine/EquationSolver.h"
#include "parts/Connector.h"
#include "parts/Equation.h"

namespace tallisk::test {
namespace equation_shortcuts_test {

// Eight equations in the elements of one array, written as the benchmark writes its fifty.
std::string ArraySystem() {
    std::string s = "double x[8];";
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (j > 0) s += " + ";
            s += std::to_string(i == j ? 40 : (i * 7 + j * 3) % 10 + 1) + "*x[" + std::to_string(j) + "]";
        }
        s += " = " + std::to_string(i + 1) + ";";
    }
    return s;
}

// Rows that repeat others exactly, within the tolerance and just beyond it, in every pattern the
// repeat test tells apart: scaled up and down, negated, rows whose first values agree while a later
// one differs, a zero constant, tiny and huge values.  The ratios of the first two values fall in an
// order other than the rows'.
std::string RepeatedRows() {
    return "double a, b, c, d;"
           "3*a + 1*b + 2*c + 1*d = 4;"
           "1*a + 2*b + 3*c + 4*d = 5;"
           "2*a + 4*b + 6*c + 8*d = 10;"
           "2*a + 4.000000001*b + 6*c + 8*d = 10;"
           "0.5*a + 1*b + 1.5*c + 2*d = 2.5000000001;"
           "3*a + 6*b + 9*c + 12*d = 15.001;"
           "1*a + 2*b + 3.5*c + 4*d = 5;"
           "-1*a - 2*b - 3*c - 4*d = -5;"
           "1*a - 1*b + 0*c + 0*d = 0;"
           "4*a - 4*b + 0*c + 0*d = 0;"
           "6*a + 2*b + 4*c + 2*d = 8.00000000001;"
           "1e-120*a + 2e-120*b + 3e-120*c + 4e-120*d = 5e-120;"
           "1e150*a + 2e150*b + 3e150*c + 4e150*d = 5e150;"
           "0*a + 1*b + 1*c + 0*d = 1;"
           "0*a + 3*b + 3*c + 0*d = 3;"
           "0*a + 0*b + 1*c - 1*d = 2;";
}

// Array terms as spans break them: indices counting down, repeated, fractional, beyond the array,
// and stored, negated and whole coefficients mixed within a statement.
std::string ArraySpans() {
    return "double v[6];"
           "1*v[0] + 2*v[1] - 3*v[2] + 0.5*v[3] + 5*v[4] + 6*v[5] = 7;"
           "6*v[5] + 5*v[4] + 4*v[3] + 3*v[2] + 2*v[1] + 1*v[0] = 2;"
           "1*v[0] + 1*v[1] + 1*v[1] + 1*v[2] + 1*v[3] + 1*v[4] + 1*v[5] = 3;"
           "2*v[0] + 1*v[1.5] + 1*v[2] + 1*v[3] + 1*v[9] = 4;"
           "1*v[0] + 1*v[1] - 1*v[2] + 1*v[3] - 1*v[4] + 1*v[5] = 5;"
           "-2*v[0] + 7*v[1] + 1*v[2] + 1*v[3] + 1*v[4] - 0.25*v[5] = 6;";
}

struct Row {
    const char* topic;
    std::string script;
    bool statements;  // whether some statement is expected to hand its values over without running
    bool rows;        // whether some system is expected to have its rows written as they are read
    // Values set after the first solve; every statement then runs once more.
    std::vector<std::pair<const char*, double>> before = {};
    bool trace = false;
    bool quiet = false;  // calculation errors switched off
    // When set, the first equation's statement alone runs once more, from this stack height.
    std::int32_t stackHeight = 0;
};

const Row kRows[] = {
    {"two unknowns", "double x, y; x + y = 2; x - y = 0;", true, true},
    {"a repeated row is dropped", "double x; 2*x = 4; 2*x = 4;", true, true},
    {"negated coefficients, a negative ratio kept",
     "double x, y; 1*x = 1; -x = -1; -2*y + 3*x = -5; -x - 3*y = 2;", true, true},
    {"repeats within and beyond the tolerance, negative, with other zeros",
     "double x, y, z; 2*x + 3*y = 4; 4*x + 6.00000001*y = 8; 4*x + 6.0000001*y = 8.00000001; -2*x - 3*y = "
     "-4; "
     "0*x + 2*y + 1*z = 1; 2*x + 0*y + 3*z = 4; 2*x + 3.00000002*y + 0.000000005*z = 4;",
     true, true},
    // A repeat left in would be the pivot row, rounding the solution differently.
    {"an exact repeat of decimal fractions",
     "double x, y; 1.3*x + 2.1*y = 3; 2.6*x + 4.2*y = 6; 2.1*x - 0.35*y = 2.9750000000000005;", true, true},
    {"a repeat within the tolerance",
     "double x, y; 1.3*x + 2.1*y = 3; 2.6*x + 4.2000000001*y = 6; 2.1*x - 0.35*y = 2.9750000000000005;", true,
     true},
    {"repeats of tiny and huge values",
     "double x, y; 1e-200*x + 1e-200*y = 1e-200; 1*x + 1*y = 1; 1e150*x + 1.000000001e150*y = 1e150; "
     "1e-150*x - 3e-150*y = 0; 2e-150*x - 6e-150*y = 0;",
     true, true},
    {"stored doubles", "double x, y; 0.5*x + 1.25*y = 3; x - 2.5*y = -1.5; 1e300*x + 1e-300*y = 1e300;", true,
     true},
    {"one unknown twice in a term list", "double x, y; x + 2*x + y = 4; x - y = 0;", true, true},
    // A system of one equation gathers no other statement.
    {"too few equations pin the unknown of smallest magnitude",
     "double x, y; x + y = 2;",
     false,
     true,
     {{"x", 5}, {"y", 0.5}}},
    {"pinning by negative magnitudes",
     "double x, y, z; x + y + z = 2; x - z = 1;",
     true,
     true,
     {{"x", -0.25}, {"y", 4}, {"z", -3}}},
    {"contradicting equations are reported", "double x, y; x + y = 1; x + y = 2;", true, true},
    {"too few equations are reported", "double x, y, z; x + y + z = 1;", false, true},
    {"contradictions are quiet when calculation errors are off",
     "double x, y; x + y = 1; x + y = 2;",
     true,
     true,
     {},
     false,
     true},
    {"array elements", "double v[3]; v[0] + v[1] = 2; v[0] - v[1] = 0; 2 * v[2] = 3;", true, true},
    {"indices beyond the array, negative and between elements",
     "double w[4]; 1*w[5] = 4; w[-3] - w[9] = 1; w[1.75] + w[2.5] = 2; w[1] - w[2] = 0;", true, true},
    {"two dimensions",
     "double m[2][3]; m[0][0] + m[1][2] = 3; m[0][0] - m[1][2] = 1; m[1][5] + m[0][1] = 2; "
     "m[1][-1] - m[0][1] = 1; m[0][2] + m[1][0] + m[1][1] = 0; m[0][2] - m[1][0] = 1; m[1][0] - m[1][1] = 4;",
     true, true},
    {"a system like the benchmark's", ArraySystem(), true, true},
    {"rows repeating others", RepeatedRows(), true, true},
    {"array terms in and out of order", ArraySpans(), true, true},
    {"coefficients read from variables run their statements", "a = 3; double x, y; a*x + y = 7; x - y = 1;",
     true, true},
    {"computed coefficients and right-hand sides run their statements",
     "double x, y; (1/2)*x + y = 3; x - y = 2 + 3;", false, true},
    {"constant and computed statements in one system",
     "double k; k = 2; double x, y, z; x + y + z = 6; k*x - y = 0; 1*y - z = -1;", true, true},
    {"an equation under a false condition takes no part",
     "double x, y; int c; if (c) { x + y = 2; } x - y = 0;",
     false,
     true,
     {{"x", 3}, {"y", 5}}},
    {"an equation under a true condition", "double x, y; int c; c = 1; if (c) { x + y = 2; } x - y = 0;",
     true, true},
    {"traced statements all run", "double x, y; x + y = 2; x - y = 0;", false, true, {}, true},
    // The run the solve starts here is refused propagation, which reports: it must run.
    {"a stack near its limit",
     "double x, y; x + y = 2; x - y = 0;",
     false,
     true,
     {{"x", 7}},
     false,
     false,
     TExecDM::kPropagationLimit - 1},
};

struct Outcome {
    std::vector<std::string> variables;        // name, element type, dimensions and elements of each
    std::vector<std::vector<double>> doubles;  // the exact elements of the double variables
    std::vector<std::vector<double>> records;
    std::vector<std::int32_t> code;
    std::vector<std::string> lines;
    std::uint64_t statements = 0;
    std::uint64_t rows = 0;
};

class EquationShortcutsTest : public ScriptMachineTest {
protected:
    EquationShortcutsTest() {
        InstallHandler(OpEquation, GetOpHandler(OpEquation));
        RegisterEquationHandlers();
    }
    ~EquationShortcutsTest() override {
        EquationShortcuts() = TEquationShortcuts{};
        RunShared().ShowCalcErrors = showCalcErrors_;
    }

    Outcome RunEachWay(const Row& row, bool shortcuts) {
        EquationShortcuts().Enabled = shortcuts;
        forms.lines.clear();
        prog.CompileErrorFlag = false;
        RunShared().TraceSwitch = row.trace;
        RunShared().ShowCalcErrors = !row.quiet;
        const TEquationShortcuts before = EquationShortcuts();
        TObj& p = RunScript(row.script);
        const TEquationShortcuts compiled = EquationShortcuts();
        for (const auto& [name, value] : row.before) Variable(p, name)->Current.Doubles = {value};
        if (row.stackHeight > 0) {
            machine->StackHeight = row.stackHeight;
            Run(p, p.EquationList.at(0)->CodeIndex, CauseVariable);
            machine->StackHeight = 0;
            // Only what this run did counts.
            return OutcomeOf(p, compiled);
        }
        if (!row.before.empty()) prog.RunAllStatements(p, false);
        RunShared().TraceSwitch = false;
        return OutcomeOf(p, before);
    }

    Outcome OutcomeOf(TObj& p, const TEquationShortcuts& before) {
        Outcome out;
        out.statements = EquationShortcuts().StatementsTaken - before.StatementsTaken;
        out.rows = EquationShortcuts().SystemsWritten - before.SystemsWritten;
        for (std::size_t i = 0; i + 1 < p.VarList.size(); i += 2) {
            const TValData* v = p.VarList[i + 1].Value;
            const std::string& name = p.VarList[i].Text;
            if (!v || name.empty()) continue;
            std::string line =
                name + " type " + std::to_string(v->ElemType) + " dims " + std::to_string(v->DimCount) + ":";
            for (const std::string& e : Elements(p, name)) line += " " + e;
            out.variables.push_back(line);
            out.doubles.push_back(v->Current.Doubles);
        }
        for (const auto& e : p.EquationList) {
            out.records.push_back(e->Values);
            EXPECT_FALSE(e->Gathered || e->Evaluated);
        }
        out.code = p.CodeList;
        for (std::string line : forms.lines) {
            for (std::size_t at = line.find(p.Name); at != std::string::npos; at = line.find(p.Name, at + 1))
                line.replace(at, p.Name.size(), "p");
            out.lines.push_back(line);
        }
        return out;
    }

    const bool showCalcErrors_ = RunShared().ShowCalcErrors;

    static void ExpectSame(const Outcome& shortcut, const Outcome& general) {
        EXPECT_EQ(general.statements, 0u);
        EXPECT_EQ(general.rows, 0u);
        EXPECT_EQ(shortcut.variables, general.variables);
        EXPECT_EQ(shortcut.doubles, general.doubles);
        EXPECT_EQ(shortcut.records, general.records);
        EXPECT_EQ(shortcut.code, general.code);
        EXPECT_EQ(shortcut.lines, general.lines);
    }
};

TEST_F(EquationShortcutsTest, ShortcutsEndAsTheGeneralWayDoes) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.topic) + ": " + row.script);
        const Outcome general = RunEachWay(row, false);
        const Outcome shortcut = RunEachWay(row, true);
        ExpectSame(shortcut, general);

        EXPECT_EQ(shortcut.statements > 0, row.statements);
        EXPECT_EQ(shortcut.rows > 0, row.rows);
    }
}

TEST_F(EquationShortcutsTest, ReplacedHandlersAreLeftToTheMachine) {
    // A negation or an equation opcode handled by someone else must run.
    const Row row{"negations", "double x, y; -2*x + y = 1; -1*x - 3*y = 2;", false, true};
    const Outcome general = RunEachWay(row, false);
    InstallHandler(OpNegate, [](TExecDM& m) {
        const double v = EntryNumber(m.Stack[static_cast<std::size_t>(m.StackHeight - 1)]);
        m.Stack[static_cast<std::size_t>(m.StackHeight - 1)] = StackEntry::Double(-v);
    });
    const Outcome replaced = RunEachWay(row, true);
    EXPECT_EQ(replaced.statements, 0u);
    EXPECT_EQ(replaced.variables, general.variables);
}

TEST_F(EquationShortcutsTest, LinkedAndSummedUnknownsTakeTheGeneralRows) {
    // Two parts whose summed unknowns i and j meet at one junction; the values of i, k, j, n.
    const auto solve = [&](bool shortcuts, const std::string& scriptA) {
        board->Children.clear();
        EquationShortcuts().Enabled = shortcuts;
        const TEquationShortcuts before = EquationShortcuts();
        TObj& a = RunScript(scriptA);
        TObj& b = RunScript("double j, n; j + n = 0;");
        a.EquationList[0]->VarRefs[0] |= TEquationData::RefSummed;
        b.EquationList[0]->VarRefs[0] |= TEquationData::RefSummed;
        for (auto [part, name] : {std::pair<TObj*, const char*>{&a, "i"}, {&b, "j"}}) {
            part->Connectors.push_back(std::make_unique<TConnector>());
            part->Connectors.back()->Owner = part;
            part->Connectors.back()->BindVariableByName(name);
        }
        a.Connectors[0]->LinkTo(*b.Connectors[0], nullptr);
        // Values of their own first, so that a solve that ends early shows.
        Variable(a, "i")->Current.Doubles = {5};
        Variable(a, "k")->Current.Doubles = {7};
        Variable(b, "j")->Current.Doubles = {-2};
        Variable(b, "n")->Current.Doubles = {1};
        RunShared().ShowCalcErrors = true;
        forms.lines.clear();
        const std::uint64_t written = EquationShortcuts().SystemsWritten;
        Run(a, a.EquationList[0]->CodeIndex, CauseVariable);
        EXPECT_EQ(forms.lines, std::vector<std::string>{});
        // The linked system has aliases: its rows wait for the columns.
        EXPECT_EQ(EquationShortcuts().SystemsWritten, written);
        EXPECT_EQ(EquationShortcuts().StatementsTaken > before.StatementsTaken, shortcuts);
        std::vector<std::string> values;
        for (auto [part, name] : {std::pair<TObj*, const char*>{&a, "i"}, {&a, "k"}, {&b, "j"}, {&b, "n"}})
            values.push_back(Elements(*part, name).at(0));
        return values;
    };
    for (const bool shortcuts : {false, true}) {
        SCOPED_TRACE(shortcuts ? "shortcuts" : "general");
        // i + k = 4, i - k = 2: i = 3, k = 1; the junction gives j = -i = -3, then n = 3.
        EXPECT_EQ(solve(shortcuts, "double i, k; i + k = 4; i - k = 2;"),
                  (std::vector<std::string>{"3", "1", "-3", "3"}));
    }
    // Too few equations: an unknown is pinned and the rows are built again.
    const std::string pinned = "double i, k; i + k = 4;";
    EXPECT_EQ(solve(true, pinned), solve(false, pinned));
}

}  // namespace equation_shortcuts_test
}  // namespace tallisk::test
