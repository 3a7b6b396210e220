#pragma once
// Lets this process write files only up to `bytes` for the lifetime of the guard: writes past the
// limit fail (the signal that would end the process is ignored meanwhile), as on a full disk.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace tallisk::test {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(std::uint64_t bytes) : handler_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    bool Set() const { return set_; }

private:
    struct rlimit saved_ {};
    sighandler_t handler_;
    bool set_ = false;
};

}  // namespace tallisk::test
