/*
 * Brings a URL into a file so that the target name ends up on nothing but a complete download. The
 * body is written to a randomly named file in the target's folder, which is renamed over the
 * target at the end and removed on the other ways out. For dropped links this runs on a worker
 * thread while the caller polls it and drives the progress dialog. The two threads share the
 * outcome under a mutex, and the cancel flag and byte counts as atomics.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "common/MsgBox.h"
#include "net/ConnectToNet.h"

namespace tallisk {
namespace {

constexpr std::int64_t kDownloadCap = std::int64_t{64} << 20;
constexpr int kWaitStepMs = 50;

// A bare file name gives ".", and "/a" gives "/" rather than an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file made for writing beside the target, removed again unless it was kept.
class TPartialFile {
public:
    explicit TPartialFile(const std::string& target) {
        // Created new and exclusively (never through a planted file or link), with the mode any
        // file the user saves gets.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
            path_ = FolderOf(target) + "/.tallisk-download-" + suffix;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            // Only a name already taken is worth another try; an error such as a missing folder
            // would repeat for each suffix.
            if (fd_ < 0 && errno != EEXIST) break;
        }
        // With the path empty the destructor unlinks nothing, so a file that this object did not
        // create stays.
        if (fd_ < 0) path_.clear();
    }
    ~TPartialFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    bool Opened() const { return fd_ >= 0; }
    // The system may take only part of a piece, so the loop goes on with the rest. A false result
    // ends the transfer through the sink.
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Puts the file in the target's place; false leaves the target as it was.
    bool Keep(const std::string& target) {
        // The contents must reach the disk before the rename, or a crash could leave the target's
        // name on an incomplete file.
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            return false;
        }
        fd_ = -1;
        if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
        // The file now bears the target's name; a path left here would make the destructor unlink
        // it.
        path_.clear();
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

bool HttpDownloadToFile(const std::string& url, const std::string& path, const std::atomic<bool>* cancel,
                        const std::function<void(std::int64_t, std::int64_t)>& progress) {
    if (url.rfind("http:", 0) != 0 && url.rfind("https:", 0) != 0) return false;
    TPartialFile file(path);
    if (!file.Opened()) return false;
    THttpGetOptions options;
    options.Limits.MaxBytes = kDownloadCap;
    options.Cancel = cancel;
    options.Progress = progress;
    options.Sink = [&file](std::string_view piece) { return file.Write(piece); };
    if (!HttpGet(EncodeHttpUrl(url), options)) return false;
    // A cancel that came after the last byte still keeps the target unchanged.
    if (cancel && cancel->load()) return false;
    return file.Keep(path);
}

bool THttpDownloads::DownloadUrlToFile(const std::string& url, const std::string& path) {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool result = false;
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> received{0}, total{0};
    std::thread worker([&] {
        const bool ok = HttpDownloadToFile(url, path, &cancel, [&](std::int64_t now, std::int64_t all) {
            received.store(now);
            total.store(all);
        });
        {
            const std::lock_guard guard(lock);
            result = ok;
            done = true;
        }
        finished.notify_all();
    });
    // The caller may already run a task of its own under the progress dialog: then it stays its.
    const bool ownProgress = !IsProgressRunning();
    if (ownProgress) BeginProgress("ﾀﾞｳﾝﾛｰﾄﾞ中 - " + NameOf(path), true);
    for (;;) {
        {
            std::unique_lock guard(lock);
            if (finished.wait_for(guard, std::chrono::milliseconds(kWaitStepMs), [&] { return done; })) break;
        }
        const std::int64_t all = total.load();
        // With 3 MB of 4 MB received this gives 75; an unknown total shows 0.
        const int position =
            all > 0 ? static_cast<int>(std::min<std::int64_t>(received.load() * 100 / all, 100)) : 0;
        // Cancelling does not leave the loop: the worker uses this function's locals by reference,
        // so they must live until it has finished.
        if (UpdateProgress(url, position)) cancel.store(true);
    }
    worker.join();
    if (ownProgress) EndProgressFor(true);
    return result;
}

}  // namespace tallisk
