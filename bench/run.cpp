// One run step of a board with 1,000 parts of which 100 have step handlers that assign a delayed
// value read by a second statement, through the real compiler, machine and run engine; then the same
// board with every part running a page animation through 3 pages.  A step must stay well under the
// 10 ms of one main-loop tick; the animated board's step well under 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Millis.h"
#include "expr/Prog.h"
#include "machine/Exec.h"
#include "machine/Operators.h"
#include "parts/Obj.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "run/RunStartup.h"
#include "run/SimMain.h"

namespace {

constexpr int kParts = 1000;
constexpr int kHandlers = 100;

struct Board {
    tallisk::platform::HeadlessUi ui;
    tallisk::TProgF prog;
    tallisk::TExecDM machine;
    std::unique_ptr<tallisk::TSimMainF> run = std::make_unique<tallisk::TSimMainF>();
    tallisk::TSimMainLinks links{*run};
    tallisk::platform::ServiceInstallations services;
    std::unique_ptr<tallisk::TObj> root =
        std::make_unique<tallisk::TObj>(nullptr, "Board", tallisk::KindControl, -1);

    explicit Board(bool animated) {
        // As the program's start-up installs them.
        services.Install<tallisk::TProgServices>(prog.PartServices());
        services.Install<tallisk::TMachineServices>(machine.PartServices());
        services.Install<tallisk::TValDataServices>(machine.ValueServices());
        services.Install<tallisk::TSimMainServices>(links);
        services.Install<tallisk::TCompilerRunEngine>(links);
        services.Install<tallisk::TMachineRunEngine>(links);
        services.Install<tallisk::TCommandRunEngine>(links);
        tallisk::RegisterOperatorHandlers();
        tallisk::TSimMainF& engine = *run;
        for (int i = 0; i < kParts; ++i) {
            std::string name = "P";
            name += std::to_string(i);
            auto* part = new tallisk::TObj(root.get(), name, tallisk::KindControl, -1);
            part->X = i % 40 * 20;
            part->Y = i / 40 * 20;
            if (animated) {
                // Three pages of 1000 ms, looping from the run start on.
                part->InsertPage(1, "2", -1);
                part->InsertPage(2, "3", -1);
                part->Settings.SetDefaultPageTime(1000);
                part->Settings.AnimModeCode() = 1;
                part->Settings.LoopAnim() = 1;
            }
            if (i % (kParts / kHandlers) == 0) {
                // One step handler; its delayed value commits at the next step and runs the second
                // statement as its dependent.
                part->ExprSource = "c #= @simtime;\nt = c * 2;\n";
            }
        }
        for (auto& child : root->Children) {
            if (!child->ExprSource.empty()) prog.CompileObject(*child, false);
        }
        engine.BeginRun(*root);
        engine.SimMainLoopTimerTimer();  // the run start's resynchronisation
    }
    ~Board() { run->ResetRun(true, true); }

    std::uint32_t Step() {
        tallisk::TSimMainF& engine = *run;
        // 10 ms since the previous tick at 100 %: exactly one step; the tick's pause only moves
        // the fake clock.
        engine.LastTickTime = ui.clock.MsOfDay() - 10;
        engine.RunTick();
        return engine.SimTime;
    }
};

// One board at a time: the engine and the service slots are the program's singletons.
void Steps(benchmark::State& state, bool animated) {
    Board board(animated);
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
    Board board(animated);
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
