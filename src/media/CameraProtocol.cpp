/*
 * Turns camera messages into fixed 32-byte datagrams and back, builds the socket and shared memory
 * names, and writes and parses the server's command line. Client and server each derive the names
 * from the same inputs, so they meet without exchanging them. Encoder and decoder share one set of
 * offsets, and the argument writer and parser one field order; a change to one side needs the same
 * change on the other. The reading functions check their input and refuse it as a whole rather
 * than return part of it.
 */
#include "media/CameraProtocol.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "platform/Files.h"

namespace tallisk {
namespace {

// Shifting puts the lowest byte first whatever the machine's own byte order: 258 becomes 2, 1, 0,
// 0. The string must already reach to at + 3.
void PutWord(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetWord(const std::uint8_t* bytes, std::size_t at) {
    // Each byte is widened to unsigned before its shift, since 128 or more shifted by 24 would not
    // fit a signed int.
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

bool KnownKind(std::int32_t kind) {
    // The enum has a fixed underlying type, so casting an unknown number is allowed and it simply
    // matches no case. A new kind must be listed here, or the decoder drops its messages.
    switch (static_cast<CameraMessageKind>(kind)) {
        case CameraMessageKind::Add:
        case CameraMessageKind::Remove:
        case CameraMessageKind::Settings:
        case CameraMessageKind::FrameAck:
        case CameraMessageKind::FrameNotice:
        case CameraMessageKind::ErrorNotice:
            return true;
    }
    return false;
}

}  // namespace

std::string EncodeCameraMessage(const CameraMessage& message) {
    std::string out(kCameraMessageBytes, '\0');
    out.replace(0, 4, kCameraMessageMagic, 4);
    PutWord(out, 4, static_cast<std::uint32_t>(message.Kind));
    // The 64-bit window number travels as two words, the low half first; the decoder joins them in
    // the same order.
    PutWord(out, 8, static_cast<std::uint32_t>(message.Window & 0xFFFFFFFFu));
    PutWord(out, 12, static_cast<std::uint32_t>(message.Window >> 32));
    PutWord(out, 16, static_cast<std::uint32_t>(message.Camera));
    PutWord(out, 20, static_cast<std::uint32_t>(message.Width));
    PutWord(out, 24, static_cast<std::uint32_t>(message.Height));
    PutWord(out, 28, message.Sequence);
    return out;
}

std::optional<CameraMessage> DecodeCameraMessage(const std::uint8_t* bytes, std::size_t size) {
    // The exact size is checked before anything is read, so the last word, bytes 28 to 31, lies
    // inside the buffer.
    if (!bytes || size != kCameraMessageBytes) return std::nullopt;
    if (std::memcmp(bytes, kCameraMessageMagic, 4) != 0) return std::nullopt;
    const auto kind = static_cast<std::int32_t>(GetWord(bytes, 4));
    if (!KnownKind(kind)) return std::nullopt;
    CameraMessage message;
    message.Kind = static_cast<CameraMessageKind>(kind);
    message.Window = std::uint64_t{GetWord(bytes, 8)} | std::uint64_t{GetWord(bytes, 12)} << 32;
    message.Camera = static_cast<std::int32_t>(GetWord(bytes, 16));
    message.Width = static_cast<std::int32_t>(GetWord(bytes, 20));
    message.Height = static_cast<std::int32_t>(GetWord(bytes, 24));
    message.Sequence = GetWord(bytes, 28);
    // The words were cast to signed, so 0xFFFFFFFF arrives as -1 and fails the lower bound. The
    // ranges hold for every kind, even one that has no use for a size.
    if (message.Camera < 0 || message.Camera > kMostCameraIndex) return std::nullopt;
    if (message.Width < 0 || message.Width > kMostCameraRequestSide) return std::nullopt;
    if (message.Height < 0 || message.Height > kMostCameraRequestSide) return std::nullopt;
    return message;
}

std::string CameraServerSocketName(std::int32_t camera) { return "camera-" + std::to_string(camera) + ".sock"; }

std::string CameraClientSocketName(std::uint64_t window) {
    return "camera-client-" + std::to_string(window) + ".sock";
}

std::string CameraMemoryName(std::int32_t camera) {
    // Shared memory names are one name space for the whole machine: the user and the runtime
    // folder (one per login session, or per test) keep servers of different sessions apart.
    std::uint64_t hash = 1469598103934665603ull;
    // Each byte is mixed in by xor and then a multiplication that wraps at 64 bits. Both sides
    // must compute the same digest, so the constants and the order of the two steps have to stay
    // alike in client and server.
    for (const unsigned char c : platform::RuntimeFolder()) hash = (hash ^ c) * 1099511628211ull;
    // Sixteen hex digits, padded with zeros, and the closing null.
    char session[17];
    std::snprintf(session, sizeof session, "%016llx", static_cast<unsigned long long>(hash));
    return "/tallisk-" + std::to_string(static_cast<unsigned>(::getuid())) + "-" + session + "-camera-" +
           std::to_string(camera);
}

std::vector<std::string> CameraServerArguments(std::uint64_t window, std::int32_t camera, std::int32_t width,
                                               std::int32_t height) {
    // Window 7 asking for camera 0 at 640 x 480 gives "7,0,640,480,10", one argument behind the
    // mark.
    return {kCameraServerMark, std::to_string(window) + "," + std::to_string(camera) + "," +
                                   std::to_string(width) + "," + std::to_string(height) + "," +
                                   std::to_string(kCameraServerExtra)};
}

CameraServerRequest ParseCameraServerRequest(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::size_t end = text.size();
    while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                        text[end - 1] == '\n'))
        --end;
    // The program's command line quotes the fields as one argument.
    if (end - at >= 2 && text[at] == '"' && text[end - 1] == '"') {
        // The length test above keeps a single quote from counting as both ends. Blanks were
        // stripped before this and are not stripped again inside the quotes, where from_chars
        // would refuse them.
        ++at;
        --end;
    }
    std::int64_t fields[5] = {};
    int count = 0;
    const char* p = text.data() + at;
    const char* last = text.data() + end;
    while (count < 5) {
        const auto [next, error] = std::from_chars(p, last, fields[count]);
        // Overflow is reported here as well as text that is no number. The default request has
        // camera -1, which no accepted request can have, so callers can tell failure by it.
        if (error != std::errc()) return {};
        ++count;
        p = next;
        if (p == last) break;
        if (*p != ',') return {};
        ++p;
    }
    // "7,0,640" stops after three fields and fails the count; a sixth field leaves p short of the
    // end.
    if (count != 5 || p != last) return {};
    if (fields[0] < 0 || fields[1] < 0 || fields[1] > kMostCameraIndex) return {};
    // The fields were read as 64-bit numbers so that their range can be tested before the casts
    // below narrow them. Negative sizes pass this test.
    for (int i = 2; i < 5; ++i)
        if (fields[i] < INT32_MIN || fields[i] > INT32_MAX) return {};
    CameraServerRequest request;
    request.Window = static_cast<std::uint64_t>(fields[0]);
    request.Camera = static_cast<std::int32_t>(fields[1]);
    request.Width = static_cast<std::int32_t>(fields[2]);
    request.Height = static_cast<std::int32_t>(fields[3]);
    request.Extra = static_cast<std::int32_t>(fields[4]);
    return request;
}

}  // namespace tallisk
