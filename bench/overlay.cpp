// The overlay window's two steady costs: presenting a full-HD board picture into the overlay's
// premultiplied pixels (against pixman compositing the same picture premultiplied), and one band
// of the capture behind the overlay (a screen read of an eighth of a 1920 x 1080 screen, the
// overlay taken out of it and the desktop picture brought up to date), on an X server of its own.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Millis.h"
#include "Pixman.h"
#include "mainwindow/OverlayPixels.h"
#include "platform/Bitmap.h"
#include "platform/x11/X11WindowControl.h"

namespace {

using tallisk::bench::Premultiplied;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 31;
const tallisk::TOverlayKeys kKeys = tallisk::OverlayKeysForDepth(24);

// A board picture with every alpha value along its rows.
std::uint32_t BoardPixel(int x, int y) {
    const std::uint32_t a = static_cast<std::uint32_t>(x + 5 * y) & 0xFF;
    return a << 24 | static_cast<std::uint32_t>(x * 255 / kWidth) << 16 |
           static_cast<std::uint32_t>(y * 255 / kHeight) << 8 | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

struct OurSide {
    OurSide() : board(tallisk::IntRect{0, 0, kWidth, kHeight}), overlay(tallisk::IntRect{0, 0, kWidth, kHeight}) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) board.Row(y)[x] = BoardPixel(x, y);
        how.Region = {0, 0, kWidth, kHeight};
        how.AlphaCap = 240;
    }
    // Every pixel changes on the next run.
    void Restore() { overlay.Fill(0); }
    void Run() {
        benchmark::DoNotOptimize(tallisk::PresentIntoOverlay(overlay, board, {0, 0, kWidth, kHeight}, how, kKeys));
    }
    tallisk::TImg board;
    tallisk::TImg overlay;
    tallisk::TOverlayPresent how;
};

struct PeerSide {
    PeerSide() : boardBits(std::size_t{kWidth} * kHeight), destBits(boardBits.size()) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) boardBits[std::size_t{kWidth} * y + x] = Premultiplied(BoardPixel(x, y));
        board = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, boardBits.data(), kWidth * 4);
        dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, destBits.data(), kWidth * 4);
    }
    ~PeerSide() {
        pixman_image_unref(board);
        pixman_image_unref(dest);
    }
    PeerSide(const PeerSide&) = delete;
    PeerSide& operator=(const PeerSide&) = delete;
    void Restore() { std::memset(destBits.data(), 0, destBits.size() * 4); }
    void Run() {
        pixman_image_composite32(PIXMAN_OP_OVER, board, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(destBits.data());
    }
    std::vector<std::uint32_t> boardBits, destBits;
    pixman_image_t* board = nullptr;
    pixman_image_t* dest = nullptr;
};

void BM_Present(benchmark::State& state) {
    OurSide side;
    for (auto _ : state) {
        state.PauseTiming();
        side.Restore();
        state.ResumeTiming();
        side.Run();
    }
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond);

// An X server of the benchmark's own at full HD; empty display when none could start.
class OwnServer {
public:
    OwnServer() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) return;
        for (int n = 1000 + getpid() % 300; n < 1400; ++n) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            process_.start(program, {QString(":%1").arg(n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
            if (!process_.waitForStarted(5000)) return;
            for (int i = 0; i < 250 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i) QThread::msleep(20);
            display_ = ":" + std::to_string(n);
            return;
        }
    }
    ~OwnServer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        process_.waitForFinished(3000);
    }
    const std::string& Display() const { return display_; }

private:
    QProcess process_;
    std::string display_;
};

// One band as the periodic capture takes it: read, overlay out, desktop picture updated.
void CaptureBand() {
    OwnServer server;
    if (server.Display().empty()) {
        std::printf("time capture_band skipped: Xvfb did not start\n");
        return;
    }
    tallisk::TImg overlay(tallisk::IntRect{0, 0, kWidth, kHeight});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) overlay.Row(y)[x] = x % 7 == 0 ? Premultiplied(BoardPixel(x, y)) : 0;
    tallisk::TImg desktop(tallisk::IntRect{0, 0, kWidth, kHeight});
    desktop.Fill(0xFFFFFFFFu);
    // The overlay reads the screen through the window control's connection, kept open.
    tallisk::platform::X11WindowControl control(server.Display());
    std::vector<double> times;
    // The band's bitmap and picture stay from one band to the next, as in the program.
    tallisk::platform::Bitmap bitmap;
    tallisk::TImg capture(tallisk::IntRect{});
    for (int round = 0; round < kRounds; ++round) {
        const int band = round % 8;
        const tallisk::TBandRows rows = tallisk::CaptureBandRows(kHeight, band);
        // The screen read waits for the server; wall time is what the run tick loses.
        timespec start{}, end{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        if (!control.GrabScreen(0, rows.First, kWidth, rows.Count, bitmap)) {
            std::printf("time capture_band skipped: the screen could not be read\n");
            return;
        }
        capture.AssignBitmap(bitmap, true);
        tallisk::CompositeOverlay(overlay, capture, 0, rows.First, true, kKeys.InputKey);
        benchmark::DoNotOptimize(tallisk::TakeChangedDesktopPixels(desktop, capture, rows.First, false));
        clock_gettime(CLOCK_MONOTONIC, &end);
        times.push_back(static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
                        static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6);
    }
    const double ms = tallisk::bench::Median(times);
    std::printf("time capture_band %.3f\n", ms);
    tallisk::bench::Goal("capture_band", ms, 4.0);
}

}  // namespace

int main(int argc, char** argv) {
    tallisk::bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    OurSide ours;
    PeerSide peer;
    const auto c = tallisk::bench::Interleave([&] { ours.Run(); }, [&] { peer.Run(); }, kRounds, 1,
                                              [&] { ours.Restore(); }, [&] { peer.Restore(); });
    tallisk::bench::Print("overlay_present", c);
    CaptureBand();
    return 0;
}
