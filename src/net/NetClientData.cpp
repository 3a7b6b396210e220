#include "net/NetClientData.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tallisk {
namespace {

// How much the body buffer grows at most per read: what one socket call moves.
constexpr std::int32_t kGrowStep = platform::kSockChunk;
// The read-ahead buffer a connection keeps between messages.
constexpr std::size_t kKeptReadAhead = 4 * static_cast<std::size_t>(platform::kSockChunk);
// Queued messages handed to one write.
constexpr std::int32_t kPiecesPerWrite = 64;
// A command's header, letter, byte 5 and the two zero bytes after it.
constexpr std::int32_t kCommandHead = 8;

// Reads land here first: growing the buffer by a chunk before each read would clear the chunk.
std::vector<std::uint8_t>& ReadChunk() {
    thread_local std::vector<std::uint8_t> chunk(static_cast<std::size_t>(kGrowStep));
    return chunk;
}

}  // namespace

void TFrameReader::Reset() {
    headerBytes_ = 0;
    expected_ = 0;
    admitted_ = false;
    body_.clear();
    body_.shrink_to_fit();
    in_.clear();
    in_.shrink_to_fit();
    inAt_ = 0;
}

TFrameReader::TResult TFrameReader::StepBuffered(platform::TSocket socket, std::vector<std::uint8_t>& message,
                                                 bool& moved, std::int64_t budget) {
    for (std::int64_t read = 0;;) {
        const std::size_t have = in_.size() - inAt_;
        if (have >= 4) {
            const std::uint32_t header = ReadWord(in_.data() + inAt_);
            if (!FrameHeaderAcceptable(header)) return TResult::Malformed;
            const std::int32_t length = FrameLength(header);
            // A command's letter decides how long it may be.
            if (FrameKind(header) == NetCommand && have >= 5 && !CommandLengthAcceptable(in_.data() + inAt_, length))
                return TResult::Malformed;
            if (have >= static_cast<std::size_t>(length)) {
                if (inAt_ == 0 && in_.size() == static_cast<std::size_t>(length)) {
                    // The buffer is the message (a large one, mostly): it moves on whole.
                    message = std::move(in_);
                    in_ = {};
                    return TResult::Message;
                }
                const auto from = in_.begin() + static_cast<std::ptrdiff_t>(inAt_);
                message.assign(from, from + length);
                inAt_ += static_cast<std::size_t>(length);
                if (inAt_ == in_.size()) {
                    in_.clear();
                    inAt_ = 0;
                    // What a large message left is not kept for the small ones.
                    if (in_.capacity() > kKeptReadAhead) in_.shrink_to_fit();
                }
                return TResult::Message;
            }
        }
        if (read >= budget) return TResult::Idle;
        if (inAt_ > 0) {
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(inAt_));
            inAt_ = 0;
        }
        // A large message grows the buffer with what arrives, as far as one chunk a read.
        std::vector<std::uint8_t>& chunk = ReadChunk();
        const std::int32_t n = platform::SockReceive(socket, chunk.data(), kGrowStep);
        if (n == 0) return TResult::Idle;
        if (n < 0) return TResult::Closed;
        in_.insert(in_.end(), chunk.begin(), chunk.begin() + n);
        moved = true;
        read += n;
    }
}

TFrameReader::TResult TFrameReader::Step(platform::TSocket socket, std::vector<std::uint8_t>& message,
                                         bool& moved, std::int64_t budget) {
    if (limit_ == 0 && headerBytes_ == 0) return StepBuffered(socket, message, moved, budget);
    for (std::int64_t read = 0;;) {
        if (read >= budget) return TResult::Idle;
        if (headerBytes_ < 4) {
            const std::int32_t n = platform::SockReceive(socket, header_ + headerBytes_, 4 - headerBytes_);
            if (n == 0) return TResult::Idle;
            if (n < 0) return TResult::Closed;
            moved = true;
            read += n;
            headerBytes_ += n;
            if (headerBytes_ < 4) continue;
            const std::uint32_t header = ReadWord(header_);
            if (!FrameHeaderAcceptable(header)) return TResult::Malformed;
            expected_ = FrameLength(header);
            body_.assign(header_, header_ + 4);
            if (limit_ > 0 && expected_ > limit_ && FrameKind(header) != NetCommand)
                return TResult::Oversized;
        }
        const auto have = static_cast<std::int32_t>(body_.size());
        // Past the limit a command is read only as far as its letter and byte 5 until admitted.
        const bool held =
            limit_ > 0 && expected_ > limit_ && !admitted_ && FrameKind(ReadWord(header_)) == NetCommand;
        if (held && have == kCommandHead) return TResult::Held;
        if (have < expected_) {
            std::int32_t want = std::min(expected_ - have, kGrowStep);
            if (held) want = std::min(want, kCommandHead - have);
            body_.resize(static_cast<std::size_t>(have + want));
            const std::int32_t n = platform::SockReceive(socket, body_.data() + have, want);
            body_.resize(static_cast<std::size_t>(have + std::max(n, 0)));
            if (n == 0) return TResult::Idle;
            if (n < 0) return TResult::Closed;
            moved = true;
            read += n;
            // A command's letter decides how long it may be.
            if (FrameKind(ReadWord(body_.data())) == NetCommand && have < 5 && body_.size() >= 5 &&
                !CommandLengthAcceptable(body_.data(), expected_))
                return TResult::Malformed;
            if (static_cast<std::int32_t>(body_.size()) < expected_) continue;
        }
        message = std::move(body_);
        body_.clear();
        headerBytes_ = 0;
        expected_ = 0;
        admitted_ = false;
        return TResult::Message;
    }
}

void TSendQueue::DropUnstarted() {
    if (queue_.empty()) return;
    const bool started = position_ > 0;
    TNetBuffer head = queue_.front();
    queue_.clear();
    if (started) queue_.push_back(std::move(head));
}

bool TSendQueue::Pump(platform::TSocket socket, bool& moved) {
    // What is queued goes in as few writes as the socket takes: one for a step's many small
    // changes, rather than a write (and a segment) for each.
    std::array<platform::TSockPiece, kPiecesPerWrite> pieces;
    while (!queue_.empty()) {
        std::int32_t count = 0;
        std::int64_t total = 0;
        for (auto it = queue_.begin();
             it != queue_.end() && count < kPiecesPerWrite && total < platform::kSockChunk; ++it) {
            const std::vector<std::uint8_t>& message = **it;
            const std::size_t from = count == 0 ? position_ : 0;
            const auto length = static_cast<std::int32_t>(
                std::min<std::size_t>(message.size() - from, static_cast<std::size_t>(platform::kSockChunk)));
            pieces[static_cast<std::size_t>(count++)] = {message.data() + from, length};
            total += length;
        }
        std::int64_t sent = 0;
        if (total > 0) {
            const std::int32_t n = platform::SockSendPieces(socket, pieces.data(), count);
            if (n < 0) return false;
            if (n == 0) return true;
            moved = true;
            sent = n;
        }
        // Whole messages leave the queue; the one cut short keeps its position.
        for (std::int64_t left = sent; !queue_.empty();) {
            const auto rest = static_cast<std::int64_t>(queue_.front()->size() - position_);
            if (left < rest) {
                position_ += static_cast<std::size_t>(left);
                break;
            }
            left -= rest;
            queue_.pop_front();
            position_ = 0;
        }
        // The socket took less than one write carries: it is full for now.
        if (sent < std::min<std::int64_t>(total, platform::kSockChunk)) return true;
    }
    return true;
}

std::int32_t TNetClientData::PumpSend(bool& moved) {
    if (sendState < 1 || !connected) return sendState;
    if (!send.Pump(socket, moved)) {
        connected = false;
        return sendState;
    }
    if (send.Empty()) sendState = 0;
    return sendState;
}

}  // namespace tallisk
