/*
 * Holds the program's file work: an open file that carries its own lock, saves that replace a file
 * by one rename, and the folders for settings, documents, temporary and runtime data. File::Open
 * takes an flock before it empties anything, so programs that open files this way respect each
 * other's holds. A save runs CreateReplacement, WriteAt and then CommitReplacement; until the
 * commit has renamed it the replacement deletes itself on Close, and RemoveStaleReplacements
 * collects what a crash leaves behind. Writes, truncations and flushes of a File first ask a
 * shared test hook, which can make them fail.
 */
#include "platform/Files.h"
#include "platform/PrivateFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/Clock.h"

namespace tallisk::platform {
namespace {

// Built on first use, so it is ready however early another file's start-up code touches it.
FileFaultHook& FaultHook() {
    static FileFaultHook hook;
    return hook;
}

// The error a test makes this operation fail with, set in errno; 0 when it may go ahead.
int InjectedFault(FileOp op, const std::string& path, std::int64_t offset, std::int64_t count) {
    const FileFaultHook& hook = FaultHook();
    if (!hook) return 0;
    const int error = hook(op, path, offset, count);
    if (error != 0) errno = error;
    return error;
}

// A path that leads through a plain file (ENOTDIR) names nothing, so it counts as not found.
// EWOULDBLOCK is what a lock refused under LOCK_NB gives.
FileError ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR: return FileError::NotFound;
        case EACCES:
        case EPERM:
        case EROFS: return FileError::AccessDenied;
        case EEXIST: return FileError::Exists;
        case EWOULDBLOCK: return FileError::Held;
        default: return FileError::Failed;
    }
}

// A holder that writes and lets nobody else write takes the lock alone; readers and
// holders that share writing take it shared.
int LockFor(Access access, ShareMode share) {
    // Two holders conflict as soon as one of them has the exclusive lock. A writer that lets
    // others read thus shuts out readers that come through Open as well.
    if (share == ShareMode::None) return LOCK_EX;
    if (access == Access::ReadWrite && share != ShareMode::ReadWrite) return LOCK_EX;
    return LOCK_SH;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "/tmp"); }

// "a" gives ".", "/a" gives "/" and "/b/c" gives "/b".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, following symbolic links (a link to a missing file names that
// missing file).
std::string ResolveLinks(const std::string& path) {
    std::string resolved = path;
    // The limit ends a circle of links; the path reached by then is returned.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char target[PATH_MAX];
        // readlink adds no terminating null, so the length it returns marks the end of the text.
        const ssize_t n = ::readlink(resolved.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        const std::string link(target, static_cast<std::size_t>(n));
        // A relative link counts from the folder the link lies in: "/a/b" pointing to "../c"
        // becomes "/a/../c".
        resolved = link.front() == '/' ? link : FolderOf(resolved) + "/" + link;
    }
    return resolved;
}

// The process's file-creation mask, read without changing it.
mode_t CreationMask() {
    // Reading the mask here leaves it untouched for other threads; setting it and putting it back
    // is just the fallback where this file has no such line.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Makes every missing folder of the path with the mode (less the creation mask).
bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Starting one past the last slash yields each prefix in turn: "/a/b/c" gives "/a", "/a/b"
        // and at last the whole path, when find returns npos.
        pos = path.find('/', pos + 1);
        const std::string partial = path.substr(0, pos);
        struct stat st {};
        if (partial.empty() || (::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) continue;
        // Another process may have made the folder since the check. EEXIST also comes when a plain
        // file has the name, so callers check the final path themselves.
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A rename lasts through a crash only once the folder that holds the name has been flushed too.
bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Takes the quotes off before it looks for the variable, so "$HOME/Documents" in quotes becomes
// the home folder followed by /Documents.
std::string Unquote(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    const std::string home = "$HOME";
    if (s.compare(0, home.size(), home) == 0) s = HomeFolder() + s.substr(home.size());
    return s;
}

}  // namespace

File::~File() { Close(); }

// The source is left closed, so its destructor neither closes the descriptor nor deletes the file
// a second time.
File::File(File&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), deleteOnClose_(other.deleteOnClose_) {
    other.fd_ = -1;
    other.deleteOnClose_ = false;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Releases the file held so far, lock and delete-on-close included, before its members are
        // overwritten.
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        deleteOnClose_ = other.deleteOnClose_;
        other.fd_ = -1;
        other.deleteOnClose_ = false;
    }
    return *this;
}

// Opens, rules out folders, locks without waiting, and only then truncates. A failure returns a
// closed File and puts the reason in error, Held when another holder's lock is in the way.
File File::Open(const std::string& path, Access access, ShareMode share, Disposition disposition,
                FileError* error) {
    File file;
    // The flock belongs to the open file and not to the process, so a child program that inherited
    // the descriptor would keep the lock alive; O_CLOEXEC prevents that.
    int flags = O_CLOEXEC | (access == Access::ReadWrite ? O_RDWR : O_RDONLY);
    switch (disposition) {
        case Disposition::OpenExisting: break;
        case Disposition::OpenAlways: flags |= O_CREAT; break;
        case Disposition::CreateAlways: flags |= O_CREAT; break;
        case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        if (error) *error = ErrorFromErrno(errno);
        return file;
    }
    // A folder opens for reading, but it is no file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) *error = FileError::Failed;
        return file;
    }
    if (::flock(fd, LockFor(access, share) | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (error) *error = err == EWOULDBLOCK ? FileError::Held : ErrorFromErrno(err);
        return file;
    }
    // Truncate only once the lock is ours, so a held file is never emptied.
    if (disposition == Disposition::CreateAlways && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        if (error) *error = ErrorFromErrno(err);
        return file;
    }
    file.fd_ = fd;
    file.path_ = path;
    if (error) *error = FileError::None;
    return file;
}

// Tries again just while the file is held; any other outcome returns at once. Three tries with a
// delay of 100 sleep 200 ms at most, and a count below 1 still makes one try.
File File::OpenWithRetries(const std::string& path, Access access, ShareMode share, Disposition disposition,
                           int tries, int delayMs, FileError* error) {
    FileError last = FileError::Failed;
    for (int attempt = 0; attempt < (tries < 1 ? 1 : tries); ++attempt) {
        // The sleep goes through the installed clock, so a replaced clock decides how long it
        // takes.
        if (attempt > 0) CurrentClock().SleepMs(delayMs);
        File file = Open(path, access, share, disposition, &last);
        if (file.IsOpen() || last != FileError::Held) {
            if (error) *error = last;
            return file;
        }
    }
    if (error) *error = last;
    return File();
}

std::int64_t File::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

// Compares device and inode rather than names, which shows whether the path still leads to the
// open file after something was renamed over it.
bool File::IsAt(const std::string& path) const {
    struct stat open {};
    struct stat named {};
    if (fd_ < 0 || ::fstat(fd_, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Fewer bytes than asked for mean the end of the file. An error gives -1 even if some bytes had
// already arrived in the buffer.
std::int64_t File::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) const {
    if (fd_ < 0 || offset < 0 || count < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Unlike ReadAt, an error after some bytes were written returns their number, so callers must
// compare the result with count to know that all of it was stored.
std::int64_t File::WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) {
    if (fd_ < 0 || offset < 0 || count < 0) return -1;
    // Asked before the first byte goes out, so an injected failure leaves the file unchanged.
    if (InjectedFault(FileOp::Write, path_, offset, count) != 0) return -1;
    const auto* in = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        done += n;
    }
    return done;
}

bool File::Truncate(std::int64_t length) {
    return fd_ >= 0 && length >= 0 && InjectedFault(FileOp::Truncate, path_, length, 0) == 0 &&
           ::ftruncate(fd_, length) == 0;
}

bool File::Flush() { return fd_ >= 0 && InjectedFault(FileOp::Flush, path_, 0, 0) == 0 && ::fsync(fd_) == 0; }

// Deletes a file marked for it while the lock is still held, then closes. A second call does
// nothing and returns true.
bool File::Close() {
    if (fd_ < 0) return true;
    bool ok = true;
    if (deleteOnClose_) {
        // Only the file this handle holds goes: a file that was moved onto its name stays.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) != 0)
            ok = false;
        else if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                 named.st_ino == held.st_ino)
            ok = ::unlink(path_.c_str()) == 0;
    }
    // The descriptor is gone even when close reports an interruption.
    if (::close(fd_) != 0 && errno != EINTR) ok = false;
    fd_ = -1;
    deleteOnClose_ = false;
    return ok;
}

// Makes a new locked file that deletes itself on close, under a random name. A name already taken
// leads to another try, up to 100 in all; other errors from open end the search. tried receives
// the last path attempted.
File CreateTempFile(const std::string& folder, const std::string& prefix, FileError* error,
                    std::string* tried) {
    static std::mt19937_64 rng{std::random_device{}()};
    File file;
    FileError last = FileError::Failed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Four upper-case hexadecimal digits, from 0000.tmp to FFFF.tmp. RemoveStaleReplacements
        // recognises exactly this form, so the two must change together.
        std::snprintf(name, sizeof name, "%04X.tmp", static_cast<unsigned>(rng() & 0xFFFF));
        const std::string path = folder + "/" + prefix + name;
        if (tried) *tried = path;
        // O_EXCL refuses a name that exists, even a dangling link, and 0600 keeps the content from
        // other users until a commit sets the final mode.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            last = ErrorFromErrno(errno);
            if (last != FileError::Exists) break;
            continue;
        }
        // Nobody but a cleaner of stale files can know the new name yet, so the lock is ours at
        // once; a cleaner that took the file before the lock has removed the name: try another.
        ::flock(fd, LOCK_EX | LOCK_NB);
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        file.fd_ = fd;
        file.path_ = path;
        file.deleteOnClose_ = true;
        break;
    }
    if (error) *error = file.IsOpen() ? FileError::None : last;
    return file;
}

// Puts the replacement beside the file the path finally names, as rename works only within one
// file system, and the link itself stays a link. For "notes.txt" the name looks like
// ".notes.txt-1A2B.tmp".
File CreateReplacement(const std::string& path, FileError* error) {
    const std::string target = ResolveLinks(path);
    return CreateTempFile(FolderOf(target), "." + BaseNameOf(target) + "-", error);
}

// Gives the finished replacement the old file's owner and mode, flushes it and renames it over the
// target. The data must be written completely before this call.
bool CommitReplacement(File& replacement, const std::string& path) {
    if (!replacement.IsOpen()) return false;
    const std::string target = ResolveLinks(path);
    struct stat mine {};
    if (::fstat(replacement.fd_, &mine) != 0) return false;
    // Execute bits already set on the replacement are added to the old mode: 0111 with an old 0644
    // gives 0755.
    const mode_t execute = mine.st_mode & 0111;
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        if (old.st_uid != mine.st_uid || old.st_gid != mine.st_gid) {
            // Handing a file to another owner usually needs privileges. Where that fails, the
            // group alone is tried, and its failure does not stop the save.
            if (::fchown(replacement.fd_, old.st_uid, old.st_gid) != 0)
                (void)::fchown(replacement.fd_, static_cast<uid_t>(-1), old.st_gid);
        }
        mode = (old.st_mode & 07777) | execute;
    } else {
        // A file that did not exist gets the mode an ordinary creation would give, 0644 under a
        // mask of 022.
        mode = (0666 & ~CreationMask()) | execute;
    }
    // The flush comes before the rename, or a crash could leave the target's name on a file whose
    // data never reached the disk. The mode is set by then too, so the file appears under its name
    // with it.
    if (::fchmod(replacement.fd_, mode) != 0 || !replacement.Flush() ||
        ::rename(replacement.path_.c_str(), target.c_str()) != 0)
        return false;
    // path_ is about to name the target, and a Close that still deleted would remove the file just
    // saved.
    replacement.KeepOnClose();
    replacement.path_ = target;
    // False here means the new file is already in place, but its name may not outlast a crash.
    return SyncFolder(FolderOf(target));
}

// Returns how many leftovers it removed, 0 also when the folder cannot be read.
int RemoveStaleReplacements(const std::string& path) {
    const std::string target = ResolveLinks(path);
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + BaseNameOf(target) + "-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const auto ours = [&prefix](const std::string& name) {
        // The prefix, four upper-case hexadecimal digits and ".tmp", as CreateTempFile names them.
        if (name.size() != prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return false;
        for (std::size_t i = prefix.size(); i < prefix.size() + 4; ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'A' || name[i] > 'F'))
                return false;
        return true;
    };
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!ours(name)) continue;
        const std::string stale = folder + "/" + name;
        // O_NOFOLLOW refuses a link under such a name, and O_NONBLOCK keeps the open from hanging
        // on a pipe.
        const int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A save in progress holds its replacement locked; only a file nobody holds is left over,
        // and only the file just locked may go (not one moved onto the name meanwhile).
        struct stat held {};
        struct stat named {};
        // The lock comes before the look at the name, and CreateTempFile uses the same order.
        // Whichever side locks second then sees that the file is in use or that its name is gone.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(stale.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(stale.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// An empty hook turns the injected faults off again.
void SetFileFaultHookForTest(FileFaultHook hook) { FaultHook() = std::move(hook); }

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens as a writer that shares reading, so it takes the exclusive lock for a moment and reports
// Held if anybody has the file locked. It creates nothing and changes no content.
FileError ProbeWritable(const std::string& path) {
    FileError error = FileError::None;
    const File probe =
        File::Open(path, Access::ReadWrite, ShareMode::Read, Disposition::OpenExisting, &error);
    return probe.IsOpen() ? FileError::None : error;
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The second check catches a plain file standing where the last folder should be.
bool MakeDirectories(const std::string& path) { return MakeFolders(path, 0777) && DirectoryExists(path); }

// Accepts a folder only if it is a real one, not a link, and belongs to this user. Mode 0700
// passes, 0755 is narrowed to 0700, and 0775 or 1777 is refused.
bool MakePrivateFolder(const std::string& path) {
    if (!MakeFolders(path, 0700)) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) == 0) return true;
    // Others may have put things into a folder they could write to: refuse it rather than adopt it.
    if ((st.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0) return false;
    return ::chmod(path.c_str(), 0700) == 0 && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & 077) == 0;
}

bool CanCreateFileIn(const std::string& folder, std::size_t nameLength) {
    // PATH_MAX counts the terminating null, hence the >=: with a limit of 4096, a folder of 4000
    // characters and a name of 95 are already too long.
    if (nameLength > NAME_MAX || folder.size() + 1 + nameLength >= PATH_MAX) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool MoveFileOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

// Readers of the path see the old content or the new, never a part, since the data goes to a
// separate file first. A short write counts as a failure.
bool WriteFileAtomically(const std::string& path, const std::string& data) {
    File replacement = CreateReplacement(path);
    // On a failure closing removes the replacement.
    return replacement.IsOpen() &&
           replacement.WriteAt(0, data.data(), static_cast<std::int64_t>(data.size())) ==
               static_cast<std::int64_t>(data.size()) &&
           CommitReplacement(replacement, path);
}

// Writes in place, so a failure midway leaves a shortened file behind, and refuses a path whose
// last part is a link.
bool WritePrivateFile(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only to a file it creates; this narrows an existing one
    // before any data goes in.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // close stands first so that it runs even after a failed write.
    return ::close(fd) == 0 && ok;
}

std::string ReadWholeFile(const std::string& path, bool* ok) {
    if (ok) *ok = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // Straight into the string at the size the file has; a file that changes meanwhile is read to
    // its end all the same.  As before, a file that opens counts as read, up to what can be read.
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t used = 0;
    char more[65536];
    for (;;) {
        // While the buffer has unfilled room, reads go straight into it. Once it is full, or if
        // the file reported size 0 as those under /proc do, reads go through more until the end
        // shows.
        const bool inside = used < bytes.size();
        const ssize_t n =
            inside ? ::read(fd, bytes.data() + used, bytes.size() - used) : ::read(fd, more, sizeof more);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Here used equals bytes.size(), so appending puts the new bytes exactly where the reading
        // stopped.
        if (!inside) bytes.append(more, static_cast<std::size_t>(n));
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the unfilled zeros if the file shrank: of 100 bytes expected and 60 read, 60
    // remain.
    bytes.resize(used);
    if (ok) *ok = true;
    return bytes;
}

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string ProgramFolder() {
    const std::string exe = ProgramFilePath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The environment comes first, then the first matching line of the user-dirs file, then Documents
// under the home folder.
std::string UserDocumentsFolder() {
    if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env) return env;
    const std::string config = EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config");
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) == 0) return Unquote(line.substr(key.size()));
    }
    return HomeFolder() + "/Documents";
}

std::string DocumentsFolder() { return UserDocumentsFolder() + "/Tallisk"; }

std::string SystemTempFolder() {
    // Trailing slashes are taken off, but a lone "/" stays.
    std::string folder = EnvOr("TMPDIR", "/tmp");
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string DefaultProgramTempFolder() {
    // The user number keeps the folders of several users apart in a shared temporary folder.
    return SystemTempFolder() + "/tallisk-" + std::to_string(static_cast<unsigned>(::getuid()));
}

std::string ConfigFolder() { return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config") + "/tallisk"; }

// Returns an empty string when no folder private to this user can be had, so callers must check
// before they build a path from it.
std::string RuntimeFolder() {
    std::string base = EnvOr("XDG_RUNTIME_DIR", "");
    // The stand-in lies at a name anyone can guess: it must be ours and closed to others.
    if (base.empty()) {
        base = DefaultProgramTempFolder() + "-run";
        if (!MakePrivateFolder(base)) return {};
    }
    const std::string folder = base + "/tallisk";
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::uint64_t PhysicalMemorySize() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Both factors are widened before multiplying, as the product can exceed a 32-bit long. A
    // result of 0 means the size is unknown.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace tallisk::platform
