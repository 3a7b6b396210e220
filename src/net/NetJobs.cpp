// Page jobs: the shown page pushed to another serving board ('P'), or that board's shown page
// fetched ('R', answered with 'P') and added after ours.  Each runs a step per tick and never waits.
#include "net/NetJobs.h"

#include "common/MsgBox.h"
#include "net/NetTransfer.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

constexpr std::int64_t kConnectMs = 3000;
constexpr std::int64_t kLingerMs = 100;
// The other board asks its user before it answers a page request: the answer may take a while.
constexpr std::int64_t kAnswerMs = 60000;

}  // namespace

void TNetF::StartPageJob(bool receive, const std::string& address, std::int32_t port) {
    auto job = std::make_unique<TPageJob>();
    job->receive = receive;
    job->address = address;
    job->port = port;
    if (receive) {
        job->out.Push(MakeBuffer(MakeCommand('R')));
    } else {
        const std::vector<std::uint8_t> page = TNetTransfer(*this).ShownPageBytes();
        if (page.empty()) return;
        job->out.Push(MakeBuffer(
            MakeCommand('P', std::string_view(reinterpret_cast<const char*>(page.data()), page.size()))));
        // The end of the transfer.
        job->out.Push(MakeBuffer(MakeCommand(0)));
    }
    job->socket = platform::SockOpenConnection(address, port, localAddress_);
    job->since = Now();
    RememberPeer(address, port);
    jobs_.push_back(std::move(job));
}

void TNetF::StepJobs() {
    for (std::size_t i = jobs_.size(); i-- > 0;) {
        if (!StepJob(*jobs_[i])) continue;
        const bool failed = jobs_[i]->failed, receive = jobs_[i]->receive;
        const std::string target = jobs_[i]->address + ":" + std::to_string(jobs_[i]->port);
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
        if (failed)
            ShowErrorBox(target + (receive ? " からページを受信出来ませんでした。"
                                           : " へページを送信出来ませんでした。"));
    }
}

bool TNetF::StepJob(TPageJob& job) {
    const std::int64_t now = Now();
    const auto fail = [&job] {
        job.failed = true;
        return true;
    };
    switch (job.state) {
        case TPageJob::Connecting:
            if (job.socket == platform::NoSocket || now - job.since > kConnectMs) return fail();
            if (platform::SockWritable(job.socket)) job.state = TPageJob::Sending;
            return false;
        case TPageJob::Sending: {
            bool moved = false;
            if (!job.out.Pump(job.socket, moved)) return fail();
            if (!job.out.Empty()) return false;
            job.since = now;
            job.state = job.receive ? TPageJob::Awaiting : TPageJob::Closing;
            return false;
        }
        case TPageJob::Awaiting: {
            std::vector<std::uint8_t> message;
            bool moved = false;
            const TFrameReader::TResult r = job.in.Step(job.socket, message, moved);
            if (moved) job.since = now;
            if (r == TFrameReader::TResult::Idle) return now - job.since > kAnswerMs ? fail() : false;
            if (r != TFrameReader::TResult::Message) return fail();
            if (FrameKind(ReadWord(message.data())) != NetCommand || message.size() <= 8 || message[4] != 'P')
                return false;
            TNetTransfer(*this).ApplyPushedBoard(message.data() + 8,
                                                 static_cast<std::int64_t>(message.size()) - 8, false);
            job.out.Push(MakeBuffer(MakeCommand(0)));
            job.state = TPageJob::Sending;
            job.receive = false;
            return false;
        }
        case TPageJob::Closing:
            return now - job.since > kLingerMs;
        default:
            return true;
    }
}

}  // namespace tallisk
