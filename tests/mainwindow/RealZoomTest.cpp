// The real program under its own X server: a person zooms with the keys and the wheel, turns pages
// with the wheel when the board says so, picks a tool and saves; the zoom and the tool are in the
// saved board's settings.  A board that saves at exit without asking closes without a question.
// Hovering a tool button shows its hint.  Panning a zoomed view is undone as a step of its own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QThread>
#include <string>

#include "RealWindowEnv.h"
#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_zoom_test {

using test::ButtonCentreX;
using test::kButtonSide;
using test::kEraserButton;

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;
constexpr std::uint32_t kGreen = 0xFF20A040u;
constexpr int kPictureWidth = 80;

// The zoom's steps are powers of 1.5 around the pointer: the 80-pixel picture at the pointer grows
// to 120 and 180 pixels.
constexpr int kOneStep = 120;
constexpr int kTwoSteps = 180;

class RealZoomTest : public test::RealWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    // A board of two pages, the green picture in the middle of the first, whose settings give the
    // wheel's mode (0 zooms, 2 turns pages) and the save at exit (0 asks, 1 saves without asking);
    // saved as `extension` (a JPEG board or a plain one).
    std::string MakeBoard(std::int32_t wheelMode, const std::string& extension, std::int32_t saveAtExit = 0) {
        const std::string path = env_.Folder() + "/lesson" + extension;
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        test::WindowTestEnv::AddPicture(*board, "green", test::Solid(kPictureWidth, 60, kGreen), 0, 0);
        board->InsertPage(1, "", board->NewPageId());
        {
            // A new board's settings, sized to the board.
            TQzExeDM settings;
            settings.ResetSettings(false, 0);
            settings.Settings.BoardSizeW = kBoardWidth;
            settings.Settings.BoardSizeH = kBoardHeight;
            settings.WheelMode = wheelMode;
            settings.Settings.AutoSaveMode = saveAtExit;
            TVFile out(board->PFile.get(), TBoardSettings::StreamName);
            out.Clear();
            settings.WriteExeConfig(&out);
        }
        EXPECT_EQ(extension == ".jpeg" ? board->SaveAsImageBoard(path) : board->SaveDocument(path, false, -1),
                  0);
        return path;
    }
    // Starts the program on the board and waits for its window with the tool bar.  Use under
    // ASSERT_NO_FATAL_FAILURE.
    void Open(const std::string& path) {
        ASSERT_NO_FATAL_FAILURE(
            OpenBoard(program, path, window, windowX, windowY, clientWidth, clientHeight));
        id = QString::fromStdString(window);
        ASSERT_EQ(clientWidth, kBoardWidth);
        ASSERT_TRUE(AwaitButtons(screen, windowX, windowY, clientWidth, clientHeight));
    }
    // The green pixels along the client area's middle row.
    int GreenAcrossMiddle() {
        TImg shot(1, 1);
        if (!Screenshot(shot) || shot.Height <= windowY + clientHeight / 2) return -1;
        const std::uint32_t* row = shot.Row(windowY + clientHeight / 2);
        int n = 0;
        for (int x = windowX; x < windowX + clientWidth && x < shot.Width; ++x)
            n += (row[x] & 0xFFFFFFu) == (kGreen & 0xFFFFFFu) ? 1 : 0;
        return n;
    }
    // Waits until the middle row shows `width` green pixels (give or take the rounding of the zoom
    // rectangle to even sizes); the last count.
    int AwaitGreen(int width) {
        int seen = -1;
        test::WaitFor(
            [&] {
                seen = GreenAcrossMiddle();
                return std::abs(seen - width) <= 4;
            },
            5000);
        return seen;
    }
    bool Keys(const QStringList& keys) {
        for (const QString& key : keys) {
            if (!Key(id, key)) return false;
            QThread::msleep(300);
        }
        return true;
    }
    bool Wheel(int x, int y, bool up) {
        const bool done = Xdotool({"mousemove", "--window", id, QString::number(x), QString::number(y),
                                   "click", up ? "4" : "5"})
                              .has_value();
        QThread::msleep(300);
        return done;
    }

    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    QString id;
    int windowX = 0, windowY = 0, clientWidth = 0, clientHeight = 0;
    TImg screen{1, 1};
};

TEST_P(RealZoomTest, KeysAndWheelZoomStepByStepAndTheSavedBoardKeepsTheZoomAndTheTool) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(0, GetParam());
    ASSERT_NO_FATAL_FAILURE(Open(path));
    ASSERT_EQ(AwaitGreen(kPictureWidth), kPictureWidth);

    // The keys zoom around the last press, made on the picture with the eraser, which leaves the
    // board as it is; the eraser stays the tool from then on.
    const int cx = clientWidth / 2, cy = clientHeight / 2;
    ASSERT_TRUE(Keys({"F8"}));
    ASSERT_TRUE(Click(id, cx, cy));
    QThread::msleep(300);
    ASSERT_TRUE(Keys({"shift+Prior", "shift+Prior"}));
    EXPECT_NEAR(AwaitGreen(kTwoSteps), kTwoSteps, 4) << "the second zoom key did not zoom again";
    ASSERT_TRUE(Keys({"shift+Home"}));
    EXPECT_NEAR(AwaitGreen(kPictureWidth), kPictureWidth, 4) << "the zoom did not go back to the whole board";
    ASSERT_TRUE(Keys({"shift+Prior"}));
    EXPECT_NEAR(AwaitGreen(kOneStep), kOneStep, 4) << "after going back, the zoom key did not zoom";
    // The wheel zooms one step further: this board's settings let it zoom.
    ASSERT_TRUE(Wheel(cx, cy, true));
    EXPECT_NEAR(AwaitGreen(kTwoSteps), kTwoSteps, 4) << "the wheel did not zoom";
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_TRUE(screen.SavePngFile(
        std::string(TALLISK_SHOT_FOLDER) + "/real-zoom-" + (GetParam()[1] == 'j' ? "jpeg" : "plain") + ".png",
        false));
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    ASSERT_TRUE(saved.PFile->HasFile(TBoardSettings::StreamName))
        << "the board was saved without its settings";
    TQzExeDM settings;
    TVFile in(saved.PFile.get(), TBoardSettings::StreamName);
    settings.ReadExeConfig(&in);
    // Two steps of 1.5 show 1 / 2.25 of the view, in 65536ths.
    const std::int32_t shownWidth = settings.ZoomFraction[2] - settings.ZoomFraction[0];
    EXPECT_NEAR(shownWidth, 65536 / 2.25, 400) << "the zoom was not saved with the board";
    EXPECT_EQ(settings.StartTool, ToolEraser) << "the tool was not saved with the board";
    EXPECT_EQ(settings.WheelMode, 0);
}

INSTANTIATE_TEST_SUITE_P(JpegAndPlainBoards, RealZoomTest, ::testing::Values(".jpeg", ".qzr"));

class RealPanTest : public RealZoomTest {
protected:
    // The first green pixel of the client area's middle row, in client pixels; -1 when none.
    int GreenLeftAcrossMiddle() {
        TImg shot(1, 1);
        if (!Screenshot(shot) || shot.Height <= windowY + clientHeight / 2) return -1;
        const std::uint32_t* row = shot.Row(windowY + clientHeight / 2);
        for (int x = windowX; x < windowX + clientWidth && x < shot.Width; ++x)
            if ((row[x] & 0xFFFFFFu) == (kGreen & 0xFFFFFFu)) return x - windowX;
        return -1;
    }
    // Waits until the picture shows `width` pixels wide from `left` on the middle row.
    bool AwaitPicture(int left, int width) {
        return test::WaitFor(
            [&] {
                seenLeft = GreenLeftAcrossMiddle();
                seenWidth = GreenAcrossMiddle();
                return std::abs(seenLeft - left) <= 4 && std::abs(seenWidth - width) <= 4;
            },
            5000);
    }
    int seenLeft = -1, seenWidth = -1;
};

// The zoom tool dragged over a zoomed view moves the view; undo takes back that move, not the
// zoom before it.
TEST_F(RealPanTest, UndoAfterPanningTakesThePanBackAndKeepsTheZoom) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(1, ".jpeg");
    ASSERT_NO_FATAL_FAILURE(Open(path));
    const int cx = clientWidth / 2, cy = clientHeight / 2;
    ASSERT_TRUE(Keys({"F8"}));
    ASSERT_TRUE(Click(id, cx, cy));
    QThread::msleep(300);
    ASSERT_TRUE(Keys({"shift+Prior"}));
    const int zoomedLeft = cx - kOneStep / 2;
    ASSERT_TRUE(AwaitPicture(zoomedLeft, kOneStep)) << seenLeft << " " << seenWidth;

    // Dragged 120 pixels to the left, the board under the pointer follows it.
    constexpr int kPan = 120;
    ASSERT_TRUE(Keys({"F4"}));
    ASSERT_TRUE(Drag(id, cx + kPan / 2, cx - kPan / 2, cy + 100));
    EXPECT_TRUE(AwaitPicture(zoomedLeft - kPan, kOneStep))
        << "the drag did not move the view: the picture starts at " << seenLeft << ", " << seenWidth << " wide";

    ASSERT_TRUE(Keys({"ctrl+z"}));
    EXPECT_TRUE(AwaitPicture(zoomedLeft, kOneStep))
        << "undo did not take the pan back: the picture starts at " << seenLeft << ", " << seenWidth << " wide";
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_TRUE(screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-pan-undone.png", false));
}

class RealWheelPagesTest : public RealZoomTest {};

TEST_F(RealWheelPagesTest, TheWheelTurnsPagesWhenTheBoardSaysSo) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(2, ".jpeg");
    ASSERT_NO_FATAL_FAILURE(Open(path));
    const int cx = clientWidth / 2, cy = clientHeight / 2;

    // Down turns to the next page, which has no picture; up comes back to the first, unzoomed.
    ASSERT_TRUE(Wheel(cx, cy, false));
    // The caption counts pages from 0.
    EXPECT_FALSE(AwaitWindow("\\(1/2\\)", 5000).empty()) << "the wheel did not turn to the second page";
    EXPECT_EQ(AwaitGreen(0), 0);
    ASSERT_TRUE(Wheel(cx, cy, true));
    EXPECT_FALSE(AwaitWindow("\\(0/2\\)", 5000).empty()) << "the wheel did not turn back";
    EXPECT_EQ(AwaitGreen(kPictureWidth), kPictureWidth) << "the wheel zoomed instead of turning pages";
}

class RealExitTest : public RealZoomTest {};

// A board whose settings save at exit without asking is saved when the window closes, and no
// question stands in the way.
TEST_F(RealExitTest, ABoardThatSavesWithoutAskingClosesWithoutAQuestion) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(1, ".jpeg", 1);
    ASSERT_NO_FATAL_FAILURE(Open(path));
    // A zoom the saved board will keep.
    ASSERT_TRUE(Keys({"shift+Prior"}));
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window)));
    ASSERT_TRUE(program.waitForFinished(15000)) << "the program did not end: a question may have stopped it";
    EXPECT_EQ(program.exitCode(), 0);
    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare);
    TQzExeDM settings;
    TVFile in(saved.PFile.get(), TBoardSettings::StreamName);
    settings.ReadExeConfig(&in);
    EXPECT_LT(settings.ZoomFraction[2] - settings.ZoomFraction[0], 65536)
        << "the board was not saved at exit";
}

class RealHintTest : public RealZoomTest {};

// The hint of a tool button names it and its key (the board's own info text, empty here, does not
// stand in for it).
TEST_F(RealHintTest, HoveringAToolButtonShowsItsHint) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = MakeBoard(1, ".jpeg");
    ASSERT_NO_FATAL_FAILURE(Open(path));

    // The hint box has the tool tips' pale yellow, which nothing else on the screen has.
    const int bx = ButtonCentreX(clientWidth, kEraserButton), by = clientHeight - kButtonSide / 2;
    const auto hintPixels = [](const TImg& shot) {
        int n = 0;
        for (int y = 0; y < shot.Height; ++y)
            for (int x = 0; x < shot.Width; ++x) {
                const std::uint32_t p = shot.Row(y)[x];
                n += ((p >> 16) & 0xFF) >= 250 && ((p >> 8) & 0xFF) >= 250 && (p & 0xFF) >= 200 &&
                     (p & 0xFF) <= 235;
            }
        return n;
    };
    ASSERT_TRUE(Screenshot(screen));
    ASSERT_EQ(hintPixels(screen), 0) << "a hint shows before the hover";
    // Hints show over the active window, once Ctrl+F1 has switched them on.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id}).has_value());
    ASSERT_TRUE(Xdotool({"key", "ctrl+F1"}).has_value());
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, QString::number(bx - 5), QString::number(by)}).has_value());
    QThread::msleep(100);
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, QString::number(bx), QString::number(by)}).has_value());
    EXPECT_TRUE(test::WaitFor([&] { return Screenshot(screen) && hintPixels(screen) > 2000; }, 5000))
        << "no hint showed over the eraser button";
    ASSERT_TRUE(screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-hint.png", false));
}

}  // namespace real_zoom_test
}  // namespace tallisk
