#pragma once
// The real program on an X server of its own, watched from outside: the server started and
// stopped, the program started as the program starts others, the screen read through shared
// memory and the program's memory read from /proc.  Shared by the benchmarks that time what a
// person sees in the window.
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
// clang-format on

namespace tallisk::bench {

using Clock = std::chrono::steady_clock;

inline double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Started as the program starts others (posix_spawn, which does not copy this process's page tables
// as fork would): the start-up figure is the program's own, from its exec.  The variables given are
// set in this process's environment, which the child inherits.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    for (const std::string& e : environment) {
        const std::size_t equals = e.find('=');
        setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
    }
    // The id is set only once the program runs.
    int pid = -1;
    platform::StartProgram(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), &pid);
    return pid;
}

inline void Stop(pid_t pid) {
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
inline int FreeDisplay() {
    for (int n = 600 + getpid() % 300; n < 999; ++n) {
        struct stat st {};
        if (stat(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), &st) != 0 &&
            stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
            return n;
    }
    return -1;
}

// Xvfb on a free display and a connection to it; Ready() is false when it did not start.
class XServer {
public:
    XServer(int width, int height) {
        const int number = FreeDisplay();
        if (number < 0) return;
        Name = ":" + std::to_string(number);
        pid_ = Spawn({"Xvfb", Name, "-screen", "0",
                      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                     {});
        for (int i = 0; i < 250 && !Connection; ++i) {
            usleep(20000);
            Connection = XOpenDisplay(Name.c_str());
        }
    }
    ~XServer() {
        if (Connection) XCloseDisplay(Connection);
        Stop(pid_);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool Ready() const { return Connection != nullptr; }
    pid_t Pid() const { return pid_; }

    std::string Name;
    Display* Connection = nullptr;

private:
    pid_t pid_ = -1;
};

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
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;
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
inline bool FindMainWindow(Display* display, int& x, int& y, int& width, int& height) {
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

// Where the program's window shows its board.
struct ShownWindow {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Milliseconds from `exec` until the main window, at least `minWidth` wide, shows the white paper
// of its board, polled every millisecond; negative when it did not within `limitMs`.
inline double AwaitBoardShown(Display* display, ScreenReader& screen, Clock::time_point exec, int minWidth,
                              ShownWindow& shown, double limitMs = 20000) {
    while (MsSince(exec) < limitMs) {
        usleep(1000);
        if (FindMainWindow(display, shown.X, shown.Y, shown.Width, shown.Height) && shown.Width >= minWidth &&
            screen.Pixel(shown.X + shown.Width / 2, shown.Y + shown.Height / 3) == 0xFFFFFFu)
            return MsSince(exec);
    }
    return -1;
}

// A number in kB from a /proc file's "<key> <n> kB" line, in MiB; 0 when unknown.
inline double ProcMiB(pid_t pid, const char* file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024;
    return 0;
}
// The resident memory of a process, and its proportional share (shared pages divided among the
// processes that map them), in MiB.
inline double ResidentMiB(pid_t pid) { return ProcMiB(pid, "status", "VmRSS:"); }
inline double ProportionalMiB(pid_t pid) { return ProcMiB(pid, "smaps_rollup", "Pss:"); }

// Milliseconds on a core so far, all threads of the process together.
inline double CpuMillis(pid_t pid) {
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

// A blank white board of the given size saved in `folder`; its path, empty on failure.
inline std::string WriteWhiteBoard(const std::string& folder, int width, int height) {
    platform::HeadlessUi ui;
    ProgramTempFolder = folder;
    TFileM cache;
    RegisterImageKind();
    const std::string path = folder + "/board.jpeg";
    TObj board(nullptr, "board", KindImage, 0);
    board.SetSize(width, height, nullptr);
    return board.SaveAsImageBoard(path) == 0 ? path : std::string();
}

// The environment the program runs in: the display and folders of its own under `folder`.
inline std::vector<std::string> ProgramEnvironment(const std::string& display, const std::string& folder) {
    const std::string runtime = folder + "/runtime";
    mkdir(folder.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    return {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + folder + "/config",
            "XDG_DOCUMENTS_DIR=" + folder + "/documents", "XDG_RUNTIME_DIR=" + runtime};
}

}  // namespace tallisk::bench
