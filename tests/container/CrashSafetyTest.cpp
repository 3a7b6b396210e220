// A save in place that dies at any moment leaves a board that opens as the old or the new version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "ContainerFixture.h"
#include "container/ImageBoard.h"

namespace tallisk::test {
namespace {

using Versions = std::map<std::string, std::string>;

std::string Pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 11 + seed * 29) % 253);
    return s;
}

void Put(TPFile* pfile, const std::string& name, const std::string& bytes, std::int32_t at = 0) {
    TVFile f(pfile, name);
    f.Seek(at);
    f.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Previews of a fixed size stand in for the image module's encoder.
bool FixedPreview(const TPreviewPicture&, std::int32_t, std::vector<std::uint8_t>& out) {
    out.assign(700, 0x22);
    out[0] = 0xFF;
    out[1] = 0xD8;
    out[698] = 0xFF;
    out[699] = 0xD9;
    return true;
}

struct Layout {
    const char* name;
    const char* file;
    bool image;
};

class CrashSafetyTest : public ContainerTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        SetJpegEncoder(FixedPreview);
        // A kill tests the order of the writes, which syncing to a disk does not change: the board
        // lies in memory when the system offers a folder there, since the runs are many.
        char pattern[] = "/dev/shm/tallisk-crash-XXXXXX";
        if (mkdtemp(pattern)) boardFolder_ = pattern;
        path_ = (boardFolder_.empty() ? folder_ : boardFolder_) + "/" + GetParam().file;
    }
    void TearDown() override {
        SetJpegEncoder(nullptr);
        if (!boardFolder_.empty()) std::system(("rm -rf '" + boardFolder_ + "'").c_str());
        ContainerTest::TearDown();
    }

    std::int32_t SaveInPlace(TPFile& pfile) {
        return GetParam().image ? pfile.SaveImageBoardInPlace(&picture_) : pfile.SaveInPlace();
    }

    // The old version: a board that was written in full and then updated in place once, so that
    // its directory lies behind the data.
    void MakeOldVersion() {
        auto pfile = cache_->NewPFile("");
        Put(pfile.get(), "/", "tree 1");
        for (int i = 0; i < 8; ++i) Put(pfile.get(), "s" + std::to_string(i) + "!0", Pattern(9000, i));
        ASSERT_EQ(GetParam().image ? pfile->SaveImageBoard(path_, &picture_) : pfile->SaveFull(path_, false),
                  0);
        pfile.reset();
        auto board = cache_->NewPFile(path_);
        ASSERT_FALSE(board->Failed());
        Put(board.get(), "s2!0", "first update", 1000);
        board->DeleteFile("s5!0");
        ASSERT_EQ(SaveInPlace(*board), 0);
        old_ = Contents(board.get());
        board.reset();
        oldBytes_ = ReadFile(path_);
    }

    // The change the child saves: a stream deleted (its blocks free to take), one rewritten in
    // part, the part tree changed and a large stream added, so the file also grows.
    static void Change(TPFile& pfile) {
        pfile.DeleteFile("s7!0");
        Put(&pfile, "s3!0", "CHANGED IN THE SECOND UPDATE", 6000);
        Put(&pfile, "/", "tree 2");
        Put(&pfile, "new!0", Pattern(80000, 99));
    }

    void RestoreOldVersion() {
        platform::File f = platform::File::Open(path_, platform::Access::ReadWrite, platform::ShareMode::None,
                                                platform::Disposition::CreateAlways);
        ASSERT_TRUE(f.IsOpen());
        ASSERT_EQ(f.WriteAt(0, oldBytes_.data(), static_cast<std::int64_t>(oldBytes_.size())),
                  static_cast<std::int64_t>(oldBytes_.size()));
    }

    // A child opens the board, changes it and saves it in place; a timer of its own kills it after
    // `delayNs` (none when 0).  Returns the child's wait status; `savedNs` receives how long the
    // save and the close took when the child lived to the end.
    int RunChild(std::int64_t delayNs, std::int64_t* savedNs = nullptr) {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            auto pfile = cache_->NewPFile(path_);
            if (pfile->Failed()) ::_exit(2);
            Change(*pfile);
            if (delayNs > 0) {
                timer_t timer;
                sigevent event{};
                event.sigev_notify = SIGEV_SIGNAL;
                event.sigev_signo = SIGKILL;
                itimerspec when{};
                when.it_value.tv_sec = static_cast<time_t>(delayNs / 1000000000);
                when.it_value.tv_nsec = static_cast<long>(delayNs % 1000000000);
                if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 ||
                    ::timer_settime(timer, 0, &when, nullptr) != 0)
                    ::_exit(2);
            }
            const auto start = std::chrono::steady_clock::now();
            const std::int32_t result = SaveInPlace(*pfile);
            pfile.reset();
            const std::int64_t took =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
            (void)!::write(report[1], &took, sizeof took);
            ::_exit(result == 0 ? 0 : 3);
        }
        ::close(report[1]);
        std::int64_t took = 0;
        const bool reported = ::read(report[0], &took, sizeof took) == sizeof took;
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (savedNs && reported) *savedNs = took;
        return status;
    }

    std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(32 * 24, 0xFF808080u);
    TPreviewPicture picture_{pixels_.data(), 32, 24};
    std::string boardFolder_;
    std::string path_;
    std::string oldBytes_;
    Versions old_;
};

TEST_P(CrashSafetyTest, AKilledSaveLeavesTheOldOrTheNewVersion) {
    MakeOldVersion();
    // Uninterrupted saves give the new version and tell how long a save takes.
    std::int64_t longest = 0;
    Versions saved;
    for (int i = 0; i < 3; ++i) {
        RestoreOldVersion();
        std::int64_t took = 0;
        const int status = RunChild(0, &took);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        longest = std::max(longest, took);
        auto board = cache_->NewPFile(path_);
        ASSERT_FALSE(board->Failed());
        saved = Contents(board.get());
    }
    ASSERT_NE(saved, old_);
    ASSERT_EQ(saved.count("s7!0"), 0u);

    // Kills spread over the whole save and a little past its end.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::int64_t> delay(1, longest + longest / 3);
    int oldSeen = 0;
    int newSeen = 0;
    constexpr int kRuns = 200;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        RestoreOldVersion();
        const int status = RunChild(delay(random));
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        auto board = cache_->NewPFile(path_);
        ASSERT_FALSE(board->Failed()) << (Boxes().empty() ? "" : Boxes().back());
        const Versions found = Contents(board.get());
        if (found == old_) {
            ++oldSeen;
        } else {
            ASSERT_TRUE(found == saved) << "the board opens as neither version";
            ++newSeen;
        }
    }
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, CrashSafetyTest,
                         ::testing::Values(Layout{"PlainContainer", "board.qzr", false},
                                           Layout{"ImageBoard", "board.jpeg", true}),
                         [](const ::testing::TestParamInfo<Layout>& param) { return param.param.name; });

}  // namespace
}  // namespace tallisk::test
