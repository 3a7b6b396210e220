// Board sharing's event lines: 10,000 part moves encoded from the send recorder, each line with
// its page, and applied on a second board through the receive recorder, as two machines sharing
// a board exchange them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "container/MemoryStream.h"
#include "expr/Prog.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"
#include "recording/CommToKXLink.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"

namespace {

using namespace tallisk;

// The labels printed by main spell out 10000, so they must change along with this count.
constexpr std::int32_t kLines = 10000;

// Answers which board is open. Apply points it at the remote board while decoding, which lets one
// process play both machines.
struct Shown final : TMainWindowServicesNone {
    TObj* board = nullptr;
    TObj* OpenBoard() override { return board; }
};

struct Receiving final : TNetServicesNone {
    TObj* receive = nullptr;
    bool Exists() override { return true; }
    TObj* ReceiveRecorder() override { return receive; }
};

// Holds both ends of a shared board: a local and a remote board, each with a part "p", and one
// recorder for sending and one for receiving. A round is Queue, Encode, Apply, in that order. The
// slots get plain pointers to members of this object, so it must outlive their use.
struct Scene {
    Scene() {
        RegisterRecordingKind();
        platform::SlotOf<TMainWindowServices>().installed = &shown;
        platform::SlotOf<TNetServices>().installed = &receiving;
        hub = std::make_unique<TCommToKXLinkF>(nullptr);
        platform::SlotOf<TChangeHub>().installed = hub.get();
        platform::SlotOf<TRecorderHub>().installed = hub.get();
        local = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        remote = std::make_unique<TObj>(nullptr, "R", KindControl, 0);
        localPart = new TObj(local.get(), "p", KindControl, 0);
        remotePart = new TObj(remote.get(), "p", KindControl, 0);
        send = std::make_unique<TObj>(nullptr, "RecForSend", KindRecording, -1);
        receive = std::make_unique<TObj>(nullptr, "RecForRecive", KindRecording, -1);
        receiving.receive = receive.get();
        // The local board's page id goes into the queued events, and Apply passes the same id
        // along with the lines.
        pageId = local->GetPageId(0);
        remote->GetPageId(0);
    }
    // Recorders and boards go while the hub is still installed. The slots are emptied before the
    // hub is freed, so none is left pointing at a destroyed object.
    ~Scene() {
        send.reset();
        receive.reset();
        local.reset();
        remote.reset();
        platform::SlotOf<TRecorderHub>().installed = nullptr;
        platform::SlotOf<TChangeHub>().installed = nullptr;
        hub.reset();
        platform::SlotOf<TNetServices>().installed = nullptr;
        platform::SlotOf<TMainWindowServices>().installed = nullptr;
    }

    // The send queue of `kLines` moves of the part, as the hub appends them.
    void Queue() {
        TRecObjData& r = *RecorderOf(*send);
        r.ClearEvents();
        const std::int32_t target = r.PartIndex(*localPart);
        // An event is three integers: the part's index, the page id shifted left by 8 with 112 in
        // the low byte, and the encoded value. Page 3 gives 3 * 256 + 112 = 880. The values run
        // from 0.5 to 9999.5, and main checks for the last.
        for (std::int32_t k = 0; k < kLines; ++k)
            r.events.insert(r.events.end(), {target, pageId << 8 | 112, r.EncodeDouble(k + 0.5)});
    }
    // Works the queue off into lines, oldest first.
    std::vector<std::string> Encode() {
        // Overwrites the front of the queue as it goes, so call Queue again before encoding
        // another time.
        TRecObjData& r = *RecorderOf(*send);
        std::vector<std::string> lines;
        TMemoryStream stream;
        std::size_t at = 0;
        // The network form deletes each triple after encoding; reading from an offset does the same.
        while (at + 3 <= r.events.size()) {
            // The stream is reused, so without this a line would also carry the events before it.
            stream.Clear();
            // EncodeFirstEvent works on the front of the queue, so each triple is copied there
            // first. The queue keeps its 30,000 integers, and the last triple is read at 29,997.
            std::copy(r.events.begin() + static_cast<std::ptrdiff_t>(at),
                      r.events.begin() + static_cast<std::ptrdiff_t>(at + 3), r.events.begin());
            r.EncodeFirstEvent(stream);
            // Each line becomes a string of its own, because the next round clears the stream.
            lines.emplace_back(stream.View());
            at += 3;
        }
        return lines;
    }
    void Apply(const std::vector<std::string>& lines) {
        TRecObjData& r = *RecorderOf(*receive);
        // One page record serves all lines of the batch.
        TRecArrayData page;
        page.pageId = pageId;
        shown.board = remote.get();
        for (const std::string& line : lines) {
            // The token and position lists start empty for each line, and the decoder gets them
            // together with the text they were made from.
            TokenList tokens;
            PositionList positions;
            prog.Tokenize(receive.get(), tokens, &positions, line);
            r.DecodeNetworkLine(line, tokens, positions, &page);
        }
        r.ResetDecodedEvents();
        shown.board = local.get();
    }

    platform::HeadlessUi ui;
    TProgF prog;
    Shown shown;
    Receiving receiving;
    std::unique_ptr<TCommToKXLinkF> hub;
    std::unique_ptr<TObj> local, remote, send, receive;
    TObj* localPart = nullptr;
    TObj* remotePart = nullptr;
    std::int32_t pageId = 0;
};

// Built on the first call and shared by the benchmark and main. A service slot holds one pointer,
// so a second Scene would replace the first one's entries and clear them when destroyed.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Filling the queue is part of the time here, whereas main times encoding and applying separately
// and leaves Queue out.
void BM_EncodeAndApplyLines(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.Queue();
        scene.Apply(scene.Encode());
    }
    // Counts lines rather than iterations, so the library can report lines per second.
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_EncodeAndApplyLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::PinToOneCore();
    Scene& scene = TheScene();
    std::vector<double> encode, apply;
    for (int round = 0; round < 7; ++round) {
        scene.Queue();
        std::vector<std::string> lines;
        // `lines` is declared outside the lambda so that the encoded batch survives for the apply
        // step.
        encode.push_back(bench::Millis([&] { lines = scene.Encode(); }, 1));
        apply.push_back(bench::Millis([&] { scene.Apply(lines); }, 1));
    }
    // The last queued move is k = 9999, which puts the part at 9999.5. Any other position ends the
    // program with 1 before a figure is printed.
    if (scene.remotePart->X != kLines - 0.5) {
        std::fprintf(stderr, "net_lines: the last line did not move the peer's part\n");
        return 1;
    }
    const double e = bench::Median(encode), a = bench::Median(apply);
    std::printf("time encode_10000_lines %.3f\n", e);
    std::printf("time apply_10000_lines %.3f\n", a);
    // The medians are milliseconds per batch: 20 ms would give 10,000 * 1000 / 20 = 500,000 lines
    // per second.
    std::printf("lines per second: encoding %.0f, applying %.0f\n", kLines * 1000.0 / e, kLines * 1000.0 / a);
    benchmark::Shutdown();
    return 0;
}
