/*
 * Checks how the text of a folder setting becomes a full path, which folder the program works
 * from, and when a missing folder gets made. The first two are tested on made-up paths handed in
 * as bases. The creation tests work in the fixture's temporary folder and switch the global
 * DrawingToolsOn, which decides whether a folder may be made.
 */
#include <gtest/gtest.h>

#include "FilesTestEnv.h"
#include "common/Globals.h"
#include "files/Folders.h"
#include "platform/Files.h"

namespace tallisk::test {
namespace {

struct FolderCase {
    const char* text;
    const char* expected;
};

class ResolveFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ResolveFolder, GivesTheFullPath) {
    const TFolderBases bases{"/a/b", "/home/u/Desktop", "/home/u/Documents"};
    EXPECT_EQ(ResolveFolderPath(GetParam().text, bases), GetParam().expected);
}

// Relative text starts at the first base, /a/b, so "..\\..\\z" climbs two levels to /z. Drive and
// server paths land under the documents folder instead: the drive letter or server name is dropped
// and ".." cannot climb out, so "C:\\..\\..\\etc" ends at Documents/etc.
INSTANTIATE_TEST_SUITE_P(Settings, ResolveFolder,
                         ::testing::Values(FolderCase{"", "/home/u/Desktop"},
                                           FolderCase{"   ", "/home/u/Desktop"},
                                           FolderCase{"./data", "/a/b/data"}, FolderCase{"../x", "/a/x"},
                                           FolderCase{"./../y/", "/a/y"}, FolderCase{".\\data", "/a/b/data"},
                                           FolderCase{"..\\..\\z", "/z"}, FolderCase{".", "/a/b/."},
                                           FolderCase{"/srv/pics/", "/srv/pics"},
                                           FolderCase{"C:\\A\\B", "/home/u/Documents/A/B"},
                                           FolderCase{"D:/pics/", "/home/u/Documents/pics"},
                                           FolderCase{"C:\\..\\..\\etc", "/home/u/Documents/etc"},
                                           FolderCase{"\\\\server\\share\\x", "/home/u/Documents/share/x"}));

TEST(ProgramBaseFolder, IsTheProgramsFolderUnderDocumentsOrTheSettingsFilesFolder) {
    EXPECT_EQ(ProgramBaseFolder("", "/home/u/Documents"), "/home/u/Documents/Tallisk");
    EXPECT_EQ(ProgramBaseFolder("/srv/class/mine.qzs", "/home/u/Documents"), "/srv/class");
    // The settings folder lies inside the base folder.
    EXPECT_EQ(ProgramBaseFolder("/srv/class/設定/mine.qzs", "/home/u/Documents"), "/srv/class");
    // A folder whose name merely begins with 設定 is not the settings folder, so it is kept.
    EXPECT_EQ(ProgramBaseFolder("/srv/設定x/mine.qzs", "/home/u/Documents"), "/srv/設定x");
}

class EnsureFolder : public FilesEnv {};

TEST_F(EnsureFolder, MakesAMissingFolderOnlyWhileTheBoardIsEdited) {
    // The flag is global and outlives the test, so its old value is put back at the end.
    const bool tools = DrawingToolsOn;
    const std::string path = folder + "/設定/sub";
    DrawingToolsOn = false;
    EXPECT_FALSE(EnsureFolderExists(path));
    EXPECT_FALSE(platform::DirectoryExists(path));
    DrawingToolsOn = true;
    EXPECT_TRUE(EnsureFolderExists(path));
    EXPECT_TRUE(platform::DirectoryExists(path));
    // The result says whether a folder was made, not whether it exists, so the second call gives
    // false.
    EXPECT_FALSE(EnsureFolderExists(path));
    DrawingToolsOn = tools;
}

TEST_F(EnsureFolder, FailureIsShownWithTheFolder) {
    const bool tools = DrawingToolsOn;
    DrawingToolsOn = true;
    // A plain file standing where the parent folder should be makes the creation fail.
    const std::string blocker = folder + "/file";
    ASSERT_TRUE(platform::WriteFileAtomically(blocker, "x"));
    EXPECT_FALSE(EnsureFolderExists(blocker + "/sub"));
    ASSERT_FALSE(ui.boxes.Shown().empty());
    EXPECT_EQ(ui.boxes.Shown().back().text, blocker + "/sub の作成に失敗しました。");
    DrawingToolsOn = tools;
}

}  // namespace
}  // namespace tallisk::test
