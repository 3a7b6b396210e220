// A system of 50 linear equations in 50 unknowns, written as a script and solved by the machine
// (gathering every equation, building the matrix, eliminating), against a plain elimination of
// the same matrix in C++.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "expr/Prog.h"
#include "machine/EquationRun.h"
#include "machine/Exec.h"
#include "parts/Equation.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace {

using namespace tallisk;

constexpr int kUnknowns = 50;

int Coefficient(int i, int j) { return i == j ? 100 : (i * 7 + j * 3) % 10 + 1; }

std::string SystemScript() {
    std::string s = "double x[" + std::to_string(kUnknowns) + "];\n";
    for (int i = 0; i < kUnknowns; ++i) {
        for (int j = 0; j < kUnknowns; ++j) {
            if (j > 0) s += " + ";
            s += std::to_string(Coefficient(i, j)) + "*x[" + std::to_string(j) + "]";
        }
        s += " = " + std::to_string(i + 1) + ";\n";
    }
    return s;
}

class Board {
public:
    Board() {
        RegisterEquationHandlers();
        services_.Install<TProgServices>(prog_.PartServices());
        services_.Install<TMachineServices>(machine_.PartServices());
        services_.Install<TValDataServices>(machine_.ValueServices());
        root_ = std::make_unique<TObj>(nullptr, "Board", KindControl, -1);
        part_ = new TObj(root_.get(), "p", KindControl, -1);
        part_->ExprSource = SystemScript();
        prog_.CompileObject(*part_, true);
    }
    // Runs the first equation's statement: the whole system is gathered and solved.
    double Solve() {
        machine_.RunCode(*part_, part_->EquationList.at(0)->CodeIndex, RunSource{}, CauseVariable);
        const TValData* x = part_->VarList.at(1).Value;
        return x && !x->Current.Doubles.empty() ? x->Current.Doubles[0] : std::nan("");
    }

private:
    TProgF prog_;
    TExecDM machine_;
    platform::ServiceInstallations services_;
    std::unique_ptr<TObj> root_;
    TObj* part_ = nullptr;
};

// The peer: elimination with partial pivoting of the same dense matrix.  Its loops are short
// enough that where they land in the program moves its time by up to a fifth (14-18 us in builds
// of this same source): the function starts on a 64-byte line and its loops on 32-byte ones, the
// fastest of the placements measured, so that every build of the benchmark times the peer at
// its best.
#if defined(__GNUC__) && !defined(__clang__)
#define PEER_PLACEMENT __attribute__((noinline, aligned(64), optimize("align-loops=32")))
#else
#define PEER_PLACEMENT __attribute__((noinline, aligned(64)))
#endif
PEER_PLACEMENT double PeerSolve() {
    const int n = kUnknowns;
    std::vector<double> a(static_cast<std::size_t>(n * (n + 1)));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(i * (n + 1) + j)] = Coefficient(i, j);
        a[static_cast<std::size_t>(i * (n + 1) + n)] = i + 1;
    }
    auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r * (n + 1) + c)]; };
    for (int i = 0; i < n; ++i) {
        int best = i;
        for (int r = i + 1; r < n; ++r)
            if (std::fabs(at(r, i)) > std::fabs(at(best, i))) best = r;
        for (int c = 0; c <= n; ++c) std::swap(at(i, c), at(best, c));
        for (int r = i + 1; r < n; ++r) {
            const double f = at(r, i) / at(i, i);
            for (int c = i; c <= n; ++c) at(r, c) -= f * at(i, c);
        }
    }
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        double s = at(i, n);
        for (int k = i + 1; k < n; ++k) s -= at(i, k) * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    return x[0];
}

void BM_MachineEquations(benchmark::State& state) {
    Board board;
    for (auto _ : state) benchmark::DoNotOptimize(board.Solve());
}
void BM_PeerElimination(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PeerSolve());
}
BENCHMARK(BM_MachineEquations);
BENCHMARK(BM_PeerElimination);

}  // namespace

using tallisk::bench::Interleave;
using tallisk::bench::Print;

int main(int argc, char** argv) {
    tallisk::bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A block of 40 solves (about a millisecond) per side and round: the first solves of a block
    // find the caches as the other side left them, and a block this long leaves that a small part
    // of its time.  41 rounds, so that a few rounds that another program disturbed do not move
    // the medians.
    constexpr int kRuns = 40;
    constexpr int kRounds = 41;
    Board board;
    const double solved = board.Solve();
    if (std::fabs(solved - PeerSolve()) > 1e-9) std::printf("mismatch %.17g %.17g\n", solved, PeerSolve());
    const tallisk::bench::Comparison c = Interleave([&] { benchmark::DoNotOptimize(board.Solve()); },
                                                    [] { benchmark::DoNotOptimize(PeerSolve()); }, kRounds, kRuns);
    Print("equations_50", c);
    tallisk::bench::Goal("equations_50", c, 1.5);
    return 0;
}
