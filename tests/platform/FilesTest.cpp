/*
 * Exercises the file layer against a real file system, with a fresh folder under /tmp for each
 * FilesTest case. Files are made through the layer, then looked at from outside it with lstat,
 * plain open or the stream library, so that its answers are held against what the system says. The
 * cases cover temporary files, replacement by rename, private folders, sharing between open
 * handles and reading whole files. Some of them change the umask or the environment, which belong
 * to the whole process.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "platform/FileMode.h"
#include "platform/Files.h"
#include "platform/headless/Headless.h"

namespace tallisk::platform {
namespace {

using test::ScopedEnv;

// Uses lstat, so a symbolic link is reported as itself and not as the file it names; the S_ISLNK
// check on a replaced link depends on that. If lstat fails, the test is marked as failed and the
// zeroed struct is returned.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and is copied to folder_ only afterwards.
        char pattern[] = "/tmp/tallisk-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(FilesTest, TemporaryFileIsTheUsersAloneAndVanishesWhenClosed) {
    File temp = CreateTempFile(folder_, "KXR");
    ASSERT_TRUE(temp.IsOpen());
    const std::string path = temp.Path();
    EXPECT_EQ(path.rfind(folder_ + "/KXR", 0), 0u);
    EXPECT_EQ(StatOf(path).st_mode & 0777, 0600u);
    EXPECT_EQ(temp.WriteAt(0, "abc", 3), 3);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(temp.Close());
    EXPECT_FALSE(FileExists(path));
}

TEST_F(FilesTest, ClosingATemporaryFileLeavesAFileMovedOntoItsName) {
    File temp = CreateTempFile(folder_, "KXR");
    ASSERT_TRUE(temp.IsOpen());
    const std::string path = temp.Path();
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/other", "someone else's"));
    // The rename puts another file under the temporary file's name while the temporary file is
    // still open. Close therefore can't go by the name alone: removing whatever stands there would
    // delete the other file.
    ASSERT_TRUE(MoveFileOver(folder_ + "/other", path));
    EXPECT_TRUE(temp.Close());
    EXPECT_EQ(ReadWholeFile(path), "someone else's");
}

// The look at a folder before anything is made in it agrees with what making a file there does.
TEST_F(FilesTest, WhetherAFileCanBeMadeInAFolderIsToldWithoutMakingIt) {
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/plain", "x"));
    struct Case {
        const char* what;
        std::string folder;
        std::size_t nameLength;
    };
    // One character too many for a path: folder_ has 25 characters, the slash is one and the d's
    // are 4096 - 25 = 4071, which makes 4097, while Linux allows 4096 with the closing zero byte.
    const std::string tooLong = folder_ + "/" + std::string(4096 - folder_.size(), 'd');
    // The second number is the length of the file name to be tried. 256 is one more than the 255
    // bytes Linux file systems commonly allow.
    const Case cases[] = {
        {"a folder of ours", folder_, 11},
        {"a missing folder", folder_ + "/missing", 11},
        {"a file in a folder's place", folder_ + "/plain", 11},
        {"a name past the limit of names", folder_, 256},
        {"a path past the limit of paths", tooLong, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = c.folder + "/" + std::string(c.nameLength, 'n');
        // The real open decides what is expected, so no answer is written into the table. O_EXCL
        // makes sure that success means a new file, and that file is removed again before
        // CanCreateFileIn is asked.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) ::close(fd), ::unlink(name.c_str());
        EXPECT_EQ(CanCreateFileIn(c.folder, c.nameLength), fd >= 0);
    }
    EXPECT_FALSE(FileExists(folder_ + "/" + std::string(11, 'n')));
}

TEST_F(FilesTest, AFolderDoesNotOpenAsAFile) {
    // Linux lets open(2) take a folder for reading and refuses only writing, so the Read case
    // needs a check of its own in File::Open. The error starts as None, so Failed must come from
    // the call.
    for (const Access access : {Access::Read, Access::ReadWrite}) {
        FileError error = FileError::None;
        EXPECT_FALSE(
            File::Open(folder_, access, ShareMode::Read, Disposition::OpenExisting, &error).IsOpen());
        EXPECT_EQ(error, FileError::Failed);
    }
}

// A replacement takes the old file's place the way the old file stood: its mode, its owner, and
// behind a symbolic link the file the link names.
TEST_F(FilesTest, AReplacementKeepsModeOwnerAndLinks) {
    const std::string path = folder_ + "/board.jpeg";
    ASSERT_TRUE(WriteFileAtomically(path, "old"));
    // 0640 is neither the 0600 of a private temporary file nor the 0644 a new file gets under the
    // usual umask, so only a mode copied from the old file passes.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Giving the file away needs the right to; without it the owner check is moot.
    const bool givenAway = ::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    if (givenAway) {
        EXPECT_EQ(StatOf(path).st_uid, 65534u);
        EXPECT_EQ(StatOf(path).st_gid, 65534u);
    }

    ASSERT_EQ(::mkdir((folder_ + "/real").c_str(), 0700), 0);
    const std::string target = folder_ + "/real/lesson.jpeg";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    const std::string link = folder_ + "/link.jpeg";
    // The link's target is relative, and the system resolves it from the folder the link lies in,
    // not from the working folder. CreateReplacement and CommitReplacement must do the same to
    // reach the file.
    ASSERT_EQ(::symlink("real/lesson.jpeg", link.c_str()), 0);
    File replacement = CreateReplacement(link);
    ASSERT_TRUE(replacement.IsOpen());
    EXPECT_EQ(replacement.Path().rfind(folder_ + "/real/", 0), 0u) << "made beside the file, for the rename";
    ASSERT_EQ(replacement.WriteAt(0, "through the link", 16), 16);
    ASSERT_TRUE(CommitReplacement(replacement, link));
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_EQ(ReadWholeFile(target), "through the link");
    // Once committed, the handle goes by the target's name. Close must then leave that name alone,
    // unlike Close on a temporary file, or the new content would be lost.
    EXPECT_EQ(replacement.Path(), folder_ + "/real/lesson.jpeg");
    // Nothing is left beside the file.
    EXPECT_TRUE(replacement.Close());
    EXPECT_TRUE(FileExists(target));
}

TEST_F(FilesTest, ANewFileGetsTheUsualModeAndKeepsTheExecuteBitsItWasGiven) {
    // The expected modes follow from this mask: 0666 without 022 is 0644, and with the execute
    // bits 0777 without 022 is 0755. The caller's mask is put back at the end.
    const mode_t mask = ::umask(022);
    const std::string plain = folder_ + "/plain";
    ASSERT_TRUE(WriteFileAtomically(plain, "x"));
    EXPECT_EQ(StatOf(plain).st_mode & 07777, 0644u);

    const std::string program = folder_ + "/program";
    File replacement = CreateReplacement(program);
    ASSERT_TRUE(replacement.IsOpen());
    // The execute bits are set on the replacement before it is committed. No old file lends its
    // mode here, so the commit has to keep them while it widens the rest to the usual mode.
    ASSERT_TRUE(MakeExecutable(replacement.Path()));
    ASSERT_TRUE(CommitReplacement(replacement, program));
    EXPECT_EQ(StatOf(program).st_mode & 07777, 0755u);
    ::umask(mask);
}

TEST_F(FilesTest, PrivateFoldersAreMadeClosedAndOthersAreRefused) {
    const std::string deep = folder_ + "/a/b/c";
    ASSERT_TRUE(MakePrivateFolder(deep));
    // The folders made on the way are closed as well, not just the last one.
    for (const std::string& made : {folder_ + "/a", folder_ + "/a/b", deep})
        EXPECT_EQ(StatOf(made).st_mode & 0777, 0700u) << made;
    EXPECT_TRUE(MakePrivateFolder(deep));  // found as made

    const std::string readable = folder_ + "/readable";
    ASSERT_EQ(::mkdir(readable.c_str(), 0700), 0);
    // A separate chmod is needed because the umask cuts the mode given to mkdir but not the one
    // given to chmod. Others can read this folder but not write to it, so it is accepted and
    // tightened to 0700.
    ASSERT_EQ(::chmod(readable.c_str(), 0755), 0);
    EXPECT_TRUE(MakePrivateFolder(readable));
    EXPECT_EQ(StatOf(readable).st_mode & 0777, 0700u);

    const std::string writable = folder_ + "/writable";
    ASSERT_EQ(::mkdir(writable.c_str(), 0700), 0);
    // Where others may write, they may already have put something in, so the folder is refused
    // instead of tightened, and its mode stays as it was.
    ASSERT_EQ(::chmod(writable.c_str(), 01777), 0);
    EXPECT_FALSE(MakePrivateFolder(writable));
    EXPECT_EQ(StatOf(writable).st_mode & 07777, 01777u);

    const std::string link = folder_ + "/link";
    // The link leads to a folder that was accepted above, so the refusal can only be due to the
    // link itself.
    ASSERT_EQ(::symlink(deep.c_str(), link.c_str()), 0);
    EXPECT_FALSE(MakePrivateFolder(link));
    ASSERT_TRUE(WriteFileAtomically(folder_ + "/file", "x"));
    EXPECT_FALSE(MakePrivateFolder(folder_ + "/file"));

    const std::string foreign = folder_ + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    // Only root can give a folder away; for other users this check is passed over.
    if (::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(MakePrivateFolder(foreign));
    }
}

TEST_F(FilesTest, TheRuntimeFolderAndItsStandInAreClosedToOthers) {
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", (folder_ + "/run").c_str());
        EXPECT_EQ(RuntimeFolder(), folder_ + "/run/tallisk");
        EXPECT_EQ(StatOf(folder_ + "/run").st_mode & 0777, 0700u);
        EXPECT_EQ(StatOf(folder_ + "/run/tallisk").st_mode & 0777, 0700u);
    }
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv temp("TMPDIR", folder_.c_str());
    // The stand-in lies where anyone could have made it first.
    const std::string standIn = DefaultProgramTempFolder() + "-run";
    ASSERT_EQ(standIn.rfind(folder_ + "/", 0), 0u);
    ASSERT_EQ(::mkdir(standIn.c_str(), 0755), 0);
    EXPECT_EQ(RuntimeFolder(), standIn + "/tallisk");
    EXPECT_EQ(StatOf(standIn).st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(standIn + "/tallisk").st_mode & 0777, 0700u);
    ASSERT_EQ(::chmod(standIn.c_str(), 0777), 0);
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(FilesTest, HeldFileIsReportedAsHeld) {
    const std::string path = folder_ + "/board.jpg";
    FileError error = FileError::Failed;
    File writer = File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::CreateAlways, &error);
    ASSERT_TRUE(writer.IsOpen());

    // The writer shares reading only, so a second handle that wants to write is turned away.
    File second = File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::OpenExisting, &error);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(error, FileError::Held);

    // Retries wait on the installed clock, not on the wall clock.
    HeadlessUi ui;
    // Asking only to read doesn't help: share mode Read on this side leaves no room for the writer
    // that is still open.
    File retried = File::OpenWithRetries(path, Access::Read, ShareMode::Read, Disposition::OpenExisting, 10, 100,
                                         &error);
    EXPECT_FALSE(retried.IsOpen());
    EXPECT_EQ(error, FileError::Held);
    // Ten tries have nine waits between them; there is none after the last.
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
    // An open that truncates at once, as O_TRUNC does, would empty the file before the hold is
    // noticed. The four bytes of "keep" must still be there after the refusal.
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
    // Writing three bytes at offset 10 of an empty file makes it 13 long; the ten bytes before
    // them read as zeros.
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
    // Inserting an empty stream buffer sets the fail bit on the output, which does no harm here,
    // as str() still gives an empty string.
    if (opened) buffer << in.rdbuf();
    return buffer.str();
}

TEST_F(FilesTest, ReadingAWholeFileGivesWhatTheStreamsRead) {
    std::vector<std::string> paths;
    // The sizes lie at and around likely buffer limits: 4095 is one below 4096, and 65536 and
    // 65537 are 64 KiB and one byte more.
    for (std::size_t size : {0u, 1u, 4095u, 65536u, 65537u, 300001u}) {
        std::string bytes(size, '\0');
        // Neighbouring bytes differ by 131 modulo 256, so a lost or shifted byte shows up. The
        // file of 4095 bytes starts with 255, then 130.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + size);
        paths.push_back(folder_ + "/file" + std::to_string(size));
        ASSERT_TRUE(WriteFileAtomically(paths.back(), bytes));
    }
    // A file whose size the system does not know beforehand, a folder and a missing file.
    paths.insert(paths.end(), {"/proc/self/cmdline", folder_, folder_ + "/missing"});
    for (const std::string& path : paths) {
        bool opened = false;
        // Starts as true, so the missing file passes only if ReadWholeFile sets it to false.
        bool ok = !opened;
        const std::string expected = ReadThroughStreams(path, opened);
        EXPECT_EQ(ReadWholeFile(path, &ok), expected) << path;
        EXPECT_EQ(ok, opened) << path;
    }
}

TEST(Folders, FollowTheEnvironment) {
    {
        const ScopedEnv documents("XDG_DOCUMENTS_DIR", "/home/teacher/文書");
        EXPECT_EQ(DocumentsFolder(), "/home/teacher/文書/Tallisk");
    }
    {
        const ScopedEnv temp("TMPDIR", "/var/tmp/");
        // The slash at the end of TMPDIR is dropped, so a name can be added after one slash.
        EXPECT_EQ(SystemTempFolder(), "/var/tmp");
    }
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_GT(PhysicalMemorySize(), 1u << 20);
}

}  // namespace
}  // namespace tallisk::platform
