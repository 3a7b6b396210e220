// The real program under its own X server with the stand-in pattern camera: a board with a camera
// part shows the camera's moving colour bars, and closing the board ends the capture server the
// program started for it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <cstdlib>
#include <string>

#include "RealWindowEnv.h"
#include "ScopedEnv.h"
#include "kinds/Kinds.h"
#include "media/CameraProtocol.h"
#include "media/forms/CaptureImage.h"
#include "parts/Obj.h"
#include "platform/CameraLink.h"

namespace tallisk {
namespace real_camera_test {

constexpr int kBoardWidth = 800;
constexpr int kBoardHeight = 600;

class RealCameraTest : public test::RealWindowTest {
protected:
    RealCameraTest() {
        RegisterExeKind();
        runtime_ = env_.Folder() + "/runtime";
        ::mkdir(runtime_.c_str(), 0700);
        runtimeEnv_ = std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", runtime_.c_str());
    }
    ~RealCameraTest() override { UnregisterKindData(KindExe); }

    // A board with one camera part of 320 x 240 in its middle, as the camera dialog makes it.
    std::string CameraBoard() {
        auto board = test::WindowTestEnv::NewBoard(kBoardWidth, kBoardHeight);
        board->Name = "lesson";
        auto* part = new TObj(board.get(), "Camera", KindExe, 0);
        part->SetSize(320, 240, nullptr);
        part->Text = "0.2,320x240,ReqSize=320,240,TrColor=33554431";
        part->ExprSource = CameraProgram;
        part->PagePos = 0.1;
        test::CompileBoard(*board);
        const std::string path = env_.Folder() + "/camera.jpeg";
        EXPECT_EQ(board->SaveAsImageBoard(path), 0);
        return path;
    }

    std::string runtime_;
    std::unique_ptr<test::ScopedEnv> runtimeEnv_;
    test::ScopedEnv cameras_{"TALLISK_TEST_CAMERAS", "1"};
};

// Pixels of the pattern's pure bars (yellow, cyan, magenta) in the screenshot: a white board and
// the tool bar have next to none of them.
int BarPixels(const TImg& screen) {
    int yellow = 0, cyan = 0, magenta = 0;
    for (std::int32_t y = 0; y < screen.Height; ++y)
        for (std::int32_t x = 0; x < screen.Width; ++x) {
            const std::uint32_t p = screen.Row(y)[x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 120 && g > 120 && b < 40) ++yellow;
            if (r < 40 && g > 120 && b > 120) ++cyan;
            if (r > 120 && g < 40 && b > 120) ++magenta;
        }
    return std::min({yellow, cyan, magenta});
}

TEST_F(RealCameraTest, ACameraPartShowsThePatternAndClosingTheBoardEndsTheServer) {
    if (!x_.Running()) GTEST_SKIP() << "no X server for the real-window test: " << x_.Problem();
    const std::string path = CameraBoard();
    QProcess program;
    test::ProgramStop stop{program};
    std::string window;
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_NO_FATAL_FAILURE(OpenBoard(program, path, window, x, y, width, height));

    const std::string server = CameraServerSocketName(0);
    ASSERT_TRUE(test::WaitFor([&] { return platform::DatagramSocketBound(server); }, 20000))
        << "no capture server started for the camera part";
    TImg screen(1, 1);
    ASSERT_TRUE(test::WaitFor([&] { return Screenshot(screen) && BarPixels(screen) > 1500; }, 20000))
        << "the camera part does not show the pattern: " << BarPixels(screen) << " bar pixels";

    // Closing the board (and the program with it) lets the server go.
    ASSERT_TRUE(test::RequestWindowClose(x_.Display(), std::stoull(window)));
    const std::string box = AwaitWindow("^終了$", 5000);
    if (!box.empty()) {
        ASSERT_TRUE(Key(QString::fromStdString(box), "Return"));
    }
    test::WaitFor([&] { return program.state() == QProcess::NotRunning; }, 15000);
    EXPECT_TRUE(test::WaitFor([&] { return !platform::DatagramSocketBound(server); }, 10000))
        << "the capture server kept running after the board closed";
}

}  // namespace real_camera_test
}  // namespace tallisk
