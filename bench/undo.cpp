// Undo and redo of one stroke that covers a whole 1920 x 1080 page: the history swaps the stroke's
// stored pixels with the layer's, on the run tick that carries the request out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Millis.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "recording/CommToKXLink.h"
#include "recording/RecObjData.h"

namespace {

using namespace tallisk;

constexpr std::int32_t kWidth = 1920, kHeight = 1080;

class Window final : public TBoardWindowServicesNone {
public:
    bool ShowsBoard() override { return true; }
};

// The run engine runs the board the undo history names.
class Running final : public TSimMainServicesNone {
public:
    // Not owned. Scene points it at its board and empties the service slot before destroying that
    // board.
    TObj* board = nullptr;
    TObj* CurrentPart() override { return board; }
};

// Sets up a running board with its engine and undo hub, then draws one stroke, so a new scene
// starts with the stroke present and nothing undone.
struct Scene {
    Scene() {
        folder = platform::SystemTempFolder() + "/tallisk-bench-undo";
        platform::MakeDirectories(folder);
        ProgramTempFolder = folder;
        fileM = std::make_unique<TFileM>();
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = kWidth;
        board->Height = kHeight;
        BoardRunning = 1;
        DrawingToolsOn = true;
        running.board = board.get();
        platform::SlotOf<TSimMainServices>().installed = &running;
        SetBoardWindowServices(&window);
        engine = std::make_unique<TQzExeDM>();
        hub = std::make_unique<TCommToKXLinkF>(engine.get());
        // The hub is in place before any pointer input, since it is the hub that later undoes the
        // stroke.
        SetChangeHub(hub.get());
        engine->AttachBoard(board.get());
        engine->UpdateViewImage(nullptr, 0, 0, kWidth, kHeight, kWidth, kHeight);
        engine->PenKind[1] = 1;
        engine->PenSize[1] = 9;  // the widest pen
        engine->PenColour[1] = 0x00204080;
        engine->SetTool(ToolPenFirst);
        // One stroke zigzags over the whole page.
        engine->PointerDown(0, 0, 1, nullptr);
        // Steps of 12 from 0 to 1068 give 90 turns of two moves, 180 passes in all. Apart from the
        // first, which is level, each pass ends 6 pixels lower than it began.
        for (std::int32_t y = 0; y < kHeight; y += 12) {
            engine->PointerMove(kWidth - 1, y, 1, nullptr);
            engine->PointerMove(0, y + 6, 1, nullptr);
        }
        engine->PointerUp(0, kHeight - 1, 1, nullptr);
        // Closes the step, so that a single undo request takes back the whole stroke. main checks
        // this in its first round.
        hub->EndUndoStep();
    }
    // The global pointers are cleared before the objects behind them go. The hub was built on the
    // raw engine pointer, so it goes before the engine, and the folder is deleted after the TFileM
    // is gone.
    ~Scene() {
        SetChangeHub(nullptr);
        hub.reset();
        engine.reset();
        SetBoardWindowServices(nullptr);
        platform::SlotOf<TSimMainServices>().installed = nullptr;
        board.reset();
        fileM.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    // Dispatching right after the request does the work within this call, so timing a Step covers
    // both. Calls must alternate, starting with undo, because the scene begins with the stroke
    // drawn.
    void Step(bool undo) {
        if (undo)
            hub->RequestUndo();
        else
            hub->RequestRedo();
        hub->DispatchUndoRequest();
    }

    // Declared first, so it exists before the constructor body runs and is destroyed after the
    // other members.
    platform::HeadlessUi ui;
    std::string folder;
    std::unique_ptr<TFileM> fileM;
    std::unique_ptr<TObj> board;
    Window window;
    Running running;
    std::unique_ptr<TQzExeDM> engine;
    std::unique_ptr<TCommToKXLinkF> hub;
};

// Built on the first call and shared by the benchmark and main, then destroyed at program exit. If
// a filter skips the benchmark, main's own call builds it.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_UndoRedoFullScreenStroke(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        // One iteration is an undo and a redo, so the reported time covers the pair. It also
        // leaves the stroke drawn again for the next iteration and for main.
        scene.Step(true);
        scene.Step(false);
    }
}
BENCHMARK(BM_UndoRedoFullScreenStroke)->Unit(benchmark::kMillisecond);

// Goes over 1920 * 1080 = 2,073,600 layer bytes and counts those of 64 or more as inked; each
// comparison adds 0 or 1.
std::int64_t Ink(const Scene& scene) {
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < std::int64_t{kWidth} * kHeight; ++i) n += scene.engine->LayerPixels[i] >= 64;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& scene = TheScene();
    // Taken with the stroke present, as the number that the redo rounds must bring back.
    const std::int64_t drawn = Ink(scene);
    std::vector<double> undo, redo;
    for (int round = 0; round < 11; ++round) {
        undo.push_back(bench::Millis([&] { scene.Step(true); }, 1));
        // Proves that undo really clears the layer, so that the timings are not of a call that
        // does nothing. It runs between the timed calls, and in the first round only.
        if (round == 0 && Ink(scene) != 0) {
            std::fprintf(stderr, "undo: the stroke did not go\n");
            return 1;
        }
        redo.push_back(bench::Millis([&] { scene.Step(false); }, 1));
    }
    // Compares the number of inked pixels after 11 undo and redo pairs, not their values or
    // places.
    if (Ink(scene) != drawn) {
        std::fprintf(stderr, "undo: redo did not bring the stroke back\n");
        return 1;
    }
    std::printf("ink pixels of the stroke: %lld\n", static_cast<long long>(drawn));
    std::printf("time undo_fullscreen_stroke %.3f\n", bench::Median(undo));
    std::printf("time redo_fullscreen_stroke %.3f\n", bench::Median(redo));
    benchmark::Shutdown();
    return 0;
}
