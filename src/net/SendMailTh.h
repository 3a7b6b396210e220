#pragma once
// Mail through the desktop's mail program: a thread starts "xdg-email" with the subject, body,
// attachment and recipient, so that the program's compose window never blocks the board; the
// main thread collects the outcome and tells the user when no mail program could be started.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/LinkServices.h"

namespace tallisk {

namespace platform {
class Timer;
}

class TSendMailTh {
public:
    TSendMailTh() = default;
    // A mail program still open keeps its thread: the thread is let go, never waited for.
    ~TSendMailTh();
    TSendMailTh(const TSendMailTh&) = delete;
    TSendMailTh& operator=(const TSendMailTh&) = delete;

    // Filled before Start, never touched afterwards.
    TMailRequest Mail;

    void Start();
    bool Running() const;
    // Waits until the mail program has ended.
    void WaitFor();
    // True once the mail program took the mail (it started and ended without an error).
    bool Done() const;

    // The argument list of "xdg-email": empty texts are left out, and the recipient always
    // follows "--to", so that an address beginning with "-" is never read as an option.
    static std::vector<std::string> MailArguments(const TMailRequest& mail);

private:
    struct State {
        std::atomic<bool> running{true};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

class TMailSending final : public TMailSender {
public:
    static constexpr int CollectIntervalMs = 100;
    TMailSending();
    ~TMailSending() override;
    TMailSending(const TMailSending&) = delete;
    TMailSending& operator=(const TMailSending&) = delete;

    void SendMail(const TMailRequest& mail) override;
    // The timer's step: finished threads are freed, each failure shown in an error box.
    void CollectFinished();
    std::size_t ThreadCount() const { return threads_.size(); }
    // Waits until every mail program started has ended.
    void WaitForThreads();

private:
    std::vector<std::unique_ptr<TSendMailTh>> threads_;
    std::unique_ptr<platform::Timer> timer_;
};

}  // namespace tallisk
