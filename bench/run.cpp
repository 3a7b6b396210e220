// One run step of a board with 1,000 parts of which 100 have step handlers that assign a delayed
// value read by a second statement, through the real compiler, machine and run engine; then the same
// board with every part running a page animation through 3 pages.  A step must stay well under the
// 10 ms of one main-loop tick; the animated board's step well under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Millis.h"
#include "RunBoard.h"

namespace {

// One board at a time: the engine and the service slots are the program's singletons.
void Steps(benchmark::State& state, bool animated) {
    tallisk::bench::RunBoard board(animated);
    for (auto _ : state) benchmark::DoNotOptimize(board.Step());
    state.counters["steps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RunStep(benchmark::State& state) { Steps(state, false); }
void BM_RunStepAnimated(benchmark::State& state) { Steps(state, true); }
BENCHMARK(BM_RunStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunStepAnimated)->Unit(benchmark::kMicrosecond);

// Milliseconds per step over `rounds` steps.
double MsPerStep(bool animated, int rounds) {
    tallisk::bench::RunBoard board(animated);
    const std::size_t handlers = board.run->StepHandlers ? board.run->StepHandlers->size() : 0;
    const std::size_t moving = board.run->AnimatedParts ? board.run->AnimatedParts->size() : 0;
    std::fprintf(stderr, "step handlers: %zu, animated parts: %zu\n", handlers, moving);
    return tallisk::bench::Millis([&] { board.Step(); }, rounds) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    constexpr int kRounds = 1000;
    std::printf("time run_step %.4f\n", MsPerStep(false, kRounds));
    std::printf("time run_step_animated %.4f\n", MsPerStep(true, kRounds));
    return 0;
}
