#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tallisk::platform {

// What the holder of an open file lets others do with it at the same time.  Implemented with
// advisory locks: only programs that ask for them (every instance of this program does) see them.
enum class ShareMode { None, Read, ReadWrite };
enum class Access { Read, ReadWrite };
enum class Disposition {
    OpenExisting,  // fail when missing
    OpenAlways,    // create when missing
    CreateAlways,  // create, or truncate an existing file
    CreateNew,     // fail when it exists
};
enum class FileError { None, NotFound, Held, AccessDenied, Exists, Failed };

// An open file with an explicit position.  Owns its descriptor and lock; closing releases both.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static File Open(const std::string& path, Access access, ShareMode share, Disposition disposition,
                     FileError* error = nullptr);
    // Opens like Open, trying again while another holder keeps the file locked.
    static File OpenWithRetries(const std::string& path, Access access, ShareMode share,
                                Disposition disposition, int tries, int delayMs, FileError* error = nullptr);

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    std::int64_t Size() const;
    // Whether `path` names this very file now: not when the file has been deleted or renamed since,
    // or another file has been put in its place.
    bool IsAt(const std::string& path) const;
    // Positioned reads and writes; they return the number of bytes moved, -1 on error.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) const;
    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    // Sets the end of the file (grows with zeros or cuts).
    bool Truncate(std::int64_t length);
    bool Flush();
    // False when the system reports that closing failed, or that a temporary file could not be
    // removed.
    bool Close();
    // A temporary file that was renamed into place must keep its new name when closed.
    void KeepOnClose() { deleteOnClose_ = false; }

private:
    friend File CreateTempFile(const std::string&, const std::string&, FileError*, std::string*);
    friend bool CommitReplacement(File&, const std::string&);
    int fd_ = -1;
    std::string path_;
    bool deleteOnClose_ = false;
};

// A new, uniquely named file in `folder` whose name starts with `prefix`, open for reading and
// writing, not shared, readable and writable by the user alone.  Closing removes it, unless its
// name no longer names it (another file moved onto that name stays).  `tried` receives the last
// name tried, for a message when none could be made.
File CreateTempFile(const std::string& folder, const std::string& prefix, FileError* error = nullptr,
                    std::string* tried = nullptr);

// Replacing a file by a rename, so that a failure leaves the old file as it was.  The new file is
// made beside the file that `path` names (through symbolic links, which stay links), filled by the
// caller and moved over it by CommitReplacement; until then closing it removes it.
File CreateReplacement(const std::string& path, FileError* error = nullptr);
// Gives the replacement the old file's owner (where allowed) and mode (execute bits that the
// replacement already has are kept; a new file gets the usual mode), writes it to the disk, moves
// it over the file `path` names and writes the folder to the disk.  False when the file could not
// be moved, or the move could not be written to the disk.
bool CommitReplacement(File& replacement, const std::string& path);

// Removes the replacements of the file `path` names that a save which never finished left beside
// it: files of CreateReplacement's pattern that no open handle holds.  Returns how many went.
int RemoveStaleReplacements(const std::string& path);

// Tests make the system fail as a full disk or a failing device would.  The hook hears every write,
// size change and flush of a File before it happens and answers the system error it fails with
// (ENOSPC, EIO...), or 0 to let it through; nothing of a failed write reaches the file.  It may
// also end the process there.  An empty hook removes it.
enum class FileOp { Write, Truncate, Flush };
using FileFaultHook =
    std::function<int(FileOp op, const std::string& path, std::int64_t offset, std::int64_t count)>;
void SetFileFaultHookForTest(FileFaultHook hook);

bool FileExists(const std::string& path);
// Whether the existing file could be opened for writing now, as a program that opens it does:
// FileError::Held when another holds it (a board another copy of the program has open).
FileError ProbeWritable(const std::string& path);
bool DirectoryExists(const std::string& path);
bool MakeDirectories(const std::string& path);
// Makes the folder and any missing folder above it with mode 0700.  True when `path` is then a
// folder (not a link) of this user's that nobody else may enter: a folder of ours that others could
// only read is closed first, one that others could write to is refused.
bool MakePrivateFolder(const std::string& path);
// Whether a file with a name of `nameLength` bytes could be made in the folder, as far as the
// folder's permissions and the length limits of paths tell; nothing is made.
bool CanCreateFileIn(const std::string& folder, std::size_t nameLength);
bool RemoveFile(const std::string& path);
// Renames `from` onto `to`, replacing `to` when it exists; atomic within one file system.
bool MoveFileOver(const std::string& from, const std::string& to);
// Writes `data` to `path` as a replacement (CreateReplacement), so the old file survives a failure.
bool WriteFileAtomically(const std::string& path, const std::string& data);
std::string ReadWholeFile(const std::string& path, bool* ok = nullptr);

// Folders of the program.
std::string ProgramFilePath();       // the running executable
std::string ProgramFolder();         // its folder
std::string UserDocumentsFolder();   // the user's documents folder (XDG)
std::string DocumentsFolder();       // "Tallisk" under the user's documents folder
std::string SystemTempFolder();      // $TMPDIR or /tmp
std::string DefaultProgramTempFolder();  // the program's own folder under the system's
std::string ConfigFolder();          // $XDG_CONFIG_HOME/tallisk
// $XDG_RUNTIME_DIR/tallisk (without XDG_RUNTIME_DIR under a folder of the user's own in the
// system's temporary folder), every folder made with mode 0700; empty when the folder is not a
// private one of this user's.
std::string RuntimeFolder();

std::uint64_t PhysicalMemorySize();

}  // namespace tallisk::platform
