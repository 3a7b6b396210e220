// Self-running program files: a player, the marker with the program block, the container.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ContainerFixture.h"

namespace tallisk::test {
namespace program_writer_test {

// The marker text is 34 characters long. In a program file it is zero-padded to 40 bytes and
// followed by a 24-byte block that starts with the icon position, so the whole record takes 64
// bytes.
constexpr char kMarker[] = "**** <<< Quorvelan 0200J0 >>> ****";

// Reads four bytes from the highest down, so the result doesn't depend on the host's byte order.
// The cast to an unsigned byte keeps values above 0x7F from sign-extending into the sum. Bytes E1
// 10 00 00 give 0x10E1, which is 4321.
std::int32_t LeI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// The running program and its folder as the test sets them up.
class FakeProgram : public TProgramWriterServicesNone {
public:
    // The answers come from plain fields at call time, so a test can change them after the object
    // is installed.
    std::string RunningProgramPath() override { return running; }
    std::string ProgramFolder() override { return folder; }
    const TPFile* MainBoardContainer() override { return board; }
    std::string running;
    std::string folder;
    // Borrowed: the container must outlive every save or player choice that may ask for it.
    const TPFile* board = nullptr;
};

class ProgramWriterTest : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        ASSERT_TRUE(platform::MakeDirectories(folder_ + "/bin"));
        program_.folder = folder_ + "/bin";
        // Lies outside bin, so it is distinct from the two programs that a test may place there.
        program_.running = WriteFile("running", "RUNNING-PROGRAM");
        InstallProgramWriterServices(&program_);
    }
    void TearDown() override {
        // Uninstalled first, because the installed pointer refers to a member of this fixture.
        InstallProgramWriterServices(nullptr);
        // These are globals, and a value left here would carry over into the next test.
        BoardRunning = 0;
        StartDocumentPath.clear();
        ContainerTest::TearDown();
    }

    // A board with a few virtual files, one of them spread over several temporary blocks.
    std::unique_ptr<TPFile> MakeBoard() {
        auto pfile =
            cache_->NewPFile(WriteFile("board.qzb", BuildContainer({{"/", "tree"}, {"a!0", "alpha"}})));
        // A non-fatal check, since the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_FALSE(pfile->Failed());
        // Written after opening, so this stream lives in the temporary file while the other two
        // still come from the board file. A save has to gather from both.
        TVFile big(pfile.get(), "b!1");
        const std::string bytes(10000, 'x');
        big.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return pfile;
    }

    FakeProgram program_;
};

TEST_F(ProgramWriterTest, WrittenProgramReopensWithTheSameDirectory) {
    const std::string player = WriteFile("bin/tallisk", "ELF-PLAYER");
    auto board = MakeBoard();
    const std::string path = folder_ + "/out.exe";
    ASSERT_EQ(board->SaveAsProgram(path), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(board->SavePath, path);

    const std::string file = ReadFile(path);
    // The container starts at 74, which is 10 player bytes plus the 64-byte record. The size check
    // also keeps the substr calls below from throwing on a short file.
    ASSERT_GT(file.size(), 74u + 4096u);
    EXPECT_EQ(file.substr(0, 10), "ELF-PLAYER");
    EXPECT_EQ(file.substr(10, 34), kMarker);
    // These 30 bytes are 6 of padding, 4 of icon position and 20 for the rest of the block.
    EXPECT_EQ(file.substr(44, 30), std::string(30, '\0'));  // marker padding, icon position 0, block
    EXPECT_EQ(file.substr(74 + 2254, 16), "Quorvelan 021000");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(reopened->FileNames(), board->FileNames());
    for (const std::string& name : board->FileNames())
        EXPECT_EQ(ReadAll(reopened.get(), name), ReadAll(board.get(), name)) << name;
    // The board keeps working on its own file.
    EXPECT_EQ(board->CurrentPath, folder_ + "/board.qzb");
}

TEST_F(ProgramWriterTest, MarkerRecordNeverCrossesA16KBoundary) {
    struct Case {
        std::size_t playerSize;
        std::size_t marker;
    };
    // A record that would reach the boundary is moved on by 64 zero bytes, not rounded up to it.
    // 16319 + 64 = 16383 stays put, 16320 + 64 = 16384 already moves, and 16383 moves to 16447,
    // past the boundary.
    for (const Case c : {Case{16320, 16384}, Case{16319, 16319}, Case{16383, 16384 + 63}, Case{5, 5}}) {
        SCOPED_TRACE(c.playerSize);
        WriteFile("bin/tallisk", std::string(c.playerSize, 'P'));
        auto board = MakeBoard();
        const std::string path = folder_ + "/sized.exe";
        ASSERT_EQ(board->SaveAsProgram(path), 0);
        const std::string file = ReadFile(path);
        EXPECT_EQ(file.substr(c.playerSize, c.marker - c.playerSize),
                  std::string(c.marker - c.playerSize, '\0'));
        EXPECT_EQ(file.substr(c.marker, 35), std::string(kMarker) + '\0');
        auto reopened = cache_->NewPFile(path);
        ASSERT_FALSE(reopened->Failed());
        EXPECT_EQ(ReadAll(reopened.get(), "a!0"), "alpha");
    }
}

// The board bytes from the stored table, behind a player written by the test.
TEST_F(ProgramWriterTest, HandWrittenLayoutOpensAndMatchesTheWriter) {
    const std::string container = BuildContainer({{"/", "tree"}, {"a!0", "alpha"}});
    ByteWriter w;
    // The player's 6 bytes and the 40-byte marker field put the icon position at 46; the container
    // follows at 46 + 24 = 70.
    w.Raw("PLAYER").Raw(kMarker).PadTo(6 + 40).I32(777).Zeros(20).Raw(container);
    auto pfile = cache_->NewPFile(WriteFile("hand.exe", w.Bytes()));
    ASSERT_FALSE(pfile->Failed());
    EXPECT_EQ(LeI32(std::string(pfile->ProgramBlock.begin(), pfile->ProgramBlock.end()), 0), 777);

    WriteFile("bin/tallisk", "PLAYER");
    const std::string path = folder_ + "/again.exe";
    ASSERT_EQ(pfile->SaveAsProgram(path), 0);
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.substr(0, 46), w.Bytes().substr(0, 46));
    // The icon position belongs to the player being copied, so the 777 loaded with the board isn't
    // carried over to the new player.
    EXPECT_EQ(LeI32(file, 46), 0);
}

TEST_F(ProgramWriterTest, PlayerChoice) {
    auto board = MakeBoard();
    // Neither program beside the running one: the running program itself.
    EXPECT_EQ(ChooseProgramPlayer(*board).Path, program_.running);
    const std::string full = WriteFile("bin/tallisk", "FULL");
    EXPECT_EQ(ChooseProgramPlayer(*board).Path, full);
    board->Header.SetBoardOptions(BoardOptionPlayer);
    // With the option set, the full program is passed over even though it exists; the choice falls
    // back to the running one until the small player appears.
    EXPECT_EQ(ChooseProgramPlayer(*board).Path, program_.running);
    const std::string small = WriteFile("bin/tallisk-player", "SMALL");
    EXPECT_EQ(ChooseProgramPlayer(*board).Path, small);
    EXPECT_EQ(ChooseProgramPlayer(*board).IconPosition, 0);
}

TEST_F(ProgramWriterTest, BoardStartedFromAProgramCopiesThatProgramAndItsIconPosition) {
    // The running program is a self-running board with icon position 4321.
    ByteWriter w;
    w.Raw("OLD-PLAYER")
        .Raw(kMarker)
        .PadTo(10 + 40)
        .I32(4321)
        .Zeros(20)
        .Raw(BuildContainer({{"/", "old tree"}, {"old!0", "old"}}));
    program_.running = WriteFile("running.exe", w.Bytes());
    // Present only to show that it isn't chosen while a board runs from its own program.
    WriteFile("bin/tallisk", "FULL");
    auto running = cache_->NewPFile(program_.running);
    ASSERT_FALSE(running->Failed());
    program_.board = running.get();
    BoardRunning = 1;
    StartDocumentPath = program_.running;

    auto board = MakeBoard();
    const std::string path = folder_ + "/copy.exe";
    ASSERT_EQ(board->SaveAsProgram(path), 0);
    const std::string file = ReadFile(path);
    // Only the program in front of the old board is copied, so the copy opens as the new board.
    EXPECT_EQ(file.substr(0, 44), "OLD-PLAYER" + std::string(kMarker));
    // Offset 50 is the 10 player bytes plus the 40-byte marker field.
    EXPECT_EQ(LeI32(file, 50), 4321);
    auto reopened = cache_->NewPFile(path);
    ASSERT_FALSE(reopened->Failed());
    EXPECT_EQ(reopened->FileNames(), board->FileNames());
    EXPECT_EQ(ReadAll(reopened.get(), "a!0"), "alpha");

    // Saved over the very program it was started from.
    ASSERT_EQ(board->SaveAsProgram(program_.running), 0);
    auto over = cache_->NewPFile(program_.running);
    ASSERT_FALSE(over->Failed());
    EXPECT_EQ(ReadAll(over.get(), "a!0"), "alpha");
    // The container opened before the save still reads its old stream, although the path now holds
    // the new board.
    EXPECT_EQ(ReadAll(running.get(), "old!0"), "old");
}

TEST_F(ProgramWriterTest, MissingPlayerIsReported) {
    // With nothing in bin, the choice falls back to this path, which doesn't exist.
    program_.running = folder_ + "/gone";
    auto board = MakeBoard();
    EXPECT_EQ(board->SaveAsProgram(folder_ + "/x.exe"), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"EXEﾌｧｲﾙ作成が出来ません。\r" + program_.running +
                                                "が見つかりません。"});
    EXPECT_FALSE(platform::FileExists(folder_ + "/x.exe"));
}

TEST_F(ProgramWriterTest, HeldOrUnwritableTargetFailsAndKeepsTheOldFile) {
    WriteFile("bin/tallisk", "PLAYER");
    auto board = MakeBoard();
    const std::string held = WriteFile("held.exe", "OLD CONTENT");
    {
        // The exclusive hold lasts only for this scope, so the file can be read back afterwards.
        platform::File holder =
            platform::File::Open(held, platform::Access::ReadWrite, platform::ShareMode::None,
                                 platform::Disposition::OpenExisting);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_EQ(board->SaveAsProgram(held), 2);
    }
    EXPECT_EQ(ReadFile(held), "OLD CONTENT");
    const std::string nowhere = folder_ + "/no/such/folder/x.exe";
    EXPECT_EQ(board->SaveAsProgram(nowhere), 2);
    // The boxes aren't cleared between the two saves, so both messages are expected, in order.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"書き込みエラーが発生しました。 \r" + held,
                                                 "書き込みエラーが発生しました。 \r" + nowhere}));
    // No sibling is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        EXPECT_NE(entry.path().filename().string().rfind(".held", 0), 0u) << entry.path();
}

}  // namespace program_writer_test
}  // namespace tallisk::test
