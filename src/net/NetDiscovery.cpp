// Boards find each other over UDP: a board with the sharing window open asks every configured
// port once a second, and serving boards answer with their server record.
#include <algorithm>
#include <cstring>

#include "board/BoardSettings.h"
#include "common/MsgBox.h"
#include "net/Net.h"
#include "net/NetTransfer.h"
#include "parts/Obj.h"

namespace tallisk {
namespace {

// Each receive loop handles at most this many datagrams in one call, so a flood cannot hold up the
// tick. What is left over waits in the socket for the next call.
constexpr std::int32_t kMaxDatagramsPerStep = 256;
constexpr std::int32_t kRequestEveryTicks = 10;
constexpr std::int32_t kExtraReplyPorts = 100;
// Answers and receipts to one address in one second: a flood of requests gets no more than this.
constexpr std::int32_t kAnswersPerSecond = 10;
constexpr std::int64_t kDeliveryKeepMs = 30000;
constexpr std::size_t kDeliveryMaxBytes = 64u << 20;
constexpr std::size_t kReceiptMaxMissing = 1024;
constexpr std::size_t kReceiptIndices = 365;
constexpr std::size_t kReceiptsMax = 10;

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
        // The first four tries use the configured ports. After them i = 4 gives the last port + 1,
        // and i = 103 gives the last port + 100.
        const std::int32_t port =
            i < 4 ? settings_.NetPorts[static_cast<std::size_t>(i)] : settings_.NetPorts[3] + i - 3;
        replySocket_ = platform::SockOpenDatagramPort(port, localAddress_);
        if (replySocket_ != platform::NoSocket) replyPort_ = port;
    }
    // If either socket is missing, no requests go out, and without the reply socket DiscoveryStep
    // does nothing at all.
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
        // Servers already listed for this port are named by the last byte of their address, which
        // lets them stay silent. Servers outside 192.168.x.x are not named and so go on answering.
        std::vector<std::uint8_t> known;
        for (const TNetRow& r : rows)
            if (r.info.port == port && OnLocalSegment(r.info.addressText))
                known.push_back(LastByte(r.info.addressText));
        std::string text = MakeDiscoveryRequest(replyPort_, port, known);
        // The zero travels with the text, and the receiver cuts the text at the first zero.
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
        // The address in the record is not the server's: AnswerDiscovery fills in the requester's.
        // The datagram's source replaces it before any comparison.
        info->address = from;
        info->addressText = platform::SockAddressText(from);
        const auto same = [&](const TNetRow& r) {
            return r.info.addressText == info->addressText && r.info.port == info->port;
        };
        // While this board is a client, own_ describes the server it joined, so that server's
        // answer updates own_ and adds no row.
        if (IsClientConnected() && info->addressText == own_.addressText && info->port == own_.port) {
            // Our own server: its link name is all that may have changed.
            own_.linkName = info->linkName;
            changed = true;
            continue;
        }
        // A server that answers again stays one row, with the record of its first answer, until
        // StopDiscovery clears the list.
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

// Counts per address within one clock second, and starts again at zero when the second changes.
// The eleventh call in a second returns false. Discovery answers and delivery receipts draw on the
// same count, so call this only when about to send.
bool TNetF::UdpBudget(std::uint32_t to) {
    const std::int64_t second = Now() / 1000;
    auto& budget = answered_[to];
    if (budget.first != second) budget = {second, 0};
    return ++budget.second <= kAnswersPerSecond;
}

void TNetF::ReceiveUdp() {
    // Runs before the socket check, so an abandoned delivery gives its memory back even when the
    // socket is closed. A time of 0 means that no piece is held.
    if (delivery_.time != 0 && Now() - delivery_.time > kDeliveryKeepMs) delivery_ = {};
    if (udp_ == platform::NoSocket) return;
    std::uint8_t buffer[4096];
    for (std::int32_t n = 0; n < kMaxDatagramsPerStep; ++n) {
        std::uint32_t from = 0;
        std::int32_t fromPort = 0;
        // One byte of the buffer is held back for the terminating zero written below.
        const std::int32_t length =
            platform::SockReceiveDatagram(udp_, buffer, sizeof buffer - 1, &from, &fromPort);
        if (length < 0) break;
        // Delivery pieces must be picked out first, because the next test drops everything else
        // that begins with 'K'.
        if (length >= 20 && std::memcmp(buffer, "KXS1", 4) == 0) {
            if (std::optional<TDeliveryPiece> piece = ParseDeliveryPiece(buffer, length))
                FileDeliveryPiece(std::move(*piece), from);
            continue;
        }
        // A text of 4095 bytes has filled the whole read and may have been cut short, so it is
        // dropped.
        if (length >= 4095 || length == 0 || buffer[0] == 'K') continue;
        buffer[length] = 0;
        const std::string_view text(reinterpret_cast<const char*>(buffer),
                                    strnlen(reinterpret_cast<const char*>(buffer), length));
        if (const std::optional<TDiscoveryRequest> request = ParseDiscoveryRequest(text))
            AnswerDiscovery(*request, from);
        else if (text.rfind(kAddressProbe, 0) == 0)
            TakeOwnAddress(text.substr(sizeof kAddressProbe - 1), from);
    }
}

void TNetF::AnswerDiscovery(const TDiscoveryRequest& request, std::uint32_t from) {
    if (state_ != ShareServing) return;
    // A requester that lists this server already needs no answer.
    const std::uint8_t mine = LastByte(own_.addressText);
    // Tested before the budget, so a request that needs no answer uses none of it.
    if (request.port == own_.port && request.known.find(static_cast<char>(mine)) != std::string::npos) return;
    if (!UdpBudget(from)) return;
    TNetServerInfo reply = own_;
    reply.width = board_ ? board_->Width : 0;
    reply.height = board_ ? board_->Height : 0;
    reply.address = from;
    const auto bytes = reply.Encode();
    // The answer goes to the port named in the request, not to the port it came from: requests
    // leave through the broadcast socket, but answers are read on the reply socket.
    platform::SockSendDatagramTo(udp_, from, request.replyPort, bytes.data(), kServerInfoSize);
}

void TNetF::SendAddressProbe() {
    // A low byte other than 0 in own_.address counts as a known address. Once TakeOwnAddress has
    // stored such an address, no more probes go out.
    if (udp_ == platform::NoSocket || (own_.address & 0xFF) != 0) return;
    std::string text = kAddressProbe;
    text.append("\n").append(instanceId_);
    text.push_back('\0');
    platform::SockSendDatagram(udp_, own_.port, text.data(), static_cast<std::int32_t>(text.size()),
                               discoveryAddress_);
}

void TNetF::TakeOwnAddress(std::string_view rest, std::uint32_t from) {
    // Only this board's own probe, recognised by its instance text, tells it its address.
    if (rest.empty() || rest[0] != '\n' || rest.substr(1) != instanceId_ || (own_.address & 0xFF) != 0)
        return;
    own_.address = from;
    own_.addressText = platform::SockAddressText(from);
}

// Collects the pieces of one delivery by index, reports gaps to the sender and assembles the
// delivery once it is complete. The index must lie between 0 and count - 1, since it is used here
// unchecked.
void TNetF::FileDeliveryPiece(TDeliveryPiece piece, std::uint32_t from) {
    // Both address and reply port must match for a piece to be this board's own, so another board
    // on the same machine is still heard.
    if (from == own_.address && piece.receiptPort == replyPort_) return;
    // A different piece count also means a new delivery, and the pieces held so far are dropped.
    if (delivery_.pieces.size() != static_cast<std::size_t>(piece.count)) delivery_ = {};
    if (delivery_.pieces.empty()) delivery_.pieces.resize(static_cast<std::size_t>(piece.count));
    std::optional<TDeliveryPiece>& slot = delivery_.pieces[static_cast<std::size_t>(piece.index)];
    if (slot && slot->payload != piece.payload) {
        // A different copy: a new delivery began.
        delivery_ = {};
        delivery_.pieces.resize(static_cast<std::size_t>(piece.count));
    }
    // Looked up again because the reset above may have replaced the vector, leaving slot dangling.
    std::optional<TDeliveryPiece>& fresh = delivery_.pieces[static_cast<std::size_t>(piece.index)];
    if (!fresh) {
        // Only a piece not yet held adds to the size; a repeat merely renews the time below.
        delivery_.bytes += piece.payload.size();
        // What one delivery may hold: a flood of pieces cannot take the memory.
        if (delivery_.bytes > kDeliveryMaxBytes) {
            delivery_ = {};
            return;
        }
        ++delivery_.held;
        fresh = piece;
    }
    delivery_.time = Now();
    const auto count = static_cast<std::int32_t>(delivery_.pieces.size());
    // A receipt is due when the last piece arrives or when nothing is missing. Of 5 pieces, 0 to 3
    // pass silently and 4 brings a receipt naming any gaps. A repeat of a complete delivery is
    // answered too, which helps a sender whose receipt was lost.
    if (piece.index != count - 1 && delivery_.held != count) return;
    std::vector<std::int32_t> missing;
    for (std::int32_t i = 0; i < count && missing.size() < kReceiptMaxMissing; ++i)
        if (!delivery_.pieces[static_cast<std::size_t>(i)]) missing.push_back(i);
    // 1024 missing pieces go out as receipts of 365, 365 and 294 indices. With none missing, the
    // sent == 0 test still lets one empty receipt through, which reports the delivery complete.
    for (std::size_t at = 0, sent = 0; sent < kReceiptsMax && (at < missing.size() || sent == 0); ++sent) {
        const std::size_t end = std::min(missing.size(), at + kReceiptIndices);
        const std::vector<std::uint8_t> receipt = MakeReceipt(
            own_.port, std::vector<std::int32_t>(missing.begin() + static_cast<std::ptrdiff_t>(at),
                                                 missing.begin() + static_cast<std::ptrdiff_t>(end)));
        // Running out of budget ends only the receipts; a complete delivery is still assembled
        // below.
        if (!UdpBudget(from)) break;
        platform::SockSendDatagramTo(udp_, from, piece.receiptPort, receipt.data(),
                                     static_cast<std::int32_t>(receipt.size()));
        at = end;
    }
    // Repeats of a complete delivery reach this point as well, and the flag keeps them from
    // assembling it again.
    if (!missing.empty() || delivery_.assembled) return;
    delivery_.assembled = true;
    AssemblePageDelivery(from);
}

void TNetF::AssemblePageDelivery(std::uint32_t from) {
    // These point into delivery_ and hold only as long as it is unchanged.
    std::vector<const TDeliveryPiece*> pieces;
    for (const auto& p : delivery_.pieces) pieces.push_back(p ? &*p : nullptr);
    const std::optional<TDelivery> d = AssembleDelivery(pieces);
    if (!d || (d->kind != 'P' && d->kind != 'O')) return;
    // Address and port must both match, which tells apart two boards on one machine. Until
    // own_.address is known, no delivery is taken as addressed to this board.
    const bool addressed = std::any_of(d->addressees.begin(), d->addressees.end(), [&](const auto& a) {
        return a.first == own_.address && a.second == own_.port;
    });
    if (!addressed) return;
    // Pages from a sender on the network: the user decides, asked at most once a minute for it.
    const std::string sender = platform::SockAddressText(from);
    if (!MayAsk(sender, false)) return;
    // While this is set MayAsk refuses every other question, so two never stand open together.
    asking_ = true;
    const bool yes = AskYesNoDefaultNo(
        d->kind == 'O' ? sender + " からボードが配信されました。開いているボードを置き換えますか？"
                       : sender + " からページが配信されました。現在のページの後に追加しますか？");
    asking_ = false;
    if (!yes) return;
    // A sender the user said yes to may ask again.
    askedUnproven_.erase(sender);
    TNetTransfer(*this).ApplyPushedBoard(d->board.data(), static_cast<std::int64_t>(d->board.size()),
                                         d->kind == 'O');
}

}  // namespace tallisk
