/*
 * Runs a board's sharing role, server to its peers or client of one server, as a state machine
 * held in state_. StartServing and JoinServer mostly just record a request; repeated calls of Step
 * then open a port or dial the server without blocking. CloseConnections winds either role down:
 * LeaveWait pumps the ordinary exchange steps until the queues are empty or time runs out, and
 * leaving_ meanwhile refuses new roles. Around this the code keeps the sharing information file
 * beside the board, reports status and members, and sends changed parts at a limited rate.
 */
#include "net/Net.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/BoardSettings.h"
#include "board/QzExe.h"
#include "common/FormServices.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "net/NetJobs.h"
#include "net/NetJoinProof.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "recording/RecArrayData.h"
#include "recording/RecordingKind.h"

namespace tallisk {

TNetF* NetF = nullptr;

namespace {

constexpr std::int32_t kPortTryMs = 1000;
constexpr std::int32_t kConnectWaitMs = 5000;
// Leaving a role waits at most 1000 rounds of 10 ms and 10 s; the progress shows from round 100.
constexpr std::int32_t kLeavePasses = 1000;
constexpr std::int64_t kLeaveWaitMs = 10000;
constexpr std::int32_t kLeavePassMs = 10;
constexpr std::int32_t kLeaveProgressFrom = 100;
constexpr std::int32_t kLeaveTailMs = 100;
constexpr const char* kLeavingCaption = "ﾈｯﾄﾜｰｸ切断中";
constexpr const char* kClientLeavingCaption = "ﾈｯﾄﾜｰｸ(ｸﾗｲｱﾝﾄ)切断中";
constexpr const char* kLeavingText = "ﾈｯﾄﾜｰｸ切断中、しばらくお待ち下さい。";
constexpr std::int32_t kServerUdpBuffer = 4000000;

// Only the last extension is replaced: "plan.v2.qz" with ".qzn" gives "plan.v2.qzn".
std::string ChangeExtension(const std::string& path, const std::string& extension) {
    return std::filesystem::path(path).replace_extension(extension).string();
}

}  // namespace

TNetF::TNetF(TNetHost& host, TBoardSettings& settings)
    : host_(host), settings_(settings), instanceId_(NewJoinCode() + NewJoinCode()) {
    NetF = this;
}

TNetF::~TNetF() {
    StopDiscovery();
    CloseConnections();
    // Another instance may have taken over the global since; then it stays.
    if (NetF == this) NetF = nullptr;
}

std::int64_t TNetF::Now() const { return platform::MonotonicMs(); }

std::string TNetF::LocalHostName() {
    std::string host, address;
    platform::SockLocalHostAddress(host, address);
    return host;
}

// A setting of zero or less counts as one second. The silence limits are twice this value, so they
// never fall below 2 s.
std::int32_t TNetF::TimeoutSeconds() const { return std::max(settings_.NetTimeoutSeconds, 1); }

// Takes over a newly opened board. The state is reset without closing any socket, so an earlier
// role must already have ended through CloseConnections. Then at most one way of sharing is
// started: an information file beside the board comes first, then the setting to connect, then the
// setting to serve.
void TNetF::InitForBoard(TObj* board) {
    board_ = board;
    boardFromPeer_ = false;
    state_ = ShareOff;
    machine_ = 0;
    own_ = {};
    PublishServerInfo();
    const std::string document = board && board->PFile ? board->PFile->CurrentPath : std::string();
    infoFilePath_ = document.empty() ? std::string() : ChangeExtension(document, ".qzn");

    // A board's record is outside input: sharing it asks for never starts without the user.
    if (settings_.SharingAwaitsConsent() &&
        AskYesNoDefaultNo("このボードは起動時にネットワーク共有を開始する設定です。共有を開始しますか？"))
        settings_.SharingConsented = true;

    // A sharing information file beside the board names the server that serves this very file.
    if (!infoFilePath_.empty() && std::filesystem::exists(infoFilePath_)) {
        std::ifstream in(infoFilePath_, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        if (const std::optional<TNetServerInfo> info =
                DecodeSharingInfoFile(bytes.data(), static_cast<std::int64_t>(bytes.size()))) {
            const std::string target = info->addressText + ":" + std::to_string(info->port);
            if (AskYesNoDefaultNo("このボードは " + target + " で共有中です。接続しますか？"))
                if (const std::optional<std::string> code = host_.AskJoinCode(target))
                    JoinServer(*info, *code);
            // Also reached when the user declines or gives no code: the board's own start settings
            // are then not tried. A file that cannot be decoded falls through to them.
            return;
        }
    }
    if (settings_.StartsConnecting()) {
        const std::size_t colon = settings_.LinkName.find(':');
        if (colon != std::string::npos) {
            TNetServerInfo target = own_;
            // "server1:5000" gives the address "server1" and the port 5000. The first colon
            // divides, an address is cut at 255 bytes, and a port that is no number becomes 0.
            target.addressText = settings_.LinkName.substr(0, std::min<std::size_t>(colon, 255));
            target.port = std::atoi(settings_.LinkName.c_str() + colon + 1);
            if (const std::optional<std::string> code = host_.AskJoinCode(settings_.LinkName))
                JoinServer(target, *code);
        }
    } else if (settings_.StartsServing()) {
        StartServing();
    }
}

void TNetF::BoardClosing() {
    // Must come before board_ is cleared, because the closing rounds still send this board's last
    // changes.
    CloseConnections();
    board_ = nullptr;
    boardFromPeer_ = false;
    pushedBoard_ = nullptr;
}

void TNetF::BoardChanged(TObj* board) {
    // Read first, because CloseConnections sets the state to off. Serving then starts afresh for
    // the new board, by way of a new request that Step carries out.
    const bool serving = state_ == ShareServing;
    CloseConnections();
    board_ = board;
    // Only the very board noted in pushedBoard_ counts as a peer's, and the note is used up here,
    // so the next change of board starts without it.
    boardFromPeer_ = board && board == pushedBoard_;
    pushedBoard_ = nullptr;
    firstInputNoted_ = false;
    if (serving) StartServing();
}

void TNetF::ForgetEntryPages() {
    for (const auto& peer : peers_)
        if (peer) peer->pageId = -1;
}

void TNetF::NoteFirstInput() {
    // Input while the board is not running leaves the flag unset, so the first input of the run is
    // still noted.
    if (firstInputNoted_ || !BoardRunning) return;
    firstInputNoted_ = true;
    if (settings_.NetPauseAfterAction != 0 && QzExeDM) QzExeDM->RefreshPageNumberButton();
}

// An empty code asks for a generated one. A typed code outlives the end of serving, whereas
// CloseConnections replaces a generated one. The secret is remade here only while serving; for a
// code set earlier, BeginServing derives it.
void TNetF::SetJoinCode(const std::string& code) {
    joinCode_ = code;
    joinCodeTyped_ = !code.empty();
    if (joinCode_.empty()) joinCode_ = NewJoinCode();
    if (state_ == ShareServing)
        secret_ = MakeJoinSecret(joinCode_, BoardPasswordIsCode() ? settings_.Password : "");
}

bool TNetF::BoardPasswordIsCode() const { return settings_.UsePassword && !settings_.Password.empty(); }

void TNetF::PublishServerInfo() {
    std::string host, address;
    platform::SockLocalHostAddress(host, address, &own_.address);
    own_.hostName = host;
    own_.addressText = address;
    own_.linkName = settings_.LinkName;
    own_.listed = settings_.NetShowInList ? 'S' : 'H';
}

void TNetF::CreateRecorders() {
    if (!sendRecorder_) sendRecorder_ = std::make_unique<TObj>(nullptr, "RecForSend", KindRecording, -1);
    if (!receiveRecorder_)
        receiveRecorder_ = std::make_unique<TObj>(nullptr, "RecForRecive", KindRecording, -1);
}

void TNetF::DestroyRecorders() {
    sendRecorder_.reset();
    receiveRecorder_.reset();
}

void TNetF::StartServing(bool withPeers) {
    if (leaving_) return;
    if (IsClientConnected()) LeaveClientRole();
    // A second request while ports are being tried or peers are served changes nothing, so
    // existing connections survive it.
    if (state_ == ShareServeRequested || state_ == ShareTryingPorts || state_ == ShareServing) return;
    machine_ = 0;
    CreateRecorders();
    // The code the sharing window showed is the one this start asks for; a new one comes when
    // serving ends.
    if (joinCode_.empty()) joinCode_ = NewJoinCode();
    own_.linkName = settings_.LinkName;
    own_.listed = settings_.NetShowInList ? 'S' : 'H';
    if (withPeers) {
        // The peers were dialled by a job: no listener is needed to serve them.
        state_ = ShareServing;
        if (board_) board_->AssignPageIdsDeep();
    } else {
        state_ = ShareServeRequested;
    }
    host_.SharingChanged();
}

// Asks for the client role; Step does the dialling. From here on own_ describes the server and not
// this machine, which StartConnecting and Rows rely on. The recorders are created after
// CloseConnections because that destroys them.
void TNetF::JoinServer(const TNetServerInfo& record, const std::string& code) {
    if (leaving_) return;
    CloseConnections();
    own_ = record;
    clientCode_ = code;
    CreateRecorders();
    state_ = ShareJoinRequested;
    host_.SharingChanged();
}

// Step does nothing in the failed state, so it lasts until a new request or a close.
void TNetF::Fail() {
    state_ = ShareFailed;
    DeleteOwnSharingInfoFile();
    host_.SharingChanged();
}

// Makes at most one attempt per call, so Step never blocks. An index of -1 lets the first attempt
// go at once; each later one waits until more than a second has passed since the last failure.
void TNetF::TryNextPort() {
    const std::int64_t now = Now();
    if (portIndex_ != -1 && now - stepTime_ <= kPortTryMs) return;
    ++portIndex_;
    // Six attempts cover four ports: indexes 0 to 2 use NetPorts[0], 3 uses NetPorts[1], 4 uses
    // NetPorts[2] and 5 uses NetPorts[3].
    if (portIndex_ >= 6) {
        Fail();
        ShowErrorBox("ネットワーク共有を開始出来ませんでした。共有用のポートが全て使用中です。");
        return;
    }
    // The first port is tried three times a second apart: a board that just stopped may still
    // hold it.
    const std::int32_t port =
        settings_.NetPorts[static_cast<std::size_t>(portIndex_ < 3 ? 0 : portIndex_ - 2)];
    platform::SockClose(udp_);
    udp_ = platform::SockOpenDatagramPort(port, localAddress_);
    // The datagram port and the listener need the same number. If either is refused, the datagram
    // socket is given up as well and the next attempt waits from now.
    if (udp_ == platform::NoSocket || sock_.SockListen(port, localAddress_) != 0) {
        platform::SockClose(udp_);
        udp_ = platform::NoSocket;
        stepTime_ = now;
        return;
    }
    BeginServing(port);
}

// Reached with a fresh port or with a listener that was still open; in the second case there may
// be no datagram socket, hence the test. The port goes into own_ before the information file is
// written, since that file is encoded from own_.
void TNetF::BeginServing(std::int32_t port) {
    own_.port = port;
    own_.linkName = settings_.LinkName;
    if (udp_ != platform::NoSocket) platform::SockReceiveBufferSize(udp_, kServerUdpBuffer);
    secret_ = MakeJoinSecret(joinCode_, BoardPasswordIsCode() ? settings_.Password : "");
    state_ = ShareServing;
    if (board_) board_->AssignPageIdsDeep();
    WriteSharingInfoFile();
    SendAddressProbe();
    host_.SharingChanged();
}

// Only begins the connection and starts its clock. Step polls for the result, and the caller sets
// the state.
void TNetF::StartConnecting() {
    connectStart_ = Now();
    sock_.SockConnect(own_.addressText, own_.port, localAddress_);
}

void TNetF::ClientConnected() {
    // Leftovers of an earlier connection must not mix with the new one's messages. The receive
    // time starts now, so silence is counted from the connection and not from an older link.
    clientSend_.Clear();
    clientReader_.Reset();
    ChangeHub().ClearUndoHistory();
    state_ = ShareClient;
    lastReceive_ = lastKeepAlive_ = Now();
    RememberPeer(own_.addressText, own_.port);
    host_.SharingChanged();
}

// Makes one move per call and returns, so it has to be called repeatedly; a request for serving
// needs one call to start the search and at least one more to open a port.
void TNetF::Step() {
    switch (state_) {
        case ShareServeRequested:
            state_ = ShareTryingPorts;
            portIndex_ = -1;
            stepTime_ = Now();
            break;
        case ShareTryingPorts:
            // A board that served before it joined on request still listens on its port.
            if (sock_.SockIsListening())
                BeginServing(sock_.ListeningPort());
            else
                TryNextPort();
            break;
        case ShareJoinRequested:
            sock_.SockCloseCurrent();
            StartConnecting();
            state_ = ShareConnecting;
            break;
        case ShareConnecting:
        case ShareConnectingAgain:
            if (sock_.SockCurrentWritable()) {
                ClientConnected();
            } else if (Now() - connectStart_ > kConnectWaitMs) {
                // The server does not answer: try again every 5 s.  A sharing information file
                // that named it belongs to the server's board and is left alone.
                StartConnecting();
                // StartConnecting has restarted the 5 s clock. In this state StatusWord reports
                // 100 until the connection succeeds or is given up.
                state_ = ShareConnectingAgain;
                problem_ = true;
            }
            break;
        default:
            break;
    }
}

// Repeats the round until it reports Quiet or Gone, or until the passes or the time run out. The
// caller is not told which, so it must check the link or state itself afterwards. Only Quiet is
// followed by the tail sleep.
void TNetF::LeaveWait(const char* caption, std::int32_t tailMs, const std::function<TLeaveRound()>& round) {
    // Restores a flag and closes the progress this wait began, also when a round throws.
    struct TScope {
        bool& flag;
        bool was;
        bool progress = false;
        // The old value is kept and put back, so a nested wait does not clear the flag of the
        // outer one.
        explicit TScope(bool& f) : flag(f), was(f) { flag = true; }
        ~TScope() {
            flag = was;
            if (progress) EndProgressFor(false);
        }
    };
    TScope leaving(leaving_);
    platform::Clock& clock = platform::CurrentClock();
    const std::int64_t start = Now();
    for (std::int32_t pass = 0; pass < kLeavePasses && Now() - start < kLeaveWaitMs; ++pass) {
        TLeaveRound found = TLeaveRound::Busy;
        {
            // Set only while the round itself runs, not during the sleep or the progress update.
            TScope stepping(leaveStepping_);
            found = round();
        }
        if (found == TLeaveRound::Gone) break;
        if (found == TLeaveRound::Quiet) {
            if (tailMs > 0) clock.SleepMs(tailMs);
            break;
        }
        if (pass >= kLeaveProgressFrom) {
            if (!leaving.progress) BeginProgress(caption, false);
            leaving.progress = true;
            // Pass 250 of 1000 shows 25.
            UpdateProgress(kLeavingText, pass * 100 / kLeavePasses);
        }
        clock.SleepMs(kLeavePassMs);
    }
}

void TNetF::FlushClientBeforeLeaving() {
    // The exchange step runs until what this board queued for its server went out; a link that
    // takes nothing more ends the wait at once.
    LeaveWait(kClientLeavingCaption, kLeaveTailMs, [this] {
        if (!sock_.SockCurrentWritable()) return TLeaveRound::Gone;
        ExchangeStep();
        // The step itself may have lost the link or the role; without this second look a dead link
        // would be waited on until the limits run out.
        if (!IsClientConnected() || !sock_.SockCurrentWritable()) return TLeaveRound::Gone;
        return clientSend_.Empty() ? TLeaveRound::Quiet : TLeaveRound::Busy;
    });
}

// Flushes twice: first the changes still queued, then the command 0, which thus goes out last. The
// socket is closed here but state_ is left to the caller.
void TNetF::LeaveClientRole() {
    FlushClientBeforeLeaving();
    if (sock_.SockCurrentWritable()) {
        // The first flush may have run out of time. What has not begun to go out is dropped, so
        // that the command does not wait behind it.
        clientSend_.DropUnstarted();
        QueueToServer(MakeCommand(0));
        FlushClientBeforeLeaving();
    }
    sock_.SockCloseCurrent();
    clientSend_.Clear();
    clientReader_.Reset();
}

void TNetF::CloseConnections() {
    // A stop that the wait's progress dialog let through while this board leaves is that same stop.
    if (leaving_) return;
    platform::SockClose(udp_);
    udp_ = platform::NoSocket;
    if (state_ == ShareServing) {
        // Peers get what is queued for them and this board's last changes, running jobs finish,
        // and only then the quit command goes.
        LeaveWait(kLeavingCaption, 0, [this] {
            ServerStep();
            if (state_ == ShareServing) ExchangeStep();
            // ServerStep or ExchangeStep may itself have ended serving; then there is nothing left
            // to wait for.
            if (state_ != ShareServing) return TLeaveRound::Gone;
            const bool busy = !jobs_.empty() || std::any_of(peers_.begin(), peers_.end(), [](const auto& p) {
                return p && p->connected && p->sendState > 0;
            });
            return busy ? TLeaveRound::Busy : TLeaveRound::Quiet;
        });
        if (state_ == ShareServing) TellPeersLeaving(nullptr, true);
    } else if (IsClientConnected()) {
        LeaveClientRole();
    }
    // Jobs still running end here; their sockets close with them.
    jobs_.clear();
    request_.reset();
    // Read before the reset, so closing what was already off notifies nobody.
    const bool wasOn = state_ != ShareOff;
    // Must come before state_ is cleared, since only the end of serving uses up a generated code.
    if (state_ == ShareServing && !joinCodeTyped_) joinCode_ = NewJoinCode();
    state_ = ShareOff;
    machine_ = 0;
    peers_.clear();
    clientSend_.Clear();
    clientReader_.Reset();
    sock_.SockCloseCurrent();
    sock_.SockCloseListener();
    DestroyRecorders();
    DeleteOwnSharingInfoFile();
    lastRequested_.clear();
    requested_.clear();
    events_.clear();
    storedData_.clear();
    reload_.clear();
    objSendQueue_.clear();
    problem_ = false;
    HideRemotePointers();
    pointers_.clear();
    lastPointerTime_ = 0;
    DropBackImage();
    setTopBoxPresent_ = false;
    if (wasOn) host_.SharingChanged();
}

// Sends 'Q' to the connected peers that have proven themselves, except the one in keep, which is
// also left out of the pumping below. With dropQueued set, messages not yet begun give way to the
// command.
void TNetF::TellPeersLeaving(const TNetClientData* keep, bool dropQueued) {
    for (auto& p : peers_) {
        if (!p || p.get() == keep || !p->connected || !p->proven) continue;
        if (dropQueued) p->send.DropUnstarted();
        p->Queue(MakeBuffer(MakeCommand('Q')));
        p->peerNumber = -1;
        if (!p->setTopBoxAddress.empty() && platform::SockWritable(p->socket))
            AddJob(p->setTopBoxAddress, kSetTopBoxPort, TSendMessageData::JobSetTopBoxNotice);
    }
    // The peers' queues go out; of the jobs only the notices to set-top boxes are carried out, and
    // they keep the wait going until the boxes answered or gave up.
    LeaveWait(kLeavingCaption, kLeaveTailMs, [this, keep] {
        bool going = false;
        // Counts down because erasing a job shifts only the entries behind it, which were already
        // visited.
        for (std::size_t i = jobs_.size(); i-- > 0;) {
            if (!jobs_[i]->Step()) {
                jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (jobs_[i]->IsSetTopBoxNotice()) {
                going = true;
            } else {
                jobs_[i]->Stop();
            }
        }
        bool moved = false;
        // The |= does not short-circuit, so each peer is pumped in every round even when another
        // one is still busy.
        for (auto& p : peers_)
            if (p && p.get() != keep && p->connected) going |= p->PumpSend(moved) > 0;
        return going ? TLeaveRound::Busy : TLeaveRound::Quiet;
    });
    // Ends whatever is left when the wait stopped on its limits or on empty queues.
    jobs_.clear();
}

void TNetF::WriteSharingInfoFile() {
    if (!settings_.NetWriteShareFile || infoFilePath_.empty()) return;
    // The file of another board is never overwritten.
    if (infoFileWritten_.empty() && std::filesystem::exists(infoFilePath_)) return;
    const std::vector<std::uint8_t> bytes = EncodeSharingInfoFile(own_);
    std::ofstream out(infoFilePath_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The recorded path marks the file as this board's own: overwriting, moving and deleting it
    // all depend on this mark.
    if (out) infoFileWritten_ = infoFilePath_;
}

// Moves the written information file to the name that goes with boardPath. It is copied first and
// removed afterwards, so a failed copy leaves the old file in use. True also when the name is
// already right; false when no written file exists or the copy failed.
bool TNetF::SwitchHeldPageFile(const std::string& boardPath) {
    if (infoFileWritten_.empty() || !std::filesystem::exists(infoFileWritten_)) return false;
    const std::string moved = ChangeExtension(boardPath, ".qzn");
    if (moved == infoFileWritten_) return true;
    std::error_code failed;
    // Another board's file at the new name is never replaced; the old file and its path stay.
    if (std::filesystem::exists(moved) ||
        !std::filesystem::copy_file(infoFileWritten_, moved, std::filesystem::copy_options::none, failed) ||
        failed) {
        MessageLines().QueueMessageLine("ﾌｧｲﾙの書き込みに失敗しました。" + moved);
        return false;
    }
    std::filesystem::remove(infoFileWritten_, failed);
    infoFileWritten_ = moved;
    infoFilePath_ = moved;
    return true;
}

void TNetF::DeleteOwnSharingInfoFile() {
    if (infoFileWritten_.empty()) return;
    std::error_code ignored;
    // A file that is already gone is no error, and the path is forgotten either way.
    std::filesystem::remove(infoFileWritten_, ignored);
    infoFileWritten_.clear();
}

std::size_t TNetF::PeerCount() const {
    return static_cast<std::size_t>(std::count_if(
        peers_.begin(), peers_.end(), [](const auto& p) { return p && p->connected && p->proven; }));
}

// Packs the status into one number: the code in the low byte, sendPhase_ from bit 8, receivePhase_
// from bit 12, then flags for no peers and an open listener. A listening server without peers
// gives 0x110003; a send phase of 1 and a receive phase of 2 make it 0x112103. Each phase must
// stay below 16 or it spills into the next field.
std::int32_t TNetF::StatusWord() {
    std::int32_t code = 2;
    switch (state_) {
        case ShareOff:
            code = 0;
            break;
        case ShareFailed:
            code = 100;
            break;
        case ShareServeRequested:
        case ShareJoinRequested:
            code = 1;
            break;
        case ShareServing:
            code = PeerCount() == 0 ? 3 + 0x10000 : 3;
            break;
        case ShareClient:
        case ShareClientOnRequest:
            // A client reports 4 when each requested name begins with '*', which an empty list
            // also satisfies; an empty name gives 2.
            code = std::all_of(requested_.begin(), requested_.end(),
                               [](const std::string& n) { return !n.empty() && n[0] == '*'; })
                       ? 4
                       : 2;
            break;
        default:
            break;
    }
    if (problem_) {
        const std::int64_t limit = std::int64_t{TimeoutSeconds()} * 2000;
        const std::int64_t now = Now();
        // The problem is only kept or cleared here, never raised. A timeout of 30 s allows 60 s of
        // silence before a link counts as troubled.
        problem_ = (IsClientConnected() && now - lastReceive_ > limit) || state_ == ShareConnectingAgain ||
                   (state_ == ShareServing && std::any_of(peers_.begin(), peers_.end(), [&](const auto& p) {
                        return p && now - p->lastReceive > limit;
                    }));
        if (problem_) code = 100;
    }
    if (sock_.SockIsListening()) code += 0x100000;
    return receivePhase_ * 4096 + sendPhase_ * 256 + code;
}

bool TNetF::KnownPeer(const std::string& address, std::int32_t port) const {
    return std::find(knownPeers_.begin(), knownPeers_.end(), std::make_pair(address, port)) !=
           knownPeers_.end();
}

void TNetF::RememberPeer(const std::string& address, std::int32_t port) {
    if (!KnownPeer(address, port)) knownPeers_.emplace_back(address, port);
}

void TNetF::HoldPage() {
    if (settings_.NetPauseAfterAction == 0 || pageHold_) return;
    pageHold_ = true;
    host_.SharingChanged();  // the page-number button shows the hold
}

void TNetF::ReleasePageHold() {
    if (!pageHold_) return;
    pageHold_ = false;
    // The deferred page is forgotten here, so a caller that still wants it must read it before the
    // release.
    deferredPage_ = -1;
    host_.SharingChanged();
}

// Lists this machine first, then proven peers as 'C', the server as 'L', and last the entries in
// found_.
std::vector<TNetRow> TNetF::Rows() const {
    std::vector<TNetRow> rows;
    TNetRow self;
    self.info = own_;
    // A join that is only requested counts too, because JoinServer has already overwritten own_
    // with the server's record.
    if (IsClientConnected() || state_ == ShareConnecting || state_ == ShareConnectingAgain ||
        state_ == ShareJoinRequested) {
        // While a client, the own record names the server: this machine's row shows itself.
        self.info.addressText.clear();
        self.info.port = 0;
        std::string host, address;
        platform::SockLocalHostAddress(host, address);
        self.info.hostName = host;
        self.info.addressText = address;
        self.info.linkName = settings_.LinkName;
    }
    rows.push_back(self);
    const std::int64_t now = Now();
    for (const auto& p : peers_) {
        if (!p || !p->proven) continue;
        TNetRow row;
        row.letter = 'C';
        row.silentMs = now - p->lastReceive;
        // The copy supplies the shared board's fields; only the address and host name are the
        // peer's own.
        row.info = own_;
        row.info.addressText = p->address;
        row.info.hostName = p->hostName;
        rows.push_back(row);
    }
    if (IsClientConnected() || state_ == ShareConnecting || state_ == ShareConnectingAgain) {
        TNetRow row;
        row.letter = 'L';
        // Before the connection stands, lastReceive_ says nothing about this server, so the
        // silence is shown as 0.
        row.silentMs = IsClientConnected() ? now - lastReceive_ : 0;
        row.info = own_;
        rows.push_back(row);
    }
    rows.insert(rows.end(), found_.begin(), found_.end());
    return rows;
}

// Ends the first connected peer that matches both address and host name. One silent for more than
// twice the timeout is cut off at once; a live one is sent 'Q' and marked as closing.
void TNetF::DropClient(const std::string& address, const std::string& hostName) {
    for (auto& p : peers_) {
        if (!p || !p->connected || p->address != address || p->hostName != hostName) continue;
        if (Now() - p->lastReceive > std::int64_t{TimeoutSeconds()} * 2000) {
            p->connected = false;
        } else {
            p->send.DropUnstarted();
            p->Queue(MakeBuffer(MakeCommand('Q')));
            p->closing = true;
        }
        return;
    }
}

// A part waits only once however often it changes; its contents are read when the queue is
// flushed, so several changes go out as one update.
void TNetF::QueueObjForSend(TObj& part) {
    if (std::find(objSendQueue_.begin(), objSendQueue_.end(), &part) == objSendQueue_.end())
        objSendQueue_.push_back(&part);
}

void TNetF::UnqueueObjForSend(TObj& part) {
    objSendQueue_.erase(std::remove(objSendQueue_.begin(), objSendQueue_.end(), &part), objSendQueue_.end());
    // Otherwise a later part allocated at the same address would inherit this one's wait.
    nextObjSend_.erase(&part);
}

void TNetF::FlushObjSendQueue() {
    const bool toPeers = state_ == ShareServing && PeerCount() > 0;
    const bool toServer = IsClientConnected() && machine_ > 0;
    // With nobody to send to, the queue is kept for a later call.
    if (!toPeers && !toServer) return;
    const std::int64_t now = Now();
    for (std::size_t i = objSendQueue_.size(); i-- > 0;) {
        TObj* part = objSendQueue_[i];
        // This test comes before the pointer is followed, since the part may have been deleted
        // while it waited.
        if (!board_ || !board_->ContainsPart(part)) {
            nextObjSend_.erase(part);
            objSendQueue_.erase(objSendQueue_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Text, illustration and table contents wait a millisecond per 100 bytes last sent, so a
        // part that changes all the time cannot flood the link.
        const bool limited = part->Kind == KindText || part->Kind == KindWmf || part->Kind == KindTable;
        // Parts of other kinds leave the queue unsent; KindExe is sent without a wait.
        if (!limited && part->Kind != KindExe) {
            objSendQueue_.erase(objSendQueue_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (limited) {
            const auto next = nextObjSend_.find(part);
            // The part stays queued, and a later flush sends what it holds by then.
            if (next != nextObjSend_.end() && next->second > now) continue;
        }
        const std::string name = part->GetPath() + "!j";
        // The block begins with four words and the name, so a name of 10 bytes puts the contents
        // at offset 26. The length goes in as that offset and is read back as the size of the
        // whole block.
        std::int32_t length = 16 + static_cast<std::int32_t>(name.size());
        std::vector<std::uint8_t> block = part->BuildTransferUpdate(&length);
        objSendQueue_.erase(objSendQueue_.begin() + static_cast<std::ptrdiff_t>(i));
        // A part that yields no usable block has already left the queue, so it is not tried again
        // until its next change.
        if (length < 16 + static_cast<std::int32_t>(name.size()) ||
            block.size() < static_cast<std::size_t>(length))
            continue;
        // A block of 50000 bytes holds the part back for 500 ms.
        if (limited) nextObjSend_[part] = now + length / 100;
        block.resize(static_cast<std::size_t>(length));
        PutWord(block.data(), MakeHeader(NetStoredData, length));
        // The width keeps its low 24 bits and the top two bits are set: 300 becomes 0xC000012C.
        PutWord(block.data() + 4, (static_cast<std::uint32_t>(part->Width) & 0xFFFFFF) | 0xC0000000u);
        PutWord(block.data() + 8, static_cast<std::uint32_t>(part->Height));
        PutWord(block.data() + 12, static_cast<std::uint32_t>(name.size()));
        std::copy(name.begin(), name.end(), block.begin() + 16);
        if (toPeers)
            QueueToPeers(MakeBuffer(std::move(block)));
        else
            QueueToServer(std::move(block));
    }
}

}  // namespace tallisk
