#pragma once
// TNetClientData: one TCP connection of the sharing to another machine, with the reader that
// puts its messages together and the queue it sends from.  TFrameReader is shared with the
// client's own link to its server.
#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "imaging/Rect.h"
#include "net/NetJoinProof.h"
#include "net/NetWire.h"
#include "platform/Sockets.h"

namespace tallisk {

// Reads messages from a socket: the header first, then a buffer that grows with the bytes that
// arrive (a peer that announces a large message and sends little never makes it allocate much).
// Without a limit (a proven peer, the server) it reads what the socket holds, as far as one chunk,
// and hands the messages in it on one by one: many small changes cost one read, not two each.
class TFrameReader {
public:
    // `Held`: a command longer than the limit stopped after its first 8 bytes (its letter and
    // byte 5), waiting for `Admit` or for the connection to be dropped.  `Oversized`: any other
    // message longer than the limit, refused before its body was read.
    enum class TResult { Idle, Message, Closed, Malformed, Held, Oversized };
    // Reads until a message is complete or nothing more is there now; a complete message is moved
    // into `message`.  `moved` tells whether any byte arrived.
    // At most `budget` bytes are read in one call; the rest waits in the socket.
    TResult Step(platform::TSocket socket, std::vector<std::uint8_t>& message, bool& moved,
                 std::int64_t budget = INT64_MAX);
    void Reset();
    // The longest message read without asking (0: only each kind's own cap).
    void SetLimit(std::int32_t bytes) { limit_ = bytes; }
    // The held command's first 8 bytes, and its announced length.
    const std::vector<std::uint8_t>& Head() const { return body_; }
    std::int32_t Announced() const { return expected_; }
    // The held command is read to its end after all.
    void Admit() { admitted_ = true; }
    // A message is partly read.
    bool InMessage() const { return headerBytes_ > 0 || in_.size() > inAt_; }

private:
    TResult StepBuffered(platform::TSocket socket, std::vector<std::uint8_t>& message, bool& moved,
                         std::int64_t budget);

    std::uint8_t header_[4] = {};
    std::int32_t headerBytes_ = 0;
    std::int32_t expected_ = 0;
    std::int32_t limit_ = 0;
    bool admitted_ = false;
    std::vector<std::uint8_t> body_;
    // Bytes read ahead (without a limit): the messages not yet handed on start at inAt_.
    std::vector<std::uint8_t> in_;
    std::size_t inAt_ = 0;
};

// The sending side of one connection: whole messages in order, each sent over as many calls as
// the socket needs.
class TSendQueue {
public:
    void Push(TNetBuffer message) { queue_.push_back(std::move(message)); }
    // Drops every message not yet started.
    void DropUnstarted();
    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    // Bytes of the head message already sent.
    std::size_t Position() const { return position_; }
    // Sends what the socket takes now; false on a send error.  `moved` tells whether any byte went.
    bool Pump(platform::TSocket socket, bool& moved);
    void Clear() {
        queue_.clear();
        position_ = 0;
    }

private:
    std::deque<TNetBuffer> queue_;
    std::size_t position_ = 0;
};

class TNetClientData {
public:
    TNetClientData(platform::TSocket s, std::int64_t now) : socket(s), lastReceive(now), created(now) {}
    ~TNetClientData() { platform::SockClose(socket); }
    TNetClientData(const TNetClientData&) = delete;
    TNetClientData& operator=(const TNetClientData&) = delete;

    void Queue(TNetBuffer message) {
        send.Push(std::move(message));
        sendState = 1;
    }
    // Sends what the socket takes now; returns the send state.  A send error drops the peer.
    std::int32_t PumpSend(bool& moved);

    platform::TSocket socket;
    TFrameReader reader;
    TSendQueue send;
    // 0 nothing queued, 1 data queued.
    std::int32_t sendState = 0;
    std::int32_t peerNumber = 0;
    bool connected = true;
    // The peer answered the join challenge: it may receive the board and change it.
    bool proven = false;
    // The user agreed to what this peer asked without proving the code (a page it sends or asks
    // for): it is not dropped for its missing proof while that is carried out.
    bool agreed = false;
    // The user said yes to the page or board being read now, before it was read.
    bool pushAgreed = false;
    // The peer is sent its last messages and then dropped (a refusal, a quit).
    bool closing = false;
    bool dialledByUs = false;
    // A peer a job dialled: it gets the whole board once this board serves.
    bool awaitsBoard = false;
    TJoinNonce nonce{};
    std::int64_t lastReceive = 0;
    std::int64_t created = 0;
    std::string address;
    std::int32_t port = 0;
    std::string hostName;
    // The page id the peer shows, as it last asked for the picture behind that page.
    std::int32_t pageId = -1;
    // The picture behind the page: per band the rectangle still owed to the peer (right < left:
    // the whole band); the peer waits for its next request after each cycle of eight bands.
    std::array<IntRect, 8> backBands{};
    bool backWaiting = true;
    bool backReportPending = false;
    // The peer named itself a set-top box ("?STB_V1."): it is sent the board in its own form and
    // told when this board stops serving, at its address.
    bool setTopBox = false;
    std::string setTopBoxAddress;
    // Stream names the peer asked for, answered by the exchange step.
    std::vector<std::string> requested;
};

}  // namespace tallisk
