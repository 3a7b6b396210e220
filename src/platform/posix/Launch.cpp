#include "platform/Launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace tallisk::platform {
namespace {

// How long the opener may take to say that it could not open something.  Openers that hand the
// file to a running desktop return at once; one that runs the application itself is left running.
constexpr int kOpenerReportMs = 3000;

LaunchError FromErrno(int err) {
    switch (err) {
        case 0:
            return LaunchError::None;
        case ENOMEM:
        case EAGAIN:
            return LaunchError::NoResources;
        case ENOENT:
            return LaunchError::NotFound;
        case ENOTDIR:
            return LaunchError::PathNotFound;
        case ENOEXEC:
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELIBBAD:
            return LaunchError::BadFormat;
        case ETXTBSY:
            return LaunchError::Busy;
        default:
            return LaunchError::Failed;
    }
}

void ReapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until the program ends; it has started anyway.
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        // The child gets none of our descriptors (lock files, sockets) besides the standard three,
        // a clean signal state, and a session of its own so that it outlives us.
        ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int Spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid) {
        std::vector<std::string> words;
        words.reserve(arguments.size() + 1);
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (program.find('/') != std::string::npos)
            return ::posix_spawn(pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
        return ::posix_spawnp(pid, program.c_str(), &actions_, &attributes_, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Waits up to `ms` for the child to end; true with its wait status when it did.
bool WaitBriefly(pid_t pid, int ms, int* status) {
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, ms);
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    if (ready <= 0) return false;
    pid_t done;
    do {
        done = ::waitpid(pid, status, 0);
    } while (done < 0 && errno == EINTR);
    return done == pid;
#else
    (void)pid, (void)ms, (void)status;
    return false;
#endif
}

}  // namespace

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string QuoteArgument(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\r\n\"") == std::string::npos) return word;
    // A backslash right before the closing quote would escape it: backslashes at the very end
    // follow the closing quote, where nothing comes after them.
    std::size_t end = word.size();
    while (end > 0 && word[end - 1] == '\\') --end;
    std::string text = "\"";
    for (std::size_t i = 0; i < end; ++i) {
        if (word[i] == '"') text += '\\';
        text += word[i];
    }
    text += '"';
    text.append(word, end, std::string::npos);
    return text;
}

std::string JoinArguments(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';  // a quoted word is never empty
        text += QuoteArgument(word);
    }
    return text;
}

LaunchError StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* pid) {
    if (program.empty()) return LaunchError::NotFound;
    pid_t child = 0;
    const int rc = SpawnSetup().Spawn(program, arguments, &child);
    if (rc != 0) return FromErrno(rc);
    if (pid)
        *pid = child;
    else
        ReapInBackground(child);
    return LaunchError::None;
}

LaunchError StartProgramKeepingId(const std::string& program, const std::vector<std::string>& arguments,
                                  int& pid) {
    pid = 0;
    if (program.empty()) return LaunchError::NotFound;
    pid_t child = 0;
    const int rc = SpawnSetup().Spawn(program, arguments, &child);
    if (rc != 0) return FromErrno(rc);
    pid = child;
    ReapInBackground(child);
    return LaunchError::None;
}

int WaitForProgram(int pid) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

LaunchError OpenWithDefaultApplication(const std::string& target) {
    if (target.empty()) return LaunchError::NotFound;
    // A name that begins with a dash would read as an option of the opener.
    const std::string argument = target[0] == '-' ? "./" + target : target;
    pid_t child = 0;
    const int rc = SpawnSetup().Spawn("xdg-open", {argument}, &child);
    // Without the opener there is nothing that associates files with applications.
    if (rc == ENOENT) return LaunchError::NoApplication;
    if (rc != 0) return FromErrno(rc);
    int status = 0;
    if (!WaitBriefly(child, kOpenerReportMs, &status)) {
        ReapInBackground(child);
        return LaunchError::None;
    }
    if (!WIFEXITED(status)) return LaunchError::Failed;
    switch (WEXITSTATUS(status)) {
        case 0:
            return LaunchError::None;
        case 2:
            return LaunchError::NotFound;
        case 3:  // a tool the opener needs is missing
        case 4:
            return LaunchError::NoApplication;
        default:
            return LaunchError::Failed;
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got >= 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
    return got >= 2 && head[0] == '#' && head[1] == '!';
}

std::string CanonicalPath(const std::string& path) {
    if (path.empty()) return {};
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string FindProgramOnPath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty entry means the current folder, which a board never gets to name.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

bool ProcessExists(int pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

namespace {

// The parent and the session of a process; false when it is gone.
bool ParentAndSession(int pid, int& parent, int& session) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file) return false;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    return ParseProcessStat(std::string(text, length), parent, session);
}

}  // namespace

bool ParseProcessStat(const std::string& text, int& parent, int& session) {
    // The program name ends at the last closing parenthesis: it may hold any other character.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) return false;
    const std::string rest = text.substr(end + 1);
    char state = 0;
    int group = 0;
    return std::sscanf(rest.c_str(), " %c %d %d %d", &state, &parent, &group, &session) == 4;
}

bool ProcessDescendsFrom(int pid, int ancestor) {
    if (pid <= 0 || ancestor <= 0) return false;
    // A chain longer than this is a loop of reused ids.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor) return true;
        int parent = 0, session = 0;
        if (!ParentAndSession(pid, parent, session)) return false;
        if (session == ancestor) return true;
        pid = parent;
    }
    return false;
}

std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace tallisk::platform
