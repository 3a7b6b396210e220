/*
 * Turns a frame into bytes and a byte stream back into frames. Feed appends what arrived and Next
 * takes one frame off the front, with start_ marking how much is consumed. One Feed can complete
 * several frames, so Next has to be repeated until it returns nothing.
 */
#include "platform/InstanceChannel.h"

namespace tallisk::platform {

namespace {

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const char* p) {
    std::uint32_t v = 0;
    // Without the unsigned cast a byte from 0x80 up could sign-extend over the higher bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

}  // namespace

std::string EncodeInstanceFrame(std::uint32_t kind, std::string_view payload) {
    if (payload.size() > kMostInstancePayload) payload = payload.substr(0, kMostInstancePayload);
    std::string out;
    out.reserve(kInstanceFrameHeader + payload.size());
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    PutU32(out, kind);
    out.append(payload);
    return out;
}

void InstanceFrameDecoder::Feed(const char* bytes, std::size_t size) {
    if (failed_ || size == 0) return;
    // Consumed bytes are dropped before the buffer grows, so it never holds more than one frame
    // and one read.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes, size);
}

std::optional<InstanceFrame> InstanceFrameDecoder::Next() {
    if (failed_ || Pending() < kInstanceFrameHeader) return std::nullopt;
    const char* head = buffer_.data() + start_;
    const std::uint32_t length = GetU32(head);
    if (length > kMostInstancePayload) {
        failed_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    // The header check above keeps this subtraction from wrapping. With 12 bytes pending and a
    // length of 5, 4 < 5 waits; start_ stays, so the header is read again.
    if (Pending() - kInstanceFrameHeader < length) return std::nullopt;
    InstanceFrame frame;
    frame.Kind = GetU32(head + 4);
    frame.Payload.assign(head + kInstanceFrameHeader, length);
    start_ += kInstanceFrameHeader + length;
    return frame;
}

}  // namespace tallisk::platform
