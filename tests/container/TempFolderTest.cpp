// The program's temporary folder while it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ScopedEnv.h"
#include "common/Globals.h"
#include "container/TempFolder.h"
#include "platform/Files.h"
#include "platform/WorkFolder.h"

namespace tallisk::test {
namespace {

TEST(ProgramTempFolderTest, StartUpTakesAFolderOfItsOwnAfterClearingCrashedOnes) {
    char pattern[] = "/tmp/tallisk-start-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string runtime = std::string(pattern) + "/run";
    ASSERT_TRUE(platform::MakePrivateFolder(runtime));
    // The variable points the runtime folder at one the test made, so neither the clearing of
    // crashed folders nor the new work folder touches the user's real one.
    const ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    const std::string before = ProgramTempFolder;

    // An earlier instance crashed and left its working file behind.
    const pid_t child = ::fork();
    // `_exit` ends the child without running the destructor of `folder`, so the work folder and
    // its KXR file stay behind as after a crash. Leaving the block normally would also run the
    // rest of the test a second time in the child.
    if (child == 0) {
        auto folder = platform::WorkFolder::Create(runtime);
        const bool ok = folder && platform::WriteFileAtomically(folder->Path() + "/KXR0042.tmp", "left");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Whether a working file lies in any work folder.
    const auto working = [&runtime] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime))
            if (entry.path().filename().string().rfind("KXR", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(working());

    // Declared outside the block because the path is still needed after the destructor has removed
    // the folder and put ProgramTempFolder back.
    std::string made;
    {
        const TProgramTempFolder folder;
        ASSERT_TRUE(folder.Made());
        made = ProgramTempFolder;
        EXPECT_EQ(made.rfind(runtime + "/tallisk-work-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        // The mask drops the file type bits, so only the permissions are compared: the owner alone
        // may use the folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(working());
    }
    EXPECT_EQ(ProgramTempFolder, before);
    EXPECT_FALSE(platform::DirectoryExists(made));
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

}  // namespace
}  // namespace tallisk::test
