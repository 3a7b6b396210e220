#pragma once
#include <cstdint>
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
    // Positioned reads and writes; they return the number of bytes moved, -1 on error.
    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) const;
    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count);
    // Sets the end of the file (grows with zeros or cuts).
    bool Truncate(std::int64_t length);
    bool Flush();
    void Close();
    // A temporary file that was renamed into place must keep its new name when closed.
    void KeepOnClose() { deleteOnClose_ = false; }

private:
    friend File CreateTempFile(const std::string&, const std::string&, FileError*);
    int fd_ = -1;
    std::string path_;
    bool deleteOnClose_ = false;
};

// A new, uniquely named file in `folder` whose name starts with `prefix`, open for reading and
// writing, not shared.  It is removed when it is closed (and never outlives the process's handle).
File CreateTempFile(const std::string& folder, const std::string& prefix, FileError* error = nullptr);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool MakeDirectories(const std::string& path);
bool RemoveFile(const std::string& path);
// Renames `from` onto `to`, replacing `to` when it exists; atomic within one file system.
bool MoveFileOver(const std::string& from, const std::string& to);
// Writes `data` to `path` through a temporary sibling and a rename, so the old file survives a failure.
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
std::string RuntimeFolder();         // $XDG_RUNTIME_DIR/tallisk, made with mode 0700

std::uint64_t PhysicalMemorySize();

}  // namespace tallisk::platform
