// The real program under its own X server takes the screen: from the new/add dialog's "画面" a
// person drags a rectangle over another program's window in the capture window and takes a still
// (the added part holds that window's pixels), or records the whole screen while moving the
// pointer and stops with ESC (the added part has pages and a cursor part); from the scissors panel's
// "PC画面の取り込み" the person sizes and moves the cut frame over the window and takes it.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <string>

#include "RealWindowEnv.h"
#include "imaging/Image.h"
#include "kinds/Kinds.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"

namespace tallisk {
namespace real_screen_capture_test {

class RealScreenCaptureTest : public test::RealWindowTest {
protected:
    RealScreenCaptureTest() {
        RegisterImageKind();
        RegisterSoundKind();
        // ALSA's default device for the program: the microphone is the null device, which records
        // silence.
        const std::string home = env_.Folder() + "/home";
        QDir().mkpath(QString::fromStdString(home));
        std::ofstream(home + "/.asoundrc")
            << "pcm.!default {\n type asym\n playback.pcm \"null\"\n capture.pcm \"null\"\n}\n";
        if (const char* old = getenv("HOME")) home_ = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~RealScreenCaptureTest() override {
        setenv("HOME", home_.c_str(), 1);
        UnregisterSoundKind();
        UnregisterKindData(KindImage);
    }

    // From the board's tool bar to the capture window: the command dialog's "新規追加", then the
    // new/add dialog's "画面", from the keyboard.  The capture window's id.
    std::string OpenCaptureWindow(const QString& board, int width, int height) {
        EXPECT_TRUE(
            Click(board, test::ButtonCentreX(width, test::kDialogButton), height - test::kButtonSide / 2));
        const std::string command = AwaitWindow("^Tallisk 1", 10000);
        EXPECT_FALSE(command.empty()) << "the main command dialog did not show";
        if (command.empty()) return {};
        // The focus rests on "上書保存"; "新規追加" lies two before it.
        Xdotool({"windowfocus", "--sync", QString::fromStdString(command), "key", "shift+Tab", "shift+Tab",
                 "space"});
        const std::string add = AwaitWindow("^新規・追加$", 10000);
        EXPECT_FALSE(add.empty()) << "the new/add dialog did not show";
        if (add.empty()) return {};
        // The focus rests on "閉じる"; "画面" is the third button after it ("新規", "ﾌｫﾙﾀﾞ").
        Xdotool({"windowfocus", "--sync", QString::fromStdString(add), "key", "Tab", "Tab", "Tab", "space"});
        return AwaitWindow("^PC画面の取り込み", 15000);
    }
    // Opens the board and, from its tool bar, the capture window.  Use under ASSERT_NO_FATAL_FAILURE.
    void OpenBoardAndCaptureWindow(QProcess& program, const std::string& path, std::string& window,
                                   std::string& capture) {
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_NO_FATAL_FAILURE(OpenBoardShown(program, path, window, left, top, width, height));
        capture = OpenCaptureWindow(QString::fromStdString(window), width, height);
        ASSERT_FALSE(capture.empty()) << "the capture window did not show";
    }
    // Another program's window: a plain red picture at (x, y) of the screen.
    void ShowRedWindow(QProcess& other, int x, int y, int width = 200, int height = 150) {
        other.setProcessEnvironment(Environment());
        other.start("display", {"-geometry", QString("+%1+%2").arg(x).arg(y), "-size",
                                QString("%1x%2").arg(width).arg(height), "xc:red"});
        ASSERT_TRUE(other.waitForStarted(5000));
        ASSERT_FALSE(AwaitWindow("ImageMagick", 10000).empty()) << "the other program's window did not show";
    }
    // The image part the capture added to the saved board (the one child of kind image that is not
    // the board's own picture).
    TObj* AddedImage(TObj& saved) {
        for (auto& child : saved.Children)
            if (IsImageKind(child->Kind) && child->Name != "green") return child.get();
        return nullptr;
    }
    std::string home_;
};

TEST_F(RealScreenCaptureTest, ADraggedRectangleBecomesAPictureOfTheScreen) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    QProcess other;
    test::ProgramStop stopOther{other};
    ASSERT_NO_FATAL_FAILURE(ShowRedWindow(other, 300, 200));
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window, capture;
    ASSERT_NO_FATAL_FAILURE(OpenBoardAndCaptureWindow(program, path, window, capture));
    TImg screen(1, 1);
    QThread::msleep(500);
    ASSERT_TRUE(Screenshot(screen));
    screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-screen-capture.png", false);
    // The board is out of sight while the capture window shows.
    // The preview sits at (4, 32) of the window at 732 / 768 of the screen: a drag over the inside of
    // the red window.
    const QString id = QString::fromStdString(capture);
    const double scale = 732.0 / 768.0;
    auto px = [scale](int sx) { return QString::number(static_cast<int>(sx * scale) + 4); };
    auto py = [scale](int sy) { return QString::number(static_cast<int>(sy * scale) + 32); };
    ASSERT_TRUE(
        Xdotool({"mousemove", "--window", id, px(320), py(220), "mousedown", "1", "mousemove", "--window", id,
                 px(360), py(250), "mousemove", "--window", id, px(420), py(300), "mouseup", "1"})
            .has_value());
    QThread::msleep(200);
    // A right click inside takes the still.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, px(380), py(260), "click", "3"}).has_value());
    ASSERT_TRUE(test::WaitFor([&] { return AwaitWindow("^PC画面の取り込み", 200).empty(); }, 5000))
        << "the capture window stayed";
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = AddedImage(saved);
    std::string seen;
    for (auto& child : saved.Children) seen += child->Name + "/" + std::to_string(child->Kind) + " ";
    ASSERT_NE(part, nullptr) << "no picture was added: " << seen;
    EXPECT_NEAR(part->Width, 100, 3);
    EXPECT_NEAR(part->Height, 80, 3);
    std::unique_ptr<TImg> picture = part->KindData->ReadPageImage(0, part->Width, part->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    EXPECT_EQ(picture->Row(part->Height / 2)[part->Width / 2], 0xFFFF0000u)
        << "the picture is not the red window";
    EXPECT_EQ(picture->Row(2)[2], 0xFFFF0000u);
}

// The cut frame opens centred on the 1024 x 768 screen at 320 x 240; its corner handles are 50
// pixels square and its edge is a 6-pixel cyan band.
TEST_F(RealScreenCaptureTest, TheCutFrameSizedAndMovedOverAWindowTakesItsPixels) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    QProcess other;
    test::ProgramStop stopOther{other};
    ASSERT_NO_FATAL_FAILURE(ShowRedWindow(other, 262, 164, 600, 450));
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(
        OpenBoardWithTool(program, path, test::kScissorsButton, window, x, y, width, height));
    // The scissors' second press shows their panel; its first button is "PC画面の取り込み".
    ASSERT_TRUE(Click(QString::fromStdString(window), test::ButtonCentreX(width, test::kScissorsButton),
                      height - test::kButtonSide / 2));
    const std::string panel = AwaitWindow("^はさみ$", 10000);
    ASSERT_FALSE(panel.empty()) << "the scissors panel did not show";
    ASSERT_TRUE(Key(QString::fromStdString(panel), "space"));

    TImg screen(1, 1);
    const auto cyanAt = [&](int sx, int sy) {
        return Screenshot(screen) && (screen.Row(sy)[sx] & 0xFFFFFFu) == 0x00FFFFu;
    };
    ASSERT_TRUE(test::WaitFor([&] { return cyanAt(352 + 2, 264 + 100); }, 10000))
        << "no cut frame in the middle of the screen";
    KeepScreenshot("real-screen-cut.png");

    // The lower right handle 80 to the right and 60 down: 400 x 300.  Then the top edge 40 to
    // the left and 30 up: the frame at (312, 234).
    ASSERT_TRUE(Xdotool({"mousemove", "647", "479", "mousedown", "1", "mousemove", "667", "494", "mousemove",
                         "707", "524", "mousemove", "727", "539", "mouseup", "1"})
                    .has_value());
    ASSERT_TRUE(Xdotool({"mousemove", "452", "267", "mousedown", "1", "mousemove", "432", "252", "mousemove",
                         "412", "237", "mouseup", "1"})
                    .has_value());
    ASSERT_TRUE(test::WaitFor([&] { return cyanAt(312 + 2, 234 + 150) && cyanAt(712 - 3, 534 - 100); }, 5000))
        << "the frame did not take its new place and size";
    KeepScreenshot("real-screen-cut-moved.png");
    // "取り込み" lies just left of the frame's middle.
    ASSERT_TRUE(Xdotool({"mousemove", "492", "384", "click", "1"}).has_value());
    ASSERT_TRUE(test::WaitFor([&] { return Screenshot(screen) && !cyanAt(312 + 2, 234 + 150); }, 10000))
        << "the cut frame stayed";
    QThread::msleep(800);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = AddedImage(saved);
    ASSERT_NE(part, nullptr) << "no picture was added";
    EXPECT_EQ(part->Width, 400);
    EXPECT_EQ(part->Height, 300);
    std::unique_ptr<TImg> picture = part->KindData->ReadPageImage(0, part->Width, part->Height);
    ASSERT_TRUE(picture && picture->HasBuffer());
    for (const auto& [px, py] : {std::pair{2, 2}, std::pair{200, 150}, std::pair{397, 297}})
        EXPECT_EQ(picture->Row(py)[px], 0xFFFF0000u) << "not the red window's pixel at " << px << "," << py;
}

TEST_F(RealScreenCaptureTest, ARecordingStoppedWithEscHasPagesAndACursorPart) {
    if (!x_.Running()) GTEST_SKIP() << x_.Problem();
    const std::string path = MakeBoard(960, 640);
    QProcess program;
    test::ProgramStop stop{program};
    std::string window, capture;
    ASSERT_NO_FATAL_FAILURE(OpenBoardAndCaptureWindow(program, path, window, capture));
    TImg screen(1, 1);
    QThread::msleep(300);
    // "録画開始ﾀﾞｲｱﾛｸﾞを表示" is two after the area list, which has the focus.
    ASSERT_TRUE(
        Xdotool({"windowfocus", "--sync", QString::fromStdString(capture), "key", "Tab", "Tab", "space"}));
    const std::string start = AwaitWindow("^録画-終了条件", 10000);
    ASSERT_FALSE(start.empty()) << "the start dialog did not show";
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", QString::fromStdString(start), "key", "space"}));
    // The pointer wanders over the screen for a while, then ESC ends the recording.
    QStringList moves;
    for (int i = 0; i < 12; ++i)
        moves << "mousemove" << QString::number(100 + 50 * i) << QString::number(100 + 30 * i) << "sleep"
              << "0.25";
    ASSERT_TRUE(Xdotool(moves, 20000));
    ASSERT_TRUE(Xdotool({"keydown", "Escape", "sleep", "0.3", "keyup", "Escape"}));
    const bool back = !AwaitWindow("^.* \\([0-9]+/[0-9]+\\) .*$", 30000).empty();
    if (!back && Screenshot(screen))
        screen.SavePngFile(std::string(TALLISK_SHOT_FOLDER) + "/real-screen-recording.png", false);
    ASSERT_TRUE(back) << "the board did not come back";
    QThread::msleep(500);
    ASSERT_NO_FATAL_FAILURE(CloseSaving(program, window));

    TObj saved(path);
    ASSERT_NE(saved.Kind, KindBare) << "the saved board does not open";
    TObj* part = AddedImage(saved);
    ASSERT_NE(part, nullptr) << "no recording was added";
    // A still cover page for the sound, then a page at least for every place of the pointer.
    EXPECT_GE(part->PageCount(), 6) << "the wandering pointer made no pages";
    bool sound = false;
    for (auto& child : part->Children) sound = sound || child->Kind == KindSound;
    EXPECT_TRUE(sound) << "the recorded sound part is missing";
    TObj* cursor = part->FindChildByPath("CursorImg");
    ASSERT_NE(cursor, nullptr) << "no cursor part";
    EXPECT_GE(cursor->PageCount(), 1);
}

}  // namespace real_screen_capture_test
}  // namespace tallisk
