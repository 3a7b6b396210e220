/*
 * Passes each mail to xdg-email on a thread of its own, so that sending does not wait for the mail
 * program. SendMail starts the thread and arms a timer; CollectFinished, run by that timer, drops
 * the ended threads and reports failure. A thread and its owner share only two flags, in a state
 * block that both keep alive.
 */
#include "net/SendMailTh.h"

#include "common/MsgBox.h"
#include "net/ConnectToNet.h"
#include "platform/Launch.h"
#include "platform/Ui.h"

namespace tallisk {

TSendMailTh::~TSendMailTh() {
    if (thread_.joinable()) thread_.detach();
}

std::vector<std::string> TSendMailTh::MailArguments(const TMailRequest& mail) {
    // The texts are UTF-8 already: no conversion from the locale's code page.
    std::vector<std::string> arguments{"--utf8"};
    const auto add = [&](const char* option, const std::string& value) {
        // The mail program refuses an option without its text.
        if (value.empty()) return;
        arguments.emplace_back(option);
        arguments.push_back(value);
    };
    add("--subject", mail.Subject);
    add("--body", mail.Body);
    add("--attach", mail.Attachment);
    add("--to", mail.Address);
    return arguments;
}

void TSendMailTh::Start() {
    if (thread_.joinable()) return;
    // The lambda takes its own reference to the state and its own argument list, and no `this`:
    // both stay valid after the destructor has detached the thread.
    thread_ = std::thread([state = state_, arguments = MailArguments(Mail)] {
        int pid = 0;
        bool done = false;
        if (platform::StartProgram("xdg-email", arguments, &pid) == platform::LaunchError::None)
            done = platform::WaitForProgram(pid) == 0;
        // `done` is stored before `running`: CollectFinished tests Running first, and once that
        // reads false, Done already holds the final result.
        state->done.store(done, std::memory_order_release);
        state->running.store(false, std::memory_order_release);
    });
}

bool TSendMailTh::Running() const { return state_->running.load(std::memory_order_acquire); }

void TSendMailTh::WaitFor() {
    if (thread_.joinable()) thread_.join();
}

bool TSendMailTh::Done() const { return state_->done.load(std::memory_order_acquire); }

TMailSending::TMailSending() = default;

TMailSending::~TMailSending() {
    if (timer_) timer_->SetEnabled(false);
}

void TMailSending::SendMail(const TMailRequest& mail) {
    auto thread = std::make_unique<TSendMailTh>();
    thread->Mail = mail;
    thread->Start();
    threads_.push_back(std::move(thread));
    EnableCollectTimer(timer_, CollectIntervalMs, [this] { CollectFinished(); });
}

void TMailSending::WaitForThreads() {
    for (const auto& thread : threads_) thread->WaitFor();
}

void TMailSending::CollectFinished() {
    bool failed = false;
    // Walked backwards, so that erasing entry i leaves the indices still to visit unchanged.
    for (std::size_t i = threads_.size(); i-- > 0;) {
        if (threads_[i]->Running()) continue;
        failed = failed || !threads_[i]->Done();
        threads_.erase(threads_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (threads_.empty() && timer_) timer_->SetEnabled(false);
    // Several failures found in one pass share a single box.
    if (failed) ShowErrorBox("メールソフトを起動できませんでした。");
}

}  // namespace tallisk
