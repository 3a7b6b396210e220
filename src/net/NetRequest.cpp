// The engine's side of the jobs: running them each tick, the peers that connection requests dial,
// and what this board does when another board asks it to join: it leaves its own role and becomes
// that board's client, once its user agreed.
#include <algorithm>

#include "board/BoardSettings.h"
#include "common/MsgBox.h"
#include "net/Net.h"
#include "net/NetJobs.h"
#include "net/NetTransfer.h"
#include "parts/Obj.h"
#include "platform/Clock.h"

namespace tallisk {
namespace {

bool SingleTransfer(std::int32_t firstState) {
    return firstState == TSendMessageData::JobSendPage || firstState == TSendMessageData::JobReceivePage;
}

}  // namespace

TSendMessageData& TNetF::AddJob(const std::string& address, std::int32_t port, std::int32_t firstState) {
    auto job = std::make_unique<TSendMessageData>(*this, address, port, firstState);
    if (SingleTransfer(firstState)) RememberPeer(address, port);
    jobs_.push_back(std::move(job));
    return *jobs_.back();
}

TSendMessageData& TNetF::StartManyJob(std::int32_t firstState, std::vector<std::string> targets, bool onePage,
                                      bool replaceAll) {
    TSendMessageData& job = AddJob({}, 0, firstState);
    job.targets = std::move(targets);
    job.onePage = onePage;
    job.replaceAll = replaceAll;
    for (const std::string& target : job.targets) {
        std::string address;
        std::int32_t port = 0;
        if (platform::SockParseTarget(target, address, port)) RememberPeer(address, port);
    }
    job.Step();
    return job;
}

bool TNetF::JobIn(std::int32_t first, std::int32_t last) const {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [&](const auto& j) { return j->State() >= first && j->State() <= last; });
}

void TNetF::StepJobs() {
    for (std::size_t i = jobs_.size(); i-- > 0;) {
        if (i >= jobs_.size()) continue;
        TSendMessageData& job = *jobs_[i];
        const bool single = job.State() >= 21 && job.State() <= 30;
        if (job.Step()) continue;
        // A single transfer that failed is told; jobs over several machines report in the window.
        if (single && job.Failed()) {
            const std::string target = job.Address() + ":" + std::to_string(job.Port());
            const bool receive = job.State() != TSendMessageData::JobDone && job.ReceivingOne();
            jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
            ShowErrorBox(target + (receive ? " からページを受信出来ませんでした。"
                                           : " へページを送信出来ませんでした。"));
            continue;
        }
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::int32_t TNetF::FreePeerSlot() const {
    const auto slot = std::find(peers_.begin(), peers_.end(), nullptr);
    return static_cast<std::int32_t>(slot - peers_.begin());
}

void TNetF::AddDialledPeer(platform::TSocket socket, const std::string& address, std::int32_t port,
                           std::int32_t number) {
    const std::int64_t now = Now();
    const std::int64_t limit = std::int64_t{TimeoutSeconds()} * 2000;
    // An earlier connection to the same machine that went quiet is replaced.
    for (auto& p : peers_)
        if (p && p->address == address && (!p->connected || now - p->lastReceive >= limit)) p.reset();
    auto peer = std::make_unique<TNetClientData>(socket, now);
    peer->address = address;
    peer->port = port;
    peer->peerNumber = number;
    peer->dialledByUs = true;
    // This board chose to dial it: it needs no proof and gets the whole board.
    peer->proven = true;
    peer->awaitsBoard = true;
    RememberPeer(address, port);
    const auto index = static_cast<std::size_t>(std::max(number - 1, 0));
    if (index < peers_.size() && !peers_[index])
        peers_[index] = std::move(peer);
    else
        peers_.push_back(std::move(peer));
    host_.SharingChanged();
}

void TNetF::RedialSilentPeer() {
    if (!settings_.NetAutoReconnect || leaving_) return;
    const std::int64_t limit = std::int64_t{TimeoutSeconds()} * 3000;
    const std::int64_t now = Now();
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        const auto& p = peers_[i];
        if (!p || !p->dialledByUs || now - p->lastReceive <= limit) continue;
        const std::string address = p->address;
        const std::int32_t port = p->port;
        DropPeer(i);
        AddJob(address, port, TSendMessageData::JobConnectRequest);
        return;
    }
}

void TNetF::HandleConnectionRequest(TNetClientData& peer, const std::vector<std::uint8_t>& message) {
    // A board that is leaving its role takes no request: its peers are being told that it goes.
    if ((state_ != ShareServing && state_ != ShareClientOnRequest) || leaving_ || message.size() < 16) return;
    // A machine that did not prove the code asks this at most once a minute.
    if (!MayAsk(&peer)) {
        if (!peer.proven) peer.connected = false;
        return;
    }
    // Joining replaces this board's contents with the other board's: only the user decides.
    asking_ = true;
    const bool yes = AskYesNoDefaultNo(peer.address +
                                       " から接続の要求がありました。このボードの内容を全て消して、"
                                       "接続元のボードを共有しますか？");
    asking_ = false;
    if (!yes) {
        peer.closing = true;
        peer.send.DropUnstarted();
        if (peer.sendState == 0) peer.connected = false;
        return;
    }
    request_ = TRequest{&peer, static_cast<std::int32_t>(ReadWord(message.data() + 8)),
                        static_cast<std::int32_t>(ReadWord(message.data() + 12))};
}

void TNetF::AcceptConnectionRequest() {
    const TRequest request = *request_;
    request_.reset();
    const auto it =
        std::find_if(peers_.begin(), peers_.end(), [&](const auto& p) { return p.get() == request.peer; });
    if (it == peers_.end()) return;
    if (state_ == ShareServing) {
        // Every other peer is told that this board leaves, after what was queued for it.
        TellPeersLeaving(request.peer, false);
    } else if (state_ == ShareClientOnRequest) {
        LeaveClientRole();
    } else {
        return;
    }
    DeleteOwnSharingInfoFile();
    machine_ = request.number;
    state_ = ShareOff;
    clientSend_.Clear();
    // The connection passes from the peer to the client link, with what was read of it so far.
    TNetClientData& peer = **it;
    const platform::TSocket socket = peer.socket;
    peer.socket = platform::NoSocket;
    clientReader_ = peer.reader;
    // What the requester sends from now on is its board: no limit of a stranger's connection.
    clientReader_.SetLimit(0);
    own_.addressText = peer.address;
    own_.port = request.port;
    peers_.clear();
    DestroyRecorders();
    lastRequested_.clear();
    requested_.clear();
    CreateRecorders();
    sock_.SockSetCurrent(socket);
    state_ = ShareClientOnRequest;
    lastReceive_ = lastKeepAlive_ = Now();
    QueueToServer(MakeTextLines("?HostName." + LocalHostName()));
    host_.SharingChanged();
}

void TNetF::ServeAgainFromRequest() {
    LeaveClientRole();
    state_ = ShareOff;
    machine_ = 0;
    DestroyRecorders();
    CreateRecorders();
    requested_.clear();
    BeginServing(sock_.ListeningPort());
}

}  // namespace tallisk
