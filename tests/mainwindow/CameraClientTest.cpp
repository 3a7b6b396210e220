// The camera client against the real capture server: the program itself started as a "/*2"
// helper with the stand-in pattern camera.  Two parts of one camera share one server, frames
// reach the parts' live pictures, and the server ends with the last part.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <array>
#include <cmath>
#include <functional>

#include "ScopedEnv.h"
#include "WindowTestEnv.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/Kinds.h"
#include "media/CaptureImage.h"
#include "media/forms/AddCameraImage.h"
#include "media/forms/CaptureImage.h"
#include "parts/Obj.h"
#include "parts/PageSnapshotParts.h"
#include "parts/Services.h"
#include "platform/Launch.h"

namespace tallisk::test {
namespace {

bool Await(const std::function<bool()>& ready, TCaptureClient& client, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        client.ServiceFrames();
        if (ready()) return true;
        QThread::msleep(20);
    }
    client.ServiceFrames();
    return ready();
}

// A left-button event at the live view's window point.
void Mouse(QWidget& view, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

class CameraClientTest : public ::testing::Test {
protected:
    CameraClientTest() {
        RegisterExeKind();
        runtime_ = env_.Folder() + "/runtime";
        ::mkdir(runtime_.c_str(), 0700);
        runtimeEnv_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime_.c_str());
    }
    ~CameraClientTest() override { UnregisterKindData(KindExe); }

    // A camera part of camera 0 asking for `width` x `height`, live in a run.
    std::unique_ptr<TObj> CameraPart(std::int32_t width, std::int32_t height) {
        auto part = std::make_unique<TObj>(nullptr, "Camera", KindExe, 0);
        part->SetSize(width, height, nullptr);
        part->Text = "0.2,320x240,ReqSize=" + std::to_string(width) + "," + std::to_string(height) +
                     ",TrColor=33554431";
        part->PagePos = 1;
        part->Settings.RunFlags() |= 0x10;
        if (auto* data = dynamic_cast<TExeObjData*>(part->KindData.get()))
            data->WorkingImage = std::make_unique<TImg>(IntRect{0, 0, width, height});
        return part;
    }

    WindowTestEnv env_;
    std::string runtime_;
    std::unique_ptr<ScopedEnv> runtimeEnv_;
    ScopedEnv cameras_{"TALLISK_TEST_CAMERAS", "1"};
    std::array<std::int32_t, 4> defaults_{};
};

TEST_F(CameraClientTest, TwoPartsShareOneServerThatEndsWithTheLast) {
    TCaptureClient client(0x7000000u + static_cast<std::uint64_t>(::getpid()), TALLISK_BINARY,
                          [this] { return defaults_; });
    ASSERT_GE(client.Descriptor(), 0);
    int started = 0;
    client.ServersStarted = [&] { ++started; };
    auto small = CameraPart(320, 240);
    auto large = CameraPart(640, 480);
    client.Connect(*small);
    client.Connect(*large);
    const int server = client.LaunchedServer(0);
    ASSERT_GT(server, 0) << "no server was started";
    EXPECT_TRUE(client.IsLaunching());

    // The larger request wins: the pattern camera delivers 640 x 480.
    CameraFrame frame;
    ASSERT_TRUE(Await([&] { return client.GetFrame(*large, frame) && frame.Width == 640; }, client, 15000))
        << "no 640x480 frame arrived";
    EXPECT_FALSE(client.IsLaunching());
    EXPECT_EQ(frame.Height, 480);
    EXPECT_EQ(frame.Pixels.size(), std::size_t{640} * 480 * 3);
    EXPECT_TRUE(client.HasView(*small));
    // The window is told once that its server is up, not at every frame.
    EXPECT_EQ(started, 1);

    // Both live parts get the picture in their own size.
    auto* data = dynamic_cast<TExeObjData*>(small->KindData.get());
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(Await([&] { return data->WorkingImage && !data->WorkingImage->IsFullyTransparent(); }, client,
                      5000));
    EXPECT_EQ(data->WorkingImage->Width, 320);
    EXPECT_EQ(data->WorkingImage->Height, 240);
    EXPECT_EQ(data->WorkingImage->Row(0)[0] >> 24, 0xFFu);

    // One part leaving keeps the server; the last one ends it.
    EXPECT_EQ(started, 1);
    client.Disconnect(*large);
    EXPECT_FALSE(Await([&] { return !platform::ProcessExists(server); }, client, 1500));
    client.Disconnect(*small);
    EXPECT_TRUE(Await([&] { return !platform::ProcessExists(server); }, client, 10000))
        << "the server kept running after its last part left";
}

TEST_F(CameraClientTest, AbsentCameraLeavesThePartWithoutPicture) {
    TCaptureClient client(0x7100000u + static_cast<std::uint64_t>(::getpid()), TALLISK_BINARY,
                          [this] { return defaults_; });
    auto part = CameraPart(320, 240);
    part->OptionWord = 3;  // only camera 0 exists
    client.Connect(*part);
    const int server = client.LaunchedServer(3);
    ASSERT_GT(server, 0);
    // The server reports the error: the client stops waiting for it, and no picture comes.
    ASSERT_TRUE(Await([&] { return !client.IsLaunching(); }, client, 15000)) << "no error notice";
    CameraFrame frame;
    EXPECT_FALSE(client.GetFrame(*part, frame));
    client.Disconnect(*part);
    EXPECT_TRUE(Await([&] { return !platform::ProcessExists(server); }, client, 10000));
}

// A camera page's part: made once for the board, live, and fed with frames.
TEST_F(CameraClientTest, TheCapturePagePartFollowsTheCamera) {
    TCaptureClient client(0x7300000u + static_cast<std::uint64_t>(::getpid()), TALLISK_BINARY,
                          [this] { return defaults_; });
    auto board = WindowTestEnv::NewBoard(800, 600);
    TCaptureImageF dialog(client, defaults_);
    dialog.CreateCameraObj(*board);
    TObj* page = client.CapturePagePart();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(client.LiveFlag, 1);
    dialog.CreateCameraObj(*board);
    EXPECT_EQ(client.CapturePagePart(), page) << "a second capture page part was made";
    const int server = client.LaunchedServer(0);
    ASSERT_GT(server, 0);
    // Aspect fitting on a 4:3 board keeps 1280 x 960.
    EXPECT_EQ(page->Text, "0.2,320x240,ReqSize=1280,960,TrColor=33554431");
    auto* data = dynamic_cast<TExeObjData*>(page->KindData.get());
    ASSERT_NE(data, nullptr);
    if (!data->WorkingImage) data->WorkingImage = std::make_unique<TImg>(IntRect{0, 0, page->Width, page->Height});
    EXPECT_TRUE(Await([&] { return client.HasView(*page) && !data->WorkingImage->IsFullyTransparent(); }, client,
                      15000))
        << "no frame reached the capture page part";

    // Shown on a camera page its frames repaint the board, until the page holds its snapshot.
    struct ShownBoard : TMainWindowServicesNone {
        TObj* Board = nullptr;
        TObj* OpenBoard() override { return Board; }
    } window;
    window.Board = board.get();
    SetMainWindowServices(&window);
    struct Restore {
        ~Restore() { SetMainWindowServices(nullptr); }
    } restore;
    board->SetPageKind(3);
    const auto repainted = [&] {
        board->DirtyFlags = 0;
        return Await([&] { return (board->DirtyFlags & 0x73) == 0x73; }, client, 3000);
    };
    EXPECT_TRUE(repainted()) << "a frame on the shown camera page did not repaint the board";
    auto* snapshot = new TObj(board.get(), "$TrImage", KindImage, board->CurPage);
    MarkAsPageSnapshot(*snapshot);
    EXPECT_FALSE(repainted()) << "the page's snapshot was painted over by live frames";
    RemovePageSnapshots(*board, -1, true);
    EXPECT_TRUE(repainted());

    // The next-page button freezes it; the part leaving ends the server.
    client.ServiceCapturePage(false);
    EXPECT_EQ(client.LiveFlag, 0);
    std::unique_ptr<TObj> taken = client.TakeCapturePagePart();
    client.Disconnect(*taken);
    EXPECT_TRUE(Await([&] { return !platform::ProcessExists(server); }, client, 10000));
}

// The live view shows the camera and its OK makes an image part of the whole frame; a paused view
// keeps its picture.
TEST_F(CameraClientTest, TheLiveViewsStillPictureBecomesAnImagePart) {
    RegisterImageKind();
    TCaptureClient client(0x7200000u + static_cast<std::uint64_t>(::getpid()), TALLISK_BINARY,
                          [this] { return defaults_; });
    int server = 0;
    {
        TAddCameraImageF view(client, defaults_);
        view.show();
        view.UpdateDispTimerTimer();  // the first tick connects
        server = client.LaunchedServer(0);
        ASSERT_GT(server, 0);
        ASSERT_TRUE(Await(
            [&] {
                view.UpdateDispTimerTimer();
                return view.HasFrame();
            },
            client, 15000))
            << "the live view shows no picture";
        // The buttons run along the bottom, below the whole picture.
        EXPECT_EQ(view.Panel1->geometry().bottom(), view.height() - 1);
        EXPECT_FALSE(view.Panel1->geometry().intersects(view.Image1->geometry()))
            << "the buttons lie over the picture";
        view.StopBtnClick();
        EXPECT_TRUE(view.Paused());
        EXPECT_EQ(view.StopBtn->text().toStdString(), "再開");
        view.OKBtnClick();
        ASSERT_NE(view.Result, nullptr);
        // Nothing stored: the defaults ask for 1280 x 960, which the pattern camera offers.
        EXPECT_EQ(view.Result->Width, 1280);
        EXPECT_EQ(view.Result->Height, 960);
        EXPECT_EQ(view.Result->Kind, KindImage);

        // A rectangle dragged over the picture becomes a part of just those pixels of the frame.
        const std::unique_ptr<TObj> whole = std::move(view.Result);
        const std::unique_ptr<TImg> all = whole->KindData->ReadPageImage(0, whole->Width, whole->Height);
        ASSERT_NE(all, nullptr);
        const QRect shown = view.Image1->geometry();
        ASSERT_GT(shown.width(), 0);
        const QPoint from = shown.topLeft() + QPoint(shown.width() / 4, shown.height() / 4);
        const QPoint to = shown.topLeft() + QPoint(shown.width() * 3 / 4, shown.height() * 2 / 3);
        const auto drag = [&] {
            Mouse(view, QEvent::MouseButtonPress, from);
            Mouse(view, QEvent::MouseMove, from + QPoint(5, 5));  // not yet a drag
            EXPECT_FALSE(view.OKBtn->isVisible());
            Mouse(view, QEvent::MouseMove, to);
            Mouse(view, QEvent::MouseButtonRelease, to);
        };
        drag();
        EXPECT_TRUE(view.OKBtn->isVisible()) << "no OK button at the dragged rectangle";
        // A click without a drag gives the selection up: the whole frame again.
        Mouse(view, QEvent::MouseButtonPress, from);
        Mouse(view, QEvent::MouseButtonRelease, from);
        EXPECT_FALSE(view.OKBtn->isVisible());
        view.OKBtnClick();
        ASSERT_NE(view.Result, nullptr);
        EXPECT_EQ(view.Result->Width, 1280);

        drag();
        ASSERT_TRUE(view.OKBtn->isVisible()) << "no OK button at the dragged rectangle";
        view.OKBtn->click();
        ASSERT_NE(view.Result, nullptr);
        EXPECT_FALSE(view.isVisible()) << "the dialog stayed after its OK";
        // Window points map to frame pixels by the shown picture's scale, rounded.
        const auto frameX = [&](int x) { return static_cast<int>(std::lround((x - shown.x()) * 1280.0 / shown.width())); };
        const auto frameY = [&](int y) { return static_cast<int>(std::lround((y - shown.y()) * 960.0 / shown.height())); };
        const int left = frameX(from.x()), top = frameY(from.y());
        ASSERT_EQ(view.Result->Width, frameX(to.x()) - left);
        ASSERT_EQ(view.Result->Height, frameY(to.y()) - top);
        const std::unique_ptr<TImg> cut =
            view.Result->KindData->ReadPageImage(0, view.Result->Width, view.Result->Height);
        ASSERT_NE(cut, nullptr);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{cut->Width - 1, 0}, std::pair{cut->Width / 2, cut->Height / 2},
                                   std::pair{0, cut->Height - 1}, std::pair{cut->Width - 1, cut->Height - 1}})
            EXPECT_EQ(cut->Row(y)[x], all->Row(top + y)[left + x]) << x << "," << y;
        view.hide();
    }
    // The view's connection goes with it, and with it the server.
    EXPECT_TRUE(Await([&] { return !platform::ProcessExists(server); }, client, 10000));
}

}  // namespace
}  // namespace tallisk::test
