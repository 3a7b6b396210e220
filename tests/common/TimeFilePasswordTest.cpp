/*
 * Checks three groups of helpers against fixed numbers: milliseconds of the day across midnight,
 * file copying and file identity, and password digests. The time test sets and advances a headless
 * clock, so nothing waits. Each file test gets a fresh folder under /tmp, and FakeForms records
 * the label and bar a copy leaves behind. The digests are compared with precomputed texts, so a
 * change of layout or round count that would shut users out of existing boards fails here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "FakeForms.h"
#include "common/FileCopy.h"
#include "common/Password.h"
#include "common/TimeOfDay.h"
#include "platform/Machine.h"

namespace tallisk {
namespace {

using test::FakeForms;

// The difference, first minus second, is wrapped into half a day either way, from -43,200,000 up
// to 43,199,999. So 1,000 - 86,399,000 = -86,398,000 gains a day of 86,400,000 and becomes 2,000.
TEST(Time, IntervalsAcrossMidnight) {
    EXPECT_EQ(MsBetween(1'000, 86'399'000), 2'000);
    EXPECT_EQ(MsBetween(5'000, 6'000), -1'000);
    EXPECT_EQ(MsBetween(0, 43'200'000), -43'200'000);  // exactly half a day stays negative
    EXPECT_EQ(MsBetween(0, 43'200'001), 43'199'999);
    platform::HeadlessUi ui;
    ui.clock.SetMsOfDay(86'399'500);
    const std::int32_t start = MsOfDay();
    // 86,399,500 + 700 passes midnight and reads 200; the elapsed time must still come out as 700.
    ui.clock.Advance(700);
    EXPECT_EQ(MsOfDay(), 200);
    EXPECT_EQ(MsSince(start), 700);
}

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/tallisk-common-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

    std::string Write(const std::string& name, std::size_t size) {
        std::string data(size, '\0');
        // The i / 251 term matters: i * 7 alone repeats every 256 bytes, so blocks of 262,144
        // bytes would all look alike and a swapped or repeated block would go unnoticed.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = folder_ + "/" + name;
        EXPECT_TRUE(platform::WriteFileAtomically(path, data));
        return path;
    }
    std::string folder_;
};

TEST_F(FileCopyTest, CopiesInBlocksAndReportsProgress) {
    FakeForms forms;
    const std::string source = Write("source.bin", 600'000);
    BeginProgress("複写", false);
    UpdateProgress("", -1);
    ASSERT_TRUE(IsProgressShown());
    ASSERT_TRUE(CopyFileWithProgress(source, folder_ + "/copy.bin"));
    EXPECT_EQ(platform::ReadWholeFile(folder_ + "/copy.bin"), platform::ReadWholeFile(source));
    EXPECT_EQ(forms.dialog.label, "ﾌｧｲﾙ複写中");
    // 600,000 bytes are two blocks of 262,144 and a rest of 75,712. The bar is set before a block
    // is copied, so it ends at 52,428,800 / 600,000 = 87 and not at 100.
    EXPECT_EQ(forms.dialog.bar, 524'288LL * 100 / 600'000);  // before the third and last block
}

TEST_F(FileCopyTest, EdgeCases) {
    FakeForms forms;
    EXPECT_FALSE(CopyFileWithProgress(folder_ + "/missing", folder_ + "/out"));
    // A missing source must be noticed before the target is created.
    EXPECT_FALSE(platform::FileExists(folder_ + "/out"));
    const std::string empty = Write("empty.bin", 0);
    // Progress is shown on purpose here: a percentage of an empty file must not divide by its size
    // of 0.
    BeginProgress("複写", false);
    UpdateProgress("", -1);
    EXPECT_TRUE(CopyFileWithProgress(empty, folder_ + "/out"));
    EXPECT_TRUE(platform::FileExists(folder_ + "/out"));
    // Exactly one block, where a loop that ends on a short read could go wrong.
    const std::string exact = Write("exact.bin", 262'144);
    EXPECT_TRUE(CopyFileWithProgress(exact, folder_ + "/out2"));
    EXPECT_EQ(platform::ReadWholeFile(folder_ + "/out2").size(), 262'144u);
    EXPECT_FALSE(CopyFileWithProgress(exact, folder_ + "/no/such/folder/out"));
}

TEST_F(FileCopyTest, CopiesTheRestOfAStdioFileAtAPosition) {
    const std::string source = Write("player.bin", 300'000);
    std::FILE* input = std::fopen(source.c_str(), "rb");
    ASSERT_NE(input, nullptr);
    // The copy starts where the stdio file stands, leaving 300,000 - 1,000 = 299,000 bytes.
    std::fseek(input, 1000, SEEK_SET);
    platform::File output =
        platform::File::Open(folder_ + "/target.bin", platform::Access::ReadWrite, platform::ShareMode::None,
                             platform::Disposition::CreateAlways);
    // The target offset goes in and out: writing starts at 10, and the call moves it past the last
    // byte written. The comparison below therefore skips the first 10 bytes.
    std::int64_t position = 10;
    EXPECT_TRUE(CopyStdioFileToHandle(input, output, position));
    std::fclose(input);
    output.Close();
    EXPECT_EQ(position, 10 + 299'000);
    const std::string written = platform::ReadWholeFile(folder_ + "/target.bin");
    EXPECT_EQ(written.substr(10), platform::ReadWholeFile(source).substr(1000));
    EXPECT_FALSE(CopyStdioFileToHandle(nullptr, output, position));
}

// Equal non-empty texts are the same file even if it does not exist. Different texts need a look
// at the disk, so "./" is seen through for a.jpeg but not for new.jpeg, which is not there. An
// empty path matches nothing.
TEST_F(FileCopyTest, SameFileByTextOrByIdentity) {
    const std::string a = Write("a.jpeg", 10);
    const std::string b = Write("b.jpeg", 10);
    EXPECT_FALSE(IsSameFile("", a));
    EXPECT_FALSE(IsSameFile(a, ""));
    EXPECT_TRUE(IsSameFile(a, a));
    EXPECT_TRUE(IsSameFile(a, folder_ + "/./a.jpeg"));
    EXPECT_FALSE(IsSameFile(a, b));
    EXPECT_FALSE(IsSameFile(a, folder_ + "/A.jpeg"));  // names differ in case: another file here
    EXPECT_TRUE(IsSameFile(folder_ + "/new.jpeg", folder_ + "/new.jpeg"));
    EXPECT_FALSE(IsSameFile(folder_ + "/new.jpeg", folder_ + "/./new.jpeg"));
}

TEST(ScramblePassword, OneWayAndBoundToTheComputer) {
    const std::string text = ScramblePasswordForMachine("secret", "PC-01");
    EXPECT_EQ(text.size(), 64u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(text, ScramblePasswordForMachine("secret", "PC-01"));
    EXPECT_NE(text, ScramblePasswordForMachine("secret", "PC-02"));
    EXPECT_NE(text, ScramblePasswordForMachine("secreT", "PC-01"));
    // The zero byte between computer and password keeps these apart; simply joined, both would be
    // "cab".
    EXPECT_NE(ScramblePasswordForMachine("ab", "c"), ScramblePasswordForMachine("b", "ca"));
    // An empty password is digested as "*".
    EXPECT_EQ(ScramblePasswordForMachine("", "PC-01"), ScramblePasswordForMachine("*", "PC-01"));
    EXPECT_EQ(ScramblePasswordForMachine("パス", platform::ComputerName()),
              ScramblePasswordForMachine("パス"));
    // SHA-256 of "PC-01\0" followed by "secret", checked with an independent tool.
    EXPECT_EQ(text, "6086e7c978419699da0ce0ce52d15e6ceead9c5f5a09eac13ed216eec338de5c");
}

TEST(BoardPassword, StoredAsASaltedSlowDigestOfThirtyOneCharacters) {
    const std::string stored = HashBoardPassword("secret");
    // 4 characters of prefix, 11 of salt and 16 of base64url for the 12 digest bytes make 31.
    EXPECT_EQ(stored.size(), 31u);
    EXPECT_EQ(stored.rfind("$P1$", 0), 0u);
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_TRUE(IsBoardPasswordDigest(stored));
    EXPECT_NE(stored, HashBoardPassword("secret"));  // a fresh salt each time
    // Hashing what is already a digest leaves it alone, so storing a board's password twice does
    // not change it.
    EXPECT_EQ(HashBoardPassword(stored), stored);
    // Empty stays empty and means no password: the check against an empty stored text accepts
    // anything.
    EXPECT_EQ(HashBoardPassword(""), "");
    EXPECT_TRUE(CheckBoardPassword("secret", stored));
    EXPECT_FALSE(CheckBoardPassword("Secret", stored));
    EXPECT_FALSE(CheckBoardPassword("", stored));
    // PBKDF2-HMAC-SHA256 of "secret" with the salt text "abcdefghijk", 100000 rounds, the first 12
    // bytes in base64url, computed with an independent tool.
    EXPECT_TRUE(CheckBoardPassword("secret", "$P1$abcdefghijkbtM2hgTJOA8M-ZAh"));
    // Only the last character differs from the digest accepted above.
    EXPECT_FALSE(CheckBoardPassword("secret", "$P1$abcdefghijkbtM2hgTJOA8M-ZAi"));
}

// A stored text that lacks the digest form is compared with the password as it stands.
TEST(BoardPassword, BoardsOfBeforeDigestsStillOpenWithTheirClearPassword) {
    EXPECT_TRUE(CheckBoardPassword("anything", ""));
    EXPECT_TRUE(CheckBoardPassword("himitsu", "himitsu"));
    EXPECT_FALSE(CheckBoardPassword("himitsv", "himitsu"));
    EXPECT_FALSE(IsBoardPasswordDigest("himitsu"));
}

}  // namespace
}  // namespace tallisk
