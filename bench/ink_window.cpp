// Ink latency from outside the window: the real program on an X server of its own, a pen stroke
// made of XTest pointer moves with the button down, and the screen read through shared memory
// after each move until the pen's colour shows at the new point.  Each sample is the time from
// sending the move to seeing its ink; a move whose ink never shows counts as missed.
//
// Besides the percentiles it prints where the time goes: the X server's own round trip (sending
// an event and getting it handled), one screen read, and the rest, which is Qt delivering the
// event, the engine drawing the segment and the window presenting it (bench_ink_latency times the
// engine's share alone).
//
// The stroke runs while two other processes keep two cores busy, as a teacher's machine has other
// work on it.
//
// TALLISK_INK_PROGRAM names another build of the program to measure (old and new side by side);
// TALLISK_INK_SAMPLES names a file that receives every sample, one "<ms since the first move>
// <latency ms>" line each, after a line with the first move's time on the monotonic clock.
// bench_start_up times the program's start.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Millis.h"
#include "RealProgram.h"

// Last: Xlib's macros (None, Status...) would clash with names in the headers above.
#include <X11/extensions/XTest.h>

namespace {

using namespace tallisk::bench;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kBoardWidth = 1024, kBoardHeight = 640;
constexpr int kMoves = 2000;
constexpr int kStep = 6;         // pixels between samples: the pen's last cap never reaches the next point
constexpr int kRowSpacing = 14;  // between the rows of the serpentine stroke
constexpr double kMissedMs = 250;
constexpr int kLoadProcesses = 2;

// Two processes that spin until stopped: the load the stroke is measured under.
std::vector<pid_t> StartLoad(int processes) {
    std::vector<pid_t> spinners;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile std::uint64_t turns = 0;
            for (;;) turns = turns + 1;
        }
        if (pid > 0) spinners.push_back(pid);
    }
    return spinners;
}

void Move(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
}

// Milliseconds until the pixel at (x, y) is no longer `paper`, or kMissedMs and more.
double AwaitInk(ScreenReader& screen, int x, int y, std::uint32_t paper, Clock::time_point sent) {
    for (;;) {
        const double ms = MsSince(sent);
        if (screen.Pixel(x, y) != paper) return MsSince(sent);
        if (ms > kMissedMs) return ms;
    }
}

}  // namespace

int main() {
    std::string folder = tallisk::platform::SystemTempFolder() + "/tallisk-bench-ink-window-XXXXXX";
    if (!mkdtemp(folder.data())) return 1;
    const std::string board = WriteWhiteBoard(folder, kBoardWidth, kBoardHeight);
    if (board.empty()) {
        std::fprintf(stderr, "ink_window: no board\n");
        return 1;
    }
    std::unique_ptr<XServer> xServer = std::make_unique<XServer>(kScreenWidth, kScreenHeight);
    Display* display = xServer->Connection;
    const pid_t server = xServer->Pid();
    int code = 1;
    pid_t program = -1;
    std::vector<pid_t> load;
    std::unique_ptr<ScreenReader> reader;
    auto finish = [&] {
        std::fflush(stdout);
        for (const pid_t spinner : load) Stop(spinner);
        Stop(program);
        reader.reset();
        xServer.reset();
        std::system(("rm -rf '" + folder + "'").c_str());
        return code;
    };
    if (!display) {
        std::printf("ink_window: skipped, Xvfb did not start\n");
        code = 0;
        return finish();
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor) || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "ink_window: the X server lacks XTest or MIT-SHM\n");
        return finish();
    }
    const char* other = std::getenv("TALLISK_INK_PROGRAM");
    const std::vector<std::string> environment = ProgramEnvironment(xServer->Name, folder + "/program");
    const auto exec = Clock::now();
    program = Spawn({other && *other ? other : TALLISK_BINARY, board}, environment);
    reader = std::make_unique<ScreenReader>(display);
    ScreenReader& screen = *reader;
    if (!screen.Ready()) {
        std::fprintf(stderr, "ink_window: no shared-memory screen reads\n");
        return finish();
    }
    ShownWindow window;
    if (AwaitBoardShown(display, screen, exec, kBoardWidth / 2, window) < 0) {
        std::fprintf(stderr, "ink_window: the program's window did not show the board\n");
        return finish();
    }
    const int wx = window.X, wy = window.Y, ww = window.Width;
    usleep(500000);

    // The X server's own share: a fake move and a round trip, and one screen read.
    std::vector<double> trips, reads;
    for (int i = 0; i < 200; ++i) {
        const auto t = Clock::now();
        XTestFakeMotionEvent(display, -1, wx + 5 + i % 3, wy + 5, CurrentTime);
        XSync(display, False);
        trips.push_back(MsSince(t));
        const auto r = Clock::now();
        screen.Pixel(wx + 5, wy + 5);
        reads.push_back(MsSince(r));
    }

    // A serpentine stroke across the upper part of the board: every new point lies on paper.
    const int left = wx + 40, right = wx + std::min(ww, kBoardWidth) - 40, top = wy + 40;
    int x = left, y = top, direction = 1;
    Move(display, x, y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    load = StartLoad(kLoadProcesses);
    usleep(100000);
    std::vector<double> samples, sentAt;
    samples.reserve(kMoves);
    sentAt.reserve(kMoves);
    const auto firstMove = Clock::now();
    const double programCpu = CpuMillis(program), serverCpu = CpuMillis(server);
    int missed = 0;
    for (int i = 0; i < kMoves; ++i) {
        int nx = x + direction * kStep, ny = y;
        if (nx < left || nx > right) {
            nx = x;
            ny = y + kRowSpacing;
            direction = -direction;
        }
        const std::uint32_t paper = screen.Pixel(nx, ny);
        const auto sent = Clock::now();
        sentAt.push_back(std::chrono::duration<double, std::milli>(sent - firstMove).count());
        Move(display, nx, ny);
        const double ms = AwaitInk(screen, nx, ny, paper, sent);
        if (ms > kMissedMs) ++missed;
        samples.push_back(ms);
        x = nx;
        y = ny;
    }
    const double programPerMove = (CpuMillis(program) - programCpu) / kMoves;
    const double serverPerMove = (CpuMillis(server) - serverCpu) / kMoves;
    for (const pid_t spinner : load) Stop(spinner);
    load.clear();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);

    if (const char* dump = std::getenv("TALLISK_INK_SAMPLES"); dump && *dump) {
        std::ofstream out(dump);
        // The first move on the monotonic clock, to line the samples up with a profile of the
        // program recorded on that clock (perf record -k CLOCK_MONOTONIC).
        char first[64];
        std::snprintf(first, sizeof first, "# first move at %.6f s\n",
                      std::chrono::duration<double>(firstMove.time_since_epoch()).count());
        out << first;
        for (std::size_t i = 0; i < samples.size(); ++i) out << sentAt[i] << ' ' << samples[i] << '\n';
    }

    std::printf("ink_window: %d moves, %d missed, %d other processes spinning\n", kMoves, missed,
                kLoadProcesses);
    std::printf("time ink_window_p50 %.3f\n", Percentile(samples, 0.50));
    std::printf("time ink_window_p90 %.3f\n", Percentile(samples, 0.90));
    std::printf("time ink_window_p99 %.3f\n", Percentile(samples, 0.99));
    std::printf("time ink_window_max %.3f\n", *std::max_element(samples.begin(), samples.end()));
    std::printf("time ink_window_x_roundtrip_p50 %.3f\n", Percentile(trips, 0.50));
    std::printf("time ink_window_screen_read_p50 %.3f\n", Percentile(reads, 0.50));
    std::printf(
        "time ink_window_program_p50 %.3f\n",
        std::max(0.0, Percentile(samples, 0.50) - Percentile(trips, 0.50) - Percentile(reads, 0.50) / 2));
    // Core time per move: the program's (Qt's delivery, the engine, presenting) and the X server's
    // (the move, the presented pixels and this benchmark's screen reads).
    std::printf("time ink_window_program_cpu_per_move %.3f\n", programPerMove);
    std::printf("time ink_window_server_cpu_per_move %.3f\n", serverPerMove);
    Goal("ink_window_p50", Percentile(samples, 0.50), 0.35);
    Goal("ink_window_p99", Percentile(samples, 0.99), 0.8);
    code = missed == 0 ? 0 : 1;
    return finish();
}
