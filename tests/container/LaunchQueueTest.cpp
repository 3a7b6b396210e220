#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ContainerFixture.h"
#include "container/FileExec.h"

namespace tallisk::test {
namespace {

// A launch service that records each call and holds it until the test lets it finish.
class ScriptedLaunches {
public:
    struct Call {
        std::string file;
        std::string parameters;
        std::thread::id thread;
        TLaunchHow how;
    };

    ScriptedLaunches() {
        SetLaunchService([this](const std::string& file, const std::string& parameters, TLaunchHow how) {
            std::unique_lock<std::mutex> lock(mutex_);
            calls_.push_back({file, parameters, std::this_thread::get_id(), how});
            changed_.notify_all();
            const std::size_t mine = calls_.size();
            changed_.wait(lock, [&] { return released_ >= mine; });
            ++finished_;
            const auto it = results_.find(file);
            return it == results_.end() ? std::string() : it->second;
        });
    }
    ~ScriptedLaunches() { SetLaunchService(nullptr); }

    void FailWith(const std::string& file, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[file] = text;
    }
    // Lets the next held launch return.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void WaitForCalls(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return calls_.size() >= count; });
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::size_t Finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return finished_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    std::map<std::string, std::string> results_;
    std::size_t released_ = 0;
    std::size_t finished_ = 0;
};

// The body drops its running flag just after it returns.
void WaitUntilIdle(const TLaunchQueue& queue) {
    while (queue.LaunchRunning()) std::this_thread::yield();
}

TEST(LaunchQueueTest, LaunchesRunOneAtATimeOnTheLaunchThread) {
    platform::HeadlessUi ui;
    ScriptedLaunches launches;
    TLaunchQueue queue;
    queue.QueueLaunch("/boards/a.jpeg", "");
    queue.QueueLaunch("/usr/bin/viewer", "-x \"b c\"");

    queue.Step();
    launches.WaitForCalls(1);
    EXPECT_TRUE(queue.HasThread());
    queue.Step();  // still running: nothing happens
    queue.Step();
    ASSERT_EQ(launches.Calls().size(), 1u);
    EXPECT_EQ(launches.Calls()[0].file, "/boards/a.jpeg");
    EXPECT_NE(launches.Calls()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(queue.Entries().size(), 4u);  // the running pair stays queued

    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();  // collects the first launch; the next starts on a later step
    EXPECT_FALSE(queue.HasThread());
    EXPECT_EQ(queue.Entries(), (std::vector<std::string>{"/usr/bin/viewer", "-x \"b c\""}));
    EXPECT_EQ(launches.Calls().size(), 1u);

    queue.Step();
    launches.WaitForCalls(2);
    EXPECT_EQ(launches.Calls()[1].file, "/usr/bin/viewer");
    EXPECT_EQ(launches.Calls()[1].parameters, "-x \"b c\"");
    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();
    EXPECT_FALSE(queue.HasThread());
    EXPECT_TRUE(queue.Entries().empty());
    queue.Step();
    EXPECT_EQ(launches.Calls().size(), 2u);
    EXPECT_TRUE(ui.boxes.Texts().empty());
}

// Only the first pending launch of a file counts, whatever its parameters, so that a board cannot
// pile up copies of a program; the launch carries the way the user confirmed it.
TEST(LaunchQueueTest, OnlyTheFirstPendingLaunchOfAFileIsKeptWithHowItWasConfirmed) {
    platform::HeadlessUi ui;
    ScriptedLaunches launches;
    TLaunchQueue queue;
    queue.QueueLaunch("/Boards/Lesson.JPEG", "1", TLaunchHow::Open);
    queue.QueueLaunch("/boards/lesson.jpeg", "1");  // the same file in another case
    queue.QueueLaunch("/boards/lesson.jpeg", "2");  // other parameters
    queue.QueueLaunch("/usr/bin/tallisk", "\"/a b.jpeg\"", TLaunchHow::Start);
    const std::vector<std::string> all = {"/Boards/Lesson.JPEG", "1", "/usr/bin/tallisk", "\"/a b.jpeg\""};
    EXPECT_EQ(queue.Entries(), all);
    queue.Step();
    launches.WaitForCalls(1);
    queue.QueueLaunch("/BOARDS/LESSON.jpeg", "1");  // still queued while it runs
    EXPECT_EQ(queue.Entries(), all);
    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();
    queue.Step();
    launches.WaitForCalls(2);
    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();
    const std::vector<ScriptedLaunches::Call> calls = launches.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].how, TLaunchHow::Open);
    EXPECT_EQ(calls[1].how, TLaunchHow::Start);
    EXPECT_TRUE(queue.Entries().empty());
}

TEST(LaunchQueueTest, FailureTextIsShownOnceAfterTheLaunchEnded) {
    platform::HeadlessUi ui;
    ScriptedLaunches launches;
    launches.FailWith("/x/missing.txt", "起動に失敗");
    TLaunchQueue queue;
    queue.QueueLaunch("/x/missing.txt", "");
    queue.QueueLaunch("/x/next.txt", "");
    queue.Step();
    launches.WaitForCalls(1);
    queue.Step();
    EXPECT_TRUE(ui.boxes.Texts().empty());
    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();
    EXPECT_EQ(ui.boxes.Texts(), std::vector<std::string>{"起動に失敗"});
    EXPECT_EQ(launches.Calls().size(), 1u);
    queue.Step();  // the queue goes on
    launches.WaitForCalls(2);
    launches.Release();
    WaitUntilIdle(queue);
    queue.Step();
    EXPECT_EQ(ui.boxes.Texts().size(), 1u);
}

using LaunchQueueModuleTest = ContainerTest;

TEST_F(LaunchQueueModuleTest, TimerStepServesTheQueueAndDestructionWaitsForARunningLaunch) {
    ScriptedLaunches launches;
    cache_->QueueLaunch("/usr/bin/slow", "");
    cache_->FileTimerTimer();
    launches.WaitForCalls(1);
    EXPECT_TRUE(cache_->LaunchQueue().LaunchRunning());
    std::thread releaser([&] { launches.Release(); });
    cache_.reset();  // must not free the thread while its body runs
    releaser.join();
    EXPECT_EQ(launches.Finished(), 1u);
}

// Runs the real launch.
class LaunchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string Script(const std::string& name, const std::string& body) {
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(platform::WriteFileAtomically(path, "#!/bin/sh\n" + body));
        EXPECT_EQ(::chmod(path.c_str(), 0700), 0);
        return path;
    }
    std::string folder_;
};

// Reads what a launched program writes into a named pipe, until it closes it.  Waiting on the
// pipe, not on a clock: a launch that never writes fails the test after a generous timeout.
std::string ReadPipe(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 20000) <= 0) return text + "<timeout>";
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return text;
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    }
}

TEST_F(LaunchFileTest, ParametersReachTheProgramAsArgumentsNeverThroughAShell) {
    const std::string fifo = folder_ + "/out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    const std::string program =
        Script("show args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + fifo + "'\n");
    const std::string marker = folder_ + "/injected";
    const std::string parameters = "  one \"two words\" ;touch " + marker + " $(touch " + marker + ") '*' ";
    EXPECT_EQ(LaunchFile(program, parameters), "");
    const std::string seen = ReadPipe(fd);
    ::close(fd);
    EXPECT_EQ(seen, "[one][two words][;touch][" + marker + "][$(touch][" + marker + ")]['*']");
    EXPECT_FALSE(platform::FileExists(marker));
}

TEST_F(LaunchFileTest, LibrariesAndDriversAreRefusedSilently) {
    for (const char* name : {"/no/such/helper.dll", "/no/such/HELPER.DLL", "/no/such/driver.sys"})
        EXPECT_EQ(LaunchFile(name, "x"), "") << name;
    EXPECT_EQ(LaunchFile("", "x"), "");
    // The same missing file with another extension is attempted, and fails.
    EXPECT_NE(LaunchFile("/no/such/helper.exe", "x"), "");
}

TEST_F(LaunchFileTest, FailuresGiveTheFullTextWithFileAndParameters) {
    const std::string missing = folder_ + "/missing.jpeg";
    EXPECT_EQ(LaunchFile(missing, " -a "),
              "子プロセスの起動に失敗しました。\r\n指定されたファイルが見つかりませんでした。\r\rﾌｧｲﾙ名 : " +
                  missing + "\r引数   :  -a ");
    const std::string noFolder = folder_ + "/gone/x.jpeg";
    EXPECT_EQ(LaunchFile(noFolder, ""),
              "子プロセスの起動に失敗しました。\r\n指定されたパスが見つかりませんでした。\r\rﾌｧｲﾙ名 : " +
                  noFolder + "\r引数   : ");
    EXPECT_EQ(LaunchFile("tallisk-no-such-program-on-path", "p"),
              "子プロセスの起動に失敗しました。\r\n指定されたファイルが見つかりませんでした。\r\rﾌｧｲﾙ名 : "
              "tallisk-no-such-program-on-path\r引数   : p");
}

// Documents, folders and URLs go to the desktop's opener, found on PATH.
class OpenerTest : public LaunchFileTest {
protected:
    void SetUp() override {
        LaunchFileTest::SetUp();
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        ::setenv("PATH", (folder_ + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        LaunchFileTest::TearDown();
    }
    std::string savedPath_;
};

TEST_F(OpenerTest, DocumentsOpenWithTheOpenerAndItsFailuresAreReported) {
    const std::string seen = folder_ + "/seen";
    Script("xdg-open", "printf '%s' \"$1\" > '" + seen + "'\ncase \"$1\" in *.odd) exit 4;; esac\nexit 0\n");
    const std::string document = folder_ + "/lesson plan.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(document, "text"));
    EXPECT_EQ(LaunchFile(document, "ignored"), "");
    EXPECT_EQ(platform::ReadWholeFile(seen), document);

    EXPECT_EQ(LaunchFile("*", " " + folder_ + " "), "");  // the folder of the parameters
    EXPECT_EQ(platform::ReadWholeFile(seen), folder_);
    EXPECT_EQ(LaunchFile("https://example.org/?a=1&b=2", ""), "");
    EXPECT_EQ(platform::ReadWholeFile(seen), "https://example.org/?a=1&b=2");

    const std::string odd = folder_ + "/data.odd";
    ASSERT_TRUE(platform::WriteFileAtomically(odd, "?"));
    EXPECT_EQ(LaunchFile(odd, ""),
              "子プロセスの起動に失敗しました。\r\n指定されたファイル名拡張子には､ "
              "アプリケーションが関連付けられていません。\r\rﾌｧｲﾙ名 : " +
                  odd + "\r引数   : ");
}

// The launch does what the user said Yes to: a file confirmed as a document goes to the opener even
// when it has become a program meanwhile, and a program confirmed as one is started, never opened.
TEST_F(OpenerTest, AConfirmedLaunchIsCarriedOutAsConfirmed) {
    const std::string seen = folder_ + "/seen";
    Script("xdg-open", "printf '%s' \"$1\" > '" + seen + "'\nexit 0\n");
    const std::string ran = folder_ + "/ran";
    const std::string program = Script("lesson.txt", "touch '" + ran + "'\n");
    EXPECT_EQ(LaunchFile(program, "", platform::CurrentDesktopWindows(), TLaunchHow::Open), "");
    EXPECT_EQ(platform::ReadWholeFile(seen), program);
    EXPECT_FALSE(platform::FileExists(ran)) << "a document the user confirmed was run as a program";

    const std::string document = folder_ + "/notes.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(document, "text"));
    ASSERT_TRUE(platform::WriteFileAtomically(seen, ""));
    EXPECT_NE(LaunchFile(document, "", platform::CurrentDesktopWindows(), TLaunchHow::Start), "");
    EXPECT_EQ(platform::ReadWholeFile(seen), "") << "a program the user confirmed went to the opener";
}

}  // namespace
}  // namespace tallisk::test
