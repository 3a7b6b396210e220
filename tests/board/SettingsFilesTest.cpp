// Settings files: the header string and the record, the preset files and where they go, loading
// with and without the window's values, and the start mode kept in a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "BoardTestEnv.h"
#include "TestFolders.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "platform/Files.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::ByteWriter;

// Reads the whole file in binary. A file that can't be opened gives an empty string instead of an
// error, so a caller that needs the file to exist has to check for emptiness itself.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file closed before the caller's next line reads it. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class SettingsFilesTest : public ::testing::Test {
protected:
    // The test's own folder stands in for the user's documents folder, so the preset paths resolve
    // below it. The former value is copied into a string because the pointer from getenv may not
    // outlive the setenv that follows.
    SettingsFilesTest() {
        if (const char* before = std::getenv("XDG_DOCUMENTS_DIR")) documentsBefore_ = before;
        ::setenv("XDG_DOCUMENTS_DIR", env.folder.c_str(), 1);
        // Only the program's folder is made here. Its subfolder 設定 is absent until a test creates
        // it, and that decides where presets are saved.
        program = env.folder + "/Tallisk";
        std::filesystem::create_directories(program);
    }
    // Puts the variable back as it was for later tests in the same process: a variable that was
    // unset is unset again, not left as an empty string.
    ~SettingsFilesTest() override {
        if (documentsBefore_) {
            ::setenv("XDG_DOCUMENTS_DIR", documentsBefore_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DOCUMENTS_DIR");
        }
    }
    // The record the engine writes now, as a settings file's body.
    std::string Record() {
        {
            // The inner scope ends the writer's life before the stream is read back. The stream is
            // cleared first because one test may call this several times on the same name.
            TVFile out(board->PFile.get(), "out");
            out.Clear();
            engine.WriteExeConfig(&out);
        }
        return BoardEnv::StreamBytes(*board, "out");
    }

    // Members are destroyed in reverse order, so the engine goes before the board and the board
    // before the environment that was set up for it.
    BoardEnv env;
    std::unique_ptr<TObj> board = BoardEnv::NewBoard(400, 300, 1);
    TQzExeDM engine;
    std::string program;

private:
    // Empty means the variable was not set at all, which differs from being set to an empty
    // string.
    std::optional<std::string> documentsBefore_;
};

// A board attached without settings reads the standard settings file: in a test that is never the
// user's own.
TEST(TestFolders, TheStandardSettingsFileIsTheTestsOwn) {
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the path begins with the test's folder.
    const std::string own = test::RedirectedFolder();
    EXPECT_EQ(PresetSettingsPath(0).rfind(own, 0), 0u) << PresetSettingsPath(0);
    EXPECT_EQ(platform::ConfigFolder().rfind(own, 0), 0u) << platform::ConfigFolder();
}

TEST_F(SettingsFilesTest, AFileIsTheHeaderStringAndTheRecordWithoutTheWindowRectangle) {
    engine.ResetSettings(false, 0);
    engine.Settings.BoardSizeW = 800;
    engine.Settings.BoardSizeH = 600;
    engine.Settings.WindowRect = {10, 20, 810, 620};
    const std::string path = env.folder + "/mine.qzs";
    ASSERT_TRUE(SaveSettingsFile(engine, path, false));
    // Saving leaves the rectangle out of the file but must not lose it in the running engine.
    EXPECT_EQ(engine.Settings.WindowRect, (IntRect{10, 20, 810, 620})) << "the window keeps its rectangle";
    EXPECT_EQ(engine.Settings.SettingsPath, path);

    // With the rectangle emptied, Record() yields the body that the file should hold although it
    // was saved while the rectangle was set.
    engine.Settings.WindowRect = {};
    const std::string expected = ByteWriter().Str("QzConfigData 1.0").Bytes() + Record();
    EXPECT_EQ(FileBytes(path), expected);
}

// The text style template made ahead is the one the next reset takes, and it is written as a
// template made by the reset itself is.
TEST_F(SettingsFilesTest, ATextStyleTemplateMadeAheadIsTakenByTheNextResetAsIfMadeThen) {
    engine.ResetSettings(false, 0);
    const std::string madeThen = Record();
    engine.PrepareTextStyleTemplate();
    // A plain pointer kept only for its address: the reset must hand over this very part, not make
    // an equal one, and leave the prepared slot empty.
    const TObj* ahead = engine.PreparedTextStylePart.get();
    ASSERT_NE(ahead, nullptr);
    engine.ResetSettings(false, 0);
    EXPECT_EQ(engine.TextStylePart.get(), ahead);
    EXPECT_EQ(engine.PreparedTextStylePart, nullptr);
    EXPECT_EQ(Record(), madeThen);
}

TEST_F(SettingsFilesTest, PresetsGoToTheSettingsFolderOrToTheProgramsFolderWithoutIt) {
    engine.ResetSettings(false, 0);
    engine.Settings.BoardSizeW = 800;
    ASSERT_TRUE(SaveSettingsFile(engine, "*", false));
    EXPECT_TRUE(platform::FileExists(program + "/簡単操作モード 道具の自動切替なし.qzs"));

    // The folder appears between two saves of the same engine, so the target has to be looked up
    // at each save and not remembered from the first.
    std::filesystem::create_directories(program + "/設定");
    ASSERT_TRUE(SaveSettingsFile(engine, "*2", false));
    EXPECT_TRUE(platform::FileExists(program + "/設定/ヒント表示あり.qzs"));
    ASSERT_TRUE(SaveSettingsFile(engine, "", false));
    EXPECT_TRUE(platform::FileExists(program + "/設定/標準設定.qzs"));
    // Loading a file that does not exist takes the standard settings.
    EXPECT_EQ(ResolveSettingsPath(env.folder + "/gone.qzs", false), program + "/設定/標準設定.qzs");
    // Only saving knows the preset names: loading one that is no file takes the standard settings.
    EXPECT_EQ(ResolveSettingsPath("*", false), program + "/設定/標準設定.qzs");
}

// The shortcut on the desktop is a launcher the desktop starts: this program on the settings file.
TEST_F(SettingsFilesTest, TheShortcutIsALauncherOfTheProgramOnTheFile) {
    const std::string desktop = env.folder + "/Desktop";
    std::filesystem::create_directories(desktop);
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    // The blank in the name checks that the launcher's command line still carries the whole file
    // name.
    const std::string path = env.folder + "/my lesson.qzs";
    // The result is kept and asserted only after the variable is unset, because a failing ASSERT
    // returns at once and would leave the desktop folder redirected for later tests.
    const bool saved = SaveSettingsFile(engine, path, true);
    ::unsetenv("XDG_DESKTOP_DIR");
    ASSERT_TRUE(saved);
    EXPECT_FALSE(platform::FileExists(desktop + "/my lesson.lnk"));
    const std::string entry = FileBytes(desktop + "/my lesson.desktop");
    ASSERT_FALSE(entry.empty()) << "no launcher on the desktop";
    // The leading newline ties the match to the start of a line, so exec is the position of that
    // newline.
    const std::size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos);
    // The value starts 6 characters after exec, the length of "\nExec=". With exec at 40 and the
    // next newline at 70, it is the 24 characters 46 to 69. The search begins at exec + 1 to skip
    // the newline already found.
    const std::string line = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
    EXPECT_EQ(line.find(platform::ProgramFilePath()), 0u) << line;
    EXPECT_NE(line.find("my lesson.qzs"), std::string::npos) << line;
}

TEST_F(SettingsFilesTest, LoadingWithoutTheWindowKeepsTheWindowsValues) {
    // Preset 2 has hint level 4 and preset 0 has level 0, so the hint level shows whether the
    // file's values arrived.
    engine.ResetSettings(false, 2);
    engine.Settings.BoardSizeW = 1024;
    engine.Settings.BoardSizeH = 768;
    engine.Settings.WindowState = 2;
    const std::string path = env.folder + "/hints.qzs";
    ASSERT_TRUE(SaveSettingsFile(engine, path, false));

    TQzExeDM other;
    other.ResetSettings(false, 0);
    other.Settings.BoardSizeW = 640;
    other.Settings.BoardSizeH = 480;
    other.Settings.WindowState = 1;
    // Board size, window state and rectangle all differ from the saved ones, so a value wrongly
    // taken from the file would show.
    other.Settings.WindowRect = {1, 2, 3, 4};
    ASSERT_TRUE(LoadSettingsFile(other, path, false));
    EXPECT_EQ(other.Settings.HintLevel, 4);
    EXPECT_EQ(other.Settings.BoardSizeW, 640);
    EXPECT_EQ(other.Settings.WindowState, 1);
    EXPECT_EQ(other.Settings.WindowRect, (IntRect{1, 2, 3, 4}));

    // The same file loaded with the window's values replaces those that the first load kept.
    ASSERT_TRUE(LoadSettingsFile(other, path, true));
    EXPECT_EQ(other.Settings.BoardSizeW, 1024);
    EXPECT_EQ(other.Settings.WindowState, 2);
    EXPECT_TRUE(other.Settings.WindowRect.IsEmpty()) << "a settings file carries no window rectangle";
}

TEST_F(SettingsFilesTest, AnotherVersionTextIsReadAndAFileWithoutTheHeaderChangesNothing) {
    engine.ResetSettings(false, 2);
    engine.Settings.BoardSizeW = 800;
    const std::string body = Record();
    const std::string newer = env.folder + "/newer.qzs";
    WriteFile(newer, ByteWriter().Str("QzConfigData 2.0").Bytes() + body);
    const std::string boardFile = env.folder + "/board.qzs";
    // The body is the same record that loads from the other file, so only the four bytes in place
    // of the header can make this load fail.
    WriteFile(boardFile, std::string("\xFF\xD8\xFF\xE0", 4) + body);

    TQzExeDM other;
    other.ResetSettings(false, 0);
    EXPECT_FALSE(LoadSettingsFile(other, boardFile, true));
    EXPECT_EQ(other.Settings.HintLevel, 0);
    // The path is taken over even when the load fails; the settings themselves stay as they were.
    EXPECT_EQ(other.Settings.SettingsPath, boardFile);
    ASSERT_TRUE(LoadSettingsFile(other, newer, true));
    EXPECT_EQ(other.Settings.HintLevel, 4);
}

// An older writer's header is UTF-16 whose length word, flagged by bit 30, counts bytes: the record
// starts right after those bytes.
TEST_F(SettingsFilesTest, AUtf16HeaderIsFollowedByTheRecordAtItsByteLength) {
    engine.ResetSettings(false, 2);
    engine.Settings.BoardSizeW = 800;
    // A colour set by hand shows that the record is read from the right byte: a start that is off
    // would not bring this value back in its slot.
    engine.PenColour[3] = 0x00123456;
    const std::string body = Record();
    std::string header;
    // Each letter becomes two bytes, the letter and a zero, so the 16 characters give the 32 bytes
    // named in the length word.
    for (const char c : std::string("QzConfigData 1.0")) header += std::string{c, '\0'};
    const std::string path = env.folder + "/old.qzs";
    WriteFile(path, ByteWriter().U32(0x40000000u | 32).Bytes() + header + body);

    TQzExeDM other;
    other.ResetSettings(false, 0);
    ASSERT_TRUE(LoadSettingsFile(other, path, true));
    EXPECT_EQ(other.Settings.HintLevel, 4);
    EXPECT_EQ(other.PenColour[3], 0x00123456u);

    // A length word past what the file holds is no settings file.
    WriteFile(path, ByteWriter().U32(0x40000000u | 64).Bytes() + header);
    // The word promises 64 bytes but only 32 follow.
    EXPECT_FALSE(LoadSettingsFile(other, path, true));
}

TEST_F(SettingsFilesTest, TheStartModeIsReadAndChangedInPlace) {
    engine.ResetSettings(false, 0);
    engine.Settings.BoardSizeW = 800;
    engine.Settings.StartMode = 1;
    const std::string path = env.folder + "/start.qzs";
    ASSERT_TRUE(SaveSettingsFile(engine, path, false));
    const std::string before = FileBytes(path);
    EXPECT_EQ(ReadSettingsStartMode(path), 1);

    ASSERT_TRUE(WriteSettingsStartMode(path, 0));
    EXPECT_EQ(ReadSettingsStartMode(path), 0);
    std::string expected = before;
    // 4 bytes of length, 16 of text and 2 into the record make offset 22, the third byte of the
    // record's first word.
    const std::size_t modeByte = 4 + std::string("QzConfigData 1.0").size() + 2;
    expected[modeByte] = 0;
    EXPECT_EQ(FileBytes(path), expected) << "only the start mode byte changes";

    const std::string other = env.folder + "/other.qzs";
    WriteFile(other, "not a settings file");
    // 0 is also the answer for a file that is no settings file, so it can't be told from a stored
    // mode of 0. Writing reports the difference by returning false and leaves the file alone.
    EXPECT_EQ(ReadSettingsStartMode(other), 0);
    EXPECT_FALSE(WriteSettingsStartMode(other, 1));
    EXPECT_EQ(FileBytes(other), "not a settings file");
}

TEST_F(SettingsFilesTest, ABoardWithoutSettingsTakesTheCurrentSettingsFile) {
    // The folder must exist before the save, so that the standard settings land in it.
    std::filesystem::create_directories(program + "/設定");
    engine.ResetSettings(false, 2);
    engine.Settings.BoardSizeW = 800;
    ASSERT_TRUE(SaveSettingsFile(engine, "", false));

    TQzExeDM other;
    other.AttachMainBoard(board.get());
    EXPECT_EQ(other.Settings.HintLevel, 4);
    // The board keeps them from now on.
    EXPECT_GT(TVFile(board->PFile.get(), TBoardSettings::StreamName).GetSize(), 0);
    // Detaches while both still live: the board belongs to the fixture and outlives this local
    // engine.
    other.AttachMainBoard(nullptr);
}

}  // namespace
}  // namespace tallisk
