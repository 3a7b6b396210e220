#include "platform/x11/X11DisplayModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "platform/x11/XlibErrors.h"

namespace tallisk::platform {

// One output's CRTC as it was: enough to put it back.
struct X11CrtcConfig {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
    int screenWidth = 0, screenHeight = 0, screenMmWidth = 0, screenMmHeight = 0;
};

namespace {

// The output whose mode the board takes: the primary one, else the first with a CRTC.
bool FindOutput(Display* dpy, Window root, XRRScreenResources* res, RROutput& output, RRCrtc& crtc) {
    const RROutput primary = XRRGetOutputPrimary(dpy, root);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < res->noutput; ++i) {
            if (pass == 0 && res->outputs[i] != primary) continue;
            XRROutputInfo* info = XRRGetOutputInfo(dpy, res, res->outputs[i]);
            const bool shows = info && info->crtc != 0 && info->connection != RR_Disconnected;
            if (shows) {
                output = res->outputs[i];
                crtc = info->crtc;
            }
            if (info) XRRFreeOutputInfo(info);
            if (shows) return true;
        }
    return false;
}

// The screen's resources and the output the board takes, looked up once per question and freed
// with it; `found` is false when the display, its resources or such an output are missing.
struct BoardOutput {
    explicit BoardOutput(Display* display) : dpy(display) {
        if (!dpy) return;
        root = DefaultRootWindow(dpy);
        res = XRRGetScreenResourcesCurrent(dpy, root);
        found = res && FindOutput(dpy, root, res, output, crtc);
    }
    ~BoardOutput() {
        if (res) XRRFreeScreenResources(res);
    }
    BoardOutput(const BoardOutput&) = delete;
    BoardOutput& operator=(const BoardOutput&) = delete;

    Display* dpy;
    Window root = 0;
    XRRScreenResources* res = nullptr;
    RROutput output = 0;
    RRCrtc crtc = 0;
    bool found = false;
};

// Puts the CRTC into `mode` of `width` x `height` and sizes the screen to it: a larger screen
// before the CRTC grows, a smaller one after it shrank.
bool Apply(Display* dpy, Window root, XRRScreenResources* res, const X11CrtcConfig& config, RRMode mode, int width,
           int height, int mmWidth, int mmHeight) {
    // The root window tells the screen's size now (the connection's own figure is the one it
    // had when it opened).
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(dpy, root, &rootReturn, &x, &y, &w, &h, &border, &depth);
    const bool grows = width > static_cast<int>(w) || height > static_cast<int>(h);
    // A refused request is answered by the result, not by Xlib's handler ending the program.
    XlibErrorTrap trap(dpy);
    if (grows) XRRSetScreenSize(dpy, root, width, height, mmWidth, mmHeight);
    const Status status =
        XRRSetCrtcConfig(dpy, res, config.crtc, CurrentTime, config.x, config.y, mode, config.rotation,
                         const_cast<RROutput*>(config.outputs.data()), static_cast<int>(config.outputs.size()));
    if (!grows) XRRSetScreenSize(dpy, root, width, height, mmWidth, mmHeight);
    return status == RRSetConfigSuccess && !trap.Failed();
}

// Every mode shows the screen's own depth; 24 bits are stored as 32.
int ScreenBitsPerPixel(Display* dpy) {
    const int depth = DefaultDepth(dpy, DefaultScreen(dpy));
    return depth >= 24 ? 32 : depth;
}

bool PutBack(Display* dpy, const X11CrtcConfig& config) {
    const Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return false;
    const bool ok = Apply(dpy, root, res, config, config.mode, config.screenWidth, config.screenHeight,
                          config.screenMmWidth, config.screenMmHeight);
    XRRFreeScreenResources(res);
    return ok;
}

}  // namespace

struct X11DisplayModes::State {
    std::string name;
    Display* dpy = nullptr;
    bool tried = false, available = false;
    X11CrtcConfig kept;
    bool switched = false;
    int watcherPipe = -1;
    pid_t watcher = -1;

    Display* Open() {
        if (!tried) {
            tried = true;
            dpy = XOpenDisplay(name.empty() ? nullptr : name.c_str());
            int event = 0, error = 0, major = 0, minor = 0;
            available = dpy && XRRQueryExtension(dpy, &event, &error) && XRRQueryVersion(dpy, &major, &minor) &&
                        (major > 1 || (major == 1 && minor >= 2));
        }
        return available ? dpy : nullptr;
    }

    // A process of its own waits for this one's end: a byte on the pipe says the mode is back
    // already, the pipe closing without one (this process died) makes it put the mode back.
    void StartWatcher() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        if (child == 0) {
            // Nothing of this program's is held on to: only the pipe, on fd 3.
            const int devnull = open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3 && devnull >= 0; ++fd) dup2(devnull, fd);
            dup2(fds[0], 3);
            close_range(4, ~0U, 0);
            char byte = 0;
            ssize_t got;
            do got = read(3, &byte, 1);
            while (got < 0 && errno == EINTR);
            if (got == 1) _exit(0);
            if (Display* own = XOpenDisplay(name.empty() ? nullptr : name.c_str())) {
                PutBack(own, kept);
                XCloseDisplay(own);
            }
            _exit(0);
        }
        close(fds[0]);
        watcherPipe = fds[1];
        watcher = child;
    }

    void EndWatcher() {
        if (watcherPipe < 0) return;
        const char byte = 'k';
        (void)!write(watcherPipe, &byte, 1);
        close(watcherPipe);
        watcherPipe = -1;
        int status = 0;
        while (waitpid(watcher, &status, 0) < 0 && errno == EINTR) {
        }
        watcher = -1;
    }
};

X11DisplayModes::X11DisplayModes(std::string display) : s_(std::make_unique<State>()) { s_->name = std::move(display); }

X11DisplayModes::~X11DisplayModes() {
    Restore();
    if (s_->dpy) XCloseDisplay(s_->dpy);
}

// Without the output there are no modes either.
bool X11DisplayModes::CanChange() { return Modes().size() > 1; }

std::vector<DisplayMode> X11DisplayModes::Modes() {
    std::vector<DisplayMode> modes;
    const BoardOutput board(s_->Open());
    if (board.found) {
        Display* dpy = board.dpy;
        XRRScreenResources* res = board.res;
        XRROutputInfo* info = XRRGetOutputInfo(dpy, res, board.output);
        const int bits = ScreenBitsPerPixel(dpy);
        for (int i = 0; info && i < info->nmode; ++i)
            for (int j = 0; j < res->nmode; ++j)
                if (res->modes[j].id == info->modes[i])
                    modes.push_back({static_cast<std::int32_t>(res->modes[j].width),
                                     static_cast<std::int32_t>(res->modes[j].height), bits, res->modes[j].id});
        if (info) XRRFreeOutputInfo(info);
    }
    return modes;
}

DisplayMode X11DisplayModes::Current() {
    const BoardOutput board(s_->Open());
    DisplayMode current;
    if (board.found) {
        Display* dpy = board.dpy;
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, board.res, board.crtc)) {
            current = {static_cast<std::int32_t>(info->width), static_cast<std::int32_t>(info->height),
                       ScreenBitsPerPixel(dpy), info->mode};
            XRRFreeCrtcInfo(info);
        }
    }
    return current;
}

bool X11DisplayModes::Switch(const DisplayMode& mode) {
    if (mode.Width <= 0 || mode.Height <= 0) return false;
    const BoardOutput board(s_->Open());
    bool ok = false;
    if (board.found) {
        Display* dpy = board.dpy;
        const RRCrtc crtc = board.crtc;
        if (XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, board.res, crtc)) {
            X11CrtcConfig now;
            now.crtc = crtc;
            now.mode = info->mode;
            now.x = info->x;
            now.y = info->y;
            now.rotation = info->rotation;
            now.outputs.assign(info->outputs, info->outputs + info->noutput);
            const int screen = DefaultScreen(dpy);
            now.screenWidth = DisplayWidth(dpy, screen);
            now.screenHeight = DisplayHeight(dpy, screen);
            now.screenMmWidth = DisplayWidthMM(dpy, screen);
            now.screenMmHeight = DisplayHeightMM(dpy, screen);
            XRRFreeCrtcInfo(info);
            if (!s_->switched) {
                s_->kept = now;
                s_->StartWatcher();
            }
            // The screen keeps its dots per millimetre.
            const double perMm = now.screenMmWidth > 0 ? static_cast<double>(now.screenWidth) / now.screenMmWidth : 96 / 25.4;
            ok = Apply(dpy, board.root, board.res, now, static_cast<RRMode>(mode.Id), mode.Width, mode.Height,
                       static_cast<int>(std::lround(mode.Width / perMm)),
                       static_cast<int>(std::lround(mode.Height / perMm)));
            s_->switched = true;
        }
    }
    return ok;
}

void X11DisplayModes::Restore() {
    if (!s_->switched || !s_->dpy) return;
    PutBack(s_->dpy, s_->kept);
    s_->switched = false;
    s_->EndWatcher();
}

}  // namespace tallisk::platform
