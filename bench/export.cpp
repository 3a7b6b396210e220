// A 640 x 480 board of five one-second pages exported at 10 frames a second as a GIF animation, an
// AVI and a WMV, each against ffmpeg encoding the same frames handed to it raw.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "container/File.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "media/ExportBoard.h"
#include "media/SaveAVICore.h"
#include "media/SaveImageCore.h"
#include "media/SaveWMVCore.h"
#include "parts/Obj.h"
#include "platform/headless/Headless.h"
#include "run/SimMain.h"

namespace {

using namespace tallisk;

constexpr int kWidth = 640, kHeight = 480, kPages = 5, kFps = 10;

// User and system time in milliseconds of the child processes that have ended and been waited for.
// A running child adds nothing yet, and the total only grows, so callers take the difference of
// two readings.
double ChildMillis() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

std::unique_ptr<TObj> MakeBoard() {
    auto board = std::make_unique<TObj>(nullptr, "bench", KindImage, 0);
    board->SetSize(kWidth, kHeight, nullptr);
    // A page time of 1000 ms at 10 frames a second makes ten frames a page, 50 in all.
    board->Settings.SetDefaultPageTime(1000);
    // Starts at 1 because page 0 is already there once the board is constructed.
    for (int p = 1; p < kPages; ++p) board->InsertPage(p, std::to_string(p), -1);
    for (int p = 0; p < kPages; ++p) {
        auto* part = new TObj(board.get(), "p" + std::to_string(p), KindImage, p);
        part->SetSize(kWidth / 2, kHeight / 2, nullptr);
        TImg picture(kWidth / 2, kHeight / 2);
        // A gradient that differs from page to page, red and green wrapping at 256: on page 2, x =
        // 100 and y = 10 give red 380 - 256 = 124, green 20 and blue 100.
        for (int y = 0; y < picture.Height; ++y)
            for (int x = 0; x < picture.Width; ++x)
                picture.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>((x * 3 + p * 40) & 0xFF) << 16 |
                                    static_cast<std::uint32_t>((y * 2) & 0xFF) << 8 |
                                    static_cast<std::uint32_t>(p * 50);
        part->KindData->SetPageImage(0, picture, nullptr);
    }
    return board;
}

// The frames the export shows, one per tenth of a second, as raw BGRA for ffmpeg.
std::string RawFrames(TObj& board) {
    std::string raw;
    TImg frame(kWidth, kHeight);
    for (int p = 0; p < kPages; ++p) {
        // The frame is reused and a part covers only a quarter of the board's area, so without the
        // fill the page before could show through.
        frame.Fill(0xFFFFFFFFu);
        board.RenderPage(&board, frame, p, 1.0, 1.0);
        // Each page is rendered once and appended ten times, 1,228,800 bytes a frame. Reading on
        // from row 0 relies on contiguous rows, and a 0xAARRGGBB pixel lies in little-endian
        // memory as the B, G, R, A that ffmpeg is told to expect.
        for (int i = 0; i < kFps; ++i)
            raw.append(reinterpret_cast<const char*>(frame.Row(0)), kWidth * kHeight * 4);
    }
    return raw;
}

double FfmpegMillis(const std::string& raw, const std::string& encode) {
    const double start = ChildMillis();
    // The size and rate stand before -i because raw video has no header to carry them. The -y lets
    // a later round overwrite the file of the one before.
    const std::string command = "ffmpeg -v quiet -y -threads 1 -f rawvideo -pix_fmt bgra -s " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r " +
                                std::to_string(kFps) + " -i - " + encode;
    if (std::FILE* pipe = popen(command.c_str(), "w")) {
        std::fwrite(raw.data(), 1, raw.size(), pipe);
        // pclose waits for the child to end; only after that does its time show in ChildMillis.
        if (pclose(pipe) != 0) std::printf("warning: ffmpeg failed\n");
    }
    return ChildMillis() - start;
}

void BM_DitherAlpha(benchmark::State& state) {
    TImg image(kWidth, kHeight);
    for (auto _ : state) {
        // Refilled so that each iteration dithers the same half-transparent white; the fill counts
        // in the time.
        image.Fill(0x80FFFFFFu);
        DitherAlpha(image);
    }
}
BENCHMARK(BM_DitherAlpha);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    platform::HeadlessUi ui;
    TFileM fileM{std::uint64_t{1} << 32};
    // Has to come before MakeBoard, which creates objects of this kind and uses their KindData.
    RegisterImageKind();
    TSimMainF engine;
    std::unique_ptr<TObj> board = MakeBoard();
    // Rendered once ahead of the rounds, so no board rendering enters ffmpeg's time.
    const std::string raw = RawFrames(*board);
    const std::string out = "/tmp/tallisk-bench-export";
    TSimExportRun run;

    auto gif = [&] {
        // Built anew in each call, so its construction is part of our measured time, here and in
        // the two exports below.
        TExportBoard exported(*board);
        TGifRequest request;
        request.Path = out + ".gif";
        request.Animated = true;
        request.Fps = kFps;
        request.Width = kWidth;
        request.Height = kHeight;
        bool error = false;
        SaveAnimatedGif(exported, request, run, error);
    };
    auto avi = [&] {
        TExportBoard exported(*board);
        TAviRequest request;
        request.Path = out + ".avi";
        request.Width = kWidth;
        request.Height = kHeight;
        request.Fps = kFps;
        bool error = false;
        WriteAvi(exported, request, run, error);
    };
    auto wmv = [&] {
        TExportBoard exported(*board);
        TWmvRequest request;
        request.Path = out + ".wmv";
        request.Width = kWidth;
        request.Height = kHeight;
        request.Profile = 1;
        bool error = false, cancelled = false;
        WriteWmv(exported, request, run, error, cancelled);
    };
    struct Side {
        const char* name;
        std::function<void()> ours;
        // The tail of the ffmpeg command: encoder options, if any, and the output path. The GIF
        // entry names no encoder, so ffmpeg chooses by the file's extension. The -r 30 of the WMV
        // entry is an output rate, for which ffmpeg repeats the 10 input frames of each second.
        std::string peer;
    } sides[] = {
        {"export_gif", gif, out + "-peer.gif"},
        {"export_avi", avi, "-c:v msvideo1 " + out + "-peer.avi"},
        {"export_wmv", wmv, "-c:v wmv2 -r 30 " + out + "-peer.wmv"},
    };
    for (const Side& side : sides) {
        std::vector<double> ours, peer;
        for (int round = 0; round < 3; ++round) {
            auto runOurs = [&] { ours.push_back(Millis(side.ours, 1)); };
            auto runPeer = [&] { peer.push_back(FfmpegMillis(raw, side.peer)); };
            // Our side goes first in rounds 0 and 2, ffmpeg in round 1.
            if (round % 2 == 0) {
                runOurs();
                runPeer();
            } else {
                runPeer();
                runOurs();
            }
        }
        Print(side.name, {Median(ours), Median(peer), SpreadOf(ours, peer)});
    }
    for (const char* ext : {".gif", ".avi", ".wmv", "-peer.gif", "-peer.avi", "-peer.wmv"})
        std::remove((out + ext).c_str());
    // The board goes first, so that none of its parts outlives the registration of their kind.
    board.reset();
    UnregisterKindData(KindImage);
    return 0;
}
