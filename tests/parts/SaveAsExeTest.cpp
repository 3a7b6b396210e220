// Saving a board as a program that runs it by itself, and saves whose lower-quality copies of
// the pictures cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "PartsTestSupport.h"
#include "common/MsgBox.h"
#include "container/MemoryStream.h"
#include "parts/ObjData.h"

namespace tallisk::test {
namespace {

// A picture kind that keeps its picture in "<path>!1".  Before a save at a reduced quality it
// sets the picture aside and writes a copy that says so, or fails for the part named "unreadable".
class PictureData : public TKindData {
public:
    using TKindData::TKindData;
    // Returning true means the save may go on, whether or not a copy was made. `names` collects
    // the pictures that were replaced by a copy; each original then sits under the same name with
    // a colon in front, so "board/pic!1" waits as ":board/pic!1".
    bool FlushForSave(std::int32_t quality, std::vector<std::string>& names) override {
        TPFile& pfile = *Owner().Root->PFile;
        const std::string name = Owner().GetPath() + "!1";
        if (!pfile.HasFile(name)) return true;
        // Refusing before the rename leaves this part's picture under its own name. Pictures
        // flushed earlier in the same save are already set aside by then.
        if (Owner().Name == "unreadable") return false;
        // The rename has to come before the write below, which uses the same name and would
        // otherwise replace the original picture.
        pfile.RenameFile(name, ":" + name);
        names.push_back(name);
        WriteVirtualFile(pfile, name, "copy at " + std::to_string(quality));
        return true;
    }
};

// The running program and the program folder as the test sets them up.
class FakeProgram : public TProgramWriterServicesNone {
public:
    std::string RunningProgramPath() override { return running; }
    std::string ProgramFolder() override { return folder; }
    std::string running;
    std::string folder;
};

class SaveAsExeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/tallisk-exe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(platform::MakeDirectories(dir_ + "/bin"));
        program_.folder = dir_ + "/bin";
        program_.running = dir_ + "/bin/running";
        InstallProgramWriterServices(&program_);
        RegisterKindData(KindImage, [](TObj& owner) -> std::unique_ptr<TKindData> {
            return std::make_unique<PictureData>(owner);
        });
    }
    // The installed services point at `program_`, a member of the fixture, so they are removed
    // here while it still exists.
    void TearDown() override {
        UnregisterKindData(KindImage);
        InstallProgramWriterServices(nullptr);
        BeginProgress("", false);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // The full program beside the running one.
    void InstallPlayer() { ASSERT_TRUE(platform::WriteFileAtomically(dir_ + "/bin/tallisk", kPlayer)); }

    // A board with a control and two pictures; `quality` above -1 asks for recompression at it.
    std::unique_ptr<TObj> NewBoard(std::int32_t quality = -1) {
        auto root = std::make_unique<TObj>(nullptr, "board", KindControl, 0);
        root->Width = 320;
        root->Height = 240;
        // The low part counts steps of 5 below 100: quality 70 gives (100 - 70) / 5 = 6, so
        // 0x10006, and 50 gives 0x1000A. The division drops remainders, so pass multiples of 5. A
        // negative quality stores 0.
        root->PFile->Header.SetSaveOptions(
            quality < 0 ? 0u : 0x10000u | static_cast<std::uint32_t>((100 - quality) / 5));
        new TObj(root.get(), "button", KindControl, 0);
        for (const char* name : {"pic", "zpic"}) {
            TObj* picture = new TObj(root.get(), name, KindImage, 0);
            WriteVirtualFile(*root->PFile, picture->GetPath() + "!1", std::string("picture of ") + name);
        }
        // The tests read the dirty flags to tell the outcomes apart: a successful save must clear
        // them, a failed one must leave DirtyData set.
        root->MarkDirty();
        return root;
    }
    static std::vector<std::string> ChildNames(const TObj& root) {
        std::vector<std::string> names;
        for (const auto& child : root.Children) names.push_back(child->Name);
        return names;
    }
    // A leading colon marks an original that PictureData set aside, so any such name left after a
    // save means a picture was not put back.
    static bool NoAsideNames(const TPFile& pfile) {
        for (const std::string& name : pfile.FileNames())
            if (name[0] == ':') return false;
        return true;
    }

    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the E of ELF would become part of the escape.
    static constexpr char kPlayer[] =
        "\x7f"
        "ELF player program";
    PartsEnv env;
    FakeProgram program_;
    std::string dir_;
};

TEST_F(SaveAsExeTest, TheProgramFileOpensAsTheSameBoard) {
    InstallPlayer();
    auto board = NewBoard();
    const std::string path = dir_ + "/lesson.exe";
    ASSERT_EQ(board->SaveAsExe(path), 0);
    EXPECT_TRUE(env.Boxes().empty());
    EXPECT_EQ(board->DirtyFlags, 0);

    const std::string bytes = platform::ReadWholeFile(path);
    // `sizeof` counts the terminating zero, hence the - 1. The player is 19 bytes long, and the
    // board's 34-character signature must start right behind it, at offset 19.
    EXPECT_EQ(bytes.substr(0, sizeof kPlayer - 1), kPlayer);
    EXPECT_EQ(bytes.substr(sizeof kPlayer - 1, 34), "**** <<< Quorvelan 0200J0 >>> ****");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    // Reads the board back out of the program file. The kind is asserted first so that a failed
    // load ends the test before its contents are used.
    TObj reopened(path);
    ASSERT_NE(reopened.Kind, 0);
    EXPECT_EQ(ChildNames(reopened), ChildNames(*board));
    EXPECT_EQ(reopened.Width, 320);
    // The stored name starts with the root part's name, "board", not with the name of the file it
    // was saved to.
    EXPECT_EQ(ReadVirtualFile(*reopened.PFile, "board/pic!1"), "picture of pic");
}

TEST_F(SaveAsExeTest, TheProgramFileCarriesTheRecompressedPicturesAndMemoryKeepsItsOwn) {
    InstallPlayer();
    auto board = NewBoard(70);
    const std::string path = dir_ + "/small.exe";
    ASSERT_EQ(board->SaveAsExe(path), 0);
    // The originals must be back under their own names in memory, while the saved file keeps the
    // copies.
    EXPECT_TRUE(NoAsideNames(*board->PFile));
    EXPECT_EQ(ReadVirtualFile(*board->PFile, "board/pic!1"), "picture of pic");
    TObj reopened(path);
    ASSERT_NE(reopened.Kind, 0);
    EXPECT_EQ(ReadVirtualFile(*reopened.PFile, "board/pic!1"), "copy at 70");
}

TEST_F(SaveAsExeTest, FailuresAreReportedAndLeaveTheBoardChanged) {
    const std::string path = dir_ + "/out.exe";
    const std::string saveError = "Exeﾌｧｲﾙの保存エラーが発生しました。";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> boxes;
    };
    // Declared outside the cases because the file must stay open, and so locked, after `arrange`
    // returns and until the save has been tried.
    platform::File holder;
    // The order matters: the second case installs the player, which stays in the folder, so the
    // case without one has to run first.
    const std::vector<Case> cases = {
        {"no player and no running program",
         [] {},
         {"EXEﾌｧｲﾙ作成が出来ません。\r" + dir_ + "/bin/runningが見つかりません。", saveError}},
        {"a target that another program holds",
         [&] {
             InstallPlayer();
             // The known content lets the last check of the loop prove that the failed save left
             // the target as it was.
             ASSERT_TRUE(platform::WriteFileAtomically(path, "held"));
             holder = platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::None,
                                           platform::Disposition::OpenExisting);
             ASSERT_TRUE(holder.IsOpen());
         },
         {"ﾌｧｲﾙを書き込みﾓｰﾄﾞで開けません。\r\r" + path + "\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto board = NewBoard();
        c.arrange();
        // Cleared after `arrange`, so that only messages from the save itself are compared.
        env.ui.boxes.Clear();
        EXPECT_NE(board->SaveAsExe(path), 0);
        EXPECT_EQ(env.Boxes(), c.boxes);
        EXPECT_NE(board->DirtyFlags & DirtyData, 0);
        EXPECT_TRUE(!platform::FileExists(path) || platform::ReadWholeFile(path) == "held");
    }
}

// A picture whose lower-quality copy cannot be made: no save writes the board without it.
TEST_F(SaveAsExeTest, APictureThatCannotBeRecompressedFailsEverySaveAndKeepsTheBoard) {
    InstallPlayer();
    const std::string saveError = "ファイルの保存エラーが発生しました。";
    struct Case {
        const char* what;
        std::string path;
        // One signature for all four saves lets them share the checks below. The memory save
        // ignores the path, and its empty one skips the file check.
        std::function<std::int32_t(TObj&, const std::string&)> save;
        std::vector<std::string> boxes;
    };
    const std::vector<Case> cases = {
        {"image board",
         dir_ + "/b.jpeg",
         [](TObj& b, const std::string& p) { return b.SaveAsImageBoard(p); },
         {saveError}},
        {"older image board",
         dir_ + "/c.jpeg",
         [](TObj& b, const std::string& p) { return b.SaveAsJpegBoard(p); },
         {saveError}},
        {"program",
         dir_ + "/d.exe",
         [](TObj& b, const std::string& p) { return b.SaveAsExe(p); },
         {"Exeﾌｧｲﾙの保存エラーが発生しました。"}},
        {"memory image",
         "",
         [](TObj& b, const std::string&) {
             TMemoryStream stream;
             const std::int32_t result = b.SaveToStream(stream, 60);
             // Nothing may reach the stream, not even a partial board. EXPECT is used because
             // ASSERT returns without a value and cannot stand in a lambda that returns one.
             EXPECT_EQ(stream.Size(), 0);
             return result;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reduced quality makes the save ask for copies, which is where "unreadable" fails.
        auto board = NewBoard(50);
        // After "pic" in the child order: that picture is set aside first and must come back.
        new TObj(board.get(), "unreadable", KindImage, 0);
        // Without a stored picture FlushForSave would return true before it looks at the part's
        // name, and no save would fail.
        WriteVirtualFile(*board->PFile, "board/unreadable!1", "picture of unreadable");
        env.ui.boxes.Clear();
        EXPECT_EQ(c.save(*board, c.path), 1);
        EXPECT_EQ(env.Boxes(), c.boxes);
        EXPECT_NE(board->DirtyFlags & DirtyData, 0);
        if (!c.path.empty()) {
            EXPECT_FALSE(platform::FileExists(c.path));
        }
        EXPECT_TRUE(NoAsideNames(*board->PFile));
        // "pic" had already been replaced by its copy when the save failed, so this shows the
        // original being restored; "unreadable" was never moved.
        EXPECT_EQ(ReadVirtualFile(*board->PFile, "board/pic!1"), "picture of pic");
        EXPECT_EQ(ReadVirtualFile(*board->PFile, "board/unreadable!1"), "picture of unreadable");
    }
}

}  // namespace
}  // namespace tallisk::test
