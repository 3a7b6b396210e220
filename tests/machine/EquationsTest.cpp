// Equations of scripts solved by the machine: systems within one part, through connectors, the
// pinning of free unknowns, and the reports of systems that cannot be solved.
#include <cmath>
#include <cstring>
#include <memory>

#include "MachineFixture.h"
#include "expr/Prog.h"
#include "machine/EquationRun.h"
#include "machine/EquationSolver.h"
#include "machine/ValueConv.h"
#include "parts/Connector.h"
#include "parts/Equation.h"

namespace tallisk::test {
namespace {

// The popped entry stays readable through AboveTop(), so callers read it after the pop, write
// their result into the same place and raise the height again. At height zero the height is left
// as it is.
void PopResolved(TExecDM& m) {
    if (m.StackHeight > 0) --m.StackHeight;
    if (m.AboveTop().Kind == SkReference || m.AboveTop().Kind == SkRange) m.ExpandRange();
}

void NegateForTests(TExecDM& m) {
    PopResolved(m);
    const double v = EntryNumber(m.AboveTop());
    m.AboveTop() = StackEntry::Double(-v);
    ++m.StackHeight;
}

// Operands come off in reverse order, the right one first. It must be copied out before the second
// pop, because that pop moves AboveTop() to the left operand. Two entries go in and one product
// comes out.
void MultiplyForTests(TExecDM& m) {
    PopResolved(m);
    const double right = EntryNumber(m.AboveTop());
    PopResolved(m);
    const double left = EntryNumber(m.AboveTop());
    m.AboveTop() = StackEntry::Double(left * right);
    ++m.StackHeight;
}

// The run causes of the statements that a test opcode marks.
std::vector<std::int32_t>& SeenCauses() {
    // Static, so that RecordCause, which is handed just the machine, can reach it. The fixture's
    // constructor empties it, or causes from an earlier test would be counted.
    static std::vector<std::int32_t> causes;
    return causes;
}

// Walks the run slots from the top of the stack downwards and records the cause of the first one
// that has a part, which is the innermost run. Outer runs are not recorded, and with no run on the
// stack nothing is added.
void RecordCause(TExecDM& m) {
    for (std::int32_t h = m.StackHeight - 1; h >= 0; --h) {
        if (m.RunSlots.Part[static_cast<std::size_t>(h)]) {
            SeenCauses().push_back(m.RunSlots.Cause[static_cast<std::size_t>(h)]);
            return;
        }
    }
}

class EquationsTest : public MachineTest {
protected:
    EquationsTest() {
        // The handler is fetched before RegisterEquationHandlers, so what is passed here is the
        // one in place before registration.
        InstallHandler(OpEquation, GetOpHandler(OpEquation));
        RegisterEquationHandlers();
        InstallHandler(OpNegate, NegateForTests);
        InstallHandler(OpMultiply, MultiplyForTests);
        InstallHandler(OpAdd, AddForTests);
        SeenCauses().clear();
    }

    // With `run` left false the part is compiled without running its statements, which lets a test
    // set starting values before the first solve. The message text is read just when the check
    // fails, so an empty list is not indexed.
    TObj& Scripted(const std::string& name, const std::string& script, bool run = false) {
        TObj& part = AddPart(name);
        part.ExprSource = script;
        prog.CompileObject(part, run);
        EXPECT_TRUE(board->MessageList.empty()) << board->MessageList[0].Text;
        return part;
    }
    // VarList holds pairs, a name entry followed by its value entry, and the lookup gives the
    // place of the name; hence the + 1.
    static TValData& Var(TObj& part, const std::string& name) {
        const int i = TProgF::LookupVariable(part, name);
        EXPECT_GE(i, 0) << name;
        return *part.VarList[static_cast<std::size_t>(i) + 1].Value;
    }
    static double Number(TObj& part, const std::string& name) {
        return Var(part, name).Current.Doubles.at(0);
    }
    // Runs the statement of equation `e` of the part, as a change of one of its operands does.
    void RunEquation(TObj& part, std::size_t e) {
        // One run is enough for a whole system: the solve it starts brings in the other equations
        // tied to this one, so a test may start from whichever equation it likes.
        Run(part, part.EquationList.at(e)->CodeIndex, CauseVariable);
    }
    const std::vector<std::string>& Lines() const { return forms.lines; }

    TProgF prog;
};

TEST_F(EquationsTest, SolvesTheSystemsOfOnePart) {
    struct Case {
        const char* script;
        std::vector<std::pair<const char*, double>> before;
        std::vector<std::pair<const char*, double>> after;
    };
    // Pinning compares magnitudes: with x = 5 and y = 0.5, y goes to 0 and x takes the whole 2. In
    // the last case a = b and c = 2*b turn the first equation into 4*b = 6, so b is 1.5 and c is
    // 3.
    const Case cases[] = {
        {"double x, y; x + y = 2; x - y = 0;", {}, {{"x", 1}, {"y", 1}}},
        // The second row repeats the first and is dropped.
        {"double x; 2*x = 4; 2*x = 4;", {}, {{"x", 2}}},
        // A negative ratio is no repetition; the system still solves.
        {"double x; 1*x = 1; -x = -1;", {}, {{"x", 1}}},
        // Too few equations: the unknown of smallest magnitude is pinned to 0.
        {"double x, y; x + y = 2;", {{"x", 5}, {"y", 0.5}}, {{"x", 2}, {"y", 0}}},
        {"double x, y; x + y = 2;", {{"x", -0.25}, {"y", 4}}, {{"x", 0}, {"y", 2}}},
        {"double a, b, c; a + b + c = 6; a - b = 0; 2*b - c = 0;", {}, {{"a", 1.5}, {"b", 1.5}, {"c", 3}}},
    };
    for (const Case& c : cases) {
        // The cases reuse the part name A, so the previous part is removed first.
        board->Children.clear();
        TObj& a = Scripted("A", c.script);
        for (const auto& [name, value] : c.before) Var(a, name).Current.Doubles = {value};
        RunEquation(a, 0);
        for (const auto& [name, value] : c.after)
            EXPECT_DOUBLE_EQ(Number(a, name), value) << c.script << " " << name;
        EXPECT_TRUE(Lines().empty()) << c.script;
        EXPECT_EQ(machine->StackHeight, 0) << c.script;
        // Gathered and Evaluated on the records, and ValGathered on the values below, are marks of
        // a solve in progress; they have to be gone when it ends.
        for (const auto& e : a.EquationList) EXPECT_FALSE(e->Gathered || e->Evaluated) << c.script;
        for (std::size_t i = 1; i < a.VarList.size(); i += 2) {
            if (a.VarList[i].Value) {
                EXPECT_FALSE(a.VarList[i].Value->Flags & ValGathered) << c.script;
            }
        }
    }
}

TEST_F(EquationsTest, CompiledAndRunTogetherAndValuesKept) {
    TObj& a = AddPart("A");
    a.ExprSource = "double x, y; 2*x + 3*y = 10; x - y = 0;";
    prog.CompileObject(a, true);
    EXPECT_DOUBLE_EQ(Number(a, "x"), 2);
    EXPECT_DOUBLE_EQ(Number(a, "y"), 2);
    // The record keeps the values its statement handed over: coefficients, then the constant.
    EXPECT_EQ(a.EquationList[0]->Values, (std::vector<double>{2, 3, 10}));
    // A subtraction is kept as a negative coefficient: x - y = 0 becomes 1, -1, 0.
    EXPECT_EQ(a.EquationList[1]->Values, (std::vector<double>{1, -1, 0}));
}

TEST_F(EquationsTest, ArrayElementsAsUnknowns) {
    TObj& a = Scripted("A", "double v[3]; v[0] + v[1] = 2; v[0] - v[1] = 0; 2 * v[2] = 3;", true);
    // Overwrites the solution found at compile time, so the expected values must come from the
    // next run.
    Var(a, "v").Current.Doubles = {7, 7, 7};
    // The third equation shares no element with the one run here, just the array, and is still
    // solved: v[2] goes from 7 to 1.5.
    RunEquation(a, 1);
    EXPECT_EQ(Var(a, "v").Current.Doubles, (std::vector<double>{1, 1, 1.5}));

    // Indices beyond the array are held to its last element.
    TObj& b = Scripted("B", "double w[2]; 1*w[5] = 4; w[-3] - w[9] = 1;", true);
    // w[5] and w[9] mean w[1], and w[-3] means w[0]. So w[1] = 4, and w[0] - 4 = 1 gives 5.
    Var(b, "w").Current.Doubles = {0, 0};
    RunEquation(b, 0);
    EXPECT_EQ(Var(b, "w").Current.Doubles, (std::vector<double>{5, 4}));
}

TEST_F(EquationsTest, ChangedUnknownsAreNotifiedWithTheEquationCause) {
    TObj& a = Scripted("A", "double x, y; x + y = 2; x - y = 0;");
    TObj& watcher = AddPart("W");
    // OpStr2 serves as a marker here: its handler is replaced by one that notes the cause, and the
    // watcher's one statement consists of it.
    InstallHandler(OpStr2, RecordCause);
    const std::int32_t statement = CodeBuilder(watcher.CodeList).Statement({OpStr2});
    DependsOn(Var(a, "x"), watcher, statement);

    RunEquation(a, 1);
    EXPECT_EQ(SeenCauses(), (std::vector<std::int32_t>{CauseEquationVariable}));
    // Solving again to the same values changes nothing and notifies nobody.
    RunEquation(a, 0);
    EXPECT_EQ(SeenCauses().size(), 1u);
}

TEST_F(EquationsTest, UnsolvableSystemsAreReportedAndChangeNothing) {
    struct Case {
        const char* script;
        const char* text;
        std::vector<std::string> terms;
    };
    // The last case is a contradiction without equal rows: doubling its first equation gives 2*x -
    // 5*y = -2, against 4 in the second. One equation in two unknowns is solved by pinning in the
    // tests above; in three it is reported.
    const Case cases[] = {
        {"double x, y; x + y = 1; x + y = 2;",
         "方程式計算エラー(式に矛盾があります)",
         {" << 1*x+1*y = 1 >>", " << 1*x+1*y = 2 >>"}},
        {"double x, y, z; x + y + z = 1;",
         "方程式計算エラー(式が不足しています)",
         {" << 1*x+1*y+1*z = 1 >>"}},
        {"double x, y; x - 2.5*y = -1; 2*x - 5*y = 4;",
         "方程式計算エラー(式に矛盾があります)",
         {" << 1*x-2.5*y = -1 >>", " << 2*x-5*y = 4 >>"}},
    };
    for (const Case& c : cases) {
        board->Children.clear();
        forms.lines.clear();
        TObj& a = Scripted("A", c.script);
        // A value of its own for x, so that a solve that fails but still writes would show.
        Var(a, "x").Current.Doubles = {0.75};
        RunEquation(a, 0);
        EXPECT_EQ(Number(a, "x"), 0.75) << c.script;
        // One line for each equation and a closing line with the reason. This is an ASSERT because
        // the loop below indexes the lines.
        ASSERT_EQ(Lines().size(), c.terms.size() + 1) << c.script;
        for (std::size_t i = 0; i < c.terms.size(); ++i) {
            const std::string& line = Lines()[i];
            EXPECT_EQ(line.rfind("? Board/A", 0), 0u) << line;
            EXPECT_NE(line.find("(1)"), std::string::npos) << line;
            // Compares the end of the line with the expected terms; std::min keeps the start from
            // wrapping below zero when the line is shorter than they are.
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.terms[i].size())), c.terms[i]);
        }
        EXPECT_EQ(Lines().back(), std::string("Board/A >> ") + c.text);
        for (const auto& e : a.EquationList) EXPECT_FALSE(e->Gathered || e->Evaluated);
    }

    // With calculation errors switched off nothing is shown.
    board->Children.clear();
    forms.lines.clear();
    RunShared().ShowCalcErrors = false;
    TObj& quiet = Scripted("A", "double x, y; x + y = 1; x + y = 2;");
    RunEquation(quiet, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(EquationsTest, AnEquationUnderAFalseConditionTakesNoPart) {
    TObj& a = Scripted("A", "double x, y; int c; if (c) { x + y = 2; } x - y = 0;");
    Var(a, "x").Current.Doubles = {3};
    Var(a, "y").Current.Doubles = {5};
    prog.RunAllStatements(a, false);
    // Alone, x - y = 0 pins x (the smaller magnitude) and gives y = x = 0.
    EXPECT_EQ(Number(a, "x"), 0);
    EXPECT_EQ(Number(a, "y"), 0);

    // c is declared int, so its value lies in Ints. With the condition true both equations count:
    // x = y and x + y = 2 give 1 and 1.
    Var(a, "c").Current.Ints = {1};
    prog.RunAllStatements(a, false);
    EXPECT_DOUBLE_EQ(Number(a, "x"), 1);
    EXPECT_DOUBLE_EQ(Number(a, "y"), 1);
}

TEST_F(EquationsTest, LinkedUnknownsOfTwoPartsAreOneUnknown) {
    TObj& a = Scripted("A", "double p, r; p + r = 3; p - r = 1;");
    TObj& b = Scripted("B", "double q, s; q + s = 5;");
    auto connect = [](TObj& part, const std::string& name) -> TConnector& {
        // Connectors are held by unique_ptr, so the reference returned here stays good when the
        // vector grows.
        part.Connectors.push_back(std::make_unique<TConnector>());
        TConnector& c = *part.Connectors.back();
        c.Owner = &part;
        c.BindVariableByName(name);
        return c;
    };
    TConnector& left = connect(a, "p");
    TConnector& right = connect(b, "q");
    left.LinkTo(right, nullptr);

    // Starts from B, whose single equation has two unknowns. A's equations must come in through
    // the link to give p = q = 2 and s = 3; without them an unknown would be pinned to 0.
    RunEquation(b, 0);
    EXPECT_DOUBLE_EQ(Number(a, "p"), 2);
    EXPECT_DOUBLE_EQ(Number(a, "r"), 1);
    EXPECT_DOUBLE_EQ(Number(b, "q"), 2);
    EXPECT_DOUBLE_EQ(Number(b, "s"), 3);
    EXPECT_FALSE(Var(a, "p").Flags & ValGathered);
}

TEST_F(EquationsTest, SummedTermsMeetAtAJunction) {
    // Two parts whose summed unknowns are linked: their sum is held at 0.
    TObj& a = Scripted("A", "double i, k; i + k = 4; i - k = 2;");
    TObj& b = Scripted("B", "double j, n; j + n = 0;");
    // Mark the terms on i and j as summed, as a stored record may.
    a.EquationList[0]->VarRefs[0] |= TEquationData::RefSummed;
    // The mark is or-ed in, which keeps the rest of the reference. Without it the linked i and j
    // would be one unknown, as in the test above, and j would be 3 instead of -3.
    b.EquationList[0]->VarRefs[0] |= TEquationData::RefSummed;
    for (auto [part, name] : {std::pair<TObj*, const char*>{&a, "i"}, {&b, "j"}}) {
        part->Connectors.push_back(std::make_unique<TConnector>());
        part->Connectors.back()->Owner = part;
        part->Connectors.back()->BindVariableByName(name);
    }
    a.Connectors[0]->LinkTo(*b.Connectors[0], nullptr);
    RunEquation(a, 0);
    // i + k = 4, i - k = 2: i = 3, k = 1; the junction gives j = -i = -3, then n = 3.
    EXPECT_DOUBLE_EQ(Number(a, "i"), 3);
    EXPECT_DOUBLE_EQ(Number(a, "k"), 1);
    EXPECT_DOUBLE_EQ(Number(b, "j"), -3);
    EXPECT_DOUBLE_EQ(Number(b, "n"), 3);
}

TEST_F(EquationsTest, EliminationOutcomes) {
    struct Case {
        const char* what;
        std::vector<double> rows;
        int columns;
        int result;
        std::vector<double> x;
    };
    // Rows lie one after another, and `columns` counts the constant too. Results are 0 for solved,
    // -1 for too few independent rows and 1 for a contradiction. Small coefficients are judged by
    // their sum: 6e-9 + 6e-9 passes 1e-8, so a constant of 1 is accepted, while 3e-9 + 4e-9 falls
    // short and contradicts it.
    const Case cases[] = {
        {"solved", {1, 1, 2, 1, -1, 0}, 3, 0, {1, 1}},
        {"pivot exchange", {0, 2, 4, 3, 0, 6}, 3, 0, {2, 2}},
        {"too few rows", {1, 1, 2}, 3, -1, {}},
        {"dependent rows", {1, 1, 2, 2, 2, 4}, 3, -1, {}},
        {"contradiction beyond the unknowns", {1, 2, 1, 3}, 2, 1, {}},
        {"a difference beyond the unknowns within 1e-8", {1, 2, 1, 2 + 5e-9}, 2, 0, {2}},
        {"small values summing past 1e-8", {6e-9, 6e-9, 1, 0, 1, 0}, 3, 0, {1 / 6e-9, 0}},
        {"small values short of 1e-8, a constant beyond", {3e-9, 4e-9, 1, 0, 4e-9, 1}, 3, 1, {}},
        {"no unknowns, non-zero constant", {5}, 1, 1, {}},
        {"pivot below 1e-8 of the first", {1, 0, 1, 0, 1e-9, 1}, 3, -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> rows = c.rows;
        std::vector<double> x;
        EXPECT_EQ(GaussSolve(rows, c.columns, x), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(x, c.x) << c.what;
        }
    }
}

// Elimination one row at a time, in row order, as the textbook writes it: the solver changes
// several rows per pass over the pivot row, and must end with the same bits.
int EliminateRowByRow(std::vector<double> rows, int m, std::vector<double>& x) {
    const auto width = static_cast<std::size_t>(m);
    const std::size_t count = rows.size() / width;
    auto at = [&](std::size_t r, int c) -> double& { return rows[r * width + static_cast<std::size_t>(c)]; };
    x.assign(static_cast<std::size_t>(m - 1), 0.0);
    // Smallest pivot accepted so far, raised to 1e-8 of the largest pivot met. After a pivot of 1,
    // one of 1e-9 is refused.
    double e = 0;
    for (int i = 0; i + 1 < m; ++i) {
        const auto p = static_cast<std::size_t>(i);
        std::size_t best = p;
        double c = 0;
        // The strict comparison keeps the earliest row among equals and passes over NaN.
        for (std::size_t r = p; r < count; ++r)
            if (std::fabs(at(r, i)) > c) c = std::fabs(at(r, i)), best = r;
        // Also stops when there are fewer rows than unknowns: the search then finds no row and c
        // stays 0, so row p is not touched.
        if (!(c > e)) return -1;
        if (1e-8 * c > e) e = 1e-8 * c;
        for (int k = 0; k < m; ++k) std::swap(at(best, k), at(p, k));
        for (std::size_t r = p + 1; r < count; ++r) {
            // Negative zero counts as zero here. Skipping matters for the bits: 0 times an
            // infinity in the pivot row would put NaN into a row that should stay unchanged.
            if (at(r, i) == 0) continue;
            const double f = at(r, i) / at(p, i);
            for (int k = i + 1; k < m; ++k) at(r, k) -= f * at(p, k);
            at(r, i) = 0;
        }
    }
    // Runs from the last unknown back, since each sum needs the x values of the later columns. A
    // pivot of at most 1e-80, or NaN, leaves its x at 0.
    for (int i = m - 2; i >= 0; --i) {
        const auto r = static_cast<std::size_t>(i);
        if (!(std::fabs(at(r, i)) > 1e-80)) continue;
        double sum = at(r, m - 1);
        for (int k = i + 1; k + 1 < m; ++k) sum -= at(r, k) * x[static_cast<std::size_t>(k)];
        x[r] = sum / at(r, i);
    }
    // Looks at pivot rows as well as surplus ones: a constant beyond 1e-8 whose coefficients sum
    // to less than 1e-8 is a contradiction. With m = 1 there are no coefficients, so the constant
    // alone decides.
    for (std::size_t r = 0; r < count; ++r) {
        if (!(std::fabs(at(r, m - 1)) > 1e-8)) continue;
        double sum = 0;
        for (int k = 0; k + 1 < m && sum < 1e-8; ++k) sum += std::fabs(at(r, k));
        if (sum < 1e-8) return 1;
    }
    return 0;
}

TEST_F(EquationsTest, EliminationEndsBitForBitAsRowByRow) {
    // Rows with zeros in the pivot column between the ones that change (odd and even counts of
    // them), negative zeros, repeated rows, infinities and NaNs, square and with extra rows.
    std::uint32_t seed = 12345;
    // A fixed seed and unsigned wrap-around give the same cases on each run, so a reported case
    // number can be reproduced.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int t = 0; t < 4000; ++t) {
        const int unknowns = 1 + static_cast<int>(next() % 14);
        const int m = unknowns + 1;
        const int count = unknowns + static_cast<int>(next() % 3);
        std::vector<double> rows(static_cast<std::size_t>(count * m));
        for (double& v : rows) {
            const unsigned kind = next() % 1000;
            // Of a thousand draws about 300 give zero, 40 negative zero, 110 a whole number from 0
            // to 2, two an infinity and one NaN; the rest are sevenths, whose rounding exposes a
            // changed order of operations.
            v = kind < 300 ? 0.0 : kind < 340 ? -0.0 : kind < 450 ? static_cast<double>(next() % 3)
                : kind < 452 ? INFINITY : kind < 453 ? NAN : (static_cast<double>(next() % 2000) - 1000) / 7;
        }
        // In about a quarter of the larger cases the last row becomes a copy of the first, which
        // makes a square system dependent and leaves one with extra rows merely redundant.
        if (count > 2 && next() % 4 == 0)
            std::copy_n(rows.begin(), m, rows.begin() + m * static_cast<std::ptrdiff_t>(count - 1));
        std::vector<double> expectedX, x;
        const int expected = EliminateRowByRow(rows, m, expectedX);
        std::vector<double> solved = rows;
        ASSERT_EQ(GaussSolve(solved, m, x), expected) << "case " << t;
        if (expected != 0) continue;
        ASSERT_EQ(x.size(), expectedX.size());
        // Compares bytes, because == would take 0.0 and -0.0 as equal and a NaN as different from
        // itself.
        ASSERT_EQ(std::memcmp(x.data(), expectedX.data(), x.size() * sizeof(double)), 0) << "case " << t;
    }
}

TEST_F(EquationsTest, RecordsWithDamagedValuesStayInsideTheirStatement) {
    TObj& a = Scripted("A", "double x, y; x + y = 2; x - y = 0;");
    // A record asking for more values than its statement pushes reads nothing of the outer run.
    a.EquationList[0]->ValueCount = 40000;
    // The second record now has one reference more than its statement has terms.
    a.EquationList[1]->VarRefs.push_back(0x00FFFFFE);
    RunEquation(a, 0);
    // No solution is expected of the damaged records; what counts is that the stack is level again
    // and the gathering mark is cleared.
    EXPECT_EQ(machine->StackHeight, 0);
    EXPECT_FALSE(a.EquationList[0]->Gathered);
}

}  // namespace
}  // namespace tallisk::test
