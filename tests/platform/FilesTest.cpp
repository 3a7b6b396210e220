#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::platform {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tallisk-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(FilesTest, TemporaryFileVanishesWhenClosed) {
    File temp = CreateTempFile(folder_, "KXR");
    ASSERT_TRUE(temp.IsOpen());
    const std::string path = temp.Path();
    EXPECT_EQ(path.rfind(folder_ + "/KXR", 0), 0u);
    EXPECT_EQ(temp.WriteAt(0, "abc", 3), 3);
    EXPECT_TRUE(FileExists(path));
    temp.Close();
    EXPECT_FALSE(FileExists(path));
}

TEST_F(FilesTest, HeldFileIsReportedAsHeld) {
    const std::string path = folder_ + "/board.jpg";
    FileError error = FileError::Failed;
    File writer = File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::CreateAlways, &error);
    ASSERT_TRUE(writer.IsOpen());

    File second = File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::OpenExisting, &error);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(error, FileError::Held);

    // Retries wait on the installed clock, not on the wall clock.
    HeadlessUi ui;
    File retried = File::OpenWithRetries(path, Access::Read, ShareMode::Read, Disposition::OpenExisting, 10, 100,
                                         &error);
    EXPECT_FALSE(retried.IsOpen());
    EXPECT_EQ(error, FileError::Held);
    EXPECT_EQ(ui.clock.SleepCalls(), 9);

    writer.Close();
    File reader = File::Open(path, Access::Read, ShareMode::Read, Disposition::OpenExisting, &error);
    EXPECT_TRUE(reader.IsOpen());
    File otherReader = File::Open(path, Access::Read, ShareMode::ReadWrite, Disposition::OpenExisting, &error);
    EXPECT_TRUE(otherReader.IsOpen());
}

TEST_F(FilesTest, CreateAlwaysNeverEmptiesAHeldFile) {
    const std::string path = folder_ + "/held";
    ASSERT_TRUE(WriteFileAtomically(path, "keep"));
    File holder = File::Open(path, Access::ReadWrite, ShareMode::None, Disposition::OpenExisting);
    ASSERT_TRUE(holder.IsOpen());
    FileError error = FileError::None;
    File other = File::Open(path, Access::ReadWrite, ShareMode::None, Disposition::CreateAlways, &error);
    EXPECT_EQ(error, FileError::Held);
    EXPECT_EQ(holder.Size(), 4);
}

TEST_F(FilesTest, OpenErrorsAreTold) {
    FileError error = FileError::None;
    EXPECT_FALSE(File::Open(folder_ + "/missing", Access::Read, ShareMode::Read, Disposition::OpenExisting, &error)
                     .IsOpen());
    EXPECT_EQ(error, FileError::NotFound);
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/there", "x"));
    EXPECT_FALSE(File::Open(folder_ + "/there", Access::ReadWrite, ShareMode::None, Disposition::CreateNew, &error)
                     .IsOpen());
    EXPECT_EQ(error, FileError::Exists);
}

TEST_F(FilesTest, ReadWriteTruncateAndMoveOver) {
    const std::string path = folder_ + "/data";
    File file = File::Open(path, Access::ReadWrite, ShareMode::None, Disposition::CreateAlways);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.WriteAt(10, "xyz", 3), 3);
    EXPECT_EQ(file.Size(), 13);
    char buffer[8] = {};
    EXPECT_EQ(file.ReadAt(10, buffer, 8), 3);  // short read at the end
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    EXPECT_TRUE(file.Truncate(11));
    EXPECT_EQ(file.Size(), 11);
    EXPECT_TRUE(file.Flush());
    file.Close();

    ASSERT_TRUE(WriteFileAtomically(folder_ + "/new", "fresh"));
    EXPECT_TRUE(MoveFileOver(folder_ + "/new", path));
    EXPECT_EQ(ReadWholeFile(path), "fresh");
    EXPECT_FALSE(FileExists(folder_ + "/new"));
}

// What the stream library reads from the same file: the plain way of reading it whole.
std::string ReadThroughStreams(const std::string& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    std::ostringstream buffer;
    if (opened) buffer << in.rdbuf();
    return buffer.str();
}

TEST_F(FilesTest, ReadingAWholeFileGivesWhatTheStreamsRead) {
    std::vector<std::string> paths;
    for (std::size_t size : {0u, 1u, 4095u, 65536u, 65537u, 300001u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + size);
        paths.push_back(folder_ + "/file" + std::to_string(size));
        ASSERT_TRUE(WriteFileAtomically(paths.back(), bytes));
    }
    // A file whose size the system does not know beforehand, a folder and a missing file.
    paths.insert(paths.end(), {"/proc/self/cmdline", folder_, folder_ + "/missing"});
    for (const std::string& path : paths) {
        bool opened = false;
        bool ok = !opened;
        const std::string expected = ReadThroughStreams(path, opened);
        EXPECT_EQ(ReadWholeFile(path, &ok), expected) << path;
        EXPECT_EQ(ok, opened) << path;
    }
}

TEST(Folders, FollowTheEnvironment) {
    setenv("XDG_DOCUMENTS_DIR", "/home/teacher/文書", 1);
    EXPECT_EQ(DocumentsFolder(), "/home/teacher/文書/Tallisk");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(SystemTempFolder(), "/var/tmp");
    unsetenv("TMPDIR");
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_GT(PhysicalMemorySize(), 1u << 20);
}

}  // namespace
}  // namespace tallisk::platform
