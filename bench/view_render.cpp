// A full view render: the main window composes a 1920 x 1080 page of 200 image parts (64 x 64,
// with alpha) and the drawing engine lays a full page layer over it and presents the result in
// the window's backing image, the way the update cycle repaints the whole client area.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "mainwindow/BoardView.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/QzExeLink.h"
#include "parts/Obj.h"
#include "parts/ObjData.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kParts = 200;
constexpr int kSide = 64;

// A 64 x 64 picture: a coloured disc with a soft edge on a transparent square.
TImg Picture(int n) {
    TImg image(kSide, kSide);
    const std::uint32_t colour = 0x00102030u * static_cast<std::uint32_t>(n % 7 + 1) & 0x00FFFFFFu;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2, dy = y - kSide / 2;
            const int d = dx * dx + dy * dy;
            const std::uint32_t alpha = d < 24 * 24   ? 255u
                                        : d < 32 * 32 ? 255u * (32 * 32 - d) / (32 * 32 - 24 * 24)
                                                      : 0u;
            image.Row(y)[x] = alpha << 24 | colour;
        }
    return image;
}

class Host final : public TBoardViewHost {
public:
    std::int32_t ClientWidth() override { return kWidth; }
    std::int32_t ClientHeight() override { return kHeight; }
    void ShowBackingRect(const IntRect&) override {}
    void ExecuteCommand(const TEventData&) override {}
    void ResetInputState() override {}
    void ReplayPointerMove() override {}
};

// The window as the engine sees it: it shows the board and takes the composed pictures.
class Window final : public TBoardWindowServices {
public:
    explicit Window(TBoardView& view) : view_(view) { SetBoardWindowServices(this); }
    ~Window() override { SetBoardWindowServices(nullptr); }
    bool ShowsBoard() override { return true; }
    void PresentImage(const TImg& image, const IntRect& rect) override { view_.Present(image, rect); }
    TBoardViewTransform ViewTransform() override {
        return {static_cast<double>(ViewOriginX), static_cast<double>(ViewOriginY), ViewScaleX, ViewScaleY};
    }

private:
    TBoardView& view_;
};

// The board, the view, the engine and what they need, made once.
struct Scene {
    Scene() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        ProgramTempFolder = folder;
        fileM = std::make_unique<TFileM>();
        RegisterImageKind();
        auto board = std::make_unique<TObj>(nullptr, "board", KindImage, 0);
        board->SetSize(kWidth, kHeight, nullptr);
        for (int i = 0; i < kParts; ++i) {
            TObj* part = new TObj(board.get(), "p" + std::to_string(i), KindImage, 0);
            part->SetSize(kSide, kSide, nullptr);
            part->KindData->SetPageImage(0, Picture(i), nullptr);
            part->X = (i * 97) % (kWidth - kSide) - (kWidth - kSide) / 2;
            part->Y = (i * 53) % (kHeight - kSide) - (kHeight - kSide) / 2;
            part->ApplyX(false, nullptr);
            part->ApplyY(false, nullptr);
        }
        DrawingToolsOn = true;
        view.SetBoard(std::move(board));
        view.SetEngine(&link);
        link.AttachBoard(view.BoardRoot.get());
        view.FitBacking(kWidth, kHeight);
        view.KeptClientWidth = kWidth;
        view.KeptClientHeight = kHeight;
        view.ComputeViewTransform();
        view.PaintMode = 0;
        view.RunUpdateCycle();  // builds the display list and the engine's view image
        // A full layer: every pixel drawn, half of them half transparent.
        for (std::int64_t i = 0; i < std::int64_t{engine.LayerWidth} * engine.LayerHeight; ++i)
            engine.LayerPixels[i] =
                static_cast<std::uint8_t>((i / 7) % 2 ? 0xC0 | (i & 0x3F) : 0x80 | (i & 0x3F));
    }
    ~Scene() {
        link.AttachBoard(nullptr);
        view.SetEngine(nullptr);
        view.SetBoard(nullptr);
        UnregisterKindData(KindImage);
        UnregisterKindData(KindImage8);
        fileM.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    void RenderAll() {
        view.RepaintRegion({0, 0, kWidth, kHeight});
        link.RenderPending();
    }

    platform::HeadlessUi ui;
    std::string folder;
    std::unique_ptr<TFileM> fileM;
    Host host;
    TBoardView view{host};
    Window window{view};
    TQzExeDM engine;
    TQzExeLink link{engine, view};
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ViewRender(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.RenderAll();
        benchmark::DoNotOptimize(scene.view.Backing->Row(0)[0]);
    }
}
BENCHMARK(BM_ViewRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& scene = TheScene();
    std::vector<double> rounds;
    for (int i = 0; i < 15; ++i) rounds.push_back(tallisk::bench::Millis([&] { scene.RenderAll(); }, 1));
    std::sort(rounds.begin(), rounds.end());
    std::printf("time view_render %.3f\n", rounds[rounds.size() / 2]);
    benchmark::Shutdown();
    return 0;
}
