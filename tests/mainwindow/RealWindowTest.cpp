// The real program under its own X server: a person opens a board, drags the pointer across it,
// and closes the window choosing to save.  The saved board is read back and a screenshot taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "WindowTestEnv.h"
#include "XClose.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;
constexpr int kStrokeLeft = 120;
constexpr int kStrokeRight = 520;
constexpr int kStrokeY = 300;

// Polls `ready` until it holds or `ms` pass (the other processes run on their own).
bool WaitFor(const std::function<bool()>& ready, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// An X server of the test's own on a display no one else uses.
class XServer {
public:
    XServer() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        if (program.isEmpty()) {
            problem_ = "Xvfb is not installed";
            return;
        }
        for (int n = 100 + getpid() % 400; n < 1000; ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            display_ = ":" + std::to_string(n);
            process_.setProgram(program);
            process_.setArguments({QString::fromStdString(display_), "-screen", "0", "1024x768x24", "-dpi",
                                   "96", "-nolisten", "tcp"});
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process_.start();
            if (process_.waitForStarted(5000) &&
                WaitFor([n] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); }, 5000))
                return;
            process_.kill();
            process_.waitForFinished(2000);
        }
        problem_ = "Xvfb did not start on any free display";
    }
    ~XServer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(2000);
    }
    bool Running() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    const std::string& Display() const { return display_; }

private:
    QProcess process_;
    std::string display_;
    std::string problem_;
};

class RealWindowTest : public ::testing::Test {
protected:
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
        e.insert("XDG_RUNTIME_DIR", QString::fromStdString(env_.Folder() + "/runtime"));
        return e;
    }
    // The board the person opens: a white page with a green picture in the middle.
    std::string MakeBoard() {
        const std::string path = env_.Folder() + "/lesson.jpeg";
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(80, 60, 0xFF20A040u), 0, 0);
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    // Starts the program with `arguments` on the test's display; false when it did not start.
    bool StartProgram(QProcess& program, const QStringList& arguments) {
        const QString runtime = QString::fromStdString(env_.Folder() + "/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.setProcessEnvironment(Environment());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TALLISK_BINARY, arguments);
        return program.waitForStarted(5000);
    }
    // A screenshot of the whole display into `screen`; false when none could be taken.
    bool Screenshot(TImg& screen) {
        const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-window-new-board.png";
        QFile::remove(shot);
        return Run("import", {"-window", "root", shot}).has_value() && screen.LoadPngFile(shot.toStdString());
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
    bool Key(const QString& id, const QString& key) {
        return Xdotool({"windowfocus", "--sync", id, "key", key}).has_value();
    }

    test::WindowTestEnv env_;
    XServer x_;
};

struct ProgramStop {
    QProcess& p;
    ~ProgramStop() {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished(3000);
    }
};

TEST_F(RealWindowTest, ADragAcrossTheBoardIsSavedWithItAndShown) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty())
        << "xdotool is missing: run scripts/setup";
    const std::string path = MakeBoard();

    QProcess program;
    ASSERT_TRUE(StartProgram(program, {QString::fromStdString(path)}));
    ProgramStop stop{program};

    // The caption names the board and its page.
    const std::string window = AwaitWindow("^lesson \\(0/1\\) $", 15000);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    const QString id = QString::fromStdString(window);

    int windowX = 0, windowY = 0;
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", id});
    ASSERT_TRUE(geometry.has_value());
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d", &windowX, &windowY);

    // The drag: press at the left of the board, move right in small steps, release.
    const QString y = QString::number(kStrokeY);
    QStringList drag = {"mousemove", "--window", id, QString::number(kStrokeLeft), y, "mousedown", "1"};
    for (int x = kStrokeLeft + 10; x <= kStrokeRight; x += 10)
        drag << "mousemove"
             << "--window" << id << QString::number(x) << y;
    drag << "mouseup"
         << "1";
    ASSERT_TRUE(Xdotool(drag).has_value());
    // The run ticks repaint the stroke: screenshots until it shows (or time runs out).
    const QString shot = QString(TALLISK_SHOT_FOLDER) + "/real-window.png";
    TImg screen(1, 1);
    auto at = [&](int px, int py) { return screen.Row(windowY + py)[windowX + px] & 0xFFFFFFu; };
    auto inked = [&] {
        std::int32_t n = 0;
        for (int x = kStrokeLeft + 10; x < kStrokeRight - 10; ++x) n += at(x, kStrokeY) != 0xFFFFFFu ? 1 : 0;
        return n;
    };
    const std::int32_t strokeLength = kStrokeRight - kStrokeLeft - 20;
    WaitFor(
        [&] {
            QFile::remove(shot);
            return Run("import", {"-window", "root", shot}).has_value() &&
                   screen.LoadPngFile(shot.toStdString()) && screen.Width >= windowX + kBoardWidth &&
                   screen.Height >= windowY + kBoardHeight && inked() == strokeLength;
        },
        10000);
    ASSERT_TRUE(QFile::exists(shot)) << "no screenshot";

    // Closing asks whether to save; the default answer saves and ends the program.
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window)));
    const std::string box = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(box.empty()) << "closing did not ask whether to save";
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(box), "key", "Return"}).has_value());
    ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end after saving";
    EXPECT_EQ(program.exitCode(), 0);

    // The saved board holds the stroke in its page layer, along the dragged line.
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    std::int32_t width = 0, height = 0;
    const LayerBuffer layer = ReadDrawData(saved, 0, width, height);
    ASSERT_TRUE(layer) << "the page layer stream \"DrawData.0\" is empty";
    ASSERT_GT(width, 0);
    const std::int32_t row = kStrokeY * height / kBoardHeight;
    std::int32_t drawn = 0;
    for (std::int32_t x = 0; x < width; ++x) drawn += IsDrawn(layer[std::size_t(row) * width + x]) ? 1 : 0;
    const std::int32_t expected = (kStrokeRight - kStrokeLeft) * width / kBoardWidth;
    EXPECT_GE(drawn, expected) << "the stroke is not along the drag";
    const std::int32_t farRow = 40 * height / kBoardHeight;
    for (std::int32_t x = 0; x < width; ++x)
        ASSERT_FALSE(IsDrawn(layer[std::size_t(farRow) * width + x])) << "ink far from the drag at " << x;

    // The screenshot shows the stroke over the white board, beside the green picture.
    ASSERT_GE(screen.Width, windowX + kBoardWidth);
    ASSERT_GE(screen.Height, windowY + kBoardHeight);
    EXPECT_EQ(at(kBoardWidth / 2, kBoardHeight / 2), 0x20A040u) << "the board is not on the screen";
    EXPECT_EQ(at(kBoardWidth / 2, 40), 0xFFFFFFu);
    EXPECT_EQ(inked(), strokeLength) << "the stroke is not on the screen";
}

// The default tool bar: 14 buttons centred along the bottom of the client area, 50 pixels each at
// 100 % display scale; the bar keeps one button's room more than it has buttons.
constexpr int kButtonSide = 50;
constexpr int kButtonCount = 14;
constexpr int kEraserButton = 7;
constexpr int kPenButton = 8;
constexpr int kPrevPageButton = 11;
constexpr int kNextPageButton = 13;

int ButtonCentreX(int clientWidth, int index) {
    const int first = (clientWidth - (kButtonCount + 1) * kButtonSide) / 2 + kButtonSide / 2;
    return first + index * kButtonSide + kButtonSide / 2;
}

// The rows of a page layer that carry ink within [x0, x1) of board row `y`, as a count of pixels.
std::int32_t InkAlong(const LayerBuffer& layer, std::int32_t width, std::int32_t x0, std::int32_t x1,
                      std::int32_t y) {
    std::int32_t n = 0;
    for (std::int32_t x = std::max(x0, 0); x < std::min(x1, width); ++x)
        n += IsDrawn(layer[std::size_t(y) * width + x]) ? 1 : 0;
    return n;
}

TEST_F(RealWindowTest, ANewBoardIsDrawnErasedPagedAndSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty())
        << "xdotool is missing: run scripts/setup";
    // Boards saved at exit without a name go into dated folders under the program's "記録".
    const QString saves = QFileInfo(TALLISK_BINARY).absolutePath() + "/記録";
    const QStringList before = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    QProcess program;
    ASSERT_TRUE(StartProgram(program, {}));
    ProgramStop stop{program};
    const std::string window = AwaitWindow("^(Tallisk|.* \\(0/1\\) )$", 15000);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    const QString id = QString::fromStdString(window);
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    const auto geometry = Xdotool({"getwindowgeometry", "--shell", id});
    ASSERT_TRUE(geometry.has_value());
    std::sscanf(geometry->c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &windowX, &windowY,
                &clientWidth, &clientHeight);
    ASSERT_GT(clientWidth, (kButtonCount + 1) * kButtonSide);

    // A new white board with its tool buttons along the bottom: every button square shows
    // something besides the board's white.
    TImg screen(1, 1);
    const int barTop = clientHeight - kButtonSide;
    auto buttonsShown = [&] {
        for (int k = 0; k < kButtonCount; ++k) {
            const int cx = windowX + ButtonCentreX(clientWidth, k);
            bool marked = false;
            for (int y = windowY + barTop + 2; y < windowY + clientHeight - 2 && !marked; ++y)
                for (int x = cx - kButtonSide / 2 + 2; x < cx + kButtonSide / 2 - 2 && !marked; ++x)
                    marked = (screen.Row(y)[x] & 0xFFFFFFu) != 0xFFFFFFu;
            if (!marked) return false;
        }
        return (screen.Row(windowY + clientHeight / 3)[windowX + clientWidth / 2] & 0xFFFFFFu) == 0xFFFFFFu;
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            return Screenshot(screen) && screen.Width >= windowX + clientWidth &&
                   screen.Height >= windowY + clientHeight && buttonsShown();
        },
        10000))
        << "no new board with its tool buttons on the screen";

    // Page 1: the pen draws a line, the eraser takes its left part away.
    const int strokeY = clientHeight / 3;
    const int left = clientWidth / 5, right = clientWidth * 4 / 5, middle = clientWidth / 2;
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kPenButton), barTop + kButtonSide / 2));
    ASSERT_TRUE(Drag(id, left, right, strokeY));
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kEraserButton), barTop + kButtonSide / 2));
    ASSERT_TRUE(Drag(id, left - 20, middle, strokeY));
    // A new page after the last, a line lower down on it, and back to the first page.
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kNextPageButton), barTop + kButtonSide / 2));
    QThread::msleep(300);
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kPenButton), barTop + kButtonSide / 2));
    const int secondY = clientHeight / 2;
    ASSERT_TRUE(Drag(id, left, right, secondY));
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kPrevPageButton), barTop + kButtonSide / 2));
    QThread::msleep(300);

    // Closing asks whether to save; the default answer saves and ends the program.
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window)));
    const std::string box = AwaitWindow("^終了$", 10000);
    ASSERT_FALSE(box.empty()) << "closing did not ask whether to save";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end after saving";
    EXPECT_EQ(program.exitCode(), 0);

    // The saved board: one new dated folder with the board in it.
    QStringList made = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& old : before) made.removeAll(old);
    QString saved;
    for (const QString& day : made)
        for (const QString& file : QDir(saves + "/" + day).entryList({"*.jpeg"}, QDir::Files))
            saved = saves + "/" + day + "/" + file;
    struct Cleanup {
        QString folder;
        QStringList days;
        ~Cleanup() {
            for (const QString& day : days) QDir(folder + "/" + day).removeRecursively();
            QDir().rmdir(folder);
        }
    } cleanup{saves, made};
    ASSERT_FALSE(saved.isEmpty()) << "no board was saved under " << saves.toStdString();

    TObj board(saved.toStdString());
    ASSERT_NE(board.Kind, KindBare) << "the saved board does not open";
    ASSERT_EQ(board.PageCount(), 2);
    std::int32_t width = 0, height = 0;
    const LayerBuffer first = ReadDrawData(board, 0, width, height);
    ASSERT_TRUE(first) << "the first page's layer is empty";
    // The layer covers the board, which the window shows whole.
    const auto boardX = [&](int x) { return x * width / clientWidth; };
    const auto boardY = [&](int y) { return y * height / clientHeight; };
    const std::int32_t row = boardY(strokeY);
    // Inked nearly all along a stretch (the stroke's ends and the eraser's edge are rounded).
    const auto inkedAlong = [&](const LayerBuffer& layer, std::int32_t x0, std::int32_t x1, std::int32_t y) {
        return InkAlong(layer, width, x0, x1, y) >= (x1 - x0) * 9 / 10;
    };
    EXPECT_TRUE(inkedAlong(first, boardX(middle) + 40, boardX(right) - 10, row))
        << "the part of the line the eraser left is gone";
    EXPECT_EQ(InkAlong(first, width, boardX(left) + 10, boardX(middle) - 20, row), 0)
        << "the erased part of the line is still there";
    EXPECT_EQ(InkAlong(first, width, 0, width, boardY(secondY)), 0)
        << "the second page's line is on the first";

    const LayerBuffer second = ReadDrawData(board, 1, width, height);
    ASSERT_TRUE(second) << "the second page's layer is empty";
    EXPECT_TRUE(inkedAlong(second, boardX(left) + 10, boardX(right) - 10, boardY(secondY)))
        << "the second page's line is not there";
    EXPECT_EQ(InkAlong(second, width, 0, width, row), 0) << "the first page's line is on the second";
}

}  // namespace
}  // namespace tallisk
