#pragma once
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tallisk::platform {

// Prepares on another thread what the program needs soon, while its main thread waits: the jobs
// run one after the other in the order given, and the thread is joined when the object goes.
// Each job must be safe beside the main thread.  A job that fails, or all of them where no thread
// can be started, leave their work to where its result is first needed, as without this.
class BackgroundWarmUp {
public:
    explicit BackgroundWarmUp(std::vector<std::function<void()>> jobs) {
        try {
            thread_ = std::thread([jobs = std::move(jobs)] {
                for (const auto& job : jobs) {
                    try {
                        job();
                    } catch (...) {
                    }
                }
            });
        } catch (const std::system_error&) {
        }
    }
    ~BackgroundWarmUp() {
        if (thread_.joinable()) thread_.join();
    }
    BackgroundWarmUp(const BackgroundWarmUp&) = delete;
    BackgroundWarmUp& operator=(const BackgroundWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace tallisk::platform
