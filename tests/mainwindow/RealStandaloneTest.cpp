// A board saved as a program of its own, started as a person starts it: without the runtime-only
// option it runs with its drawing tools and keeps its changes in the update board beside it, and
// starts with that board next time; with the option it runs without tools and saves nothing.
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <utility>

#include "RealWindowEnv.h"
#include "container/PFile.h"

namespace tallisk {
namespace real_standalone_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kRuntimeOnly = 1u << 27;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr std::uint32_t kRed = 0xFFD02020u;

// The program a saved board copies is the one the tests start.
class BuiltProgram final : public TProgramWriterServicesNone {
public:
    BuiltProgram() { InstallProgramWriterServices(this); }
    ~BuiltProgram() override { InstallProgramWriterServices(nullptr); }
    std::string RunningProgramPath() override { return TALLISK_BINARY; }
    std::string ProgramFolder() override { return QFileInfo(TALLISK_BINARY).absolutePath().toStdString(); }
};

bool Near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(colour >> shift & 0xFF);
        if (a - b > 40 || b - a > 40) return false;
    }
    return true;
}

class RealStandaloneTest : public test::RealWindowTest {
protected:
    // A white board with a picture of `colour` in the middle, named after the colour.
    static std::unique_ptr<TObj> Board(const std::string& name, std::uint32_t colour) {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, name, test::Solid(120, 90, colour), 0, 0);
        return board;
    }
    // The board saved as the program `name` in the test's folder: named as programs are here, or
    // with the Windows ending older programs gave it.
    std::string SaveProgram(std::uint32_t options, const std::string& name = "lesson.exe") {
        const std::string path = env_.Folder() + "/" + name;
        auto board = Board("green", kGreen);
        board->PFile->Header.SetBoardOptions(options);
        BuiltProgram program;
        EXPECT_EQ(board->SaveAsExe(path), 0);
        return path;
    }
    // Waits until the middle of the client area shows `colour`; `screen` keeps the last screenshot.
    bool AwaitMiddle(TImg& screen, int x, int y, int width, int height, std::uint32_t colour) {
        return test::WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width >= x + width && screen.Height >= y + height &&
                       Near(screen.Row(y + height / 2)[x + width / 2], colour);
            },
            10000);
    }
    // The program's window once it shows the board with a picture of `colour` in the middle.
    struct Shown {
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        TImg screen{1, 1};
    };
    // Starts `program` without arguments; use under ASSERT_NO_FATAL_FAILURE.
    void StartShowing(QProcess& run, const std::string& program, std::uint32_t colour, Shown& shown) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(run, {}, QString::fromStdString(program)));
        ASSERT_NO_FATAL_FAILURE(
            AwaitProgramWindow(shown.window, shown.x, shown.y, shown.width, shown.height));
        ASSERT_EQ(shown.width, kBoardWidth);
        ASSERT_EQ(shown.height, kBoardHeight);
        ASSERT_TRUE(AwaitMiddle(shown.screen, shown.x, shown.y, shown.width, shown.height, colour))
            << "the board is not shown";
    }
    bool ToolButtonsShown(Shown& shown) {
        return AwaitButtons(shown.screen, shown.x, shown.y, shown.width, shown.height);
    }
    std::string WindowName(const std::string& window) {
        const auto name = Xdotool({"getwindowname", QString::fromStdString(window)});
        return name ? name->substr(0, name->find('\n')) : std::string();
    }
};

TEST_F(RealStandaloneTest, AProgramBoardKeepsItsChangesInTheUpdateBoardAndStartsWithIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string program = SaveProgram(0, "lesson");
    const std::string update = env_.Folder() + "/lesson_update.jpeg";
    ASSERT_FALSE(QFile::exists(QString::fromStdString(update)));

    // First start: the board the program carries, with the drawing tools, saved on close beside it.
    {
        QProcess run;
        test::ProgramStop stop{run};
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(StartShowing(run, program, kGreen, shown));
        ASSERT_TRUE(ToolButtonsShown(shown)) << "the standalone board shows no tool buttons";

        const QString id = QString::fromStdString(shown.window);
        ASSERT_TRUE(Click(id, test::ButtonCentreX(shown.width, test::kDialogButton),
                          shown.height - test::kButtonSide / 2));
        const std::string dialog = AwaitWindow("^Tallisk 13\\.2\\.8 \\(実行形式\\)$", 5000);
        ASSERT_FALSE(dialog.empty()) << "the main command dialog does not name the standalone program";
        ASSERT_TRUE(Key(QString::fromStdString(dialog), "Escape"));

        ASSERT_NO_FATAL_FAILURE(CloseSaving(run, shown.window));
    }
    {
        TObj saved(update);
        ASSERT_NE(saved.Kind, KindBare) << "closing did not save the update board";
        EXPECT_NE(saved.FindChildByPath("green"), nullptr);
    }
    TObj carried(program);
    ASSERT_NE(carried.Kind, KindBare) << "the program file itself was changed";
    EXPECT_NE(carried.FindChildByPath("green"), nullptr);

    // Second start: an update board (now with a red picture) takes the carried board's place.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(update)));
    ASSERT_EQ(Board("red", kRed)->SaveAsImageBoard(update), 0);
    {
        QProcess run;
        test::ProgramStop stop{run};
        Shown shown;
        ASSERT_NO_FATAL_FAILURE(StartShowing(run, program, kRed, shown));
        ASSERT_TRUE(ToolButtonsShown(shown));
        EXPECT_EQ(WindowName(shown.window), "lesson (0/1) ");
        ASSERT_NO_FATAL_FAILURE(CloseSaving(run, shown.window));
    }
    TObj saved(update);
    EXPECT_NE(saved.FindChildByPath("red"), nullptr);
}

// A program board has no help: F1 answers with the command dialog's notice and opens nothing.
TEST_F(RealStandaloneTest, F1OnAProgramBoardSaysItHasNoHelpAndOpensNothing) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    test::StubOpener opener(env_.Folder());
    const std::string program = SaveProgram(0);
    QProcess run;
    test::ProgramStop stop{run};
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(StartShowing(run, program, kGreen, shown));
    ASSERT_TRUE(Key(QString::fromStdString(shown.window), "F1"));
    const std::string box = AwaitWindow("^確認$", 10000);
    ASSERT_FALSE(box.empty()) << "F1 on a program board gave no notice";
    EXPECT_TRUE(AwaitWindow("^エラー$", 300).empty()) << "the help was looked for";
    EXPECT_FALSE(opener.Ran()) << "a program board opened the help";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(run, shown.window));
}

TEST_F(RealStandaloneTest, ARuntimeOnlyProgramRunsWithoutToolsAndSavesNothing) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string program = SaveProgram(kRuntimeOnly);
    const std::string update = env_.Folder() + "/lesson_update.jpeg";
    QProcess run;
    test::ProgramStop stop{run};
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(StartShowing(run, program, kGreen, shown));
    // No tool bar along the bottom, even with the pointer there: the board's white shows.
    const int barY = shown.height - test::kButtonSide / 2;
    ASSERT_TRUE(Xdotool({"mousemove", "--window", QString::fromStdString(shown.window),
                         QString::number(shown.width / 2), QString::number(barY)}));
    ASSERT_TRUE(Screenshot(shown.screen));
    // The board is all there is: the window sits in the middle of the screen.
    EXPECT_NEAR(shown.x, (shown.screen.Width - shown.width) / 2, 1);
    EXPECT_NEAR(shown.y, (shown.screen.Height - shown.height) / 2, 1);
    for (int k = 0; k < test::kButtonCount; ++k) {
        const int cx = shown.x + test::ButtonCentreX(shown.width, k);
        EXPECT_EQ(shown.screen.Row(shown.y + barY)[cx] & 0xFFFFFFu, 0xFFFFFFu) << "button " << k;
    }

    // Closing asks nothing and writes nothing.
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(shown.window)));
    ASSERT_TRUE(run.waitForFinished(15000)) << "the runtime-only program did not end when closed";
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(update)));
}

// The run-time menu of a runtime-only program, on a teacher's desktop: a right click opens it; its
// full screen comes and goes, its window frame goes, its translucent window shows the desktop
// through, its version names the player, and its exit ends the program.
TEST_F(RealStandaloneTest, TheRunTimeMenuSwitchesTheWindowShowsTheVersionAndQuits) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    const std::string program = SaveProgram(kRuntimeOnly);
    QProcess run;
    test::ProgramStop stop{run};
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(StartShowing(run, program, kGreen, shown));
    const QString id = QString::fromStdString(shown.window);
    // The menu at the board's middle, and its item by its key.
    const auto choose = [&](const char* key) {
        Xdotool({"mousemove", "--window", id, "100", "100"});
        const bool opened = OpenMenuAtPointer();
        Xdotool({"key", key});
        return opened;
    };
    const auto property = [&](const char* name) {
        const auto text = Run("xprop", {"-id", id, name});
        return text ? *text : std::string();
    };
    // The window's opacity as the window manager reads it: none set, or fully opaque.
    const auto opaque = [&] {
        const std::string value = property("_NET_WM_WINDOW_OPACITY");
        return value.find('=') == std::string::npos || value.find("4294967295") != std::string::npos;
    };
    // Whether the window asks the window manager for its decorations (the motif hints' third word).
    const auto decorated = [&] {
        const std::string value = property("_MOTIF_WM_HINTS");
        const std::size_t equals = value.find('=');
        unsigned flags = 0, functions = 0, decorations = 1;
        if (equals == std::string::npos ||
            std::sscanf(value.c_str() + equals + 1, " %x, %x, %x", &flags, &functions, &decorations) != 3)
            return true;
        return !(flags & 2) || decorations != 0;
    };
    const auto geometry = [&] {
        if (!ReadWindowGeometry(shown.window, shown.x, shown.y, shown.width, shown.height))
            return std::pair{0, 0};
        return std::pair{shown.width, shown.height};
    };

    ASSERT_TRUE(choose("f")) << "a right click opened no menu";
    EXPECT_TRUE(test::WaitFor(
        [&] {
            return geometry() == std::pair{1024, 768};
        },
        10000))
        << "全画面表示 did not fill the screen";
    ASSERT_TRUE(choose("f"));
    EXPECT_TRUE(test::WaitFor([&] { return geometry().first < 1024; }, 10000))
        << "全画面表示 again did not bring the window back: " << shown.width << "x" << shown.height;

    ASSERT_TRUE(choose("t"));
    EXPECT_TRUE(test::WaitFor([&] { return !opaque(); }, 5000)) << "半透明表示 left the window opaque";
    ASSERT_TRUE(choose("t"));
    EXPECT_TRUE(test::WaitFor(opaque, 5000))
        << "半透明表示 again left the window translucent: " << property("_NET_WM_WINDOW_OPACITY");

    const auto before = geometry();
    ASSERT_TRUE(choose("w"));
    EXPECT_TRUE(test::WaitFor([&] { return !decorated(); }, 5000))
        << "ｳｨﾝﾄﾞｳ枠表示 left the frame: " << property("_MOTIF_WM_HINTS");
    EXPECT_EQ(geometry(), before) << "the client area changed size";

    ASSERT_TRUE(choose("i"));
    const std::string box = AwaitWindow("^情報$", 5000);
    ASSERT_FALSE(box.empty()) << "ﾊﾞｰｼﾞｮﾝ情報 showed nothing";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    ASSERT_TRUE(AwaitClosed("^情報$"));

    ASSERT_TRUE(choose("q"));
    EXPECT_TRUE(run.waitForFinished(15000)) << "終了 did not end the program";
}

}  // namespace real_standalone_test
}  // namespace tallisk
