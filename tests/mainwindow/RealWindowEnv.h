// The real program under its own X server: the server, starting the program on it and driving it
// with pointer and key events, shared by the tests that run the whole program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OwnOpenbox.h"
#include "OwnXvfb.h"
#include "WindowTestEnv.h"
#include "XClose.h"
#include "board/BoardSettings.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "board/QzExe.h"
#include "container/VFile.h"
#include "expr/Prog.h"
#include "imaging/Image.h"
#include "machine/Exec.h"
#include "machine/MachineStartup.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "parts/Valdata.h"
#include "platform/ServiceSlot.h"

namespace tallisk::test {

// Polls `ready` until it holds or `ms` pass (the other processes run on their own).
inline bool WaitFor(const std::function<bool()>& ready, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

inline bool ButtonsShown(const TImg& screen, int windowX, int windowY, int clientWidth, int clientHeight);

// The desktop opener of the test: writes the arguments it was given into a file.
class StubOpener {
public:
    explicit StubOpener(const std::string& folder)
        : record_(folder + "/opened.txt"), saved_(std::getenv("PATH")) {
        const std::string bin = folder + "/bin";
        QDir().mkpath(QString::fromStdString(bin));
        const std::string script = bin + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record_ << "'\n";
        QFile::setPermissions(QString::fromStdString(script),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("PATH", (bin + ":" + saved_).c_str(), 1);
    }
    ~StubOpener() { setenv("PATH", saved_.c_str(), 1); }
    StubOpener(const StubOpener&) = delete;
    StubOpener& operator=(const StubOpener&) = delete;

    bool Ran() const { return QFile::exists(QString::fromStdString(record_)); }
    // The first argument the opener was started with; empty when it did not run within 10 s.
    std::string AwaitArgument() const {
        if (!WaitFor([this] { return Ran(); }, 10000)) return {};
        std::ifstream opened(record_);
        std::string argument;
        std::getline(opened, argument);
        return argument;
    }

private:
    std::string record_;
    std::string saved_;
};

// Compiles every script of a board made in the test, so that it is saved with its code.
inline void CompileBoard(TObj& board) {
    TProgF prog;
    TExecDM machine;
    platform::ServiceInstallations services;
    services.Install<TProgServices>(prog.PartServices());
    services.Install<TMachineServices>(machine.PartServices());
    services.Install<TValDataServices>(machine.ValueServices());
    StartMachineHandlers();
    prog.CompileTree(board, true);
}

// An X server of the test's own on a display no one else uses.
// The tests' own X server: 1024×768 unless a test asks for another screen, at 96 dpi, no TCP.
class XServer : public OwnXvfb {
public:
    explicit XServer(const char* screen = "1024x768x24")
        : OwnXvfb(100 + static_cast<int>(getpid() % 400),
                  {"-screen", "0", screen, "-dpi", "96", "-nolisten", "tcp"}) {}
};

// The first line of a sanitizer's report in a program's output; empty when there is none.
inline std::string SanitizerReport(const std::string& output) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"}) {
        const std::size_t at = output.find(mark);
        if (at == std::string::npos) continue;
        const std::size_t begin = output.rfind('\n', at);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        return output.substr(from, output.find('\n', at) - from);
    }
    return {};
}

// The program's error output goes to a file of the test's folder, where ending it looks for
// sanitizer reports; its standard output still shows with the test's.
inline void KeepProgramErrors(QProcess& program, const std::string& folder) {
    static int started = 0;
    const QString errors = QString::fromStdString(folder) + "/program-" + QString::number(getpid()) + "-" +
                           QString::number(++started) + ".stderr";
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.setStandardErrorFile(errors);
    program.setProperty("talliskErrors", errors);
}

// Ends a program the test started the way a person does, unless it has ended: each window it
// shows is asked to close, and the exit question is answered "保存なしで、終了" (the focus goes from
// the default "保存して、終了" to it), so that the program's own ending runs, the sanitizers'
// leak check with it.  Only a program that has not ended 10 s later is killed.  Then its error
// output is shown with the test's, and a sanitizer report in it fails the test.  True when it
// ended on its own with status 0.
inline bool EndProgram(QProcess& p) {
    bool closed = true;
    if (p.state() != QProcess::NotRunning) {
        const QProcessEnvironment environment = p.processEnvironment();
        const std::string display = environment.value("DISPLAY").toStdString();
        const qint64 pid = p.processId();
        std::vector<std::uint64_t> asked;
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        while (p.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
            for (const ShownWindow& window : WindowsOfProcess(display, pid)) {
                if (window.Title == "終了") {
                    if (answered) continue;
                    answered = true;
                    QProcess keys;
                    keys.setProcessEnvironment(environment);
                    keys.start("xdotool",
                               {"windowfocus", "--sync", QString::number(window.Id), "key", "Tab", "space"});
                    keys.waitForFinished(5000);
                } else if (std::find(asked.begin(), asked.end(), window.Id) == asked.end()) {
                    asked.push_back(window.Id);
                    RequestWindowClose(display, window.Id);
                }
            }
            p.waitForFinished(300);
        }
        if (p.state() != QProcess::NotRunning) {
            std::fprintf(stderr, "the program did not end when its windows were closed: killed\n");
            p.kill();
            p.waitForFinished(3000);
            closed = false;
        }
    }
    const QString errors = p.property("talliskErrors").toString();
    if (!errors.isEmpty()) {
        QFile file(errors);
        if (file.open(QIODevice::ReadOnly)) {
            const std::string output = file.readAll().toStdString();
            if (!output.empty()) std::fprintf(stderr, "%s", output.c_str());
            const std::string report = SanitizerReport(output);
            if (!report.empty()) ADD_FAILURE() << "the program reported: " << report;
        }
        // Read once: a program started again in the same process gets a file of its own.
        p.setProperty("talliskErrors", QString());
    }
    return closed && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Ends the program when the test leaves it, as EndProgram.
struct ProgramStop {
    QProcess& p;
    ~ProgramStop() { EndProgram(p); }
};

// The program a test started on a board, and its window: the window's id and where its client
// area lies on the screen.  The program is ended should the test leave it running.
struct ProgramWindow {
    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
};

// A stroke drawn on the board and read back from the saved board: the saved page layer, its size,
// and the run of the layer the stroke covers away from its ends.
struct SavedStroke {
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    std::int32_t x0 = 0, x1 = 0, row = 0;
};

class RealWindowTest : public ::testing::Test {
protected:
    RealWindowTest() = default;
    // A screen of another size, such as "800x600x24".
    explicit RealWindowTest(const char* screen) : x_(screen) {}
    void SetUp() override {
        if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    }
    // Runs a helper program on the test's display; its standard output, or nullopt when it failed.
    std::optional<std::string> Run(const QString& program, const QStringList& arguments, int ms = 10000) {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, arguments);
        if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(1000);
            return std::nullopt;
        }
        return p.readAllStandardOutput().toStdString();
    }
    std::optional<std::string> Xdotool(const QStringList& arguments, int ms = 10000) {
        return Run("xdotool", arguments, ms);
    }
    // The id of the first visible window whose title matches, once one shows; empty after `ms`.
    std::string AwaitWindow(const QString& title, int ms) {
        std::string id;
        WaitFor(
            [&] {
                const auto found = Xdotool({"search", "--onlyvisible", "--name", title}, 2000);
                if (found && !found->empty()) id = found->substr(0, found->find('\n'));
                return !id.empty();
            },
            ms);
        return id;
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", QString::fromStdString(x_.Display()));
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.insert("XDG_CONFIG_HOME", QString::fromStdString(env_.Folder() + "/config"));
        e.insert("XDG_DOCUMENTS_DIR", QString::fromStdString(env_.Folder() + "/documents"));
        e.insert("XDG_RUNTIME_DIR", QString::fromStdString(env_.Folder() + "/runtime"));
        // Its temporary files too: the folder is made here, for every program the test starts.
        QDir().mkpath(QString::fromStdString(env_.Folder() + "/tmp"));
        e.insert("TMPDIR", QString::fromStdString(env_.Folder() + "/tmp"));
        // The program's trash and data stay in the test's folder.
        e.insert("XDG_DATA_HOME", QString::fromStdString(env_.Folder() + "/data"));
        return e;
    }
    // The board the person opens: a white page of `width` x `height` with a green picture in the middle.
    std::string MakeBoard(std::int32_t width, std::int32_t height) {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = WindowTestEnv::NewBoard(width, height);
        board->Name = "lesson";
        WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    // Starts the program (or another copy of it) with `arguments` on the test's display, where
    // xdotool will drive it.  Use under ASSERT_NO_FATAL_FAILURE.
    void StartProgram(QProcess& program, const QStringList& arguments,
                      const QString& binary = TALLISK_BINARY) {
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty())
            << "xdotool is missing: run scripts/setup";
        const QString runtime = QString::fromStdString(env_.Folder() + "/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.setProcessEnvironment(Environment());
        KeepProgramErrors(program, env_.Folder());
        program.start(binary, arguments);
        ASSERT_TRUE(program.waitForStarted(5000)) << "the program did not start";
    }
    // A screenshot of the whole display into `screen`; false when none could be taken.
    bool Screenshot(TImg& screen) {
        // One file per test process: the window tests may run side by side, each on its own display.
        const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                             QString::number(QCoreApplication::applicationPid()) + ".png";
        QFile::remove(shot);
        return Run("import", {"-window", "root", shot}).has_value() && screen.LoadPngFile(shot.toStdString());
    }
    // Where a screenshot kept under `name` lies in the screenshot folder.
    static QString ShotPath(const QString& name) { return QString(TALLISK_SHOT_FOLDER) + "/" + name; }
    // A screenshot of the whole display kept under `name` in the screenshot folder, to look at.
    void KeepScreenshot(const QString& name) {
        TImg screen(1, 1);
        ASSERT_TRUE(Screenshot(screen));
        const QString kept = ShotPath(name);
        QFile::remove(kept);
        QFile::copy(QString(TALLISK_SHOT_FOLDER) + "/real-window-screen-" +
                        QString::number(QCoreApplication::applicationPid()) + ".png",
                    kept);
    }
    // Waits until a screenshot shows the whole window at (x, y) with its tool buttons; `screen` keeps
    // the last screenshot.
    bool AwaitButtons(TImg& screen, int x, int y, int width, int height) {
        return WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width >= x + width && screen.Height >= y + height &&
                       ButtonsShown(screen, x, y, width, height);
            },
            10000);
    }
    // Drags with the left button from (x0, y) to (x1, y) in client pixels of the window.
    bool Drag(const QString& id, int x0, int x1, int y) {
        const QString row = QString::number(y);
        QStringList drag = {"mousemove", "--window", id, QString::number(x0), row, "mousedown", "1"};
        const int step = x1 > x0 ? 10 : -10;
        for (int x = x0 + step; step > 0 ? x <= x1 : x >= x1; x += step)
            drag << "mousemove"
                 << "--window" << id << QString::number(x) << row;
        drag << "mouseup"
             << "1";
        return Xdotool(drag).has_value();
    }
    bool Click(const QString& id, int x, int y) {
        return Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"})
            .has_value();
    }
    // Right-clicks at the pointer and waits for the menu it opens, the window that then lies under
    // the pointer; false when none came.
    bool OpenMenuAtPointer() {
        const auto under = [&] {
            const auto shell = Xdotool({"getmouselocation", "--shell"}, 2000);
            const std::size_t at = shell ? shell->find("WINDOW=") : std::string::npos;
            return at == std::string::npos ? std::string()
                                           : shell->substr(at + 7, shell->find('\n', at) - at - 7);
        };
        const std::string before = under();
        if (!Xdotool({"click", "3"})) return false;
        const bool opened = WaitFor([&] { return under() != before; }, 5000);
        QThread::msleep(200);
        return opened;
    }
    bool Key(const QString& id, const QString& key) {
        return Xdotool({"windowfocus", "--sync", id, "key", key}).has_value();
    }
    // Presses button `button` of the tool bar along the bottom of the window (client area `width`
    // x `height`).
    bool PressBarButton(const std::string& window, int width, int height, int button);
    // Presses bar button `button` and waits for the window titled `title` that it opens: its id in
    // `opened`.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenFromBar(const std::string& window, int width, int height, int button, const QString& title,
                     std::string& opened) {
        ASSERT_TRUE(PressBarButton(window, width, height, button));
        opened = AwaitWindow(title, 10000);
        ASSERT_FALSE(opened.empty()) << "bar button " << button << " opened no window \""
                                     << title.toStdString() << "\"";
    }
    // Whether the window titled `title` goes within `ms`.
    bool AwaitClosed(const QString& title, int ms = 5000) {
        return WaitFor([&] { return AwaitWindow(title, 200).empty(); }, ms);
    }
    // Where the client area of window `id` lies on the screen; false when the X server's tools
    // cannot tell (a window between two modes, a tool that timed out), as a wait reads it.
    bool ReadWindowGeometry(const std::string& id, int& x, int& y, int& width, int& height) {
        const auto geometry = Xdotool({"getwindowgeometry", "--shell", QString::fromStdString(id)});
        if (!geometry || std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y,
                                     &width, &height) != 4)
            return false;
        // Under a window manager xdotool counts the frame twice: the client's own corner on the
        // screen comes from xwininfo.
        const auto info = Run("xwininfo", {"-id", QString::fromStdString(id)}, 5000);
        if (!info) return false;
        const std::size_t ax = info->find("Absolute upper-left X:"),
                          ay = info->find("Absolute upper-left Y:");
        return ax != std::string::npos && ay != std::string::npos &&
               std::sscanf(info->c_str() + ax, "Absolute upper-left X: %d", &x) == 1 &&
               std::sscanf(info->c_str() + ay, "Absolute upper-left Y: %d", &y) == 1;
    }
    // The same, once the window stands.  Use under ASSERT_NO_FATAL_FAILURE.
    void WindowGeometry(const std::string& id, int& x, int& y, int& width, int& height) {
        ASSERT_TRUE(ReadWindowGeometry(id, x, y, width, height)) << "no geometry for window " << id;
    }
    // Waits for the started program's window: its id and where its client area lies on the screen.
    // Use under ASSERT_NO_FATAL_FAILURE.
    // The window's caption is the program's name until a board names itself and its page.
    void AwaitProgramWindow(std::string& window, int& x, int& y, int& width, int& height,
                            const QString& title = "^(Tallisk|.* \\([0-9]+/[0-9]+\\) .*)$") {
        window = AwaitWindow(title, 15000);
        ASSERT_FALSE(window.empty()) << "the window did not appear";
        ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, x, y, width, height));
    }
    // Starts the program on the board `path` and waits for its window, as AwaitProgramWindow.  Use
    // under ASSERT_NO_FATAL_FAILURE.
    void OpenBoard(QProcess& program, const std::string& path, std::string& window, int& x, int& y,
                   int& width, int& height) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height));
    }
    void OpenBoard(ProgramWindow& shown, const std::string& path) {
        OpenBoard(shown.program, path, shown.window, shown.x, shown.y, shown.width, shown.height);
    }
    // Starts the program on the board `path` and waits until the board shows with its tool buttons.
    // Use under ASSERT_NO_FATAL_FAILURE.
    void OpenBoardShown(QProcess& program, const std::string& path, std::string& window, int& x, int& y,
                        int& width, int& height) {
        ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));
        TImg screen(1, 1);
        ASSERT_TRUE(AwaitButtons(screen, x, y, width, height))
            << "no board with its tool buttons on the screen";
    }
    void OpenBoardShown(ProgramWindow& shown, const std::string& path) {
        OpenBoardShown(shown.program, path, shown.window, shown.x, shown.y, shown.width, shown.height);
    }
    // Starts the program on the board `path`, waits until the board shows with its tool buttons and
    // chooses the tool of bar button `button`.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenBoardWithTool(QProcess& program, const std::string& path, int button, std::string& window,
                           int& x, int& y, int& width, int& height);
    void OpenBoardWithTool(ProgramWindow& shown, const std::string& path, int button) {
        OpenBoardWithTool(shown.program, path, button, shown.window, shown.x, shown.y, shown.width,
                          shown.height);
    }
    // Starts the program on the board `path` with the tool of bar button `button` and presses the
    // button again, which opens the tool's panel titled `title`: its id in `panel`.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void OpenToolPanel(ProgramWindow& shown, const std::string& path, int button, const QString& title,
                       std::string& panel) {
        ASSERT_NO_FATAL_FAILURE(OpenBoardWithTool(shown, path, button));
        ASSERT_NO_FATAL_FAILURE(OpenFromBar(shown.window, shown.width, shown.height, button, title, panel));
    }
    // After the command panel's "別名保存": the save formats' first choice, the board's own format.
    // Use under ASSERT_NO_FATAL_FAILURE.
    void ChooseBoardSaveFormat() {
        const std::string formats = AwaitWindow("^別名保存$", 10000);
        ASSERT_FALSE(formats.empty()) << "save as offered no save formats";
        ASSERT_TRUE(Key(QString::fromStdString(formats), "space"));
    }
    // Presses a button of the main command dialog, opened from the tool bar's dialog button, from the
    // keyboard as a person does without the mouse: `tabs` key presses on from the save button, which
    // has the focus when the dialog shows.  Use under ASSERT_NO_FATAL_FAILURE.
    void PressDialogButton(const QString& board, int clientWidth, int clientHeight, int tabs);
    // The two halves of it: the dialog opened from the tool bar, its window in `dialog`; and the
    // button `tabs` key presses on in the open dialog.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenCommandDialog(const QString& board, int clientWidth, int clientHeight, std::string& dialog);
    void PressCommandButton(const std::string& dialog, int tabs);
    // Opens the new/add dialog from the main command dialog and presses its button `tabs` key
    // presses on from its focused cancel button.  Use under ASSERT_NO_FATAL_FAILURE.
    void PressNewAddButton(const QString& board, int clientWidth, int clientHeight, int tabs);
    // Answers the file dialog of the title with the path, as a person types it.  With a board window
    // the pointer rests at (x, y) of it meanwhile: that is where files brought in land.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void AnswerFileDialog(const QString& title, const std::string& path, const QString& board = {}, int x = 0,
                          int y = 0);
    // Saves the open board under its own name with Ctrl+S and waits until the file is written.
    void SaveWithKeys(const QString& board, const std::string& path) {
        const QFileInfo before(QString::fromStdString(path));
        const auto written = before.lastModified();
        const qint64 size = before.size();
        QThread::msleep(1100);  // a later write shows a later time
        ASSERT_TRUE(Key(board, "ctrl+s"));
        ASSERT_TRUE(test::WaitFor(
            [&] {
                const QFileInfo now(QString::fromStdString(path));
                return now.lastModified() != written || now.size() != size;
            },
            10000))
            << "Ctrl+S did not save the board";
        QThread::msleep(1000);
    }
    // Closes the window; closing asks whether to save, and the default answer saves and ends the
    // program.  Use under ASSERT_NO_FATAL_FAILURE.
    void CloseSaving(QProcess& program, const std::string& window) {
        ASSERT_TRUE(RequestWindowClose(x_.Display(), std::stoull(window)));
        const std::string box = AwaitWindow("^終了$", 10000);
        ASSERT_FALSE(box.empty()) << "closing did not ask whether to save";
        ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
        ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end after saving";
        EXPECT_EQ(program.exitCode(), 0);
    }

    // Drags the active tool across the upper part of the window, closes it saving and reads the
    // stroke back from the board saved at `path`.  Use under ASSERT_NO_FATAL_FAILURE.
    void StrokeAndSave(ProgramWindow& shown, const std::string& path, SavedStroke& stroke);

    // Runs openbox on the test's display from here on, as a teacher's desktop does; it ends with
    // the test.  Use under ASSERT_NO_FATAL_FAILURE, before the program starts.
    void StartWindowManager() {
        windowManager_ = std::make_unique<OwnOpenbox>(Environment());
        ASSERT_TRUE(windowManager_->Running()) << windowManager_->Problem();
    }

    WindowTestEnv env_;
    XServer x_;
    std::unique_ptr<OwnOpenbox> windowManager_;
};

// The default tool bar: 14 buttons centred along the bottom of the client area, 50 pixels each at
// 100 % display scale; the bar keeps one button's room more than it has buttons.
constexpr int kButtonSide = 50;
constexpr int kButtonCount = 14;
constexpr int kDialogButton = 0;
constexpr int kRecordButton = 2;
constexpr int kScissorsButton = 5;
constexpr int kEraserButton = 7;
constexpr int kArrowButton = 6;
constexpr int kPenButton = 8;
constexpr int kUndoButton = 3;
constexpr int kRedoButton = 4;
constexpr int kPrevPageButton = 11;
constexpr int kNextPageButton = 13;

// xdotool steps of a drag made slowly, as a hand makes it: the button goes down at `(fromX, fromY)`.
inline QStringList DragPress(int fromX, int fromY) {
    return {"mousemove", QString::number(fromX), QString::number(fromY), "mousedown", "1", "sleep", "0.2"};
}
// Adds to a drag twelve even moves from one screen point to another, a tenth of a second apart.
inline void DragLeg(QStringList& steps, int fromX, int fromY, int toX, int toY) {
    for (int i = 1; i <= 12; ++i)
        steps << "mousemove" << QString::number(fromX + (toX - fromX) * i / 12)
              << QString::number(fromY + (toY - fromY) * i / 12) << "sleep"
              << "0.1";
}
// Adds to a drag a short rest at a screen point, wiggling by a pixel, so that the window under it
// sees the drag settle there.  The button stays down.
inline void DragSettle(QStringList& steps, int x, int y) {
    for (int i = 0; i < 4; ++i)
        steps << "mousemove" << QString::number(x + i % 2) << QString::number(y) << "sleep"
              << "0.15";
}

inline int ButtonCentreX(int clientWidth, int index) {
    const int first = (clientWidth - (kButtonCount + 1) * kButtonSide) / 2 + kButtonSide / 2;
    return first + index * kButtonSide + kButtonSide / 2;
}

// Whether `screen` shows every button of the default bar along the bottom of the window's client
// area (each square shows something besides white) over a white board.
inline bool ButtonsShown(const TImg& screen, int windowX, int windowY, int clientWidth, int clientHeight) {
    const int barTop = clientHeight - kButtonSide;
    for (int k = 0; k < kButtonCount; ++k) {
        const int cx = windowX + ButtonCentreX(clientWidth, k);
        bool marked = false;
        for (int y = windowY + barTop + 2; y < windowY + clientHeight - 2 && !marked; ++y)
            for (int x = cx - kButtonSide / 2 + 2; x < cx + kButtonSide / 2 - 2 && !marked; ++x)
                marked = (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
        if (!marked) return false;
    }
    return (screen.Row(windowY + clientHeight / 3)[windowX + clientWidth / 2] & 0xFFFFFFu) == 0xFFFFFFu;
}

// The first page's layer of the board saved at `path`, and its size.  Use under
// ASSERT_NO_FATAL_FAILURE.
inline void ReadSavedLayer(const std::string& path, LayerBuffer& layer, std::int32_t& width,
                           std::int32_t& height) {
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    layer = ReadDrawData(saved, 0, width, height);
    ASSERT_TRUE(layer) << "the page layer stream \"DrawData.0\" is empty";
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
}

// The rows of a page layer that carry ink within [x0, x1) of board row `y`, as a count of pixels.
inline std::int32_t InkAlong(const LayerBuffer& layer, std::int32_t width, std::int32_t x0, std::int32_t x1,
                             std::int32_t y) {
    std::int32_t n = 0;
    for (std::int32_t x = std::max(x0, 0); x < std::min(x1, width); ++x)
        n += IsDrawn(layer[std::size_t(y) * width + x]) ? 1 : 0;
    return n;
}

// Writes the settings of a `width` x `height` board into `board`: the defaults with the standard
// tool bar, as `change` leaves them.
inline void WriteBoardSettings(TObj& board, std::int32_t width, std::int32_t height,
                               const std::function<void(TQzExeDM&)>& change) {
    TQzExeDM settings;
    settings.ResetSettings(false, 0);
    settings.Settings.BoardSizeW = width;
    settings.Settings.BoardSizeH = height;
    TQzExeDM::DefaultToolButtons(settings.ButtonIds, settings.ButtonCount);
    change(settings);
    TVFile out(board.PFile.get(), TBoardSettings::StreamName);
    out.Clear();
    settings.WriteExeConfig(&out);
}

// Writes the settings of a `width` x `height` board into `board`: the standard tool bar but for
// button `buttonId` in slot `slot`.
inline void WriteBarWithButton(TObj& board, std::int32_t width, std::int32_t height, int slot,
                               std::int32_t buttonId) {
    WriteBoardSettings(board, width, height,
                       [&](TQzExeDM& settings) { settings.ButtonIds[slot] = buttonId; });
}

inline void RealWindowTest::OpenBoardWithTool(QProcess& program, const std::string& path, int button,
                                              std::string& window, int& x, int& y, int& width, int& height) {
    ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, x, y, width, height));
    // The pen is the tool the board starts with: a click on the active tool opens its settings panel.
    if (button == kPenButton) return;
    ASSERT_TRUE(PressBarButton(window, width, height, button));
    QThread::msleep(300);
}

inline void RealWindowTest::StrokeAndSave(ProgramWindow& shown, const std::string& path,
                                          SavedStroke& stroke) {
    const int width = shown.width, height = shown.height;
    const int strokeY = height / 4;
    ASSERT_TRUE(Drag(QString::fromStdString(shown.window), width / 5, width * 3 / 5, strokeY));
    QThread::msleep(300);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(shown.program, shown.window));
    ASSERT_NO_FATAL_FAILURE(ReadSavedLayer(path, stroke.layer, stroke.width, stroke.height));
    stroke.row = strokeY * stroke.height / height;
    stroke.x0 = (width / 5 + 10) * stroke.width / width;
    stroke.x1 = (width * 3 / 5 - 10) * stroke.width / width;
}

// Key presses from the main command dialog's save button, which has the focus when the dialog shows,
// to its save-as button and to its transparent and file background buttons, in the dialog's focus
// order.
constexpr int kTabsToSaveAs = 1;
// On to "送受信".
constexpr int kTabsToSend = 2;
constexpr int kTabsToTransparentBackground = 7;
constexpr int kTabsToFileBackground = 9;
// Backwards (Shift+Tab) to the open button.
constexpr int kTabsToOpen = -1;
// Backwards (Shift+Tab) to the new/add button; in the new/add dialog, from its focused cancel
// button on to ﾃｷｽﾄ and ｻｳﾝﾄﾞ (新規, ﾌｫﾙﾀﾞ, 画面 come first; 貼付け is off with an empty clipboard).
constexpr int kTabsToNewAdd = -2;
constexpr int kNewAddTabsToText = 4;
constexpr int kNewAddTabsToSound = 5;

inline void RealWindowTest::OpenCommandDialog(const QString& board, int clientWidth, int clientHeight,
                                              std::string& dialog) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", board}).has_value());
    ASSERT_TRUE(Click(board, ButtonCentreX(clientWidth, kDialogButton), clientHeight - kButtonSide / 2));
    dialog = AwaitWindow("^Tallisk 13\\.2\\.8$", 5000);
    if (dialog.empty()) KeepScreenshot("real-window-no-command-dialog.png");
    ASSERT_FALSE(dialog.empty()) << "the main command dialog did not show";
}

inline void RealWindowTest::PressCommandButton(const std::string& dialog, int tabs) {
    QStringList keys = {"windowfocus", "--sync", QString::fromStdString(dialog), "key"};
    for (int i = 0; i < std::abs(tabs); ++i) keys << (tabs < 0 ? "shift+Tab" : "Tab");
    keys << "space";
    ASSERT_TRUE(Xdotool(keys).has_value());
}

inline void RealWindowTest::PressDialogButton(const QString& board, int clientWidth, int clientHeight,
                                              int tabs) {
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(OpenCommandDialog(board, clientWidth, clientHeight, dialog));
    ASSERT_NO_FATAL_FAILURE(PressCommandButton(dialog, tabs));
}

inline void RealWindowTest::PressNewAddButton(const QString& board, int clientWidth, int clientHeight,
                                              int tabs) {
    ASSERT_NO_FATAL_FAILURE(PressDialogButton(board, clientWidth, clientHeight, kTabsToNewAdd));
    const std::string add = AwaitWindow("^新規・追加$", 5000);
    ASSERT_FALSE(add.empty()) << "the new/add dialog did not show";
    QStringList keys = {"windowfocus", "--sync", QString::fromStdString(add), "key"};
    for (int i = 0; i < tabs; ++i) keys << "Tab";
    keys << "space";
    ASSERT_TRUE(Xdotool(keys).has_value());
}

inline void RealWindowTest::AnswerFileDialog(const QString& title, const std::string& path,
                                             const QString& board, int x, int y) {
    const std::string box = AwaitWindow(title, 10000);
    if (box.empty()) KeepScreenshot("real-window-no-file-dialog.png");
    ASSERT_FALSE(box.empty()) << "no file dialog " << title.toStdString();
    const QString id = QString::fromStdString(box);
    if (!board.isEmpty()) {
        ASSERT_TRUE(Xdotool({"mousemove", "--window", board, QString::number(x), QString::number(y)}));
    }
    QThread::msleep(300);
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id, "key", "ctrl+a", "type", "--delay", "5",
                         QString::fromStdString(path)})
                    .has_value());
    ASSERT_TRUE(Key(id, "Return"));
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto found = Xdotool({"search", "--onlyvisible", "--name", title}, 2000);
            return !found || found->empty();
        },
        10000))
        << "the file dialog stayed open";
}

inline bool RealWindowTest::PressBarButton(const std::string& window, int width, int height, int button) {
    return Click(QString::fromStdString(window), ButtonCentreX(width, button), height - kButtonSide / 2);
}

}  // namespace tallisk::test
