// The moving part of the sharing: each tick the server accepts, reads, relays and answers its
// peers, and each side sends its own changes and applies what arrived.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "board/BoardSettings.h"
#include "common/MsgBox.h"
#include "container/MemoryStream.h"
#include "net/Net.h"
#include "net/NetTransfer.h"
#include "parts/Obj.h"
#include "platform/Clock.h"
#include "recording/RecArrayData.h"
#include "recording/RecObjData.h"
#include "recording/RecordingKind.h"

namespace tallisk {
namespace {

constexpr std::size_t kMaxPeers = 2047;
// Connections that have not proved the code: a few per machine and some in all, the oldest giving
// way to a new one, so that strangers can never fill the table and a pupil always gets in.  They
// go when they have not proved it by the silence limit, at most 10 s.
constexpr std::size_t kUnprovenPerAddress = 4;
constexpr std::size_t kUnprovenInAll = 64;
constexpr std::int64_t kProofDeadlineMaxMs = 10000;
// A machine that did not prove the code puts a question on the screen at most once a minute.
constexpr std::int64_t kUnprovenQuestionMs = 60000;
// What one peer's reading handles in a step; the rest stays in the socket for the next step.
constexpr std::int32_t kPeerStepMessages = 256;
constexpr std::int64_t kPeerStepBytes = std::int64_t{1} << 20;
constexpr std::int32_t kLogLinesPerMinute = 5;
constexpr std::size_t kRememberedMachines = 1024;
constexpr std::int32_t kProofFailuresBeforeLock = 5;
constexpr std::int64_t kProofLockMs = 60000;
constexpr std::int64_t kPhaseStepMs = 200;

std::int32_t KindOf(const std::vector<std::uint8_t>& message) { return FrameKind(ReadWord(message.data())); }
char LetterOf(const std::vector<std::uint8_t>& message) {
    return message.size() >= 5 ? static_cast<char>(message[4]) : '\0';
}

void AdvancePhase(std::int32_t& phase, bool& seen) {
    if (seen)
        phase = phase >= 3 ? 1 : phase + 1;
    else if (phase != 0)
        phase = phase >= 3 ? 0 : phase + 1;
    seen = false;
}

}  // namespace

// --- the serving side ---

void TNetF::ServerStep() {
    if (leaving_ && !leaveStepping_) return;
    StepJobs();
    AcceptPeer();
    if (!StepOrFail([this] { ReceiveUdp(); }, "ネットワークのエラー(5)が発生しました。")) return;
    StepOrFail([this] { ServePeers(); }, "ネットワークのエラー(6)が発生しました。");
}

bool TNetF::StepOrFail(const std::function<void()>& step, const char* message) {
    try {
        step();
        return true;
    } catch (...) {
        // The fault is this step's own: it is shown with its number, and sharing stands failed.
        ShowErrorBox(message);
        state_ = ShareFailed;
        return false;
    }
}

void TNetF::ServePeers() {
    // A board joined on request still reads the connections made to it: a new request or a join.
    const std::int32_t state = state_;
    if (state != ShareServing && state != ShareClientOnRequest) return;
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        if (peers_[i] && peers_[i]->connected) ReceivePeer(*peers_[i]);
        if (state_ != state || request_) break;
    }
    if (request_) {
        AcceptConnectionRequest();
        return;
    }
    if (state_ != ShareServing && state_ != ShareClientOnRequest) return;
    bool moved = false;
    for (auto& p : peers_)
        if (p && p->connected) {
            if (p->awaitsBoard && state_ == ShareServing) {
                p->awaitsBoard = false;
                ApplyReceived();
                TNetTransfer(*this).SendWholeBoard(*p);
            }
            p->PumpSend(moved);
            // A refused or quitting peer goes once its last message is out.
            if (p->closing && p->sendState == 0) p->connected = false;
        }
    sentActivity_ |= moved;
    for (std::size_t i = 0; i < peers_.size(); ++i) {
        if (!peers_[i]) continue;
        if (!peers_[i]->connected) {
            DropPeer(i);
            continue;
        }
        TNetTransfer transfer(*this);
        for (const std::string& name : peers_[i]->requested) transfer.ServeStreamRequest(name, *peers_[i]);
        peers_[i]->requested.clear();
    }
}

bool TNetF::AddressLocked(const std::string& address) {
    const auto it = failures_.find(address);
    return it != failures_.end() && it->second.lockedUntil > Now();
}

void TNetF::NoteFailedProof(const std::string& address) {
    TFailures& f = failures_[address];
    if (++f.count >= kProofFailuresBeforeLock) {
        f.count = 0;
        f.lockedUntil = Now() + kProofLockMs;
    }
}

void TNetF::AcceptPeer() {
    const platform::TSocket s = sock_.SockAccept();
    if (s == platform::NoSocket) return;
    const std::string address = sock_.SockLastAcceptedAddress();
    if ((state_ != ShareServing && state_ != ShareClientOnRequest) || AddressLocked(address)) {
        platform::SockClose(s);
        return;
    }
    MakeRoomForUnproven(address);
    auto slot = std::find(peers_.begin(), peers_.end(), nullptr);
    if (slot == peers_.end()) {
        if (peers_.size() >= kMaxPeers) {
            platform::SockClose(s);
            return;
        }
        slot = peers_.insert(peers_.end(), nullptr);
    }
    auto peer = std::make_unique<TNetClientData>(s, Now());
    peer->address = address;
    peer->port = own_.port;
    peer->peerNumber = static_cast<std::int32_t>(slot - peers_.begin()) + 1;
    // The peer proves the join code before it gets anything of the board.
    peer->nonce = NewJoinNonce();
    peer->Queue(MakeBuffer(MakeJoinChallenge(peer->nonce, secret_.salt)));
    *slot = std::move(peer);
}

void TNetF::MakeRoomForUnproven(const std::string& address) {
    for (const bool sameAddress : {true, false}) {
        std::size_t count = 0, oldest = peers_.size();
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            const auto& p = peers_[i];
            if (!p || p->proven || p->agreed || (sameAddress && p->address != address)) continue;
            ++count;
            if (oldest == peers_.size() || p->created < peers_[oldest]->created) oldest = i;
        }
        if (count >= (sameAddress ? kUnprovenPerAddress : kUnprovenInAll)) DropPeer(oldest);
    }
}

std::int64_t TNetF::ProofDeadlineMs() const {
    return std::min(std::int64_t{TimeoutSeconds()} * 2000, kProofDeadlineMaxMs);
}

bool TNetF::MayAsk(const TNetClientData* peer) {
    return MayAsk(peer ? peer->address : "?", peer && peer->proven);
}

bool TNetF::MayAsk(const std::string& address, bool proven) {
    if (asking_) return false;
    if (proven) return true;
    const std::int64_t now = Now();
    const auto it = askedUnproven_.find(address);
    if (it != askedUnproven_.end() && now - it->second < kUnprovenQuestionMs) {
        NetLog(address, "asked again within a minute without the join code; not shown");
        return false;
    }
    ForgetOldMachines();
    askedUnproven_[address] = now;
    return true;
}

void TNetF::ForgetOldMachines() {
    const std::int64_t now = Now();
    // Machines heard from long ago are forgotten, so that many of them cannot grow the tables.
    if (askedUnproven_.size() >= kRememberedMachines)
        std::erase_if(askedUnproven_, [&](const auto& e) { return now - e.second > kUnprovenQuestionMs; });
    if (logged_.size() >= kRememberedMachines)
        std::erase_if(logged_, [&](const auto& e) { return now - e.second.first > kUnprovenQuestionMs; });
}

void TNetF::NetLog(const std::string& address, const std::string& text) {
    ForgetOldMachines();
    const std::int64_t now = Now();
    auto& [start, lines] = logged_[address];
    if (now - start > kUnprovenQuestionMs) {
        start = now;
        lines = 0;
    }
    if (++lines > kLogLinesPerMinute) return;
    std::fprintf(stderr, "tallisk: sharing: %s %s\n", address.c_str(), text.c_str());
}

void TNetF::Agreed(TNetClientData& peer) {
    peer.agreed = true;
    // A machine the user said yes to may ask again.
    askedUnproven_.erase(peer.address);
}

void TNetF::DropPeer(std::size_t slot) {
    if (slot < peers_.size()) peers_[slot].reset();
    while (!peers_.empty() && !peers_.back()) peers_.pop_back();
}

void TNetF::ReceivePeer(TNetClientData& peer) {
    std::vector<std::uint8_t> message;
    std::int32_t messages = 0;
    std::int64_t bytes = 0;
    while (messages < kPeerStepMessages && bytes < kPeerStepBytes) {
        bool moved = false;
        // Before the proof nothing longer than the proof's answer is read unasked.
        peer.reader.SetLimit(peer.proven ? 0 : kJoinAnswerBytes);
        const TFrameReader::TResult r = peer.reader.Step(peer.socket, message, moved, kPeerStepBytes - bytes);
        if (moved) {
            receivedActivity_ = true;
            peer.lastReceive = Now();
        }
        if (r == TFrameReader::TResult::Idle) break;
        if (r == TFrameReader::TResult::Held) {
            HandleHeldCommand(peer);
            if (!peer.connected) return;
            continue;
        }
        if (r != TFrameReader::TResult::Message) {
            if (r == TFrameReader::TResult::Oversized)
                NetLog(peer.address, "sent a message of " + std::to_string(peer.reader.Announced()) +
                                         " bytes without the join code; connection closed");
            peer.connected = false;
            return;
        }
        const std::int32_t kind = KindOf(message);
        const auto length = static_cast<std::int32_t>(message.size());
        ++messages;
        bytes += length;
        if (kind == NetCommand && length == 4) {
            peer.connected = false;
            return;
        }
        if (kind == NetCommand && length == 5 && LetterOf(message) == 'O') {
            peer.Queue(MakeBuffer(MakeCommand('K')));
            continue;
        }
        if (kind == NetCommand && LetterOf(message) == 'C') {
            HandleConnectionRequest(peer, message);
            if (request_ || !peer.connected || peer.closing) return;
            continue;
        }
        if (!peer.proven) {
            HandleUnprovenMessage(peer, message);
            if (!peer.connected || peer.closing) return;
            continue;
        }
        // Joined on request, this board takes nothing else from the connections made to it.
        if (state_ != ShareServing) continue;
        const TNetBuffer buffer = MakeBuffer(std::move(message));
        if (IsRelayed(buffer->data(), length)) RelayToOthers(peer, buffer);
        if (HandlePeerMessage(peer, buffer)) {
            peer.connected = false;
            return;
        }
        if (state_ != ShareServing) return;
    }
    if (!peer.proven && !peer.agreed && Now() - peer.created > ProofDeadlineMs()) {
        peer.connected = false;
        return;
    }
    // A peer silent for long: a newer connection from the same machine replaces it.
    if (Now() - peer.lastReceive > std::int64_t{TimeoutSeconds()} * 2000) {
        const bool twin = std::any_of(peers_.begin(), peers_.end(), [&](const auto& p) {
            return p && p.get() != &peer && p->connected && p->address == peer.address;
        });
        if (twin)
            peer.connected = false;
        else
            problem_ = true;
    }
}

void TNetF::HandleUnprovenMessage(TNetClientData& peer, const std::vector<std::uint8_t>& message) {
    const std::int32_t kind = KindOf(message);
    if (kind == NetCommand) {
        switch (LetterOf(message)) {
            case 'A':
                HandleProofAnswer(peer, message);
                return;
            case 'P':
            case 'S':
                HandlePushCommand(&peer, message);
                // A page or board pushed without the code ends the connection, as with a peer.
                peer.closing = true;
                return;
            case 'R':
                HandlePushCommand(&peer, message);
                if (!peer.agreed) peer.closing = true;
                return;
            default:
                return;
        }
    }
    // Strangers do not open the message window: what they send that nobody sends goes to the log.
    if (kind == 2 || kind > NetChangeEvent)
        NetLog(peer.address,
               "sent the unknown message kind " + std::to_string(kind) + " without the join code");
    // Anything else of an unproven peer is neither applied nor relayed.
}

void TNetF::HandleHeldCommand(TNetClientData& peer) {
    const std::vector<std::uint8_t>& head = peer.reader.Head();
    const char letter = LetterOf(head);
    const std::string question = (letter == 'P' || letter == 'S') ? PushQuestion(peer.address, head) : "";
    // Only a page or board pushed to this board is longer than the proof; the user decides before
    // any of it is held.
    if (question.empty() || !MayAsk(&peer)) {
        peer.connected = false;
        return;
    }
    asking_ = true;
    const bool yes = AskYesNoDefaultNo(question);
    asking_ = false;
    if (!yes) {
        peer.connected = false;
        return;
    }
    Agreed(peer);
    peer.pushAgreed = true;
    peer.reader.Admit();
}

void TNetF::HandleProofAnswer(TNetClientData& peer, const std::vector<std::uint8_t>& message) {
    if (!AddressLocked(peer.address) &&
        CheckJoinAnswer(secret_.key, peer.nonce, message.data(), static_cast<std::int32_t>(message.size()))) {
        peer.proven = true;
        failures_.erase(peer.address);
        // A board joined on request that another board joins serves again, keeping that peer.
        if (state_ == ShareClientOnRequest) ServeAgainFromRequest();
        // What the other peers sent before, in this step too, is in the board the peer gets: it
        // was relayed only to the peers there were then.
        ApplyReceived();
        TNetTransfer(*this).SendWholeBoard(peer);
        host_.SharingChanged();
        return;
    }
    NoteFailedProof(peer.address);
    peer.Queue(MakeBuffer(MakeRefusal('P')));
    peer.closing = true;
}

void TNetF::RelayToOthers(TNetClientData& from, const TNetBuffer& message) {
    for (auto& p : peers_)
        if (p && p.get() != &from && p->connected && p->proven && !p->closing) p->Queue(message);
}

void TNetF::QueueToPeers(const TNetBuffer& message) {
    for (auto& p : peers_)
        if (p && p->connected && p->proven && !p->closing) p->Queue(message);
}

void TNetF::QueueOwnEventToPeers(const TNetBuffer& message) {
    // Set-top boxes read the page's unique id under the other name; one copy serves them all.
    TNetBuffer boxCopy;
    for (auto& p : peers_) {
        if (!p || !p->connected || !p->proven || p->closing) continue;
        if (p->setTopBox) {
            if (!boxCopy) {
                std::optional<std::vector<std::uint8_t>> patched = SetTopBoxEventCopy(*message);
                boxCopy = patched ? MakeBuffer(std::move(*patched)) : message;
            }
            p->Queue(boxCopy);
        } else {
            p->Queue(message);
        }
    }
}

bool TNetF::HandlePeerMessage(TNetClientData& peer, const TNetBuffer& buffer) {
    const std::vector<std::uint8_t>& message = *buffer;
    const auto length = static_cast<std::int32_t>(message.size());
    switch (KindOf(message)) {
        case NetCommand:
            if (LetterOf(message) == 'P' || LetterOf(message) == 'S' || LetterOf(message) == 'R') {
                HandlePushCommand(&peer, message);
                return LetterOf(message) != 'R';
            }
            return false;
        case NetBoardRequest:
            TNetTransfer(*this).SendWholeBoard(peer);
            return false;
        case NetTextLines: {
            const std::string text(message.begin() + 4, message.end());
            TNetTransfer transfer(*this);
            for (std::string& line : SplitTextLines(text)) {
                if (line[0] == '?')
                    transfer.HandlePeerTextRequest(peer, line);
                else if (std::find(peer.requested.begin(), peer.requested.end(), line) ==
                         peer.requested.end())
                    peer.requested.push_back(std::move(line));
            }
            return false;
        }
        case NetStoredData: {
            // From a peer only the update blocks of existing parts are taken, and the look of the
            // peer's own pointer: it cannot dress up another machine's.
            const std::optional<TStoredData> d = ParseStoredData(message.data(), length);
            const std::optional<std::int32_t> pointer = d ? ParsePointerDataText(d->name) : std::nullopt;
            if (!pointer || *pointer == peer.peerNumber) storedData_.push_back(buffer);
            return false;
        }
        case NetChangeEvent:
            UnpackEvent(message.data(), length);
            return false;
        case NetWholeBoard:
            return false;
        default:
            ReportUnknownKind(KindOf(message));
            return false;
    }
}

void TNetF::ReportUnknownKind(std::int32_t kind) {
    MessageLines().QueueMessageLine("ﾈｯﾄﾜｰｸ通信ｴﾗｰ(受信コマンド不明)が発生しました。" + std::to_string(kind));
}

std::string TNetF::PushQuestion(const std::string& from, const std::vector<std::uint8_t>& message) {
    const char letter = LetterOf(message);
    if (letter == 'R') return from + " が表示中のページを要求しています。ページを送信しますか？";
    if (letter == 'P' || (letter == 'S' && message.size() > 5 && message[5] == 'P'))
        return from + " からページが送られてきました。現在のページの後に追加しますか？";
    if (letter == 'S' && message.size() > 5 && message[5] == 'O')
        return from + " からボードが送られてきました。開いているボードを置き換えますか？";
    return {};
}

void TNetF::HandlePushCommand(TNetClientData* peer, const std::vector<std::uint8_t>& message) {
    const char letter = LetterOf(message);
    const bool proven = peer && peer->proven;
    const std::string question = PushQuestion(peer ? peer->address : std::string("?"), message);
    if (question.empty()) return;
    // What a machine that did not prove the code asks, and a whole board replacing ours, needs
    // the user's yes (given already when it was asked before the board was read).
    const bool replace = letter == 'S' && message[5] == 'O';
    const bool answered = peer && std::exchange(peer->pushAgreed, false);
    if ((!proven || replace) && !answered) {
        if (!MayAsk(peer)) return;
        asking_ = true;
        const bool yes = AskYesNoDefaultNo(question);
        asking_ = false;
        if (!yes) return;
        if (peer && !proven) Agreed(*peer);
    }
    TNetTransfer transfer(*this);
    if (letter == 'R') {
        if (peer) transfer.SendShownPage(*peer);
        return;
    }
    transfer.ApplyPushedBoard(message.data() + 8, static_cast<std::int64_t>(message.size()) - 8,
                              letter == 'S' && message[5] == 'O');
}

// --- the client side ---

void TNetF::QueueToServer(std::vector<std::uint8_t> message) {
    clientSend_.Push(MakeBuffer(std::move(message)));
}

void TNetF::ClientSend() {
    bool moved = false;
    if (!clientSend_.Pump(sock_.Current(), moved)) sock_.SockCloseCurrent();
    sentActivity_ |= moved;
}

void TNetF::ClientReceive() {
    const std::int64_t now = Now();
    const std::int64_t n = TimeoutSeconds();
    if (now - lastKeepAlive_ > n * 1000) {
        QueueToServer(MakeCommand('O'));
        lastKeepAlive_ = now;
    }
    if (settings_.NetAutoReconnect && now - lastReceive_ > n * 3000) {
        // A silent server: the next tick reconnects.  The board that asked this one to join
        // cannot be dialled back; it is given more time.
        if (state_ == ShareClientOnRequest) {
            lastReceive_ = lastKeepAlive_ = now;
        } else {
            sock_.SockCloseCurrent();
            return;
        }
    }
    std::vector<std::uint8_t> message;
    while (sock_.SockHasCurrent() && IsClientConnected()) {
        bool moved = false;
        const TFrameReader::TResult r = clientReader_.Step(sock_.Current(), message, moved);
        if (moved) {
            receivedActivity_ = true;
            lastReceive_ = Now();
        }
        if (r == TFrameReader::TResult::Idle) break;
        if (r != TFrameReader::TResult::Message) {
            sock_.SockCloseCurrent();
            break;
        }
        HandleServerMessage(message);
    }
}

void TNetF::HandleServerMessage(const std::vector<std::uint8_t>& message) {
    const auto length = static_cast<std::int32_t>(message.size());
    switch (KindOf(message)) {
        case NetCommand:
            if ((length < 5 || LetterOf(message) == 'Q') && leaving_) {
                // The server lets go while this board leaves it: there is nothing left to wait for.
                sock_.SockCloseCurrent();
            } else if ((length < 5 || LetterOf(message) == 'Q') && state_ == ShareClientOnRequest) {
                // The board that asked this one to join lets it go: it serves again.
                StartServing();
            } else if (length < 5 || LetterOf(message) == 'Q') {
                CloseConnections();
            } else if (LetterOf(message) == 'N') {
                if (const std::optional<TJoinChallenge> c = ParseJoinChallenge(message.data(), length)) {
                    QueueToServer(MakeJoinAnswer(JoinKeyFor(clientCode_, c->salt), c->nonce));
                    // The server reads nothing longer than the answer before it, nor keeps it.
                    QueueToServer(MakeTextLines("?HostName." + LocalHostName()));
                }
            }
            return;
        case NetRefusal:
            if (leaving_) return;
            if (length >= 5 && LetterOf(message) == 'P') {
                CloseConnections();
                ShowInfoBox("パスワードが一致しないため、接続出来ません。");
            } else {
                ShowErrorBox(
                    "接続先のアプリケーションのバージョンが異なるため接続出来ません。\n"
                    "両方を最新版にアップデートしてから接続して下さい。");
            }
            return;
        case NetStoredData:
            storedData_.push_back(MakeBuffer(message));
            return;
        case NetWholeBoard:
            // A board that is leaving its server rebuilds nothing from it.
            if (leaving_) return;
            QueueToServer(MakeTextLines("?Zoom."));
            QueueToServer(MakeTextLines("?Pointer."));
            TNetTransfer(*this).ApplyWholeBoard(message.data(), length);
            return;
        case NetChangeEvent:
            UnpackEvent(message.data(), length);
            return;
        default:
            ReportUnknownKind(KindOf(message));
            return;
    }
}

void TNetF::UnpackEvent(const std::uint8_t* message, std::int32_t length) {
    std::optional<TChangeEvent> e = ParseChangeEvent(message, length);
    if (!e) return;
    TReceivedEvent received;
    received.line = std::move(e->line);
    if (e->NeedsHolder()) {
        received.holder = std::make_unique<TRecArrayData>();
        if (e->hasBlock && !received.holder->ReadNetBlock(e->block, e->blockLength)) return;
        received.holder->pageId = static_cast<std::int32_t>(e->subIndex);
        received.holder->machine = e->machine;
    }
    events_.push_back(std::move(received));
}

// --- both sides ---

void TNetF::SendOwnEvents() {
    TRecObjData* recorder = sendRecorder_ ? RecorderOf(*sendRecorder_) : nullptr;
    if (!recorder) return;
    const bool toPeers = state_ == ShareServing && PeerCount() > 0;
    const bool toServer = IsClientConnected() && machine_ > 0;
    while (recorder->events.size() >= 3) {
        TMemoryStream stream;
        const std::int32_t flags = recorder->EncodeFirstEvent(stream);
        // Flags 0 are also the page id 0: an event was written when the stream holds it.
        if (stream.Size() > 0 && flags != -1 && (toPeers || toServer)) {
            std::vector<std::uint8_t> message =
                MakeChangeEvent(static_cast<std::uint32_t>(flags), machine_, stream.View());
            if (toPeers)
                QueueOwnEventToPeers(MakeBuffer(std::move(message)));
            else
                QueueToServer(std::move(message));
        }
        recorder->events.erase(recorder->events.begin(), recorder->events.begin() + 3);
    }
    if (recorder->events.empty()) recorder->ClearEvents();
}

void TNetF::StepPageHold() {
    const std::int64_t now = Now();
    // A page this board turned to since the last step is the user's (or its scripts') own: pages
    // from the peers wait for a while.
    if (board_ && IsActive() && shownPage_ >= 0 && board_->CurPage != shownPage_) {
        lastLocalPage_ = now;
        HoldPage();
    }
    const std::int32_t pause = settings_.NetPauseAfterAction;
    if (pageHold_ && pause >= 0 && now - lastLocalPage_ >= std::int64_t{pause} * 1000) {
        // The pause is over: the last page a peer turned to is shown now.
        pageHold_ = false;
        host_.SharingChanged();
    }
    if (!pageHold_ && deferredPage_ >= 0) {
        if (board_ && deferredPage_ != board_->CurPage && deferredPage_ < board_->PageCount())
            board_->ChangePagePos(ReceiveRecorder(), -1, deferredPage_);
        deferredPage_ = -1;
    }
}

void TNetF::ApplyReceived() {
    TNetTransfer transfer(*this);
    if (!events_.empty()) transfer.ApplyReceivedEvents();
    std::vector<TNetBuffer> stored;
    stored.swap(storedData_);
    for (const TNetBuffer& data : stored) transfer.ApplyStoredData(*data, IsClientConnected());
    transfer.ReloadParts();
}

void TNetF::ExchangeStep() {
    if (leaving_ && !leaveStepping_) return;
    StepPageHold();
    switch (state_) {
        case ShareServeRequested:
        case ShareTryingPorts:
        case ShareJoinRequested:
        case ShareConnecting:
        case ShareConnectingAgain:
            Step();
            break;
        case ShareServing:
            RedialSilentPeer();
            if (settings_.NetSendBack) ScanBackImageBand();
            SendOwnEvents();
            break;
        case ShareClientOnRequest:
            if (!sock_.SockHasCurrent()) {
                StartServing();
                break;
            }
            [[fallthrough]];
        case ShareClient:
            if (!sock_.SockHasCurrent()) {
                // The link went: join the same server again.
                const TNetServerInfo target = own_;
                const std::string code = clientCode_;
                JoinServer(target, code);
                break;
            }
            RequestBackImageOnPageChange();
            SendOwnEvents();
            ClientSend();
            ClientReceive();
            break;
        default:
            break;
    }
    ApplyReceived();
    if (!objSendQueue_.empty()) FlushObjSendQueue();
    shownPage_ = board_ ? board_->CurPage : -1;
    StepRemotePointers();
    const std::int64_t now = Now();
    if (now - lastPhaseStep_ >= kPhaseStepMs) {
        lastPhaseStep_ = now;
        AdvancePhase(receivePhase_, receivedActivity_);
        AdvancePhase(sendPhase_, sentActivity_);
        const std::int32_t word = StatusWord();
        if (word != lastStatus_) {
            lastStatus_ = word;
            host_.SharingChanged();
        }
    }
}

}  // namespace tallisk
