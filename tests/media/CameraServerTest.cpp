// The camera capture server with the stand-in pattern cameras: in this process, driven step by
// step, and as the real program started with "/*2", talked to over its sockets by clients of the
// test's own.  Each test has a private runtime folder, so its sockets and frame block meet no other.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnv.h"
#include "media/CameraProtocol.h"
#include "media/CaptureServer.h"
#include "platform/CameraLink.h"
#include "platform/Launch.h"

namespace tallisk {
namespace {

using Clock = std::chrono::steady_clock;

// A runtime folder of the test's own and `cameras` stand-in cameras.
class CameraRuntime {
public:
    explicit CameraRuntime(const char* cameras = "1", const char* blackFrames = nullptr) {
        char pattern[] = "/tmp/tallisk-camera-test-XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "";
        runtime_ = std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", folder_.c_str());
        cameras_ = std::make_unique<test::ScopedEnv>("TALLISK_TEST_CAMERAS", cameras);
        black_ = std::make_unique<test::ScopedEnv>("TALLISK_TEST_CAMERA_BLACK", blackFrames);
    }
    ~CameraRuntime() {
        black_.reset();
        cameras_.reset();
        runtime_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    bool Ready() const { return !folder_.empty(); }

private:
    std::string folder_;
    std::unique_ptr<test::ScopedEnv> runtime_;
    std::unique_ptr<test::ScopedEnv> cameras_;
    std::unique_ptr<test::ScopedEnv> black_;
};

// A client window as the test plays it: its socket, the notices it got, and whether it answers.
struct TestClient {
    explicit TestClient(std::uint64_t window, std::int32_t camera = 0)
        : Window(window), Camera(camera), Socket(platform::DatagramSocket::Bind(CameraClientSocketName(window))) {}

    void Send(CameraMessageKind kind, std::int32_t width = 0, std::int32_t height = 0, std::uint32_t sequence = 0,
              std::optional<std::uint64_t> claimedWindow = std::nullopt) {
        CameraMessage message;
        message.Kind = kind;
        message.Window = claimedWindow.value_or(Window);
        message.Camera = Camera;
        message.Width = width;
        message.Height = height;
        message.Sequence = sequence;
        const std::string bytes = EncodeCameraMessage(message);
        Socket->SendTo(CameraServerSocketName(Camera), bytes.data(), bytes.size());
    }

    // Takes what has arrived; frame notices are answered unless the client plays dead.
    void Take() {
        std::string bytes;
        std::string sender;
        while (Socket && Socket->Receive(bytes, sender)) {
            const auto message = DecodeCameraMessage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            if (!message || sender != CameraServerSocketName(Camera)) continue;
            if (message->Kind == CameraMessageKind::FrameNotice) {
                ++Frames;
                if (Answers) Send(CameraMessageKind::FrameAck, 0, 0, message->Sequence);
            } else if (message->Kind == CameraMessageKind::ErrorNotice) {
                ++Errors;
                ErrorCamera = message->Camera;
            }
        }
    }

    std::uint64_t Window;
    std::int32_t Camera;
    std::unique_ptr<platform::DatagramSocket> Socket;
    bool Answers = true;
    int Frames = 0;
    int Errors = 0;
    std::int32_t ErrorCamera = -1;
};

// Lets the clients take and answer their notices until `done` holds or `ms` have passed.
bool PumpUntil(const std::vector<TestClient*>& clients, int ms, const std::function<bool()>& done,
               const std::function<void()>& step = {}) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (step) step();
        for (TestClient* client : clients) client->Take();
        if (done()) return true;
        if (Clock::now() >= until) return false;
        std::vector<pollfd> fds;
        for (TestClient* client : clients)
            if (client->Socket) fds.push_back({client->Socket->Descriptor(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), step ? 5 : 20);
    }
}

// The size the camera's block says its frames have; 0 x 0 when there is no frame.
std::pair<std::int32_t, std::int32_t> BlockSize(const platform::SharedMemoryBlock& block) {
    CameraFrame frame;
    if (!ReadCameraFrame(block.Data(), block.Size(), frame)) return {0, 0};
    return {frame.Width, frame.Height};
}

// The real program as a camera server.
class ServerProcess {
public:
    ServerProcess(std::uint64_t window, std::int32_t camera, std::int32_t width, std::int32_t height) {
        platform::StartProgram(TALLISK_BINARY, CameraServerArguments(window, camera, width, height), &pid_);
    }
    ~ServerProcess() {
        if (pid_ > 0 && !Ended(0)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // True once the process has ended (within `ms`).
    bool Ended(int ms) {
        if (ended_) return true;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return true;
            }
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    int pid_ = -1;
    bool ended_ = false;
};

constexpr int kStartMs = 20000;  // the program's own start on a busy machine

TEST(CameraServerProcessTest, ClientsOfOneCameraShareOneServerAtTheLargerSize) {
    CameraRuntime runtime;
    ASSERT_TRUE(runtime.Ready());
    TestClient first(101);
    ASSERT_TRUE(first.Socket);
    ServerProcess server(101, 0, 320, 240);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(PumpUntil({&first}, kStartMs, [&] { return first.Frames > 0; }));
    const auto block = platform::SharedMemoryBlock::Open(CameraMemoryName(0));
    ASSERT_TRUE(block);
    EXPECT_EQ(BlockSize(*block), std::make_pair(320, 240));
    // The block is as large as the camera's largest size, so later sizes fit without a new one.
    EXPECT_EQ(block->Size(), CameraMemoryBytes(1280, 960));

    // A second client finds the running server and asks for more.
    ASSERT_TRUE(platform::DatagramSocketBound(CameraServerSocketName(0)));
    TestClient second(102);
    second.Send(CameraMessageKind::Add);
    second.Send(CameraMessageKind::Settings, 640, 480);
    EXPECT_TRUE(PumpUntil({&first, &second}, 5000,
                          [&] { return BlockSize(*block) == std::make_pair(640, 480) && second.Frames > 0; }));

    // A server started for the same camera meanwhile leaves it to the one that runs.
    TestClient late(103);
    ServerProcess another(103, 0, 1280, 960);
    // The clients keep answering while the late one starts up: a slow start must not make the
    // running server drop them as silent.
    EXPECT_TRUE(PumpUntil({&first, &second, &late}, kStartMs, [&] { return another.Ended(0); }));
    const int before = first.Frames;
    EXPECT_TRUE(PumpUntil({&first, &second, &late}, 3000, [&] { return first.Frames > before + 3; }));
    EXPECT_EQ(late.Frames, 0);
    EXPECT_EQ(BlockSize(*block), std::make_pair(640, 480));

    // The larger client leaves: the server goes back to the smaller size in the same block.
    second.Send(CameraMessageKind::Remove);
    EXPECT_TRUE(PumpUntil({&first}, 5000, [&] { return BlockSize(*block) == std::make_pair(320, 240); }));
    const auto again = platform::SharedMemoryBlock::Open(CameraMemoryName(0));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Size(), block->Size());
    EXPECT_FALSE(server.Ended(0));

    // The last client leaves: the server ends and its socket and block go.
    first.Send(CameraMessageKind::Remove);
    EXPECT_TRUE(server.Ended(5000));
    EXPECT_FALSE(platform::DatagramSocketBound(CameraServerSocketName(0)));
    EXPECT_FALSE(platform::SharedMemoryBlock::Open(CameraMemoryName(0)));
}

TEST(CameraServerProcessTest, SettingsOfWindowsThatAreNoClientsAreIgnored) {
    CameraRuntime runtime;
    ASSERT_TRUE(runtime.Ready());
    TestClient client(201);
    ServerProcess server(201, 0, 320, 240);
    ASSERT_TRUE(PumpUntil({&client}, kStartMs, [&] { return client.Frames > 0; }));
    const auto block = platform::SharedMemoryBlock::Open(CameraMemoryName(0));
    ASSERT_TRUE(block);

    TestClient stranger(202);
    stranger.Send(CameraMessageKind::Settings, 1280, 960);
    // Nor may it speak in the client's name.
    stranger.Send(CameraMessageKind::Settings, 1280, 960, 0, 201);
    stranger.Send(CameraMessageKind::Remove, 0, 0, 0, 201);
    const int before = client.Frames;
    PumpUntil({&client, &stranger}, 1500, [] { return false; });
    EXPECT_GT(client.Frames, before + 5);
    EXPECT_EQ(stranger.Frames, 0);
    EXPECT_EQ(BlockSize(*block), std::make_pair(320, 240));
    EXPECT_FALSE(server.Ended(0));

    // Once added, the same window is heard.
    stranger.Send(CameraMessageKind::Add);
    stranger.Send(CameraMessageKind::Settings, 640, 480);
    EXPECT_TRUE(PumpUntil({&client, &stranger}, 5000, [&] { return BlockSize(*block) == std::make_pair(640, 480); }));
    client.Send(CameraMessageKind::Remove);
    stranger.Send(CameraMessageKind::Remove);
    EXPECT_TRUE(server.Ended(5000));
}

TEST(CameraServerProcessTest, AnAbsentCameraSendsTheErrorNotice) {
    CameraRuntime runtime("1");
    ASSERT_TRUE(runtime.Ready());
    TestClient client(301, 4);
    ServerProcess server(301, 4, 640, 480);
    ASSERT_TRUE(PumpUntil({&client}, kStartMs, [&] { return client.Errors > 0; }));
    EXPECT_EQ(client.ErrorCamera, 4);
    EXPECT_EQ(client.Frames, 0);
    // The server waits for its client; its leaving ends it.
    EXPECT_FALSE(server.Ended(300));
    client.Send(CameraMessageKind::Remove);
    EXPECT_TRUE(server.Ended(5000));
}

TEST(CameraServerProcessTest, AClientThatFallsSilentOrGoesIsDropped) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "socket closed" : "no answers");
        CameraRuntime runtime;
        ASSERT_TRUE(runtime.Ready());
        TestClient client(401);
        client.Answers = false;
        ServerProcess server(401, 0, 320, 240);
        ASSERT_TRUE(PumpUntil({&client}, kStartMs, [&] { return client.Frames > 0; }));
        const auto firstNotice = Clock::now();
        if (closes) client.Socket.reset();
        // It never waited for the client: the silent one is dropped after a second, the gone one
        // at the next frame, and with it the server's last client.
        EXPECT_TRUE(server.Ended(5000));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - firstNotice).count();
        if (!closes) {
            EXPECT_GE(took, 900);
        }
    }
}

// ---- The server as a unit of this process ----

bool Logged(const TCaptureServerF& server, const std::string& line) {
    return std::find(server.Log().begin(), server.Log().end(), line) != server.Log().end();
}

TEST(CameraServerTest, BlackFramesFirstReopenTheCameraOnce) {
    CameraRuntime runtime("1", "3");
    ASSERT_TRUE(runtime.Ready());
    TestClient client(501);
    TCaptureServerF server;
    server.AddClientFromCommandLine("501,0,320,240,10");
    ASSERT_TRUE(server.Capturing());
    EXPECT_EQ(server.ApplicationTitle(), "ｶﾒﾗ0 取込み中");
    EXPECT_TRUE(Logged(server, "カメラ初期化開始  デバイス番号 = 0 サイズ = 320x240"));
    EXPECT_TRUE(Logged(server, "ｷｬﾌﾟﾁｬｰ設定可能ｻｲｽﾞ(2) = 320x240-320x240 24Bits"));
    const auto step = [&] {
        server.ServeMessages();
        server.CaptureServerTimerTimer();
    };
    const auto reopens = [&] { return std::count(server.Log().begin(), server.Log().end(), "カメラ再オープン"); };
    ASSERT_TRUE(PumpUntil({&client}, 5000, [&] { return reopens() == 1; }, step));
    const int before = client.Frames;
    ASSERT_TRUE(PumpUntil({&client}, 5000, [&] { return client.Frames > before + 6; }, step));
    EXPECT_EQ(reopens(), 1);
    EXPECT_TRUE(std::any_of(server.Log().begin(), server.Log().end(),
                            [](const std::string& line) { return line.rfind("ゼロ以外時間 dt = ", 0) == 0; }));
    // Pictures flow after the reopen, into the block the client had mapped before it.
    const auto block = platform::SharedMemoryBlock::Open(CameraMemoryName(0));
    ASSERT_TRUE(block);
    CameraFrame frame;
    ASSERT_TRUE(ReadCameraFrame(block->Data(), block->Size(), frame));
    EXPECT_TRUE(std::any_of(frame.Pixels.begin(), frame.Pixels.end(), [](std::uint8_t b) { return b != 0; }));
    // The stand-in's picture is brighter at the bottom: the block's first row is the bottom row.
    const auto rowSum = [&](std::int32_t row) {
        long sum = 0;
        for (std::int32_t x = 0; x < frame.Width * 3; ++x) sum += frame.Pixels[std::size_t(row) * frame.Width * 3 + x];
        return sum;
    };
    EXPECT_GT(rowSum(0), rowSum(frame.Height - 2));
}

TEST(CameraServerTest, ASmallerRequestChangesNothingAndAnAbsentCameraIsReported) {
    CameraRuntime runtime("1");
    ASSERT_TRUE(runtime.Ready());
    TestClient first(601);
    TestClient second(602);
    TCaptureServerF server;
    server.AddClientFromCommandLine("601,0,640,480,10");
    ASSERT_TRUE(server.Capturing());
    second.Send(CameraMessageKind::Add);
    second.Send(CameraMessageKind::Settings, 160, 120);
    ASSERT_TRUE(PumpUntil({&first, &second}, 2000, [&] { return server.Clients().size() == 2 && Logged(server, "カメラ設定変更なし"); },
                          [&] { server.ServeMessages(); }));
    EXPECT_EQ(server.PublishedWidth(), 640);
    EXPECT_EQ(server.PublishedHeight(), 480);
    EXPECT_TRUE(Logged(server, "カメラ設定メッセージ受信 160x120 602"));

    // The nearest of the camera's 4:3 sizes to a wide request.
    first.Send(CameraMessageKind::Settings, 1280, 720);
    ASSERT_TRUE(PumpUntil({&first, &second}, 2000, [&] { return server.PublishedWidth() == 1280; },
                          [&] { server.ServeMessages(); }));
    EXPECT_EQ(server.PublishedHeight(), 960);

    TCaptureServerF absent;
    TestClient third(603, 1);
    absent.AddClientFromCommandLine("603,1,640,480,10");
    EXPECT_FALSE(absent.Capturing());
    EXPECT_TRUE(Logged(absent, "カメラ1 が見つかりません"));
    EXPECT_EQ(absent.ApplicationTitle(), "ｶﾒﾗ1 設定ｴﾗｰ");
    EXPECT_TRUE(PumpUntil({&third}, 1000, [&] { return third.Errors == 1; }));
}

}  // namespace
}  // namespace tallisk
