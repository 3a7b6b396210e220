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
// It also times the program's start: from the exec to the board's paper on the screen, and the
// memory the program holds once started.  TALLISK_INK_PROGRAM names another build of the program
// to measure (old and new side by side); TALLISK_INK_SAMPLES names a file that receives every
// sample, one "<ms since the first move> <latency ms>" line each, after a line with the first move's
// time on the monotonic clock.
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "common/Globals.h"
#include "container/File.h"
#include "kinds/Kinds.h"
#include "parts/Obj.h"
#include "platform/Files.h"
#include "platform/Launch.h"
#include "platform/headless/Headless.h"

// Last: Xlib's macros (None, Status...) would clash with names in the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

using namespace tallisk;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280, kScreenHeight = 800;
constexpr int kBoardWidth = 1024, kBoardHeight = 640;
constexpr int kMoves = 2000;
constexpr int kStep = 6;         // pixels between samples: the pen's last cap never reaches the next point
constexpr int kRowSpacing = 14;  // between the rows of the serpentine stroke
constexpr double kMissedMs = 250;
constexpr int kLoadProcesses = 2;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Started as the program starts others (posix_spawn, which does not copy this process's page tables
// as fork would): the start-up figure is the program's own, from its exec.  The variables given are
// set in this process's environment, which the child inherits.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    for (const std::string& e : environment) {
        const std::size_t equals = e.find('=');
        setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
    }
    // The id is set only once the program runs.
    int pid = -1;
    tallisk::platform::StartProgram(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), &pid);
    return pid;
}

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

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(20000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A free display number: no lock file and no socket of another server.
int FreeDisplay() {
    for (int n = 600 + getpid() % 300; n < 999; ++n) {
        struct stat st {};
        if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0 &&
            stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
            return n;
    }
    return -1;
}

// The screen read through shared memory, one small square at a time.
class ScreenReader {
public:
    explicit ScreenReader(Display* display) : display_(display) {
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                 ZPixmap, nullptr, &info_, 1, 1);
        if (!image_) return;
        info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                             IPC_CREAT | 0600);
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        attached_ = XShmAttach(display, &info_);
        XSync(display, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
    }
    ~ScreenReader() {
        if (attached_) XShmDetach(display_, &info_);
        if (image_) XDestroyImage(image_);
        if (info_.shmaddr) shmdt(info_.shmaddr);
    }
    bool Ready() const { return image_ && attached_; }
    std::uint32_t Pixel(int x, int y) {
        XShmGetImage(display_, DefaultRootWindow(display_), image_, x, y, AllPlanes);
        return static_cast<std::uint32_t>(XGetPixel(image_, 0, 0)) & 0xFFFFFFu;
    }

private:
    Display* display_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

// The largest viewable top-level window: the program's main window (there is no window manager).
bool FindMainWindow(Display* display, int& x, int& y, int& width, int& height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    long best = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        if (static_cast<long>(a.width) * a.height <= best) continue;
        best = static_cast<long>(a.width) * a.height;
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        width = a.width;
        height = a.height;
    }
    if (children) XFree(children);
    return best > 0;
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

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The resident memory of a process in MiB, 0 when unknown.
double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    return 0;
}

// Milliseconds on a core so far, all threads of the process together.
double CpuMillis(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    double ns = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double onCpu = 0;
        if (stat >> onCpu) ns += onCpu;
    }
    closedir(dir);
    return ns / 1e6;
}

std::string WriteBoard(const std::string& folder) {
    platform::HeadlessUi ui;
    ProgramTempFolder = folder;
    TFileM cache;
    RegisterImageKind();
    const std::string path = folder + "/ink.jpeg";
    TObj board(nullptr, "ink", KindImage, 0);
    board.SetSize(kBoardWidth, kBoardHeight, nullptr);
    return board.SaveAsImageBoard(path) == 0 ? path : std::string();
}

}  // namespace

int main() {
    std::string folder = platform::SystemTempFolder() + "/tallisk-bench-ink-window-XXXXXX";
    if (!mkdtemp(folder.data())) return 1;
    const std::string board = WriteBoard(folder);
    const int number = FreeDisplay();
    if (board.empty() || number < 0) {
        std::fprintf(stderr, "ink_window: no board or no free display\n");
        return 1;
    }
    const std::string name = ":" + std::to_string(number);
    const pid_t server = Spawn(
        {"Xvfb", name, "-screen", "0",
         std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24", "-nolisten", "tcp"},
        {});
    Display* display = nullptr;
    for (int i = 0; i < 250 && !display; ++i) {
        usleep(20000);
        display = XOpenDisplay(name.c_str());
    }
    int code = 1;
    pid_t program = -1;
    std::vector<pid_t> load;
    std::unique_ptr<ScreenReader> reader;
    auto finish = [&] {
        std::fflush(stdout);
        for (const pid_t spinner : load) Stop(spinner);
        Stop(program);
        reader.reset();
        if (display) XCloseDisplay(display);
        Stop(server);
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
    const std::string runtime = folder + "/runtime";
    mkdir(runtime.c_str(), 0700);
    const char* other = std::getenv("TALLISK_INK_PROGRAM");
    const auto exec = Clock::now();
    program = Spawn({other && *other ? other : TALLISK_BINARY, board},
                    {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + folder + "/config",
                     "XDG_DOCUMENTS_DIR=" + folder + "/documents", "XDG_RUNTIME_DIR=" + runtime});
    reader = std::make_unique<ScreenReader>(display);
    ScreenReader& screen = *reader;
    if (!screen.Ready()) {
        std::fprintf(stderr, "ink_window: no shared-memory screen reads\n");
        return finish();
    }

    // The window, once it shows the white board: polled every millisecond, since the time from the
    // exec to this point is the start-up figure.
    int wx = 0, wy = 0, ww = 0, wh = 0;
    bool shown = false;
    while (!shown && MsSince(exec) < 20000) {
        usleep(1000);
        shown = FindMainWindow(display, wx, wy, ww, wh) && ww >= kBoardWidth / 2 &&
                screen.Pixel(wx + ww / 2, wy + wh / 3) == 0xFFFFFFu;
    }
    const double startUp = MsSince(exec);
    if (!shown) {
        std::fprintf(stderr, "ink_window: the program's window did not show the board\n");
        return finish();
    }
    usleep(500000);
    const double resident = ResidentMiB(program);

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
    tallisk::bench::Goal("ink_window_p50", Percentile(samples, 0.50), 0.35);
    tallisk::bench::Goal("ink_window_p99", Percentile(samples, 0.99), 0.8);
    std::printf("time start_up_shown %.3f\n", startUp);
    std::printf("memory start_up_rss_mib %.1f\n", resident);
    tallisk::bench::Goal("start_up_shown", startUp, 150);
    tallisk::bench::Goal("start_up_rss", resident, 80, "MiB");
    code = missed == 0 ? 0 : 1;
    return finish();
}
