// The real program started on the board list: the user's boards are tiles, newest first, and a
// click on a tile opens that board in the same window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_open_menu_test {

using test::ProgramStop;
using test::RealWindowTest;
using test::WaitFor;
using test::WindowTestEnv;

// A board file with one coloured picture on it, dated `age` seconds back.
void SaveBoard(const std::string& path, std::uint32_t colour, int age) {
    auto board = WindowTestEnv::NewBoard(400, 300);
    WindowTestEnv::AddPicture(*board, "picture", test::Solid(400, 300, colour), 0, 0);
    ASSERT_EQ(board->SaveAsImageBoard(path), 0);
    namespace fs = std::filesystem;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

bool Near(std::uint32_t pixel, std::uint32_t colour) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF),
                  b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > 24) return false;
    }
    return true;
}

class RealOpenMenuTest : public RealWindowTest {
protected:
    // The folder the list shows: the user's boards.
    std::string BoardFolder() {
        const std::string base = env_.Folder() + "/documents/Tallisk";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(base + "/設定")));
        return base;
    }

    // The program started on the board list, and the list's window and client area.
    void StartOnList(QProcess& program, std::string& window, int& x, int& y, int& width, int& height) {
        ASSERT_NO_FATAL_FAILURE(StartProgram(program, {"--open-menu"}));
        ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, x, y, width, height, "^一覧 - "));
    }

    // The list on a folder that holds one board, "lesson", and the board-operations dialog of its
    // tile, opened by a right click.
    void OpenLessonOperations(QProcess& program, std::string& base, std::string& dialog) {
        base = BoardFolder();
        ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/lesson.jpeg", 0xFF2040C0u, 600));
        std::string window;
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(StartOnList(program, window, x, y, width, height));
        // The tile is cell 1; once it shows the board's picture the list is built.
        TImg screen(1, 1);
        ASSERT_TRUE(WaitFor(
            [&] { return Screenshot(screen) && Near(screen.Row(y + 102)[x + 385], 0x2040C0u); }, 15000))
            << "the board's tile did not show its picture";
        // The dialog is named after the board.
        ASSERT_TRUE(Xdotool({"mousemove", "--window", QString::fromStdString(window), "385", "102", "click", "3"}));
        dialog = AwaitWindow("^lesson$", 10000);
        ASSERT_FALSE(dialog.empty()) << "no board-operations dialog";
    }
};

TEST_F(RealOpenMenuTest, TheBoardListShowsTheBoardsAsTilesAndAClickOpensOne) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string base = BoardFolder();
    // The older board is blue, the newest red: the newest takes the first tile after the buttons.
    ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/older.jpeg", 0xFF2040C0u, 600));
    ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/newest.jpeg", 0xFFC03020u, 60));

    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnList(program, window, x, y, width, height));
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    // Board point (bx, by), Y upward from the centre, in screen pixels.
    const auto sx = [&](int bx) { return x + 400 + bx; };
    const auto sy = [&](int by) { return y + 300 - by; };
    // Cell 1 is the newest board, cell 2 the older one; both get their pictures.
    TImg screen(1, 1);
    const bool thumbnails = WaitFor(
        [&] {
            return Screenshot(screen) && Near(screen.Row(sy(198))[sx(-15)], 0xC03020u) &&
                   Near(screen.Row(sy(198))[sx(241)], 0x2040C0u);
        },
        15000);
    if (!thumbnails) screen.SavePngFile(env_.Folder() + "/openmenu.png", false);
    ASSERT_TRUE(thumbnails) << "the tiles did not show the boards' pictures (screenshot in " << env_.Folder()
                            << ")";
    if (const char* shot = std::getenv("OPENMENU_SHOT")) screen.SavePngFile(shot, false);
    // The grey of the list around the tiles.
    EXPECT_TRUE(Near(screen.Row(sy(-100))[sx(0)], 0xCCCCCCu));

    // A click on the older board's tile opens it in this window.
    ASSERT_TRUE(Click(QString::fromStdString(window), 400 + 241, 300 - 198));
    const std::string opened = AwaitWindow("older", 15000);
    ASSERT_FALSE(opened.empty()) << "the board did not open";
    ASSERT_TRUE(WaitFor(
        [&] {
            int ox = 0, oy = 0, ow = 0, oh = 0;
            return ReadWindowGeometry(opened, ox, oy, ow, oh) && Screenshot(screen) && ow > 10 && oh > 10 &&
                   Near(screen.Row(oy + oh / 2)[ox + ow / 2], 0x2040C0u);
        },
        15000))
        << "the opened board does not show its picture";
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(RealOpenMenuTest, ABoardAsLargeAsTheScreenOpenedFromTheListLiesWhollyOnTheScreen) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string base = BoardFolder();
    {
        auto board = WindowTestEnv::NewBoard(1024, 768);
        WindowTestEnv::AddPicture(*board, "picture", test::Solid(1024, 768, 0xFF2040C0u), 0, 0);
        ASSERT_EQ(board->SaveAsImageBoard(base + "/wide.jpeg"), 0);
    }
    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnList(program, window, x, y, width, height));
    // The list sits in the middle of the screen; its first tile is the board.
    EXPECT_GT(x, 0);
    TImg screen(1, 1);
    ASSERT_TRUE(WaitFor([&] { return Screenshot(screen) && Near(screen.Row(y + 300 - 198)[x + 400 - 15], 0x2040C0u); },
                        15000))
        << "the tile did not show the board";
    ASSERT_TRUE(Click(QString::fromStdString(window), 400 - 15, 300 - 198));
    const std::string opened = AwaitWindow("wide", 15000);
    ASSERT_FALSE(opened.empty()) << "the board did not open";
    int ox = 0, oy = 0, ow = 0, oh = 0;
    ASSERT_TRUE(WaitFor([&] { return ReadWindowGeometry(opened, ox, oy, ow, oh) && ow > 800; }, 15000))
        << "the window did not take the board's size: " << ow << " x " << oh;
    // The whole window, its tool bar at the bottom included, is on the screen.
    EXPECT_GE(ox, 0);
    EXPECT_GE(oy, 0);
    EXPECT_LE(ox + ow, 1024) << "the window runs off the right edge";
    EXPECT_LE(oy + oh, 768) << "the window runs off the bottom edge";
    EXPECT_TRUE(WaitFor([&] { return Screenshot(screen) && Near(screen.Row(oy + oh / 2)[ox + ow / 2], 0x2040C0u); },
                        15000))
        << "the opened board does not show its picture";
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-open-menu-wide-board.png", false);
}

TEST_F(RealOpenMenuTest, ARightClickOnATileRenamesItsBoardAndTheListShowsTheNewName) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    std::string base, dialog;
    ASSERT_NO_FATAL_FAILURE(OpenLessonOperations(program, base, dialog));
    // "名前変更", then the new name in the name box.
    ASSERT_TRUE(Click(QString::fromStdString(dialog), 90, 33));
    const std::string box = AwaitWindow("^ﾌｧｲﾙ名の変更・日時更新$", 10000);
    ASSERT_FALSE(box.empty()) << "no name box";
    ASSERT_TRUE(Xdotool(
        {"windowfocus", "--sync", QString::fromStdString(box), "key", "ctrl+a", "type", "sci.ence:1"}));
    // The box's OK button.
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(box, bx, by, bw, bh));
    ASSERT_TRUE(
        Xdotool({"mousemove", QString::number(bx + bw - 147), QString::number(by + bh - 32), "click", "1"}));
    // The full stop and the colon go; the board keeps its picture under the new name.
    ASSERT_TRUE(
        WaitFor([&] { return QFile::exists(QString::fromStdString(base + "/science1.jpeg")); }, 15000))
        << QDir(QString::fromStdString(base)).entryList(QDir::Files).join(" ").toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(base + "/lesson.jpeg")));
    auto renamed = std::make_unique<TObj>(base + "/science1.jpeg");
    EXPECT_NE(renamed->Kind, 0) << "the renamed board does not open";
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(RealOpenMenuTest, ABoardDeletedWhileTheListIsShownIsReportedWhenItsTileIsClicked) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string base = BoardFolder();
    ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/older.jpeg", 0xFF2040C0u, 600));
    ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/授業 第1回.jpeg", 0xFFC03020u, 60));

    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnList(program, window, x, y, width, height));
    // The newest board's tile is cell 1; once it shows its picture the list is built.
    TImg screen(1, 1);
    ASSERT_TRUE(WaitFor(
        [&] { return Screenshot(screen) && Near(screen.Row(y + 300 - 198)[x + 400 - 15], 0xC03020u); },
        15000))
        << "the newest board's tile did not show its picture";
    // Another program deletes the board while the list is shown; the teacher clicks its tile.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(base + "/授業 第1回.jpeg")));
    ASSERT_TRUE(Click(QString::fromStdString(window), 400 - 15, 300 - 198));
    // The missing board is reported instead of an empty board taking its place in silence.
    const std::string box = AwaitWindow("^エラー$", 15000);
    ASSERT_FALSE(box.empty()) << "opening the deleted board was not reported";
    ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    EXPECT_TRUE(AwaitClosed("^エラー$"));
    // Nothing was written in its place, and the other board is untouched.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(base + "/授業 第1回.jpeg")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base + "/older.jpeg")));
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(RealOpenMenuTest, ABoardDraggedFromAFileManagerOntoTheListOpensInTheWindow) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string base = BoardFolder();
    ASSERT_NO_FATAL_FAILURE(SaveBoard(base + "/lesson.jpeg", 0xFF2040C0u, 600));
    // A board kept outside the listed folder, with a Japanese name and a space.
    const std::string dropped = env_.Folder() + "/持ち込み 授業.jpeg";
    ASSERT_NO_FATAL_FAILURE(SaveBoard(dropped, 0xFFC03020u, 60));

    QProcess program;
    ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(StartOnList(program, window, x, y, width, height));
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", QString::fromStdString(window), "220", "0"}));
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(window, x, y, width, height));
    TImg screen(1, 1);
    ASSERT_TRUE(WaitFor(
        [&] { return Screenshot(screen) && Near(screen.Row(y + 300 - 198)[x + 400 - 15], 0x2040C0u); },
        15000))
        << "the list did not show its board";

    // The file manager's side: a window at the screen's corner that drags the board out.
    QProcess source;
    source.setProcessEnvironment(Environment());
    source.setProcessChannelMode(QProcess::MergedChannels);
    source.start(TALLISK_DRAG_SOURCE, {QString::fromStdString(dropped)});
    ProgramStop stopSource{source};
    ASSERT_TRUE(source.waitForStarted(5000));
    const std::string sourceWindow = AwaitWindow("^tallisk-drag-source$", 10000);
    ASSERT_FALSE(sourceWindow.empty()) << "the drag source's window did not appear";
    const QString sourceId = QString::fromStdString(sourceWindow);
    ASSERT_TRUE(Xdotool({"windowmove", "--sync", sourceId, "0", "0"}));
    // Dropped on the grey between the tiles, in small steps as a hand drags.
    const int toX = x + 400 - 143, toY = y + 300 + 99;
    QStringList steps = {"mousemove", "--window", sourceId, "100", "100", "mousedown", "1", "sleep", "0.2"};
    for (int i = 1; i <= 4; ++i)
        steps << "mousemove"
              << "--window" << sourceId << QString::number(100 + 5 * i) << "100"
              << "sleep"
              << "0.1";
    for (int i = 1; i <= 10; ++i)
        steps << "mousemove" << QString::number(120 + (toX - 120) * i / 10)
              << QString::number(100 + (toY - 100) * i / 10) << "sleep"
              << "0.1";
    for (int i = 0; i < 4; ++i)
        steps << "mousemove" << QString::number(toX + (i % 2)) << QString::number(toY) << "sleep"
              << "0.15";
    steps << "mouseup"
          << "1";
    ASSERT_TRUE(Xdotool(steps, 20000).has_value());

    // The dropped board opens in the list's window, in place of the list.
    const std::string opened = AwaitWindow("^持ち込み 授業", 15000);
    ASSERT_FALSE(opened.empty()) << "the dropped board did not open; the source said:\n"
                                 << source.readAll().toStdString();
    EXPECT_TRUE(AwaitWindow("^一覧 - ", 500).empty());
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The board-operations dialog opens at the right click, as every dialog of the board does, not in
// the middle of the list.
TEST_F(RealOpenMenuTest, TheBoardOperationsDialogOpensWhereTheTileWasRightClicked) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    std::string base, dialog;
    ASSERT_NO_FATAL_FAILURE(OpenLessonOperations(program, base, dialog));
    const auto shell = Xdotool({"getmouselocation", "--shell"}, 2000);
    ASSERT_TRUE(shell.has_value());
    const auto field = [&](const char* name) {
        const std::size_t at = shell->find(name);
        return at == std::string::npos ? -1 : std::stoi(shell->substr(at + std::strlen(name)));
    };
    const int px = field("X="), py = field("Y=");
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_NO_FATAL_FAILURE(WindowGeometry(dialog, dx, dy, dw, dh));
    // Centred on the pointer, give or take the 16-pixel grid and a window frame.
    EXPECT_LE(std::abs(dx + dw / 2 - px), 40) << "dialog at " << dx << "," << dy << ", pointer at " << px;
    EXPECT_LE(std::abs(dy + dh / 2 - py), 40) << "dialog at " << dx << "," << dy << ", pointer at " << py;
}

TEST_F(RealOpenMenuTest, EnterInTheBoardOperationsDialogClosesItAndKeepsTheBoard) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    QProcess program;
    ProgramStop stop{program};
    std::string base, dialog;
    ASSERT_NO_FATAL_FAILURE(OpenLessonOperations(program, base, dialog));
    // Enter, as one answers a box to be done with it: the dialog goes, the board stays.
    ASSERT_TRUE(Key(QString::fromStdString(dialog), "Return"));
    EXPECT_TRUE(AwaitClosed("^lesson$"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(base + "/lesson.jpeg")));
    EXPECT_FALSE(QDir(QString::fromStdString(env_.Folder() + "/data/Trash/files")).exists("lesson.jpeg"));
    EXPECT_EQ(program.state(), QProcess::Running);
}

}  // namespace real_open_menu_test
}  // namespace tallisk
