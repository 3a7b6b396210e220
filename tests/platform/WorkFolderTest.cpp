// The folders of working files of running instances, and the clean-up of crashed ones.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "ScopedEnv.h"
#include "platform/Files.h"
#include "platform/WorkFolder.h"

namespace tallisk::platform {
namespace {

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-work-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        base_ = folder_ + "/base";
        ASSERT_TRUE(MakeDirectories(base_));
        // Instance locks live in the runtime folder: one of the test's own.
        runtime_ = std::make_unique<test::ScopedEnv>("XDG_RUNTIME_DIR", (folder_ + "/run").c_str());
        ASSERT_TRUE(MakePrivateFolder(folder_ + "/run"));
    }
    void TearDown() override {
        runtime_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    // A child process makes a work folder with a file in it and dies without cleaning up.
    std::string CrashedInstanceFolder() {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            auto folder = WorkFolder::Create(base_);
            if (!folder || !WriteFileAtomically(folder->Path() + "/KXR1234.tmp", "work")) ::_exit(1);
            const std::string path = folder->Path();
            (void)!::write(out[1], path.data(), path.size());
            ::_exit(0);  // as a crash: no destructor runs
        }
        ::close(out[1]);
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

    std::string folder_;
    std::string base_;
    std::unique_ptr<test::ScopedEnv> runtime_;
};

TEST_F(WorkFolderTest, ANewFolderIsPrivateUnguessableAndGoesWithItsOwner) {
    std::string path;
    {
        auto first = WorkFolder::Create(base_);
        auto second = WorkFolder::Create(base_);
        ASSERT_TRUE(first && second);
        path = first->Path();
        EXPECT_EQ(path.rfind(base_ + "/tallisk-work-", 0), 0u);
        EXPECT_NE(path, second->Path());
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        ASSERT_TRUE(WriteFileAtomically(path + "/KXR0001.tmp", "work"));
        // A running instance's folder is never taken for an abandoned one.
        EXPECT_EQ(RemoveAbandonedWorkFolders(base_), 0);
        EXPECT_TRUE(FileExists(path + "/KXR0001.tmp"));
    }
    EXPECT_FALSE(DirectoryExists(path));
    EXPECT_EQ(WorkFolder::Create(folder_ + "/missing"), nullptr);
}

TEST_F(WorkFolderTest, FoldersOfCrashedInstancesAreRemovedWithTheirFiles) {
    const std::string crashed = CrashedInstanceFolder();
    ASSERT_FALSE(crashed.empty());
    ASSERT_TRUE(FileExists(crashed + "/KXR1234.tmp"));
    auto running = WorkFolder::Create(base_);
    ASSERT_TRUE(running);
    // Not ours to judge: other names, and files rather than folders.
    ASSERT_TRUE(MakeDirectories(base_ + "/tallisk-other"));
    ASSERT_TRUE(WriteFileAtomically(base_ + "/tallisk-work-file", "x"));

    EXPECT_EQ(RemoveAbandonedWorkFolders(base_), 1);
    EXPECT_FALSE(DirectoryExists(crashed));
    EXPECT_TRUE(DirectoryExists(running->Path()));
    EXPECT_TRUE(DirectoryExists(base_ + "/tallisk-other"));
    EXPECT_TRUE(FileExists(base_ + "/tallisk-work-file"));
    // The crashed instance's lock file went with it.
    const std::string lock = RuntimeFolder() + "/work-" + crashed.substr(crashed.rfind('-') + 1) + ".lock";
    EXPECT_FALSE(FileExists(lock)) << lock;
    EXPECT_EQ(RemoveAbandonedWorkFolders(base_), 0);
}

TEST_F(WorkFolderTest, TheBaseIsTheRuntimeFolderOrElseTheTemporaryFolder) {
    EXPECT_EQ(WorkFolderBase(), folder_ + "/run");
    const test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const test::ScopedEnv temp("TMPDIR", base_.c_str());
    EXPECT_EQ(WorkFolderBase(), base_);
}

}  // namespace
}  // namespace tallisk::platform
