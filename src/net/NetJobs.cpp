// Send and receive jobs: each advances one state a tick over a connection of its own.  Waits are
// measured from the step time on the monotonic clock; every failure closes the socket, and
// nothing of a partly received page is applied.
#include "net/NetJobs.h"

#include <cstring>

#include "board/BoardSettings.h"
#include "net/Net.h"
#include "net/NetTransfer.h"
#include "platform/Clock.h"

namespace tallisk {
namespace {

// Bounds one dial of a connection request, and also the pause before its default ports are tried
// from the first again.
constexpr std::int64_t kRequestDialMs = 1000;
// Limit for a connection to become writable. The set-top box notice uses it a second time, for the
// box's answer.
constexpr std::int64_t kConnectMs = 3000;
// How long a finished job keeps its connection open, so that the closing command queued last can
// still go out before the socket is closed.
constexpr std::int64_t kLingerMs = 100;
// The other machine asks its user before it answers a page request, so the answer may take as
// long as the user needs to read the question.
constexpr std::int64_t kAnswerMs = 60000;

// Whole seconds, with the rest dropped: 1999 ms gives 1秒.
std::string SinceText(std::int64_t ms) { return std::to_string(ms / 1000) + "秒"; }

}  // namespace

// Nothing is dialled here: the socket is first opened by a later Step, so a new job costs no
// network call until the engine runs it.
TSendMessageData::TSendMessageData(TNetF& net, std::string address, std::int32_t port,
                                   std::int32_t firstState)
    : net_(net), address_(std::move(address)), port_(port), state_(firstState) {
    startTime = stepTime_ = net_.Now();
}

TSendMessageData::~TSendMessageData() { Close(); }

// Forgetting the handle matters as much as closing it: the states test for NoSocket, and a later
// Connect or the destructor must not close the same handle again.
void TSendMessageData::Close() {
    platform::SockClose(socket_);
    socket_ = platform::NoSocket;
}

// Moves to the next state even when no socket could be opened; that state tests for NoSocket
// itself. The reader is reset so half a frame from the previous machine is not joined to the next
// one's bytes. The send queue is left alone, because callers queue their message before they
// connect.
void TSendMessageData::Connect(std::int32_t nextState) {
    Close();
    socket_ = platform::SockOpenConnection(address_, port_, net_.localAddress_);
    stepTime_ = net_.Now();
    in_.Reset();
    state_ = nextState;
}

// The limit itself still counts as in time: with 3000 the wait ends at 3001 ms.
bool TSendMessageData::Elapsed(std::int64_t ms) const { return net_.Now() - stepTime_ > ms; }

// The index moves on before the work starts, so from here until the next call it is the one-based
// number of the machine in hand, as StepText and Percent expect. An entry that cannot be parsed
// still uses up its turn, with an empty address.
bool TSendMessageData::TakeTarget() {
    if (targetIndex_ >= static_cast<std::int32_t>(targets.size())) return false;
    const std::string& target = targets[static_cast<std::size_t>(targetIndex_++)];
    std::int32_t port = 0;
    if (!platform::SockParseTarget(target, address_, port)) address_.clear();
    port_ = port;
    return true;
}

std::string TSendMessageData::TargetText() const { return address_ + ":" + std::to_string(port_); }

std::string TSendMessageData::StepText(const char* ending) const {
    return std::to_string(targetIndex_) + " / " + std::to_string(targets.size()) + ending;
}

// Finished machines plus a part of the current one. With three targets, the second in hand and 500
// of 1000 bytes sent: 1 * 100 / 3 = 33, plus 33 * 500 / 1000 = 16, gives 49. Rounding can leave
// the last machine at 99; Summary shows the 100. Both divisors are held at 1 or more, so empty
// targets or an unset length cannot divide by zero.
std::int32_t TSendMessageData::Percent() const {
    const auto count = static_cast<std::int64_t>(std::max<std::size_t>(targets.size(), 1));
    const std::int64_t share = 100 / count;
    const std::int64_t sent = messageLength_ == 0 ? 0 : static_cast<std::int64_t>(out_.Position());
    const std::int64_t length = std::max<std::int64_t>(static_cast<std::int64_t>(messageLength_), 1);
    return static_cast<std::int32_t>((targetIndex_ - 1) * 100 / count + share * sent / length);
}

// The heading follows the state, so Summary has to set its final state before it calls this. Steps
// without a figure of their own pass -1 as the percentage.
void TSendMessageData::Progress(const std::string& text, std::int32_t percent) {
    const bool summary = state_ == JobSentMany || state_ == JobReceivedMany;
    net_.host_.ShowJobProgress(
        (summary ? "送信終了 経過時間 " : "送信 経過時間 ") + SinceText(net_.Now() - startTime), text,
        percent);
}

void TSendMessageData::Log(const std::string& text) {
    net_.host_.AppendJobLog(text + " 経過時間 " + SinceText(net_.Now() - startTime));
}

// Runs once the targets are used up, so Sent() is the total less the errors: five targets with two
// errors give 3. The state set here also ends the job, since Step returns false for it.
void TSendMessageData::Summary(bool sending) {
    state_ = sending ? JobSentMany : JobReceivedMany;
    const std::string text = std::string(sending ? "送信終了 正常 " : "受信終了 正常 ") +
                             std::to_string(Sent()) + "台 エラー " + std::to_string(errors_) + "台";
    Progress(text, 100);
    Log(text);
    closeWhenDone = errors_ == 0;
    net_.host_.JobEnded(closeWhenDone);
}

// Leaves the step time alone, so callers restart it themselves once the queue is empty and the
// next wait begins.
std::int32_t TSendMessageData::Send() {
    bool moved = false;
    if (!out_.Pump(socket_, moved)) return -1;
    return out_.Empty() ? 1 : 0;
}

// Reads frame after frame until the page push comes or the socket has nothing more for this tick.
// Every movement restarts the step time, so the limit is on silence and not on the whole transfer:
// a large page may take longer than a minute as long as bytes keep coming.
std::int32_t TSendMessageData::ReadAnswer() {
    for (;;) {
        bool moved = false;
        std::vector<std::uint8_t> message;
        const TFrameReader::TResult r = in_.Step(socket_, message, moved);
        if (moved) stepTime_ = net_.Now();
        if (r == TFrameReader::TResult::Idle) return Elapsed(kAnswerMs) ? -1 : 0;
        if (r != TFrameReader::TResult::Message) return -1;
        // Whatever else comes first (a join challenge, a keep-alive answer) is skipped.
        if (FrameKind(ReadWord(message.data())) == NetCommand && message.size() > 8 && message[4] == 'P') {
            answer_ = std::move(message);
            return 1;
        }
    }
}

// Hands on the message without its 8-byte header, then queues the closing command. It sends
// nothing itself: the linger state that follows does, so that state has to come after this call.
bool TSendMessageData::InsertAnswer() {
    if (answer_.size() <= 8) return false;
    TNetTransfer(net_).ApplyPushedBoard(answer_.data() + 8, static_cast<std::int64_t>(answer_.size()) - 8,
                                        false);
    answer_.clear();
    out_.Push(MakeBuffer(MakeCommand(0)));
    return true;
}

// A job that reaches a final state in this call still returns true and returns false only on the
// next one, which leaves its owner a tick to read State() or Failed(). A state number outside the
// ranges below ends the job.
bool TSendMessageData::Step() {
    if (state_ == JobDone || state_ == JobFailed || state_ == JobTimedOut || state_ == JobSentMany ||
        state_ == JobReceivedMany)
        return false;
    // The notice's states are 2, 15 and 16, which form no single range, so they are tested by
    // name.
    if (IsSetTopBoxNotice())
        StepSetTopBoxNotice();
    else if (state_ >= 17 && state_ <= 20)
        StepConnectRequest();
    else if (state_ >= 21 && state_ <= 24)
        StepSendPage();
    else if (state_ >= 25 && state_ <= 30)
        StepReceivePage();
    else if (state_ >= 31 && state_ <= 34)
        StepSendMany();
    else if (state_ >= 36 && state_ <= 41)
        StepReceiveMany();
    else
        state_ = JobDone;
    return true;
}

// --- the notice to a set-top box that this board stops serving ---

void TSendMessageData::StepSetTopBoxNotice() {
    switch (state_) {
        case JobSetTopBoxNotice:
            Connect(15);
            return;
        case 15: {
            if (Elapsed(kConnectMs) || socket_ == platform::NoSocket) {
                Close();
                state_ = JobTimedOut;
                return;
            }
            // Throws away what the box sent before the notice; left unread, it would be taken for
            // the answer in state 16.
            std::uint8_t discard[256];
            while (platform::SockReceive(socket_, discard, sizeof discard) > 0) {
            }
            if (!platform::SockWritable(socket_)) return;
            const auto size = static_cast<std::int32_t>(sizeof kSetTopBoxLeaveNotice);
            std::int32_t sent = platform::SockSend(socket_, kSetTopBoxLeaveNotice, size);
            // Nothing was taken, so the state stays and the next tick tries again until the
            // connection limit runs out.
            if (sent <= 0) return;
            if (sent < size) {
                platform::CurrentClock().SleepMs(10);
                platform::SockSend(socket_, kSetTopBoxLeaveNotice + sent, size - sent);
            }
            // The box gets a full wait of its own, not what the connection left over.
            stepTime_ = net_.Now();
            state_ = 16;
            return;
        }
        case 16:
            if (Elapsed(kConnectMs)) {
                Close();
                state_ = JobTimedOut;
                return;
            }
            // The box's answer is not read: that it came is enough.
            if (platform::SockReceive(socket_, nullptr, 0) != 0) {
                Close();
                state_ = JobDone;
            }
            return;
        default:
            return;
    }
}

// --- a request that another machine join this one ---

std::int32_t TSendMessageData::DefaultPort() const {
    // Both -1 and -2 stand for the first port, -3 for the second and -4 for the third.
    const auto& ports = net_.settings_.NetPorts;
    return port_ == -3 ? ports[1] : port_ == -4 ? ports[2] : ports[0];
}

// State 17 dials, 18 waits for the connection, 19 sends the request and hands the socket over, and
// 20 pauses. A port above zero is dialled as it is. A negative one is a position in the list of
// default ports, lowered by one after each failed try, so port_ is not always a real port while
// this runs; dialled_ holds the real one.
void TSendMessageData::StepConnectRequest() {
    switch (state_) {
        case 17: {
            // Each pass takes the next target; past the last it dials the same one again.
            const bool first = targetIndex_ == 0;
            // The machines this board dials become its peers: it serves them without a listener.
            if (!TakeTarget() || first)
                if (net_.state_ != ShareServing) net_.StartServing(true);
            Close();
            if (port_ < 0 && port_ >= -4) {
                // Connect dials port_, so the real port stands there only for the call. The
                // position is then put back, or the next failure could not move on from it.
                const std::int32_t slot = port_;
                port_ = DefaultPort();
                Connect(18);
                dialled_ = port_;
                port_ = slot;
            } else if (port_ < 1) {
                // Past the last default port (or none given): a pause, then the first again.
                stepTime_ = net_.Now();
                state_ = 20;
            } else {
                Connect(18);
                dialled_ = port_;
            }
            return;
        }
        case 18:
            // A socket that failed to open waits out the full second too, which keeps repeated
            // dials from following each other every tick.
            if (!Elapsed(kRequestDialMs)) {
                if (socket_ != platform::NoSocket && platform::SockWritable(socket_)) state_ = 19;
                return;
            }
            Close();
            // For example, -3 has tried the second default port; -4 then tries the third, and -5
            // is out of range, so state 17 goes to the pause.
            if (port_ < 0) --port_;
            state_ = 17;
            return;
        case 20:
            if (Elapsed(kRequestDialMs)) {
                port_ = -1;
                state_ = 17;
            }
            return;
        // The request carries two 32-bit numbers after the header: the one-based peer number
        // first, then the port that was dialled.
        case 19: {
            const std::int32_t number = net_.FreePeerSlot() + 1;
            std::string tail(8, '\0');
            const auto n = static_cast<std::uint32_t>(number), p = static_cast<std::uint32_t>(dialled_);
            std::memcpy(tail.data(), &n, 4);
            std::memcpy(tail.data() + 4, &p, 4);
            const std::vector<std::uint8_t> request = MakeCommand('C', tail);
            // The request goes out directly and not through the send queue, so there is nothing to
            // finish a partial send later: it counts as a failure. A default port then gives way
            // to the next one, while a given port fails the job.
            if (platform::SockSend(socket_, request.data(), static_cast<std::int32_t>(request.size())) !=
                static_cast<std::int32_t>(request.size())) {
                Close();
                if (port_ < 0) {
                    --port_;
                    state_ = 17;
                } else {
                    state_ = JobFailed;
                }
                return;
            }
            // From here Port() reports the port that answered, not a position in the list.
            port_ = dialled_;
            net_.AddDialledPeer(socket_, address_, port_, number);
            // The connection now belongs to the peer. Without this line the next Connect, or the
            // destructor, would close it under the peer.
            socket_ = platform::NoSocket;
            // A request to a single machine ends here without progress or summary.
            if (targets.empty()) {
                state_ = JobDone;
                return;
            }
            Progress(StepText(" 台目送信終了"), -1);
            Log(StepText(" 台目送信終了"));
            if (TakeTarget()) {
                Connect(18);
                dialled_ = port_;
                return;
            }
            Summary(true);
            // Replaces the state that Summary set, which was needed only for its heading; both end
            // the job.
            state_ = JobDone;
            return;
        }
        default:
            state_ = JobDone;
    }
}

// --- the shown page to one machine, or its shown page fetched ---

void TSendMessageData::StepSendPage() {
    switch (state_) {
        case 21: {
            // The page is fetched before dialling, so with nothing to send the job fails without
            // opening a connection.
            const std::vector<std::uint8_t> page = TNetTransfer(net_).ShownPageBytes();
            if (page.empty()) {
                state_ = JobFailed;
                return;
            }
            out_.Push(MakeBuffer(
                MakeCommand('P', std::string_view(reinterpret_cast<const char*>(page.data()), page.size()))));
            Connect(22);
            return;
        }
        // Shared by sending and fetching: the increment below leads from 22 to 23 and from 26 to
        // 27, so the state after each wait has to keep the next number.
        case 22:
        case 26:
            if (socket_ == platform::NoSocket || Elapsed(kConnectMs)) {
                Close();
                state_ = JobFailed;
            } else if (platform::SockWritable(socket_)) {
                ++state_;
            }
            return;
        case 23: {
            const std::int32_t r = Send();
            if (r < 0) {
                Close();
                state_ = JobFailed;
            } else if (r > 0) {
                // The closing command is queued only after the whole page has gone; the next state
                // sends it while it lingers.
                out_.Push(MakeBuffer(MakeCommand(0)));
                stepTime_ = net_.Now();
                state_ = 24;
            }
            return;
        }
        // The result of the send is ignored: the page has already been sent or applied, so the job
        // ends well once the linger time is over.
        case 24:
        case 30:
            Send();
            if (Elapsed(kLingerMs)) {
                Close();
                state_ = JobDone;
            }
            return;
        default:
            state_ = JobDone;
    }
}

void TSendMessageData::StepReceivePage() {
    switch (state_) {
        case 25:
            // Queued before the connection exists; state 27 sends it once the socket is writable.
            out_.Push(MakeBuffer(MakeCommand('R')));
            Connect(26);
            return;
        // The connection wait and the linger are the same in both directions, so the sending
        // side's code handles them.
        case 26:
        case 30:
            StepSendPage();
            return;
        case 27: {
            const std::int32_t r = Send();
            if (r < 0) {
                Close();
                state_ = JobFailed;
            } else if (r > 0) {
                // The wait for the other user's answer counts from the moment the request has
                // left, not from the dial.
                stepTime_ = net_.Now();
                state_ = 28;
            }
            return;
        }
        case 28: {
            const std::int32_t r = ReadAnswer();
            if (r < 0) {
                Close();
                state_ = JobFailed;
            } else if (r > 0) {
                state_ = 29;
            }
            return;
        }
        case 29:
            // Reached only with a complete page push in hand. The closing command it queues goes
            // out in state 30, whose linger time starts on the next line.
            InsertAnswer();
            stepTime_ = net_.Now();
            state_ = 30;
            return;
        default:
            state_ = JobDone;
    }
}

// --- pages to or from several machines ---

void TSendMessageData::StepSendMany() {
    // Goes round once per target: 31 prepares and dials, 32 waits for the connection, 33 sends, 34
    // lingers and returns to 31. A machine that fails is logged and counted, and the round goes on
    // with the next.
    switch (state_) {
        case 31: {
            if (targetIndex_ >= static_cast<std::int32_t>(targets.size())) {
                Summary(true);
                return;
            }
            stepTime_ = net_.Now();
            // The bytes are made anew for each machine, so a change to the board during a long
            // round reaches the machines still to come.
            TNetTransfer transfer(net_);
            const std::vector<std::uint8_t> bytes =
                onePage ? transfer.ShownPageBytes() : transfer.BoardBytes();
            // A failed send leaves its remainder in the queue; without this it would go to the
            // next machine ahead of its own message.
            out_.Clear();
            out_.Push(MakeBuffer(
                MakeCommand('S', std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            replaceAll ? 'O' : 'P')));
            // The header's 8 bytes are sent too, so they count in the length that Percent divides
            // by.
            messageLength_ = bytes.size() + 8;
            // Cannot run out here, since the index was checked above.
            TakeTarget();
            Connect(32);
            return;
        }
        case 32:
            Progress(StepText(" 台目送信 接続待ち"), -1);
            if (socket_ != platform::NoSocket && !Elapsed(kConnectMs)) {
                if (platform::SockWritable(socket_)) state_ = 33;
                return;
            }
            Close();
            Log(StepText(" 台目送信 接続タイムアウトエラー ") + TargetText());
            ++errors_;
            state_ = 31;
            return;
        case 33: {
            // Shown before this tick's send, so the figure is the one reached by the previous
            // tick.
            Progress(StepText(" 台目送信 送信中"), Percent());
            const std::int32_t r = Send();
            if (r < 0) {
                Close();
                Log(StepText(" 台目送信 送信エラー ") + TargetText());
                ++errors_;
                state_ = 31;
            } else if (r > 0) {
                out_.Push(MakeBuffer(MakeCommand(0)));
                stepTime_ = net_.Now();
                state_ = 34;
            }
            return;
        }
        case 34:
            Send();
            if (Elapsed(kLingerMs)) {
                Progress(StepText(" 台目送信終了"), -1);
                Log(StepText(" 台目送信終了"));
                Close();
                state_ = 31;
            }
            return;
        default:
            state_ = JobDone;
    }
}

void TSendMessageData::StepReceiveMany() {
    // The same round as for sending, with two states more: 39 waits for the page and 40 applies it
    // before the linger in 41.
    switch (state_) {
        case 36:
            if (targetIndex_ >= static_cast<std::int32_t>(targets.size())) {
                Summary(false);
                return;
            }
            out_.Clear();
            out_.Push(MakeBuffer(MakeCommand('R')));
            // The request is a bare header without a tail, so its length is 8.
            messageLength_ = 8;
            TakeTarget();
            Connect(37);
            return;
        case 37:
            Progress(StepText(" 台目受信 接続待ち"), -1);
            if (socket_ != platform::NoSocket && !Elapsed(kConnectMs)) {
                if (platform::SockWritable(socket_)) state_ = 38;
                return;
            }
            Close();
            Log(StepText(" 台目受信 接続タイムアウトエラー ") + TargetText());
            ++errors_;
            state_ = 36;
            return;
        case 38: {
            Progress(StepText(" 台目受信 受信中"), Percent());
            const std::int32_t r = Send();
            if (r < 0) {
                Close();
                Log(StepText(" 台目受信 受信エラー ") + TargetText());
                ++errors_;
                state_ = 36;
            } else if (r > 0) {
                stepTime_ = net_.Now();
                state_ = 39;
            }
            return;
        }
        case 39: {
            const std::int32_t r = ReadAnswer();
            if (r < 0) {
                Close();
                Log(StepText(" 台目受信 受信エラー ") + TargetText());
                // A missing or broken answer ends the whole job without a summary, unlike a failed
                // connection or send, which is only counted. The flag keeps Failed() true even if
                // Stop() then overwrites the state.
                failed_ = true;
                state_ = JobFailed;
            } else if (r > 0) {
                state_ = 40;
            }
            return;
        }
        case 40:
            InsertAnswer();
            // Starts the linger time afresh; the old step time dates from the last bytes received.
            stepTime_ = net_.Now();
            state_ = 41;
            return;
        case 41:
            Send();
            if (Elapsed(kLingerMs)) {
                Progress(StepText(" 台目送信終了"), -1);
                Log(StepText(" 台目送信終了"));
                Close();
                state_ = 36;
            }
            return;
        default:
            state_ = JobDone;
    }
}

}  // namespace tallisk
