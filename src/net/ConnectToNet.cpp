/*
 * Fetches pages for parts on a worker thread and puts the reply lines into the part that asked.
 * ScriptHttpGet queues a request, Execute fetches it and leaves the lines in resultLines_ and the
 * part in resultPart_, and Timer2Timer, polling every 100 ms, hands them over. There is one result
 * slot, so the worker takes the next request after the timer has emptied it. lock_ guards the
 * queue and the lines, and changed_ wakes the waiting side.
 */
#include "net/ConnectToNet.h"

#include <chrono>
#include <utility>

#include "common/MsgBox.h"
#include "net/Net.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Ui.h"
#include "tables/TableObjData.h"

namespace tallisk {
namespace {

constexpr int kApplyIntervalMs = 100;
const char* const kFetchFailed = "HTTPGet Error.";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void EnableCollectTimer(std::unique_ptr<platform::Timer>& timer, int intervalMs, std::function<void()> step) {
    // The interval and step of the first call stay in force; later calls just switch the timer on
    // again.
    if (!timer && platform::Ui().timers) {
        timer = platform::Ui().timers->CreateTimer();
        timer->OnTimer = std::move(step);
        timer->SetInterval(intervalMs);
    }
    if (timer) timer->SetEnabled(true);
}

void PutHttpLines(TObj& part, std::vector<std::string> lines) {
    if (part.Kind == KindTable) {
        if (TTableObjData* table = TableData(part)) {
            table->SetCellsFromStrings(&lines, nullptr, nullptr);
            return;
        }
    }
    // Unchanged lines end here, so the event is not fired for them.
    if (part.DataList == lines) return;
    part.DataList = std::move(lines);
    TObj::FireEvent(part, 14);
}

TConnectToNetF::TConnectToNetF() {
    OpenBoard = [] { return MainWindowServices().OpenBoard(); };
    BoardFromPeer = [] { return NetF && NetF->BoardFromPeer(); };
}

bool TConnectToNetF::AllowedFromPeer(const std::string& url) {
    const TObj* board = OpenBoard();
    // The answers belong to one board; another open board starts with none.
    if (board != answersBoard_) {
        peerAnswers_.clear();
        answersBoard_ = board;
    }
    // The site: scheme, host and port, up to the path.
    const std::size_t host = url.find("://");
    // For "http" the marker is at index 4 and the search for the path starts at 7. Without a path
    // or a marker the whole text is the site.
    const std::string site = url.substr(0, host == std::string::npos ? url.size() : url.find('/', host + 3));
    const auto known = peerAnswers_.find(site);
    if (known != peerAnswers_.end()) return known->second;
    const bool yes = AskYesNoDefaultNo("他のコンピュータから送られてきたボードのスクリプトが\n" + url +
                                       "\nを取得しようとしています。許可しますか？");
    // A no is kept too, so a script that tries again does not bring the question back.
    peerAnswers_[site] = yes;
    return yes;
}

TConnectToNetF::~TConnectToNetF() { StopScriptHttp(); }

void TConnectToNetF::ScriptHttpGet(TObj& part, const std::string& url, const THttpFetchLimits& limits) {
    {
        const std::lock_guard guard(lock_);
        // One request per part. The one being fetched stays at the front of the queue until its
        // result is stored, so it counts as well.
        for (const Request& request : pending_)
            if (request.Part == &part) return;
    }
    // A board from another machine could make this one fetch any address of its network.
    if (BoardFromPeer && BoardFromPeer() && !AllowedFromPeer(url)) {
        PutHttpLines(part, {kFetchFailed});
        return;
    }
    const bool web = StartsWith(url, "http:") || StartsWith(url, "https:");
    // The part shows nothing while its page is on the way.
    PutHttpLines(part, {std::string()});
    {
        const std::lock_guard guard(lock_);
        pending_.push_back({web ? EncodeHttpUrl(url) : url, &part, limits});
    }
    if (!worker_.joinable()) {
        // StopScriptHttp leaves cancel_ set, and a new worker would give up its first fetch at
        // once.
        cancel_.store(false);
        running_.store(true);
        worker_ = std::thread([this] { Execute(); });
    }
    changed_.notify_all();
    EnableCollectTimer(timer2_, kApplyIntervalMs, [this] { Timer2Timer(); });
}

void TConnectToNetF::Execute() {
    while (running_.load()) {
        Request request;
        {
            std::unique_lock guard(lock_);
            // Waits for a request while no result waits to be applied.
            changed_.wait(guard, [this] {
                return !running_.load() || (!pending_.empty() && resultPart_.load() == nullptr);
            });
            if (!running_.load()) return;
            request = pending_.front();
        }
        std::string body;
        THttpGetOptions options;
        options.Limits = request.Limits;
        options.Cancel = &cancel_;
        options.Sink = [&body](std::string_view piece) {
            body.append(piece);
            return true;
        };
        // Only http and https are ever fetched; anything else fails as the server's refusal would.
        const bool web = StartsWith(request.Url, "http:") || StartsWith(request.Url, "https:");
        const bool fetched = web && HttpGet(request.Url, options);
        // Decoding and cutting into lines happen here, so that the main thread only hands them over.
        std::vector<std::string> lines =
            fetched ? SplitReplyLines(DecodeHttpReply(body)) : std::vector<std::string>{kFetchFailed};
        if (lines.empty()) lines.emplace_back();
        {
            const std::lock_guard guard(lock_);
            // Removed together with storing the result, so the part is not missing from the queue
            // while its fetch runs.
            if (!pending_.empty() && pending_.front().Part == request.Part) pending_.pop_front();
            resultLines_ = std::move(lines);
            resultPart_.store(request.Part);
        }
        changed_.notify_all();
    }
}

void TConnectToNetF::Timer2Timer() {
    TObj* part = resultPart_.load();
    if (!part) return;
    std::vector<std::string> lines;
    {
        const std::lock_guard guard(lock_);
        // Taken out under the lock but applied without it, because an event fired by PutHttpLines
        // may lead back to ScriptHttpGet, which locks too.
        lines.swap(resultLines_);
    }
    TObj* board = OpenBoard ? OpenBoard() : nullptr;
    // A part deleted or no longer on the open board meanwhile is never touched.
    if (board && board->ContainsPart(part)) PutHttpLines(*part, std::move(lines));
    {
        const std::lock_guard guard(lock_);
        // Cleared last; this is what lets the worker go on and overwrite resultLines_.
        resultPart_.store(nullptr);
    }
    changed_.notify_all();
}

bool TConnectToNetF::WaitForResult(int ms) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(ms),
                             [this] { return resultPart_.load() != nullptr; });
}

void TConnectToNetF::StopScriptHttp() {
    {
        // Changing the flags under the lock keeps the worker from missing the wake-up between its
        // test and its wait.
        const std::lock_guard guard(lock_);
        cancel_.store(true);
        running_.store(false);
    }
    changed_.notify_all();
    // Joined before the clearing below, since a cancelled fetch still stores a result on its way
    // out.
    if (worker_.joinable()) worker_.join();
    const std::lock_guard guard(lock_);
    pending_.clear();
    resultLines_.clear();
    resultPart_.store(nullptr);
    if (timer2_) timer2_->SetEnabled(false);
}

}  // namespace tallisk
