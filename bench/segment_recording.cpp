// A board recording's segment start on a page of 500 parts: the pen layer written into the
// recording board, a linked copy of every part made or brought up to date, the segment's record
// part made and started.  It runs inside one run tick, which lasts 10 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "board/BoardWindow.h"
#include "board/QzDrawDataCache.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "container/File.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "recording/BoardRecording.h"
#include "recording/CommToKXLink.h"
#include "recording/RecordingKind.h"

namespace {

using namespace tallisk;

constexpr std::int32_t kWidth = 1920, kHeight = 1080, kParts = 500;

// Stands in for the board window and answers that the board is shown, as no real window exists
// here.
class Window final : public TBoardWindowServices::None {
public:
    bool ShowsBoard() override { return true; }
};

// Holds a borrowed pointer that Scene sets; the board itself belongs to Scene.
class Shown final : public TMainWindowServicesNone {
public:
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

// Gives the board itself as the current part, not one of its children.
class Running final : public TSimMainServicesNone {
public:
    TObj* board = nullptr;
    TObj* CurrentPart() override { return board; }
};

// Construction wires board, engine and hub together through program-wide slots, so only one Scene
// may exist at a time. The constructor leaves a recording under way, which NextSegment relies on.
struct Scene {
    Scene() {
        folder = platform::SystemTempFolder() + "/tallisk-bench-segments";
        platform::MakeDirectories(folder);
        ProgramTempFolder = folder;
        RegisterRecordingKind();
        fileM = std::make_unique<TFileM>();
        board = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        board->Width = kWidth;
        board->Height = kHeight;
        for (std::int32_t i = 0; i < kParts; ++i) {
            auto* part = new TObj(board.get(), "p" + std::to_string(i), KindControl, 0);
            // Places the parts in rows of 40 at 40 pixel steps from the page's top left corner.
            // Part 0 is at (-960, -540); part 499 is in column 19 of row 12, at (-200, -60).
            part->SetX(i % 40 * 40 - kWidth / 2);
            part->SetY(i / 40 * 40 - kHeight / 2);
        }
        BoardRunning = 1;
        shown.board = running.board = board.get();
        platform::SlotOf<TMainWindowServices>().installed = &shown;
        platform::SlotOf<TSimMainServices>().installed = &running;
        SetBoardWindowServices(&window);
        engine = std::make_unique<TQzExeDM>();
        // The hub is given a plain pointer to the engine, so the engine is made first and released
        // after the hub.
        hub = std::make_unique<TCommToKXLinkF>(engine.get());
        SetChangeHub(hub.get());
        platform::SlotOf<TRecorderHub>().installed = hub.get();
        platform::SlotOf<TBoardRecordingServices>().installed = &hub->BoardRecorder();
        engine->AttachBoard(board.get());
        engine->UpdateViewImage(nullptr, 0, 0, kWidth, kHeight, kWidth, kHeight);
        // The recording is started once, with a hub tick between the two calls; later segments all
        // continue this same recording.
        Recorder().StartBoardRecording();
        hub->Tick();
        Recorder().StartArmedRecording();
    }
    ~Scene() {
        // The slots hold plain pointers into this scene, so each is emptied before the object
        // behind it goes. Then things are released in reverse order of their making, and the
        // folder is deleted last, once fileM is gone.
        platform::SlotOf<TBoardRecordingServices>().installed = nullptr;
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        SetChangeHub(nullptr);
        hub.reset();
        engine.reset();
        SetBoardWindowServices(nullptr);
        platform::SlotOf<TSimMainServices>().installed = nullptr;
        platform::SlotOf<TMainWindowServices>().installed = nullptr;
        board.reset();
        fileM.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    TBoardRecorder& Recorder() { return hub->BoardRecorder(); }

    // Lines of ink across the page's layer every 97 rows, their bytes changing along the line.
    void DrawLines() {
        // The lines are drawn on the engine's own layer, so they stay for every later segment. A
        // layer 1080 rows high gets eleven lines, at rows 100 to 1070. The value runs through 0x80
        // to 0xBF and repeats every 64 pixels, so two neighbouring bytes on a line are never
        // equal.
        TQzDrawDataCache* layer = engine->SelectPageLayer();
        for (std::int32_t y = 100; y < layer->Height; y += 97)
            for (std::int32_t x = 50; x < layer->Width - 50; ++x)
                layer->LayerPixels()[std::int64_t{y} * layer->Width + x] =
                    static_cast<std::uint8_t>(0x80 | (x & 0x3F));
    }

    // One cut and the next segment's start, as the page switch and the next run tick make them.
    void NextSegment() {
        // The counter moves on first, so that every cut is requested at a step number of its own.
        Recorder().SetRecordingStepCounter(Recorder().RecordingStepCounter() + 1);
        Recorder().RequestSegmentCut(*board->Children.front(), 1);
        // The request alone is not the whole work: this tick belongs to the measured time too.
        // main checks that each call has added exactly one segment.
        hub->Tick();
    }

    // Declared first, so it exists before the constructor's body runs and is destroyed after every
    // other member.
    platform::HeadlessUi ui;
    std::string folder;
    std::unique_ptr<TFileM> fileM;
    std::unique_ptr<TObj> board;
    Window window;
    Shown shown;
    Running running;
    std::unique_ptr<TQzExeDM> engine;
    std::unique_ptr<TCommToKXLinkF> hub;
};

Scene& TheScene() {
    // Built on the first call, whether from the benchmark or from main when a filter leaves the
    // benchmark out. Both share it, so the segments add up across them.
    static Scene scene;
    return scene;
}

void BM_SegmentStart(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) scene.NextSegment();
}
// The count is fixed because every iteration adds a segment to the shared recording; a
// free-running count would let it grow without a set bound.
BENCHMARK(BM_SegmentStart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Scene& scene = TheScene();
    // The empty layer first, then one drawn on: its stream is then written run by run.
    for (const char* name : {"segment_start", "segment_start_drawn"}) {
        // The std::string makes this compare the text; two plain char pointers would compare
        // addresses.
        if (name != std::string("segment_start")) scene.DrawLines();
        // Segments from the benchmark and the earlier pass are already in the list, so only the
        // growth is checked.
        const std::size_t before = scene.Recorder().Segments().size();
        std::vector<double> times;
        for (int round = 0; round < 11; ++round)
            times.push_back(bench::Millis([&] { scene.NextSegment(); }, 1));
        // The 11 must match the number of rounds above. A call that started no segment would
        // otherwise enter the median as a very quick one.
        if (scene.Recorder().Segments().size() != before + 11) {
            std::fprintf(stderr, "%s: the segments did not start\n", name);
            return 1;
        }
        std::printf("time %s %.3f\n", name, bench::Median(times));
    }
    benchmark::Shutdown();
    return 0;
}
