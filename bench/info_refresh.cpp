// The information window's live refresh on the root of the run benchmark's 1,000-part board (its
// name list holds every part, its message list scans the referrers), against one run step of the
// same board, interleaved.  A refresh runs on every main-loop tick while the window shows, so it
// must stay well under the 10 ms of a tick.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include "Millis.h"
#include "RunBoard.h"
#include "editors/HintEdit.h"

namespace {

class QuietHost final : public tallisk::THintEditHost {
public:
    void ShowPartInSearch(tallisk::TObj&) override {}
    void ShowPartSearch() override {}
    void ShowMessageWindow() override {}
    void QueueMessageLine(const std::string&) override {}
};

struct Window {
    tallisk::bench::RunBoard board{false};
    QuietHost host;
    tallisk::THintEditF info{host, nullptr};

    Window() {
        info.show();
        info.SetObj(board.root.get());
    }
    // The tick's live refresh: properties, names and messages, without a full reload.
    void Refresh() { info.UpdateDispTimerTimer(); }
};

void BM_InfoRefresh(benchmark::State& state) {
    Window window;
    for (auto _ : state) window.Refresh();
}
BENCHMARK(BM_InfoRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tallisk::bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Window window;
    constexpr int kRounds = 21, kRuns = 50;
    std::printf("time info_refresh_1000 %.4f\n",
                tallisk::bench::Millis([&] { window.Refresh(); }, kRuns) / kRuns);
    const tallisk::bench::Comparison c =
        tallisk::bench::Interleave([&] { window.Refresh(); }, [&] { window.board.Step(); }, kRounds, kRuns);
    tallisk::bench::Print("info_refresh", c);
    tallisk::bench::Goal("info_refresh_1000", c.Ours, 10.0);
    return 0;
}
