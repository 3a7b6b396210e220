// The page list's thumbnail of one page: a 160 x 120 picture of an 800 x 600 page that holds 200
// image parts of 64 x 64 pixels and a pen layer inked all over, rendered as the page list's run-tick
// step does.  Its goal is one run tick (10 ms); a second figure renders the same page at full size
// for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "board/BoardStartup.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "dialogs/PageSelectLayout.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace {

using namespace tallisk;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 64;
constexpr int kParts = 200;
// An odd number of rounds, so the median has a middle sample.
constexpr int kRounds = 101;

// Builds the page first (parts, then ink) and hands it to the drawing engine last. An instance
// needs the temp folder and a TFileM to exist, which main sets up before it.
struct Scene {
    Scene() {
        RegisterImageKind();
        board = std::make_unique<TObj>(nullptr, "Board", KindImage, 0);
        board->SetSize(kWidth, kHeight, nullptr);
        for (int i = 0; i < kParts; ++i) {
            auto* part = new TObj(board.get(), "p" + std::to_string(i), KindImage, 0);
            part->SetSize(kSide, kSide, nullptr);
            // A grid of 20 columns and 10 rows: part 0 sits at (-380, -260) and part 199 at (342,
            // 244). The steps of 38 and 56 are smaller than the 64-pixel side, so neighbours
            // overlap.
            part->SetX((i % 20) * 38 - 380);
            part->SetY((i / 20) * 56 - 260);
            TImg picture(kSide, kSide);
            // Opaque pixels with green rising along x and blue along y, each up to 63 * 4 = 252.
            // Red is i * 37 modulo 256, which differs for each of the 200 parts: part 1 gets 37,
            // part 7 gets 259 - 256 = 3.
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    picture.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(i * 37 & 0xFF) << 16 |
                                        static_cast<std::uint32_t>(x * 4) << 8 |
                                        static_cast<std::uint32_t>(y * 4);
            dynamic_cast<TImageObjData&>(*part->KindData).SetPageImage(0, &picture, nullptr);
        }
        // Ink on every pixel of the layer.
        LayerBuffer layer = NewLayerBuffer(kWidth, kHeight, false);
        // The bytes run from 64 to 163, so none is zero and none overflows. As 800 is a multiple
        // of 100, each row repeats the same pattern.
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i)
            layer[i] = static_cast<std::uint8_t>(64 + i % 100);
        // The ink is written to page 0 before AttachBoard gives the board to the engine.
        WriteDrawData(*board, 0, kWidth, kHeight, layer.get());
        engine = StartBoardEngine();
        engine->InstallInto(services);
        DrawingToolsOn = true;
        engine->Engine().AttachBoard(board.get());
    }
    // Undoes the constructor in reverse: the engine lets go of the board and its services are
    // removed before it is destroyed, and the board goes last.
    ~Scene() {
        engine->Engine().AttachBoard(nullptr);
        DrawingToolsOn = false;
        services.RemoveAll();
        engine.reset();
        board.reset();
    }
    platform::ServiceInstallations services;
    std::unique_ptr<TObj> board;
    std::unique_ptr<TBoardEngineInstallation> engine;
};

// BM_Thumbnail is registered before main runs and so cannot capture the scene. main sets this
// pointer before running the benchmarks and clears it while the scene is still alive; BM_Thumbnail
// uses it without a null check.
Scene* g_scene = nullptr;

void BM_Thumbnail(benchmark::State& state) {
    TImg thumbnail(160, 120);
    for (auto _ : state) {
        // Cleared inside the loop, so this figure includes the fill. The rounds in main clear
        // outside the timer.
        thumbnail.Fill(0);
        RenderThumbnail(*g_scene->board, 0, thumbnail);
        benchmark::DoNotOptimize(thumbnail.Pixels.get());
    }
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    tallisk::platform::HeadlessUi ui;
    tallisk::ProgramTempFolder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-thumbnail";
    tallisk::platform::MakeDirectories(tallisk::ProgramTempFolder);
    {
        // Declared before the scene, so it outlives it. Both are gone when the block closes, and
        // only then is the temp folder deleted.
        tallisk::TFileM cache;
        Scene scene;
        g_scene = &scene;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        std::vector<double> times, full;
        // Both pictures go through the same RenderThumbnail call; the size of the target is the
        // only difference.
        tallisk::TImg thumbnail(160, 120), page(kWidth, kHeight);
        for (int round = 0; round < kRounds; ++round) {
            // A thumbnail that differs everywhere: every pixel is rendered and copied.
            thumbnail.Fill(0);
            // One call per sample, with the two sizes taking turns within a round.
            times.push_back(Millis([&] { RenderThumbnail(*scene.board, 0, thumbnail); }, 1));
            page.Fill(0);
            full.push_back(Millis([&] { RenderThumbnail(*scene.board, 0, page); }, 1));
        }
        std::printf("time thumbnail %.3f\n", Median(times));
        Goal("thumbnail", Median(times), 10.0);
        std::printf("time thumbnail_full_page %.3f\n", Median(full));
        g_scene = nullptr;
    }
    std::system(("rm -rf '" + tallisk::ProgramTempFolder + "'").c_str());
    return 0;
}
