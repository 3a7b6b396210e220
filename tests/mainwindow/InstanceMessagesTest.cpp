// Another instance's messages reach the main window through its socket: the presence and identity
// queries, minimising only a borderless window, the received text, and a stop only where a board
// runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <QProcess>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeDesktop.h"
#include "ScopedEnv.h"
#include "WindowTestEnv.h"
#include "common/Globals.h"
#include "mainwindow/InstanceMessages.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/ProgramStartup.h"
#include "platform/InstanceChannel.h"
#include "platform/ServiceSlot.h"

namespace tallisk {
namespace {

class InstanceMessagesTest : public ::testing::Test {
protected:
    // The window's socket lies in a runtime folder of this test's own.
    std::string Runtime() {
        std::string pattern = platform::SystemTempFolder() + "/tallisk-peers-XXXXXX";
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        return folder_;
    }
    ~InstanceMessagesTest() override {
        window.View().Closing = true;
        BoardRunning = 0;
        DrawingToolsOn = false;
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // What another instance hears back once the window serves the peers waiting.
    std::optional<std::int64_t> Send(std::uint32_t kind, const std::string& payload) {
        std::optional<std::int64_t> answer;
        const auto id = static_cast<std::uint64_t>(window.winId());
        std::thread peer([&] { answer = platform::SendToInstance(id, {kind, payload}, 5000); });
        pollfd knock{window.InstanceMessages().Descriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&knock, 1, 5000), 1) << "no peer reached the window";
        window.InstanceMessages().ServeWaiting();
        peer.join();
        return answer;
    }

    std::string folder_;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", Runtime().c_str()};
    test::WindowTestEnv env_{test::TBlockCache::FromStartUp};
    TProgramStartup engines_;
    TMainForRunF window;
};

TEST_F(InstanceMessagesTest, QueriesAnswerAndOnlyABorderlessWindowMinimises) {
    DrawingToolsOn = false;
    BoardRunning = 0;
    ASSERT_GE(window.InstanceMessages().Descriptor(), 0) << "the window listens on no socket";
    EXPECT_EQ(Send(kMessageMinimize, "0"), 1);
    window.show();
    EXPECT_EQ(Send(kMessageMinimize, "1"), 0);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(Send(kMessageIdentity, ""), kIdentityRuntimeOnly);
    DrawingToolsOn = true;
    EXPECT_EQ(Send(kMessageIdentity, ""), kIdentityWithTools);
    // No board runs: a stop request changes nothing and gets no answer.
    EXPECT_EQ(Send(kMessageStopRun, ""), std::nullopt);
    window.View().SetBoard(test::WindowTestEnv::NewBoard(100, 80));
    BoardRunning = 1;
    EXPECT_EQ(Send(kMessageStopRun, ""), 0);
    BoardRunning = 0;
    // Kinds nobody handles get no answer either.
    EXPECT_EQ(Send(4242, "x"), std::nullopt);

    EXPECT_EQ(Send(kMessageText, "授業メモ"), std::nullopt);
    EXPECT_EQ(window.ReceivedText(), "授業メモ");
    Send(kMessageText, std::string(kMostReceivedText + 1, 'a'));
    EXPECT_EQ(window.ReceivedText(), "授業メモ") << "an over-long text replaced the kept one";

    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.show();
    EXPECT_EQ(Send(kMessageMinimize, "1"), 0);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

// A borderless window told to minimise takes the presentation it shows out of sight with it.
TEST_F(InstanceMessagesTest, AMinimisedBorderlessWindowHidesItsLinkedProgram) {
    test::FakeDesktop desktop;
    auto* const windows = std::exchange(platform::SlotOf<platform::DesktopWindows>().installed, &desktop);
    auto* const control = std::exchange(platform::SlotOf<platform::WindowControl>().installed, &desktop);
    QProcess shown;
    shown.start("sleep", {"30"});
    ASSERT_TRUE(shown.waitForStarted(5000));
    desktop.windows = {{31, shown.processId()}};
    window.Link().LinkMode = 1;
    window.Link().StartedProcess = static_cast<std::int32_t>(shown.processId());
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.show();
    EXPECT_EQ(Send(kMessageMinimize, "1"), 0);
    platform::SlotOf<platform::DesktopWindows>().installed = windows;
    platform::SlotOf<platform::WindowControl>().installed = control;
    window.Link().LinkMode = 0;
    window.Link().StartedProcess = 0;
    shown.kill();
    shown.waitForFinished(3000);
    EXPECT_EQ(desktop.done, std::vector<std::string>{"minimize 31"});
}

}  // namespace
}  // namespace tallisk
