// A save that dies at any moment, runs out of disk or meets a failing write leaves a board whose
// data and picture agree: the old version or the new one, and no file of the save left beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "ContainerFixture.h"
#include "container/ImageBoard.h"

namespace tallisk::test {
namespace crash_safety_test {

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

// Stands in for the image module's encoder: a picture whose bytes and size follow its first pixel,
// so that the pictures of two versions differ in both.
bool ShadePicture(const TPreviewPicture& picture, std::int32_t, std::vector<std::uint8_t>& out) {
    const auto shade = static_cast<std::uint8_t>(picture.Pixels[0] & 0x7F);
    out.assign(600 + 40 * static_cast<std::size_t>(shade), shade);
    out[0] = 0xFF;
    out[1] = 0xD8;
    out[out.size() - 2] = 0xFF;
    out[out.size() - 1] = 0xD9;
    return true;
}

// What a picture viewer shows of a board file: the bytes up to the first end-of-image marker.
std::string PictureOf(const std::string& file) {
    const auto end = file.find("\xFF\xD9");
    return end == std::string::npos ? std::string() : file.substr(0, end + 2);
}

enum class Form { Plain, Image571, Image570 };

struct Layout {
    const char* name;
    const char* file;
    Form form;
};

std::string LayoutName(const ::testing::TestParamInfo<Layout>& param) { return param.param.name; }

class CrashSafetyTest : public ContainerTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        SetJpegEncoder(ShadePicture);
        // The many runs write the board where the system keeps files in memory, when it offers that.
        char pattern[] = "/dev/shm/tallisk-crash-XXXXXX";
        boardFolder_ = mkdtemp(pattern) ? pattern : folder_ + "/boards";
        std::filesystem::create_directories(boardFolder_);
        path_ = boardFolder_ + "/" + GetParam().file;
    }
    void TearDown() override {
        platform::SetFileFaultHookForTest({});
        SetJpegEncoder(nullptr);
        std::filesystem::remove_all(boardFolder_);
        ContainerTest::TearDown();
    }

    bool Image() const { return GetParam().form != Form::Plain; }

    // The ordinary save of each form: in place, except a board read from the older picture layout,
    // which is written anew in the current one.
    std::int32_t Save(TPFile& pfile) {
        switch (GetParam().form) {
            case Form::Plain:
                return pfile.SaveInPlace();
            case Form::Image571:
                return pfile.SaveImageBoardInPlace(&newPicture_);
            case Form::Image570:
                return pfile.SaveImageBoard(path_, &newPicture_);
        }
        return -1;
    }

    // The old version: written in full; a plain container and a current picture board are then
    // updated in place once, so that their directory lies behind the data with free blocks between.
    void MakeOldVersion() {
        {
            auto pfile = cache_->NewPFile("");
            Put(pfile.get(), "/", "tree 1");
            for (int i = 0; i < 8; ++i) Put(pfile.get(), "s" + std::to_string(i) + "!0", Pattern(9000, i));
            Put(pfile.get(), "layer!0", Pattern(300000, 7));
            std::int32_t written = -1;
            switch (GetParam().form) {
                case Form::Plain:
                    written = pfile->SaveFull(path_, false);
                    break;
                case Form::Image571:
                    written = pfile->SaveImageBoard(path_, &oldPicture_);
                    break;
                case Form::Image570:
                    written = pfile->SaveJpegBoard(path_, &oldPicture_);
                    break;
            }
            ASSERT_EQ(written, 0);
        }
        if (GetParam().form != Form::Image570) {
            auto board = cache_->NewPFile(path_);
            ASSERT_FALSE(board->Failed());
            Put(board.get(), "s2!0", "first update", 1000);
            board->DeleteFile("s5!0");
            Put(board.get(), "layer!0", Pattern(300000, 8));
            ASSERT_EQ(GetParam().form == Form::Plain ? board->SaveInPlace()
                                                     : board->SaveImageBoardInPlace(&oldPicture_),
                      0);
        }
        auto board = cache_->NewPFile(path_);
        ASSERT_FALSE(board->Failed());
        old_ = Contents(board.get());
        board.reset();
        oldBytes_ = ReadFile(path_);
    }

    // The change that the saves under test write: a stream deleted, one rewritten in part, the
    // part tree changed, the layer drawn on and a stream added, so that the file also grows.
    static void Change(TPFile& pfile) {
        pfile.DeleteFile("s7!0");
        Put(&pfile, "s3!0", "CHANGED IN THE SECOND UPDATE", 6000);
        Put(&pfile, "/", "tree 2");
        Put(&pfile, "layer!0", Pattern(300000, 9));
        Put(&pfile, "new!0", Pattern(80000, 99));
    }

    void RestoreOldVersion() {
        for (const auto& entry : std::filesystem::directory_iterator(boardFolder_))
            std::filesystem::remove(entry.path());
        WriteAt(path_, oldBytes_);
    }
    static void WriteAt(const std::string& path, const std::string& bytes) {
        platform::File f = platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::None,
                                                platform::Disposition::CreateAlways);
        ASSERT_EQ(f.WriteAt(0, bytes.data(), static_cast<std::int64_t>(bytes.size())),
                  static_cast<std::int64_t>(bytes.size()));
    }

    // The new version: the old one changed and saved with nothing in the way.
    void MakeNewVersion() {
        RestoreOldVersion();
        {
            auto board = cache_->NewPFile(path_);
            Change(*board);
            ASSERT_EQ(Save(*board), 0);
        }
        auto board = cache_->NewPFile(path_);
        new_ = Contents(board.get());
        board.reset();
        newBytes_ = ReadFile(path_);
        ASSERT_NE(new_, old_);
        if (Image()) {
            ASSERT_NE(PictureOf(newBytes_), PictureOf(oldBytes_));
        }
    }

    // Every write, size change and flush of a file of the board's folder from here on passes
    // `fault` with its number, counted from 1.
    void OnBoardFileOperations(std::function<int(int number, platform::FileOp op, std::int64_t end)> fault) {
        operations_ = 0;
        platform::SetFileFaultHookForTest(
            [this, fault = std::move(fault)](platform::FileOp op, const std::string& path,
                                             std::int64_t offset, std::int64_t count) {
                if (path.compare(0, boardFolder_.size() + 1, boardFolder_ + "/") != 0) return 0;
                return fault(++operations_, op, offset + count);
            });
    }

    // A child opens the board, changes it and saves it; it is killed just before the `killAt`th
    // operation on the board's files (never when 0).  The wait status; `operations` hears how
    // many the child made when it lived to the end.
    int RunChild(int killAt, int* operations = nullptr) {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            auto pfile = cache_->NewPFile(path_);
            if (pfile->Failed()) ::_exit(2);
            Change(*pfile);
            OnBoardFileOperations([killAt](int number, platform::FileOp, std::int64_t) {
                if (number == killAt) ::raise(SIGKILL);
                return 0;
            });
            const std::int32_t result = Save(*pfile);
            pfile.reset();
            (void)!::write(report[1], &operations_, sizeof operations_);
            ::_exit(result == 0 ? 0 : 3);
        }
        ::close(report[1]);
        int made = 0;
        const bool reported = ::read(report[0], &made, sizeof made) == sizeof made;
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (operations && reported) *operations = made;
        return status;
    }

    // Opens the board as the program does after whatever became of the save and checks that it
    // holds one version, with that version's picture, and nothing else beside it.  True for the
    // new version.
    bool OpensAsOneVersion() {
        auto board = cache_->NewPFile(path_);
        EXPECT_FALSE(board->Failed());
        const Versions found = Contents(board.get());
        board.reset();
        const bool isNew = found == new_;
        EXPECT_TRUE(isNew || found == old_) << "the board opens as neither version";
        if (Image()) {
            EXPECT_EQ(PictureOf(ReadFile(path_)), PictureOf(isNew ? newBytes_ : oldBytes_));
        }
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(boardFolder_)) {
            ++files;
            EXPECT_EQ(entry.path().string(), path_) << "left beside the board";
        }
        EXPECT_EQ(files, 1);
        return isNew;
    }

    std::vector<std::uint32_t> oldPixels_ = std::vector<std::uint32_t>(32 * 24, 0xFF808030u);
    std::vector<std::uint32_t> newPixels_ = std::vector<std::uint32_t>(32 * 24, 0xFF404050u);
    TPreviewPicture oldPicture_{oldPixels_.data(), 32, 24};
    TPreviewPicture newPicture_{newPixels_.data(), 32, 24};
    std::string boardFolder_;
    std::string path_;
    std::string oldBytes_;
    std::string newBytes_;
    Versions old_;
    Versions new_;
    int operations_ = 0;
};

TEST_P(CrashSafetyTest, ASaveKilledAtAnyWriteLeavesOneVersionWithItsOwnPicture) {
    MakeOldVersion();
    MakeNewVersion();
    RestoreOldVersion();
    int operations = 0;
    const int done = RunChild(0, &operations);
    ASSERT_TRUE(WIFEXITED(done) && WEXITSTATUS(done) == 0) << done;
    ASSERT_GT(operations, 3);
    ASSERT_TRUE(OpensAsOneVersion());

    int oldSeen = 0;
    int newSeen = 0;
    // Every operation, or 25 spread from the first to the last on a save that makes more.
    const int kills = std::min(operations, 25);
    for (int kill = 0; kill < kills; ++kill) {
        const int killAt = 1 + (kills > 1 ? kill * (operations - 1) / (kills - 1) : 0);
        SCOPED_TRACE(killAt);
        RestoreOldVersion();
        const int status = RunChild(killAt);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        (OpensAsOneVersion() ? newSeen : oldSeen) += 1;
    }
    // The kills fell on both sides of the moment an update in place takes over; a replacement takes
    // over by its rename, after the last write.
    EXPECT_GT(oldSeen, 0);
    if (GetParam().form != Form::Image570) {
        EXPECT_GT(newSeen, 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_P(CrashSafetyTest, AFullDiskLeavesTheOldFileByteIdenticalAndTheChangesSavableLater) {
    MakeOldVersion();
    MakeNewVersion();
    RestoreOldVersion();
    auto board = cache_->NewPFile(path_);
    Change(*board);
    // The disk holds the board as it is and not one byte more.
    const auto room = static_cast<std::int64_t>(oldBytes_.size());
    std::string written;
    platform::SetFileFaultHookForTest(
        [&](platform::FileOp op, const std::string& path, std::int64_t offset, std::int64_t count) {
            const std::int64_t limit = path == path_ ? room : 0;
            return op == platform::FileOp::Write && offset + count > limit ? ENOSPC : 0;
        });
    EXPECT_NE(Save(*board), 0);
    platform::SetFileFaultHookForTest({});
    EXPECT_EQ(ReadFile(path_), oldBytes_);
    ASSERT_FALSE(Boxes().empty());

    // With room again, the same board saves everything it held.
    EXPECT_EQ(Save(*board), 0);
    board.reset();
    EXPECT_TRUE(OpensAsOneVersion());
}

TEST_P(CrashSafetyTest, AWriteFailingAnywhereLeavesTheOldFileByteIdenticalOrTheNewVersion) {
    MakeOldVersion();
    MakeNewVersion();
    // How many operations a save makes on the board's files.
    RestoreOldVersion();
    int operations = 0;
    {
        auto board = cache_->NewPFile(path_);
        Change(*board);
        OnBoardFileOperations([](int, platform::FileOp, std::int64_t) { return 0; });
        ASSERT_EQ(Save(*board), 0);
        operations = operations_;
        platform::SetFileFaultHookForTest({});
    }
    int oldSeen = 0;
    for (int failing = 1; failing <= operations; ++failing) {
        SCOPED_TRACE(failing);
        RestoreOldVersion();
        const std::size_t boxesBefore = Boxes().size();
        std::int32_t result = 0;
        {
            auto board = cache_->NewPFile(path_);
            Change(*board);
            OnBoardFileOperations([failing](int number, platform::FileOp, std::int64_t) {
                return number == failing ? EIO : 0;
            });
            result = Save(*board);
            platform::SetFileFaultHookForTest({});
        }
        const std::string after = ReadFile(path_);
        const bool isNew = OpensAsOneVersion();
        if (!isNew) {
            ++oldSeen;
            EXPECT_EQ(after, oldBytes_);
        }
        // A save that met a failure says so, whichever version the file holds.
        EXPECT_NE(result, 0);
        EXPECT_GT(Boxes().size(), boxesBefore);
    }
    EXPECT_GT(oldSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CrashSafetyTest,
                         ::testing::Values(Layout{"PlainContainer", "board.qzr", Form::Plain},
                                           Layout{"ImageBoard", "board.jpeg", Form::Image571},
                                           Layout{"OlderImageBoard", "old.jpeg", Form::Image570}),
                         LayoutName);

using InPlaceGrowthTest = CrashSafetyTest;

TEST_P(InPlaceGrowthTest, TwentySavesInPlaceKeepTheFileWithinFourTimesItsData) {
    MakeOldVersion();
    auto board = cache_->NewPFile(path_);
    ASSERT_FALSE(board->Failed());
    for (int save = 0; save < 20; ++save) {
        SCOPED_TRACE(save);
        // What a save does to a picture part when images are recompressed: a new copy under the
        // name while the data it was made from wait under ':' + name, put back after the save.
        // And a stroke on the layer.
        board->RenameFile("s1!0", ":s1!0");
        Put(board.get(), "s1!0", Pattern(150000, save));
        Put(board.get(), "layer!0", Pattern(300000, 40 + save));
        ASSERT_EQ(Save(*board), 0);
        board->DeleteFile("s1!0");
        board->RenameFile(":s1!0", "s1!0");

        std::int64_t data = 0;
        for (const auto& [name, bytes] : Contents(board.get()))
            data += static_cast<std::int64_t>(bytes.size());
        const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path_));
        EXPECT_LE(size, 4 * data + image_board::DataPosition);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, InPlaceGrowthTest,
                         ::testing::Values(Layout{"PlainContainer", "board.qzr", Form::Plain},
                                           Layout{"ImageBoard", "board.jpeg", Form::Image571}),
                         LayoutName);

class StaleReplacementTest : public ContainerTest {};

TEST_F(StaleReplacementTest, OpeningOrSavingABoardRemovesOnlyTheReplacementsNoSaveHolds) {
    const std::string board = folder_ + "/board.qzr";
    {
        auto pfile = cache_->NewPFile("");
        Put(pfile.get(), "/", "tree");
        ASSERT_EQ(pfile->SaveFull(board, false), 0);
    }
    const auto exists = [&](const std::string& name) {
        return std::filesystem::exists(folder_ + "/" + name);
    };
    const auto leave = [&] {
        for (const char* name : {".board.qzr-1A2B.tmp", ".board.qzr-00F9.tmp"})
            WriteFile(name, "left by a kill");
        // Not ours: another board's, and names that only look alike.
        for (const char* name :
             {".other.qzr-1A2B.tmp", "board.qzr-1A2B.tmp", ".board.qzr-1a2b.tmp", ".board.qzr-1A2B.tmpx"})
            WriteFile(name, "someone else's");
    };
    const auto onlyOursWent = [&] {
        EXPECT_FALSE(exists(".board.qzr-1A2B.tmp"));
        EXPECT_FALSE(exists(".board.qzr-00F9.tmp"));
        for (const char* name :
             {".other.qzr-1A2B.tmp", "board.qzr-1A2B.tmp", ".board.qzr-1a2b.tmp", ".board.qzr-1A2B.tmpx"})
            EXPECT_TRUE(exists(name)) << name;
    };
    // A save in progress, here or in another instance, holds its replacement.
    platform::File running = platform::CreateReplacement(board);
    ASSERT_TRUE(running.IsOpen());

    leave();
    auto pfile = cache_->NewPFile(board);
    ASSERT_FALSE(pfile->Failed());
    onlyOursWent();
    EXPECT_TRUE(std::filesystem::exists(running.Path()));

    leave();
    Put(pfile.get(), "/", "tree 2");
    ASSERT_EQ(pfile->SaveFull(board, true), 0);
    onlyOursWent();
    EXPECT_TRUE(std::filesystem::exists(running.Path()));
}

}  // namespace crash_safety_test
}  // namespace tallisk::test
