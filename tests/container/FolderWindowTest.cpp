#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "container/FileExec.h"
#include "platform/Clock.h"

namespace tallisk::test {
namespace {

using platform::LaunchError;
using platform::WindowId;

// Time that moves only when the code under test waits; what the desktop does at a moment is
// scripted by the test.
class StepClock : public platform::Clock {
public:
    std::int32_t MsOfDay() const override { return static_cast<std::int32_t>(now_ % 86400000); }
    std::int64_t UnixMs() const override { return now_; }
    std::int64_t MonotonicMs() const override { return now_; }
    void SleepMs(int ms) override {
        now_ += ms;
        if (onTime) onTime(now_);
    }
    void IdleMs(int ms) override { SleepMs(ms); }
    std::int64_t Now() const { return now_; }
    std::function<void(std::int64_t)> onTime;

private:
    std::int64_t now_ = 0;
};

// A window manager that lists its windows and tells the active one.
class FakeWindows : public platform::DesktopWindows {
public:
    bool available = true;
    std::vector<WindowId> clients;
    WindowId active = 0;
    std::vector<WindowId> fronted;

    bool Available() override { return available; }
    std::vector<WindowId> ClientWindows() override { return clients; }
    WindowId ActiveWindow() override { return active; }
    bool IsVisible(WindowId window) override {
        return std::find(clients.begin(), clients.end(), window) != clients.end();
    }
    bool BringToFront(WindowId window) override {
        fronted.push_back(window);
        active = window;
        return true;
    }
    std::vector<platform::StackedWindow> StackedWindows() override { return {}; }
    std::vector<platform::TopmostWindow> TopmostWindowsOfOtherPrograms() override { return {}; }
    // A new window that the file manager maps and focuses.
    void Appear(WindowId window) {
        clients.push_back(window);
        active = window;
    }
};

class FolderWindowTest : public ::testing::Test {
protected:
    LaunchError Open(const std::string& folder) {
        return folders_.Open(folder, windows_, clock_, [this](const std::string& asked) {
            opened_.push_back(asked);
            if (onOpen_) onOpen_();
            return openResult_;
        });
    }

    TFolderWindow folders_;
    FakeWindows windows_;
    StepClock clock_;
    std::vector<std::string> opened_;
    std::function<void()> onOpen_;
    LaunchError openResult_ = LaunchError::None;
};

TEST_F(FolderWindowTest, TheNewWindowIsRememberedAndASecondOpenBringsItBackInsteadOfOpeningAnother) {
    windows_.clients = {10, 11};
    windows_.active = 10;  // the board
    // The file manager shows its window 300 ms after the opener ran.
    clock_.onTime = [this](std::int64_t now) {
        if (now == 300) windows_.Appear(42);
    };
    EXPECT_EQ(Open("/home/t/lesson"), LaunchError::None);
    EXPECT_EQ(opened_, std::vector<std::string>{"/home/t/lesson"});
    EXPECT_EQ(folders_.Remembered(), 42u);
    EXPECT_EQ(windows_.fronted, std::vector<WindowId>{42});
    // Seen at 300, still in front 100 ms later: the wait ends there.
    EXPECT_EQ(clock_.Now(), 400);

    windows_.active = 10;  // the user went back to the board
    const std::int64_t before = clock_.Now();
    EXPECT_EQ(Open("/home/t/lesson"), LaunchError::None);
    EXPECT_EQ(opened_.size(), 1u) << "the folder was opened a second time";
    EXPECT_EQ(windows_.fronted, (std::vector<WindowId>{42, 42}));
    EXPECT_EQ(clock_.Now(), before) << "bringing the window back needs no wait";
}

TEST_F(FolderWindowTest, AWindowThatOnlyFlashesInFrontOrWasThereBeforeIsNotTaken) {
    windows_.clients = {10, 11};
    windows_.active = 10;
    clock_.onTime = [this](std::int64_t now) {
        if (now == 100) windows_.active = 11;  // an older window takes the focus
        if (now == 300) windows_.Appear(50);   // a splash that goes within 100 ms
        if (now == 400) windows_.active = 10;
        if (now == 700) windows_.Appear(60);  // the folder window
    };
    EXPECT_EQ(Open("/f"), LaunchError::None);
    EXPECT_EQ(folders_.Remembered(), 60u);
    EXPECT_EQ(windows_.fronted, std::vector<WindowId>{60});
}

TEST_F(FolderWindowTest, WithoutANewWindowTheSearchEndsAfterAHundredTriesAndNothingIsRemembered) {
    windows_.clients = {10};
    windows_.active = 10;
    EXPECT_EQ(Open("/f"), LaunchError::None);
    EXPECT_EQ(folders_.Remembered(), 0u);
    EXPECT_TRUE(windows_.fronted.empty());
    EXPECT_EQ(clock_.Now(), 100 * 100);
    // The next launch opens the folder again.
    EXPECT_EQ(Open("/f"), LaunchError::None);
    EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(FolderWindowTest, AClosedWindowOrAnotherFolderOpensAgain) {
    windows_.clients = {10};
    windows_.active = 10;
    WindowId next = 70;
    onOpen_ = [&] { windows_.Appear(next++); };
    ASSERT_EQ(Open("/a"), LaunchError::None);
    ASSERT_EQ(folders_.Remembered(), 70u);

    // Another folder is another window, even while the first is shown.
    ASSERT_EQ(Open("/b"), LaunchError::None);
    EXPECT_EQ(opened_, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(folders_.Remembered(), 71u);

    // The user closed it: the folder opens again and its new window is remembered.
    windows_.clients.erase(std::find(windows_.clients.begin(), windows_.clients.end(), 71));
    windows_.active = 10;
    ASSERT_EQ(Open("/b"), LaunchError::None);
    EXPECT_EQ(opened_.size(), 3u);
    EXPECT_EQ(folders_.Remembered(), 72u);
}

TEST_F(FolderWindowTest, WithoutAWindowManagerEveryLaunchOpensTheFolderAtOnce) {
    windows_.available = false;
    onOpen_ = [this] { windows_.Appear(80); };
    EXPECT_EQ(Open("/f"), LaunchError::None);
    EXPECT_EQ(Open("/f"), LaunchError::None);
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_EQ(folders_.Remembered(), 0u);
    EXPECT_EQ(clock_.Now(), 0);
}

TEST_F(FolderWindowTest, AFailedOpenIsReportedWithoutWaitingForAWindow) {
    windows_.clients = {10};
    windows_.active = 10;
    openResult_ = LaunchError::NoApplication;
    EXPECT_EQ(Open("/f"), LaunchError::NoApplication);
    EXPECT_EQ(clock_.Now(), 0);
    EXPECT_EQ(folders_.Remembered(), 0u);
}

TEST(FolderLaunchTest, AFolderThatNothingCanOpenIsNamedInTheMessage) {
    // No desktop opener on the path: the folder cannot be shown.
    const char* saved = std::getenv("PATH");
    const std::string path = saved ? saved : "";
    setenv("PATH", "/nonexistent-folder-for-the-test", 1);
    FakeWindows windows;
    windows.available = false;
    const std::string text = LaunchFile("*", "/tmp", windows);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(text, "子プロセスの起動に失敗しました。\r\nフォルダを開くアプリケーションがありません。\r\rﾌｫﾙﾀﾞ名 : /tmp");
}

}  // namespace
}  // namespace tallisk::test
