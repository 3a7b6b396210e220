// 1920 x 1080 grabs of a virtual X screen through our capture against ffmpeg's x11grab of the same
// screen, per frame (ffmpeg's start-up spread over its frames).  The X server does most of the
// work for both, so each side's time is its own process's CPU time plus the server's; the server
// runs on the same core as both sides.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Millis.h"
#include "platform/Bitmap.h"
#include "platform/x11/X11ScreenCapture.h"
// Last: Xlib's macros (None, Bool) would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

using namespace tallisk;

constexpr int kWidth = 1920, kHeight = 1080, kFrames = 300;

double ChildMillis() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// A virtual X server of the benchmark's own on the first free display from :90 on.
class Server {
public:
    Server() {
        for (int n = 90; n < 140; ++n) {
            struct stat st {};
            if (::stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) == 0) continue;
            display_ = ":" + std::to_string(n);
            const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int waited = 0; waited < 5000; waited += 50) {
                if (::stat(socket.c_str(), &st) == 0) return;
                ::usleep(50 * 1000);
            }
            Stop();
        }
        display_.clear();
    }
    ~Server() { Stop(); }
    bool Running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; }
    // The server's CPU time so far.
    double Millis() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) return 0;
        std::vector<std::string> fields;
        std::string field;
        for (char c : line.substr(close + 2)) {
            if (c == ' ') {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        if (fields.size() < 13) return 0;
        const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
        return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string display_;
    pid_t pid_ = -1;
};

Server* g_server = nullptr;

// The floor under both sides: the same frames read through XShm into one segment in the plainest
// Xlib, the pixels left as the server wrote them.  What a grab costs above it is its own pass over
// the pixels.
double ShmOnlyMillis(const std::string& display, int frames) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return 0;
    XShmSegmentInfo segment{};
    const int screen = DefaultScreen(d);
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr,
                                    &segment, kWidth, kHeight);
    segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    XShmAttach(d, &segment);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    const double x = g_server->Millis();
    const double own = tallisk::bench::Millis(
        [&] { XShmGetImage(d, DefaultRootWindow(d), image, 0, 0, AllPlanes); }, frames);
    const double total = (own + g_server->Millis() - x) / frames;
    XShmDetach(d, &segment);
    XSync(d, False);
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    XCloseDisplay(d);
    return total;
}

void BM_Grab(benchmark::State& state) {
    if (!g_server || !g_server->Running()) {
        state.SkipWithError("no X server");
        return;
    }
    platform::X11ScreenCapture screen(g_server->Display());
    platform::Bitmap bitmap;
    for (auto _ : state) benchmark::DoNotOptimize(screen.Grab({0, 0, kWidth, kHeight}, bitmap));
}
BENCHMARK(BM_Grab)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using namespace tallisk::bench;
    PinToOneCore();
    Server server;
    if (!server.Running()) {
        std::printf("warning: Xvfb did not start; no screen_grab figures\n");
        return 0;
    }
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    platform::X11ScreenCapture screen(server.Display());
    platform::Bitmap bitmap;
    if (!screen.Grab({0, 0, kWidth, kHeight}, bitmap)) {
        std::printf("warning: the screen of %s cannot be read; no screen_grab figures\n", server.Display().c_str());
        return 0;
    }
    std::printf("shared memory: %s\n", screen.UsesSharedMemory() ? "yes" : "no");
    const std::string command = "ffmpeg -v quiet -nostdin -threads 1 -f x11grab -draw_mouse 0 -framerate 1000 "
                                "-video_size " +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i " + server.Display() +
                                " -frames:v " + std::to_string(kFrames) + " -c:v copy -f null -";
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        auto runOurs = [&] {
            const double x = server.Millis();
            const double own = Millis([&] { screen.Grab({0, 0, kWidth, kHeight}, bitmap); }, kFrames);
            ours.push_back((own + server.Millis() - x) / kFrames);
        };
        auto runPeer = [&] {
            const double x = server.Millis(), start = ChildMillis();
            if (std::system(command.c_str()) != 0) std::printf("warning: ffmpeg failed\n");
            peer.push_back((ChildMillis() - start + server.Millis() - x) / kFrames);
        };
        if (round % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }
    const Comparison grab{Median(ours), Median(peer), SpreadOf(ours, peer)};
    Print("screen_grab", grab);
    Goal("screen_grab", grab, 1.0);
    std::vector<double> floor;
    for (int round = 0; round < 5; ++round) floor.push_back(ShmOnlyMillis(server.Display(), kFrames));
    std::printf("time screen_grab_xshm_floor %.3f\n", Median(floor));
    return 0;
}
