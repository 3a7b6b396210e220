// The real program under its own X server: a person opens a board, drags the pointer across it,
// and closes the window choosing to save.  The saved board is read back and a screenshot taken.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "RealWindowEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_window_test {

constexpr int kBoardWidth = 640;
constexpr int kBoardHeight = 480;
constexpr int kStrokeLeft = 120;
constexpr int kStrokeRight = 520;
constexpr int kStrokeY = 300;

using test::ProgramStop;
using test::RealWindowTest;
using test::WaitFor;

TEST_F(RealWindowTest, ADragAcrossTheBoardIsSavedWithItAndShown) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
    ProgramStop stop{program};

    // The caption names the board and its page.
    std::string window;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    ASSERT_NO_FATAL_FAILURE(
        AwaitProgramWindow(window, windowX, windowY, clientWidth, clientHeight, "^lesson \\(0/1\\) $"));
    const QString id = QString::fromStdString(window);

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

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    // The saved board holds the stroke in its page layer, along the dragged line.
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, width, height));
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

using test::ButtonCentreX;
using test::ButtonsShown;
using test::InkAlong;
using test::kButtonCount;
using test::kButtonSide;
using test::kEraserButton;
using test::kNextPageButton;
using test::kPenButton;
using test::kPrevPageButton;

TEST_F(RealWindowTest, ANewBoardIsDrawnErasedPagedAndSaved) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    // Boards saved at exit without a name go into dated folders under the folder for recordings,
    // ".\記録" of the program's base folder in the user's documents.
    const QString saves = QString::fromStdString(env_.Folder() + "/documents/Tallisk/記録");
    const QStringList before = QDir(saves).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {}));
    ProgramStop stop{program};
    std::string window;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    ASSERT_NO_FATAL_FAILURE(AwaitProgramWindow(window, windowX, windowY, clientWidth, clientHeight));
    const QString id = QString::fromStdString(window);
    ASSERT_GT(clientWidth, (kButtonCount + 1) * kButtonSide);

    // A new white board with its tool buttons along the bottom: every button square shows
    // something besides the board's white.
    TImg screen(1, 1);
    const int barTop = clientHeight - kButtonSide;
    EXPECT_TRUE(AwaitButtons(screen, windowX, windowY, clientWidth, clientHeight))
        << "no new board with its tool buttons on the screen";

    // Page 1: the pen draws a line, the eraser takes its left part away.
    const int strokeY = clientHeight / 3;
    const int left = clientWidth / 5, right = clientWidth * 4 / 5, middle = clientWidth / 2;
    // The pen is the tool the board starts with (a click on it, the active tool, would open its
    // settings panel).
    ASSERT_TRUE(Drag(id, left, right, strokeY));
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kEraserButton), barTop + kButtonSide / 2));
    ASSERT_TRUE(Drag(id, left - 20, middle, strokeY));
    // A new page after the last, a line lower down on it, and back to the first page.
    // What the screen shows of the first line's kept part: the page turns are waited for on it.
    const auto keptPartShown = [&] {
        if (!Screenshot(screen) || screen.Width < windowX + clientWidth || screen.Height < windowY + clientHeight)
            return -1;
        std::int32_t n = 0;
        for (int x = middle + 40; x < right - 10; ++x)
            n += (screen.Row(windowY + strokeY)[windowX + x] & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return keptPartShown() > (right - middle - 50) * 9 / 10; }, 5000))
        << "the first page's line is not on the screen";
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kNextPageButton), barTop + kButtonSide / 2));
    ASSERT_TRUE(WaitFor([&] { return keptPartShown() == 0; }, 5000)) << "the new page is not shown";
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kPenButton), barTop + kButtonSide / 2));
    const int secondY = clientHeight / 2;
    ASSERT_TRUE(Drag(id, left, right, secondY));
    ASSERT_TRUE(Click(id, ButtonCentreX(clientWidth, kPrevPageButton), barTop + kButtonSide / 2));
    ASSERT_TRUE(WaitFor([&] { return keptPartShown() > (right - middle - 50) * 9 / 10; }, 5000))
        << "the first page is not shown again";

    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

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

// Another window over a rectangle of the screen for a moment: a white one, so that what shows
// there afterwards is what the window below puts back.
bool CoverForAMoment(const std::string& display, int x, int y, int width, int height) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t cover = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QThread::msleep(200);
    xcb_destroy_window(c, cover);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

// The pen's segments reach the screen from the pointer events themselves; the window keeps its own
// copy of them, so a stroke that another window covered shows again once uncovered, pen still down.
TEST_F(RealWindowTest, AStrokeShowsAgainWhereAnotherWindowUncoversIt) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(kBoardWidth, kBoardHeight);
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program, {QString::fromStdString(path)}));
    ProgramStop stop{program};
    std::string window;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    ASSERT_NO_FATAL_FAILURE(
        AwaitProgramWindow(window, windowX, windowY, clientWidth, clientHeight, "^lesson \\(0/1\\) $"));
    const QString id = QString::fromStdString(window);
    const QString y = QString::number(kStrokeY);
    constexpr int kMiddle = (kStrokeLeft + kStrokeRight) / 2;
    TImg screen(1, 1);
    // Once the board shows whole, nothing else repaints the window while the pen draws.
    ASSERT_TRUE(AwaitButtons(screen, windowX, windowY, clientWidth, clientHeight));
    QThread::msleep(300);

    // The first half of the stroke, the button still down.
    QStringList firstHalf = {"mousemove", "--window", id, QString::number(kStrokeLeft), y, "mousedown", "1"};
    for (int x = kStrokeLeft + 10; x <= kMiddle; x += 10)
        firstHalf << "mousemove"
                  << "--window" << id << QString::number(x) << y;
    ASSERT_TRUE(Xdotool(firstHalf).has_value());
    auto inked = [&](int from, int to) {
        std::int32_t n = 0;
        for (int x = from; x < to; ++x)
            n += (screen.Row(windowY + kStrokeY)[windowX + x] & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
        return n;
    };
    auto shows = [&](int from, int to) {
        return WaitFor(
            [&] {
                return Screenshot(screen) && screen.Width >= windowX + kBoardWidth &&
                       screen.Height >= windowY + kBoardHeight && inked(from, to) == to - from;
            },
            5000);
    };
    ASSERT_TRUE(shows(kStrokeLeft + 10, kMiddle - 10)) << "the first half of the stroke is not on the screen";

    ASSERT_TRUE(CoverForAMoment(x_.Display(), windowX + kStrokeLeft - 20, windowY + kStrokeY - 30,
                                kMiddle - kStrokeLeft + 40, 60));
    EXPECT_TRUE(shows(kStrokeLeft + 10, kMiddle - 10)) << "the uncovered stroke did not show again";
    KeepScreenshot("real-window-uncovered-stroke.png");

    // The rest of the stroke goes on from where it was.
    QStringList secondHalf;
    for (int x = kMiddle + 10; x <= kStrokeRight; x += 10)
        secondHalf << "mousemove"
                   << "--window" << id << QString::number(x) << y;
    secondHalf << "mouseup"
               << "1";
    ASSERT_TRUE(Xdotool(secondHalf).has_value());
    EXPECT_TRUE(shows(kStrokeLeft + 10, kStrokeRight - 10)) << "the whole stroke is not on the screen";
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));
    LayerBuffer layer;
    std::int32_t width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(test::ReadSavedLayer(path, layer, width, height));
    const std::int32_t row = kStrokeY * height / kBoardHeight;
    std::int32_t drawn = 0;
    for (std::int32_t x = 0; x < width; ++x) drawn += IsDrawn(layer[std::size_t(row) * width + x]) ? 1 : 0;
    EXPECT_GE(drawn, (kStrokeRight - kStrokeLeft) * width / kBoardWidth)
        << "the stroke is not along the drag";
}

}  // namespace real_window_test
}  // namespace tallisk
