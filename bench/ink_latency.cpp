// Ink latency inside the engine: from a pointer move to the stroke's pixels in the window's backing
// picture, on a 1920 x 1080 page whose layer already holds 10,000 strokes.  Each sample is one move
// handled by the engine plus the render of the invalidated rectangle into the backing picture.  The
// window-level figure (X events in, screen pixels out) is bench/ink_window.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Millis.h"
#include "board/BoardWindow.h"
#include "board/LayerPixel.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr int kStrokes = 10000, kMoves = 10000;

// The window's backing picture: presenting copies the composed rectangle into it.
class BackingWindow final : public TBoardWindowServicesNone {
public:
    BackingWindow() : backing(IntRect{0, 0, kWidth, kHeight}) {}
    void PresentImage(const TImg& image, const IntRect& rect) override {
        for (std::int32_t y = rect.top; y < rect.bottom; ++y)
            std::copy_n(image.Row(y - rect.top), rect.Width(), backing.Row(y) + rect.left);
    }
    bool ShowsBoard() override { return true; }
    TImg backing;
};

struct Scene {
    Scene() {
        platform::InstallClock(&clock);
        folder = platform::SystemTempFolder() + "/tallisk-bench-ink";
        platform::MakeDirectories(folder);
        ProgramTempFolder = folder;
        fileM = std::make_unique<TFileM>();
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = kWidth;
        board->Height = kHeight;
        while (board->PageCount() < 1) board->InsertPage(0, "", -1);
        DrawingToolsOn = true;
        SetBoardWindowServices(&window);
        engine = std::make_unique<TQzExeDM>();
        engine->AttachBoard(board.get());
        TImg parts(IntRect{0, 0, kWidth, kHeight});
        parts.Fill(0xFFFFFFFFu);
        engine->UpdateViewImage(&parts, 0, 0, kWidth, kHeight, kWidth, kHeight);
        engine->RenderPending();
        engine->PenKind[1] = 1;
        engine->PenSize[1] = 4;  // a 10-pixel pen
        engine->PenColour[1] = 0x00204080;
        // The page already holds many strokes.  Each starts with the pen selected and well after the
        // last release, so that no press lands on a tool button, switches tools or counts as a
        // second tap.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), step(-30, 30);
        for (int s = 0; s < kStrokes; ++s) {
            int px = x(random), py = y(random);
            BeginPenStroke(px, py);
            for (int m = 0; m < 4; ++m) {
                px = std::clamp(px + step(random), 0, kWidth - 1);
                py = std::clamp(py + step(random), 0, kHeight - 1);
                clock.Advance(8);
                engine->PointerMove(px, py, 1, nullptr);
            }
            engine->PointerUp(px, py, 1, nullptr);
            engine->RenderPending();
        }
    }
    ~Scene() {
        engine.reset();
        SetBoardWindowServices(nullptr);
        board.reset();
        fileM.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
        platform::InstallClock(nullptr);
    }

    void BeginPenStroke(int x, int y) {
        clock.Advance(2000);
        engine->SetTool(ToolPenFirst);
        engine->PointerDown(x, y, 1, nullptr);
    }

    // One stroke of `moves` moves across the page; the time of each move until its pixels are in
    // the backing picture, in milliseconds.
    std::vector<double> Stroke(int moves, int* lastX = nullptr, int* lastY = nullptr) {
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(moves));
        double angle = 0;
        int px = kWidth / 2, py = kHeight / 2;
        BeginPenStroke(px, py);
        engine->RenderPending();
        if (!IsPenSlot(engine->ActiveTool) || engine->DragState < DragPenFirst ||
            engine->DragState > DragPenLast) {
            std::fprintf(stderr, "ink_latency: the measured stroke is not a pen stroke (tool %d, drag %d)\n",
                         engine->ActiveTool, engine->DragState);
            std::exit(1);
        }
        for (int i = 0; i < moves; ++i) {
            angle += 0.05;
            px = std::clamp(px + static_cast<int>(std::lround(4 * std::cos(angle))), 20, kWidth - 20);
            py = std::clamp(py + static_cast<int>(std::lround(3 * std::sin(angle * 0.7))), 20, kHeight - 20);
            clock.Advance(4);
            const auto start = std::chrono::steady_clock::now();
            engine->PointerMove(px, py, 1, nullptr);
            engine->RenderPending();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        engine->PointerUp(px, py, 1, nullptr);
        engine->RenderPending();
        if (lastX) *lastX = px;
        if (lastY) *lastY = py;
        return times;
    }

    platform::HeadlessUi ui;
    platform::FakeClock clock;
    std::string folder;
    std::unique_ptr<TFileM> fileM;
    std::unique_ptr<TObj> board;
    BackingWindow window;
    std::unique_ptr<TQzExeDM> engine;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_InkMove(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(scene.Stroke(100));
}
BENCHMARK(BM_InkMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& scene = TheScene();
    std::int64_t inked = 0;
    for (std::int64_t i = 0; i < std::int64_t{kWidth} * kHeight; ++i)
        inked += scene.engine->LayerPixels[i] >= 64;
    int x = 0, y = 0;
    const std::vector<double> times = scene.Stroke(kMoves, &x, &y);
    if (scene.window.backing.Row(y)[x] != LayerPixelToArgb(ColorToLayerPixel(0x00204080))) {
        std::fprintf(stderr, "ink_latency: the stroke did not reach the backing picture\n");
        return 1;
    }
    std::printf("ink pixels on the page before the measured stroke: %lld\n", static_cast<long long>(inked));
    std::printf("time ink_latency_p50 %.3f\n", tallisk::bench::Percentile(times, 0.50));
    std::printf("time ink_latency_p99 %.3f\n", tallisk::bench::Percentile(times, 0.99));
    std::printf("time ink_latency_max %.3f\n", *std::max_element(times.begin(), times.end()));
    tallisk::bench::Goal("ink_engine_p50", tallisk::bench::Percentile(times, 0.50), 0.1);
    benchmark::Shutdown();
    return 0;
}
