// What another machine sends the sharing, as any bytes.  The first byte chooses the road (its
// value modulo 3): 0 a TCP stream put together by the frame reader, each complete message read by
// its kind's reader and the relay rule; 1 a datagram (server record, discovery request,
// page-delivery pieces assembled); 2 a sharing information file.  On the stream road bit 2 reads
// the stream as from a machine that has not proved the join code (nothing longer than the proof's
// answer unasked), and bit 3 then lets a longer command through as the user's yes does.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/NetClientData.h"
#include "net/NetJoinProof.h"
#include "net/NetWire.h"

namespace {

using namespace tallisk;

void ReadMessage(const std::vector<std::uint8_t>& m) {
    const auto length = static_cast<std::int32_t>(m.size());
    IsRelayed(m.data(), length);
    switch (FrameKind(ReadWord(m.data()))) {
        case NetCommand:
            CommandLengthAcceptable(m.data(), length);
            ParseJoinChallenge(m.data(), length);
            break;
        case NetTextLines:
            SplitTextLines(std::string_view(reinterpret_cast<const char*>(m.data()) + 4, m.size() - 4));
            break;
        case NetStoredData:
            if (const auto d = ParseStoredData(m.data(), length)) {
                ParseBackImageText(d->name);
                ParsePointerDataText(d->name);
            }
            break;
        case NetWholeBoard:
            ParseWholeBoard(m.data(), length);
            break;
        case NetChangeEvent:
            ParseChangeEvent(m.data(), length);
            SetTopBoxEventCopy(m);
            break;
        default:
            break;
    }
}

void ReadStream(const std::uint8_t* data, std::size_t size, bool unproven, bool admit) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
    TFrameReader reader;
    if (unproven) reader.SetLimit(kJoinAnswerBytes);
    std::vector<std::uint8_t> message;
    std::size_t written = 0;
    bool open = true;
    while (open) {
        if (written < size) {
            const ssize_t n = ::write(fds[1], data + written, size - written);
            if (n > 0) written += static_cast<std::size_t>(n);
        } else if (fds[1] >= 0) {
            ::close(fds[1]);
            fds[1] = -1;
        }
        for (;;) {
            bool moved = false;
            const TFrameReader::TResult r = reader.Step(fds[0], message, moved);
            if (r == TFrameReader::TResult::Message) {
                ReadMessage(message);
                continue;
            }
            if (r == TFrameReader::TResult::Held && admit) {
                CommandLengthAcceptable(reader.Head().data(), reader.Announced());
                reader.Admit();
                continue;
            }
            if (r != TFrameReader::TResult::Idle) open = false;
            break;
        }
    }
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
}

void ReadDatagram(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::int32_t>(size);
    TNetServerInfo::Decode(data, length);
    ParseDiscoveryRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    // Pieces one after another, each as long as its own length field says.
    std::vector<TDeliveryPiece> pieces;
    for (std::size_t at = 0; at + 20 <= size;) {
        const std::uint32_t total = ReadWord(data + at + 12);
        if (total < 20 || total > size - at) break;
        if (auto p = ParseDeliveryPiece(data + at, static_cast<std::int32_t>(total)))
            pieces.push_back(std::move(*p));
        at += total;
    }
    std::vector<const TDeliveryPiece*> ordered;
    for (const TDeliveryPiece& p : pieces) ordered.push_back(&p);
    AssembleDelivery(ordered);
    // A script's peer text ("address:port") is read by the same kind of reader.
    std::string address;
    std::int32_t port = 0;
    platform::SockParseTarget(std::string(reinterpret_cast<const char*>(data), size), address, port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    switch (data[0] % 3) {
        case 0:
            ReadStream(data + 1, size - 1, (data[0] & 4) != 0, (data[0] & 8) != 0);
            break;
        case 1:
            ReadDatagram(data + 1, size - 1);
            break;
        default:
            DecodeSharingInfoFile(data + 1, static_cast<std::int64_t>(size - 1));
            break;
    }
    return 0;
}
