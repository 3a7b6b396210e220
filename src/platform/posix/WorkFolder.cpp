#include "platform/WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Files.h"
#include "platform/InstanceLock.h"

namespace tallisk::platform {
namespace {

constexpr char kPrefix[] = "tallisk-work-";
constexpr std::size_t kPrefixSize = sizeof kPrefix - 1;

// Each folder has a lock of its own, named after the random part of its name.
std::string LockNameOf(const std::string& folderName) { return "work-" + folderName.substr(kPrefixSize); }

bool IsOwnFolder(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes the files in the folder and the folder, never following a link.
void RemoveFolderAndFiles(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) ::unlinkat(fd, name.c_str(), 0);
    ::closedir(dir);
    ::rmdir(path.c_str());
}

}  // namespace

WorkFolder::WorkFolder(std::string path, std::unique_ptr<InstanceLock> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

// The folder goes before its lock, so that no other instance ever finds it unlocked while it is
// still this one's.
WorkFolder::~WorkFolder() { RemoveFolderAndFiles(path_); }

std::unique_ptr<WorkFolder> WorkFolder::Create(const std::string& base) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = base + "/" + kPrefix + "XXXXXX";
        if (!::mkdtemp(pattern.data())) return nullptr;
        struct stat made {};
        if (!IsOwnFolder(pattern, made)) return nullptr;
        const std::string name = pattern.substr(base.size() + 1);
        auto lock = InstanceLock::Acquire(LockNameOf(name));
        // Until the lock is ours, another instance's clean-up may take the new folder for an
        // abandoned one: then it is gone, or the lock is that instance's, and we try again.
        struct stat now {};
        if (lock && IsOwnFolder(pattern, now) && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
            return std::unique_ptr<WorkFolder>(new WorkFolder(pattern, std::move(lock)));
        ::rmdir(pattern.c_str());
    }
    return nullptr;
}

std::string WorkFolderBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && DirectoryExists(runtime)) return runtime;
    return SystemTempFolder();
}

int RemoveAbandonedWorkFolders(const std::string& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return 0;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > kPrefixSize && name.compare(0, kPrefixSize, kPrefix) == 0) names.push_back(name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = base + "/" + name;
        struct stat st {};
        if (!IsOwnFolder(path, st)) continue;
        // A lock we can take belongs to no running instance; holding it while the folder goes keeps
        // a new instance from picking the same name meanwhile.  Letting it go removes its file.
        if (auto lock = InstanceLock::Acquire(LockNameOf(name))) {
            RemoveFolderAndFiles(path);
            ++removed;
        }
    }
    return removed;
}

}  // namespace tallisk::platform
