/*
 * Tests writing and reading of shortcuts kept as desktop entry files, and the lookup of the
 * documents and desktop folders. A TShortcutInfo record goes through WriteShortcut into a file and
 * comes back through ReadShortcut; other tests write the entry text by hand or inspect the text
 * produced, so that matching mistakes in writer and reader do not cancel out. Argument text is
 * quoted differently in the record and in the file, which is where most of the awkward cases lie.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/Shortcutfile.h"
#include "platform/Files.h"
#include "platform/Launch.h"

namespace tallisk::test {
namespace {

// Gives a test its own temporary folder, made before it and removed with its contents afterwards.
class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tallisk-shortcut-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(ShortcutTest, WrittenShortcutReadsBack) {
    TShortcutInfo info;
    info.Target = "/opt/tallisk app/tallisk";
    // Mixes spaces, quotes, non-ASCII letters, a percent sign and a dollar sign. The last two have
    // a meaning of their own in an Exec line, so they must be escaped on writing and restored on
    // reading.
    info.Arguments = "\"/home/u/設定/標準 設定.qzs\" *** 100% $HOME";
    info.Description = "標準 設定.qzs へのショートカット";
    info.IconFile = "/opt/tallisk app/icon.png";
    info.WorkingFolder = "/home/u";
    const std::string link = folder_ + "/標準 設定.desktop";
    ASSERT_TRUE(WriteShortcut(info, link, false));

    struct stat st {};
    ASSERT_EQ(::stat(link.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);  // the desktop starts only executable launchers

    TShortcutInfo read;
    // The old value shows that reading replaces what the record held.
    read.Target = "stale";
    ASSERT_TRUE(ReadShortcut(read, link));
    EXPECT_EQ(read.Target, info.Target);
    EXPECT_EQ(read.Arguments, "\"/home/u/設定/標準 設定.qzs\" *** 100% $HOME");
    EXPECT_EQ(read.Description, info.Description);
    EXPECT_EQ(read.IconFile, info.IconFile);
    // The record written above sets neither the icon index nor the show command; reading gives 0
    // and 1.
    EXPECT_EQ(read.IconIndex, 0);
    EXPECT_EQ(read.WorkingFolder, "/home/u");
    EXPECT_EQ(read.ShowCommand, 1);
}

TEST_F(ShortcutTest, ArgumentsReadBackSplitIntoTheWordsThatWereWritten) {
    const std::vector<std::string> words = {"a b\\", "say \"hi\"", "", "設定 ファイル.qzs",
                                            "end\\", "x\\\"y"};
    TShortcutInfo info;
    info.Target = "/usr/bin/tallisk";
    info.Arguments = "\"a b\"\\ \"say \\\"hi\\\"\" \"\" \"設定 ファイル.qzs\" end\\ x\\\\\"y";
    ASSERT_EQ(platform::SplitArguments(info.Arguments), words);
    const std::string link = folder_ + "/words.desktop";
    ASSERT_TRUE(WriteShortcut(info, link, false));
    TShortcutInfo read;
    ASSERT_TRUE(ReadShortcut(read, link));
    // Compares the split words, not the text, since the same words can be quoted in more than one
    // way.
    EXPECT_EQ(platform::SplitArguments(read.Arguments), words) << read.Arguments;
}

TEST_F(ShortcutTest, WrittenEntryFollowsTheDesktopEntryQuoting) {
    TShortcutInfo info;
    info.Target = "/usr/bin/tallisk";
    // The name with a space keeps its quotes, and the percent sign is doubled because a single one
    // would start a field code. The entry's Name comes from the file name without its extension.
    info.Arguments = "\"a b.qzs\" 50%";
    ASSERT_TRUE(WriteShortcut(info, folder_ + "/s.desktop", false));
    const std::string text = platform::ReadWholeFile(folder_ + "/s.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=s\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=/usr/bin/tallisk \"a b.qzs\" 50%%\n"), std::string::npos);
}

TEST_F(ShortcutTest, HandWrittenEntryIsReadWithoutRunningAnything) {
    const std::string link = folder_ + "/editor.desktop";
    // The entry has CRLF line ends, spaces around an equals sign, a translated name and a second
    // group whose Exec must not replace the first. Exec is unescaped twice: the file's \\" becomes
    // \" as a string value and then a plain quote inside the quoted argument, and \\$x becomes \$x
    // and then $x. In the comment, \s stands for a space.
    ASSERT_TRUE(platform::WriteFileAtomically(
        link,
        "# made by hand\r\n"
        "[Desktop Entry]\r\n"
        "Type = Application\r\n"
        "Name=Editor\r\n"
        "Name[ja]=エディタ\r\n"
        "Comment=Edits\\stext\r\n"
        "Exec=\"/opt/my editor/bin/edit\" --new-window %F \"quote \\\\\" \\\\$x\" touch\\ me\r\n"
        "Icon=accessories-text-editor\r\n"
        "Path=/srv/work\r\n"
        "\r\n"
        "[Desktop Action other]\r\n"
        "Exec=ignored\r\n"));
    TShortcutInfo info;
    ASSERT_TRUE(ReadShortcut(info, link));
    EXPECT_EQ(info.Target, "/opt/my editor/bin/edit");
    // The field code is dropped; the quoted word keeps its escaped quote and dollar as one argument.
    EXPECT_EQ(info.Arguments, "--new-window \"quote \\\" $x\" touch\\ me");
    EXPECT_EQ(info.Description, "Edits text");
    EXPECT_EQ(info.IconFile, "accessories-text-editor");
    EXPECT_EQ(info.WorkingFolder, "/srv/work");
}

TEST_F(ShortcutTest, LinkEntryGivesItsUrl) {
    const std::string link = folder_ + "/site.desktop";
    ASSERT_TRUE(platform::WriteFileAtomically(
        link, "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/a b\n"));
    TShortcutInfo info;
    ASSERT_TRUE(ReadShortcut(info, link));
    // The address becomes the target whole; its space does not start an argument, as it would in
    // an Exec line.
    EXPECT_EQ(info.Target, "https://example.org/a b");
    EXPECT_EQ(info.Arguments, "");
}

TEST_F(ShortcutTest, MissingFileOrNoEntryIsNoShortcut) {
    TShortcutInfo info;
    info.Target = "left over";
    EXPECT_FALSE(ReadShortcut(info, folder_ + "/missing.desktop"));
    // A failed read still clears the record, so a caller cannot mistake an earlier target for the
    // result.
    EXPECT_EQ(info.Target, "");
    // Bytes of a JPEG header stand in for a file that exists but holds no entry group.
    ASSERT_TRUE(platform::WriteFileAtomically(folder_ + "/board.jpeg", "\xFF\xD8\xFF\xE0 not an entry"));
    EXPECT_FALSE(ReadShortcut(info, folder_ + "/board.jpeg"));
    EXPECT_EQ(info.Target, "");
}

TEST_F(ShortcutTest, UpdatingKeepsWhatTheRecordDoesNotSet) {
    const std::string link = folder_ + "/old.desktop";
    ASSERT_TRUE(platform::WriteFileAtomically(
        link,
        "[Desktop Entry]\nName=Kept name\nCategories=Education;\nExec=old\n[Desktop Action a]\nName=A\n"));
    TShortcutInfo info;
    info.Target = "/usr/bin/new";
    // With true the existing file is updated: Name, Categories and the other group survive, and
    // Exec is replaced by the new target.
    ASSERT_TRUE(WriteShortcut(info, link, true));
    const std::string text = platform::ReadWholeFile(link);
    EXPECT_NE(text.find("Name=Kept name\n"), std::string::npos);
    EXPECT_NE(text.find("Categories=Education;\n"), std::string::npos);
    EXPECT_NE(text.find("[Desktop Action a]\nName=A\n"), std::string::npos);
    EXPECT_EQ(text.find("Exec=old"), std::string::npos);

    // With false the old name is not kept; it is taken from the file name again, so old.desktop
    // gives "old".
    ASSERT_TRUE(WriteShortcut(info, link, false));
    EXPECT_NE(platform::ReadWholeFile(link).find("Name=old\n"), std::string::npos);
}

TEST_F(ShortcutTest, WriteToAMissingFolderFails) {
    TShortcutInfo info;
    info.Target = "/usr/bin/tallisk";
    // WriteShortcut reports the failure and does not create the folders on the way.
    EXPECT_FALSE(WriteShortcut(info, folder_ + "/no/such/folder/x.desktop", false));
}

TEST(StripDocumentsFolderTest, PathsInsideStartWithTheDocumentsFolderName) {
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied at once because setenv may invalidate the pointer from getenv.
    // Afterwards the pointer serves just to tell whether the variable was set, so that an unset
    // variable is removed again and not left empty.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DOCUMENTS_DIR", "/home/Sensei/Documents", 1);
    // The path in front of the documents folder is cut off and the folder's own name stays. The
    // comparison ignores case, as the next line shows, and a path outside comes back unchanged.
    EXPECT_EQ(StripDocumentsFolder("/home/Sensei/Documents/Tallisk/a.jpeg"), "Documents/Tallisk/a.jpeg");
    EXPECT_EQ(StripDocumentsFolder("/HOME/sensei/Documents/b.jpeg"), "Documents/b.jpeg");
    EXPECT_EQ(StripDocumentsFolder("/srv/boards/c.jpeg"), "/srv/boards/c.jpeg");
    TShortcutInfo info;
    // The folder is returned and also stored in the record; both are checked.
    EXPECT_EQ(DocumentsFolderPath(info), "/home/Sensei/Documents");
    EXPECT_EQ(info.DocumentsFolder, "/home/Sensei/Documents");
    if (old)
        ::setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(DesktopFolderTest, ComesFromTheUserDirectories) {
    const char* old = std::getenv("XDG_DESKTOP_DIR");
    // Copied before setenv for the same reason as in the documents test, and restored the same way
    // below.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DESKTOP_DIR", "/home/u/デスクトップ", 1);
    TShortcutInfo info;
    EXPECT_EQ(DesktopFolderPath(info), "/home/u/デスクトップ");
    EXPECT_EQ(info.DesktopFolder, "/home/u/デスクトップ");
    if (old)
        ::setenv("XDG_DESKTOP_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DESKTOP_DIR");
}

}  // namespace
}  // namespace tallisk::test
