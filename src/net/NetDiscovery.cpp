// Boards find each other over UDP: a board with the sharing window open asks every configured
// port once a second, and serving boards answer with their server record.
#include <algorithm>
#include <cstring>

#include "board/BoardSettings.h"
#include "net/Net.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

constexpr std::int32_t kMaxDatagramsPerStep = 256;
constexpr std::int32_t kRequestEveryTicks = 10;
constexpr std::int32_t kExtraReplyPorts = 100;
// Answers to one address in one second: a flood of requests gets no more than this.
constexpr std::int32_t kAnswersPerSecond = 10;

bool OnLocalSegment(const std::string& address) { return address.rfind("192.168.", 0) == 0; }

std::uint8_t LastByte(const std::string& address) {
    const std::size_t dot = address.rfind('.');
    return static_cast<std::uint8_t>(dot == std::string::npos ? 0 : std::atoi(address.c_str() + dot + 1));
}

}  // namespace

void TNetF::StartDiscovery() {
    StopDiscovery();
    // The reply socket takes the first free of the sharing ports, then the hundred after the last.
    for (std::int32_t i = 0; i < 4 + kExtraReplyPorts && replySocket_ == platform::NoSocket; ++i) {
        const std::int32_t port =
            i < 4 ? settings_.NetPorts[static_cast<std::size_t>(i)] : settings_.NetPorts[3] + i - 3;
        replySocket_ = platform::SockOpenDatagramPort(port, localAddress_);
        if (replySocket_ != platform::NoSocket) replyPort_ = port;
    }
    if (broadcast_ == platform::NoSocket) broadcast_ = platform::SockOpenBroadcast();
    discoveryTicks_ = 0;
    SendDiscoveryRequests();
}

void TNetF::StopDiscovery() {
    platform::SockClose(replySocket_);
    platform::SockClose(broadcast_);
    replySocket_ = broadcast_ = platform::NoSocket;
    found_.clear();
}

void TNetF::SendDiscoveryRequests() {
    if (replySocket_ == platform::NoSocket || broadcast_ == platform::NoSocket) return;
    const std::vector<TNetRow> rows = Rows();
    for (const std::int32_t port : settings_.NetPorts) {
        std::vector<std::uint8_t> known;
        for (const TNetRow& r : rows)
            if (r.info.port == port && OnLocalSegment(r.info.addressText))
                known.push_back(LastByte(r.info.addressText));
        std::string text = MakeDiscoveryRequest(replyPort_, port, known);
        text.push_back('\0');
        platform::SockSendDatagram(broadcast_, port, text.data(), static_cast<std::int32_t>(text.size()),
                                   discoveryAddress_);
    }
}

bool TNetF::DiscoveryStep() {
    if (replySocket_ == platform::NoSocket) return false;
    bool changed = false;
    std::uint8_t buffer[kServerInfoSize + 1];
    for (std::int32_t n = 0; n < kMaxDatagramsPerStep; ++n) {
        std::uint32_t from = 0;
        std::int32_t fromPort = 0;
        const std::int32_t length =
            platform::SockReceiveDatagram(replySocket_, buffer, sizeof buffer, &from, &fromPort);
        if (length < 0) break;
        std::optional<TNetServerInfo> info = TNetServerInfo::Decode(buffer, length);
        if (!info) continue;
        info->address = from;
        info->addressText = platform::SockAddressText(from);
        const auto same = [&](const TNetRow& r) {
            return r.info.addressText == info->addressText && r.info.port == info->port;
        };
        if (IsClientConnected() && info->addressText == own_.addressText && info->port == own_.port) {
            // Our own server: its link name is all that may have changed.
            own_.linkName = info->linkName;
            changed = true;
            continue;
        }
        if (std::any_of(found_.begin(), found_.end(), same)) continue;
        TNetRow row;
        row.letter = 'S';
        row.info = *info;
        found_.push_back(row);
        changed = true;
    }
    if (++discoveryTicks_ % kRequestEveryTicks == 0) SendDiscoveryRequests();
    return changed;
}

void TNetF::ReceiveUdp() {
    if (udp_ == platform::NoSocket) return;
    std::uint8_t buffer[4096];
    for (std::int32_t n = 0; n < kMaxDatagramsPerStep; ++n) {
        std::uint32_t from = 0;
        std::int32_t fromPort = 0;
        const std::int32_t length =
            platform::SockReceiveDatagram(udp_, buffer, sizeof buffer - 1, &from, &fromPort);
        if (length < 0) break;
        if (length >= 4095 || length == 0 || buffer[0] == 'K') continue;
        buffer[length] = 0;
        const std::string_view text(reinterpret_cast<const char*>(buffer),
                                    strnlen(reinterpret_cast<const char*>(buffer), length));
        if (const std::optional<TDiscoveryRequest> request = ParseDiscoveryRequest(text))
            AnswerDiscovery(*request, from);
    }
}

void TNetF::AnswerDiscovery(const TDiscoveryRequest& request, std::uint32_t from) {
    if (state_ != ShareServing) return;
    // A requester that lists this server already needs no answer.
    const std::uint8_t mine = LastByte(own_.addressText);
    if (request.port == own_.port && request.known.find(static_cast<char>(mine)) != std::string::npos) return;
    const std::int64_t second = Now() / 1000;
    auto& budget = answered_[from];
    if (budget.first != second) budget = {second, 0};
    if (++budget.second > kAnswersPerSecond) return;
    TNetServerInfo reply = own_;
    reply.width = board_ ? board_->Width : 0;
    reply.height = board_ ? board_->Height : 0;
    reply.address = from;
    const auto bytes = reply.Encode();
    platform::SockSendDatagramTo(udp_, from, request.replyPort, bytes.data(), kServerInfoSize);
}

}  // namespace tallisk
