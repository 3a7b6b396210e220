/*
 * Turns sharing messages, discovery text, delivery pieces and the sharing information file into
 * bytes and back. Builders fill a zeroed buffer or string at fixed offsets, and the parsers return
 * an empty optional at the first length, tag or range that does not fit. The checks are layered: a
 * header can be judged before its body exists, a kind-1 message once it is complete, and the
 * parser of a kind then checks the inner lengths. Nothing is kept between calls. Parsed stored
 * data, change events and whole boards hold pointers into the message they were read from, so that
 * buffer must outlive them.
 */
#include "net/NetWire.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace tallisk {
namespace {

constexpr std::uint32_t kChecksumFactor = 0x9E3779B1u;
// Five words precede a piece's payload: the tag, index, count, total length and receipt port.
constexpr std::int32_t kDeliveryHead = 20;

// The size includes the header's own 4 bytes, so a body of 1 gives a length of 5. The header has
// 28 bits for it, so the total must stay within kNetMaxLength. Bytes a builder does not write go
// out as 0.
std::vector<std::uint8_t> WithHeader(std::int32_t kind, std::size_t bodyBytes) {
    std::vector<std::uint8_t> out(4 + bodyBytes, 0);
    PutWord(out.data(), MakeHeader(kind, static_cast<std::int32_t>(out.size())));
    return out;
}

// Copies at most room - 1 bytes, so in a zeroed record the field keeps a terminating 0 and longer
// text is cut.
void PutText(std::uint8_t* at, std::size_t room, const std::string& text) {
    std::memcpy(at, text.data(), std::min(room - 1, text.size()));
}

// strnlen stops at the end of the field, so a field filled without a terminating 0 does not run
// into the next one.
std::string TextAt(const std::uint8_t* at, std::size_t room) {
    const auto* begin = reinterpret_cast<const char*>(at);
    return std::string(begin, strnlen(begin, room));
}

// The mask depends on the position alone, so applying it twice by XOR gives the byte back.
// Position 0 gives 0x5A; position 1 gives 167 + 90 = 257, cut to 0x01.
std::uint8_t ScrambleByte(std::size_t i) { return static_cast<std::uint8_t>((i * 167 + 0x5A) ^ (i >> 3)); }

// Takes at most nine digits, so the largest result, 999999999, fits in 32 bits. A tenth digit is
// left at `at` for the caller to meet. Without a digit it returns false and changes neither `at`
// nor `value`.
bool ReadDecimal(std::string_view text, std::size_t& at, std::int32_t& value) {
    std::size_t begin = at;
    std::int64_t v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 9)
        v = v * 10 + (text[at++] - '0');
    if (at == begin) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

std::uint32_t ReadWord(const std::uint8_t* at) {
    // Joining single bytes works for any alignment and host byte order. The casts come before the
    // shifts because a top byte of 0x80 or more would otherwise be shifted into the sign bit of an
    // int.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void PutWord(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // The old size is taken before the resize and data() after it, since growing may move the
    // storage.
    const std::size_t at = out.size();
    out.resize(at + 4);
    PutWord(out.data() + at, value);
}

// Needs only the header word, so it can run before room is made for the body. Stored data, whole
// boards, commands and change events have a lower bound only; the 28-bit length field is their
// upper limit.
bool FrameHeaderAcceptable(std::uint32_t header) {
    const std::int32_t length = FrameLength(header);
    switch (FrameKind(header)) {
        case NetCommand:
            return length >= 4;
        case NetBoardRequest:
            return length == 4;
        case NetRefusal:
            return length >= 4 && length <= 16;
        case NetTextLines:
            return length >= 4 && length <= kNetTextLinesMax + 4;
        case NetStoredData:
        case NetWholeBoard:
            return length >= 16;
        case NetChangeEvent:
            return length >= 8;
        default:
            return length >= 4 && length <= kNetUnknownKindMax;
    }
}

bool CommandLengthAcceptable(const std::uint8_t* message, std::int32_t length) {
    // The end message has no letter, so it must be accepted before message[4] is read.
    if (length == 4) return true;
    switch (static_cast<char>(message[4])) {
        // These lengths mirror MakeCommand: its narrow form is 5 bytes, its wide form 8 plus the
        // tail. 'C' therefore needs a tail of exactly 8 bytes, 'R' an empty one, while 'P' and 'S'
        // take any tail.
        case 'O':
        case 'K':
        case 'Q':
            return length == 5;
        case 'C':
            return length == 16;
        case 'R':
            return length == 8;
        case 'P':
        case 'S':
            return length >= 8;
        default:
            // Letters this side does not know are read (and ignored) only when short.
            return length >= 5 && length <= 256;
    }
}

TNetBuffer MakeBuffer(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

namespace {

// Copies the bytes of `bytes` to `at`; an empty view may have no storage at all.
void PutBytes(std::uint8_t* at, std::string_view bytes) {
    // memcpy must not be given a null pointer, even for 0 bytes.
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
}

}  // namespace

std::vector<std::uint8_t> MakeCommand(char letter, std::string_view tail, char byte5) {
    if (letter == 0) return WithHeader(NetCommand, 0);
    // The four listed letters take the 8-byte head even with an empty tail, as
    // CommandLengthAcceptable demands. For other letters a tail alone selects it; without one the
    // message ends after the letter and byte5 is dropped.
    const bool wide = !tail.empty() || letter == 'R' || letter == 'C' || letter == 'P' || letter == 'S';
    std::vector<std::uint8_t> out = WithHeader(NetCommand, wide ? 4 + tail.size() : 1);
    out[4] = static_cast<std::uint8_t>(letter);
    if (wide) {
        out[5] = static_cast<std::uint8_t>(byte5);
        PutBytes(out.data() + 8, tail);
    }
    return out;
}

std::vector<std::uint8_t> MakeBoardRequest() { return WithHeader(NetBoardRequest, 0); }

std::vector<std::uint8_t> MakeRefusal(char letter) {
    std::vector<std::uint8_t> out = WithHeader(NetRefusal, 1);
    out[4] = static_cast<std::uint8_t>(letter);
    return out;
}

std::vector<std::uint8_t> MakeTextLines(std::string_view text) {
    std::vector<std::uint8_t> out = WithHeader(NetTextLines, text.size());
    PutBytes(out.data() + 4, text);
    return out;
}

std::vector<std::uint8_t> MakeStoredData(std::uint32_t a, std::int32_t b, std::string_view name,
                                         std::string_view data) {
    // The body is three words, the name and the data, with no terminator or padding. With a 3-byte
    // name the data start at 16 + 3 = 19, which the reader works out from the length word at 12.
    std::vector<std::uint8_t> out = WithHeader(NetStoredData, 12 + name.size() + data.size());
    PutWord(out.data() + 4, a);
    PutWord(out.data() + 8, static_cast<std::uint32_t>(b));
    PutWord(out.data() + 12, static_cast<std::uint32_t>(name.size()));
    PutBytes(out.data() + 16, name);
    PutBytes(out.data() + 16 + name.size(), data);
    return out;
}

std::vector<std::uint8_t> MakeChangeEvent(std::uint32_t flags, std::int32_t machine,
                                          std::string_view encoded) {
    std::vector<std::uint8_t> out = WithHeader(NetChangeEvent, 4 + encoded.size());
    // The mask keeps bit 31 and bits 0..19 and clears the room for the machine, so stray encoder
    // bits cannot mix with it. Flags 0x000FFFFF and machine 3 give 0x003FFFFF. Only the low 11
    // bits of the machine are sent.
    PutWord(out.data() + 4, (flags & 0x800FFFFFu) | (static_cast<std::uint32_t>(machine) & 0x7FF) << 20);
    PutBytes(out.data() + 8, encoded);
    return out;
}

std::vector<std::uint8_t> MakeWholeBoard(std::int32_t machine, std::string_view tree) {
    // The tree starts at offset 12 but the message is 16 bytes longer than the tree, so four zero
    // bytes follow it. ParseWholeBoard counts on them in its bound, so the two must change
    // together.
    std::vector<std::uint8_t> out = WithHeader(NetWholeBoard, 12 + tree.size());
    PutWord(out.data() + 4, static_cast<std::uint32_t>(machine));
    PutWord(out.data() + 8, static_cast<std::uint32_t>(tree.size()));
    PutBytes(out.data() + 12, tree);
    return out;
}

std::optional<TStoredData> ParseStoredData(const std::uint8_t* message, std::int32_t length) {
    if (length < 16 || FrameKind(ReadWord(message)) != NetStoredData) return std::nullopt;
    TStoredData d;
    d.a = ReadWord(message + 4);
    d.b = static_cast<std::int32_t>(ReadWord(message + 8));
    const std::uint32_t n = ReadWord(message + 12);
    // The length is at least 16 here, so the subtraction cannot go below 0. Comparing unsigned
    // also refuses a name length that would be negative as an int32. A name that fills the message
    // leaves dataLength at 0.
    if (n > static_cast<std::uint32_t>(length - 16)) return std::nullopt;
    d.name.assign(reinterpret_cast<const char*>(message + 16), n);
    d.data = message + 16 + n;
    d.dataLength = length - 16 - static_cast<std::int32_t>(n);
    return d;
}

std::optional<TChangeEvent> ParseChangeEvent(const std::uint8_t* message, std::int32_t length) {
    if (length < 8 || FrameKind(ReadWord(message)) != NetChangeEvent) return std::nullopt;
    const std::uint32_t word = ReadWord(message + 4);
    TChangeEvent e;
    e.machine = static_cast<std::int32_t>(word >> 20 & 0x7FF);
    // The "none" value has all 20 sub-index bits set, so it serves as the mask too.
    e.subIndex = word & kNetNoSubIndex;
    std::int32_t textAt = 8;
    if (word & 0x80000000u) {
        if (length < 12) return std::nullopt;
        const std::uint32_t m = ReadWord(message + 8);
        // The block's length word counts itself, hence the minimum of 4. With m = 10 the block is
        // the 6 bytes from offset 12 and the line starts at 18. When m equals length - 8 the line
        // is empty.
        if (m < 4 || m > static_cast<std::uint32_t>(length - 8)) return std::nullopt;
        e.hasBlock = true;
        e.block = message + 12;
        e.blockLength = static_cast<std::int32_t>(m) - 4;
        textAt = 8 + static_cast<std::int32_t>(m);
    }
    e.line.assign(reinterpret_cast<const char*>(message + textAt), static_cast<std::size_t>(length - textAt));
    return e;
}

std::optional<TWholeBoard> ParseWholeBoard(const std::uint8_t* message, std::int32_t length) {
    if (length < 16 || FrameKind(ReadWord(message)) != NetWholeBoard) return std::nullopt;
    TWholeBoard w;
    w.machine = static_cast<std::int32_t>(ReadWord(message + 4));
    const std::uint32_t n = ReadWord(message + 8);
    // The bound is length - 16 although the tree starts at 12, because the builder leaves four
    // bytes after it. The machine must fit the 11 bits a change event has for it.
    if (w.machine < 0 || w.machine > 0x7FF || n > static_cast<std::uint32_t>(length - 16))
        return std::nullopt;
    w.tree = message + 12;
    w.treeLength = static_cast<std::int32_t>(n);
    return w;
}

// The header word is read before any length check, so the caller must pass at least 4 bytes. Kinds
// other than change events and stored data are not forwarded.
bool IsRelayed(const std::uint8_t* message, std::int32_t length) {
    switch (FrameKind(ReadWord(message))) {
        case NetChangeEvent:
            return ParseChangeEvent(message, length).has_value();
        case NetStoredData: {
            const std::optional<TStoredData> d = ParseStoredData(message, length);
            // The name must be longer than the suffix, so a bare "!j" is not relayed.
            return d && d->RelayMark() && d->name.size() > 2 &&
                   d->name.compare(d->name.size() - 2, 2, "!j") == 0;
        }
        default:
            return false;
    }
}

std::string MakeBackImageText(const TBackImageText& t) {
    // The longest text is 11 prefix characters, eight numbers of up to 11 characters and seven
    // commas, 106 in all, so it fits.
    char text[160];
    std::snprintf(text, sizeof text, "%s%d,%d,%d,%d,%d,%d,%d,%d", kBackImagePrefix, t.pageId, t.flags, t.width,
                  t.height, t.left, t.top, t.right, t.bottom);
    return text;
}

std::optional<TBackImageText> ParseBackImageText(std::string_view name) {
    constexpr std::string_view prefix = kBackImagePrefix;
    if (name.substr(0, prefix.size()) != prefix || name.size() > 200) return std::nullopt;
    // strtol needs a terminating 0, which a string_view does not promise, so the numbers are
    // copied into a string.
    const std::string numbers(name.substr(prefix.size()));
    TBackImageText t;
    std::int32_t* fields[] = {&t.pageId, &t.flags, &t.width, &t.height, &t.left, &t.top, &t.right, &t.bottom};
    const char* at = numbers.c_str();
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // When the text ends early, this reads the terminating 0, which is not a comma, and stops
        // there.
        if (i > 0 && *at++ != ',') return std::nullopt;
        char* end = nullptr;
        // strtol reports overflow through errno but does not clear it on success, so an older
        // error would reject a good number. The range test matters where long is wider than 32
        // bits.
        errno = 0;
        const long v = std::strtol(at, &end, 10);
        if (end == at || errno != 0 || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        *fields[i] = static_cast<std::int32_t>(v);
        at = end;
    }
    return t;
}

std::optional<std::int32_t> ParsePointerDataText(std::string_view name) {
    constexpr std::string_view prefix = kPointerDataPrefix;
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // Four digits at most keep the sum small without an overflow check. "2047" passes, "2048"
    // fails the range test below, and leading zeros are accepted, so "0007" is 7.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    std::int32_t machine = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        machine = machine * 10 + (c - '0');
    }
    if (machine > 0x7FF) return std::nullopt;
    return machine;
}

std::optional<std::vector<std::uint8_t>> SetTopBoxEventCopy(const std::vector<std::uint8_t>& message) {
    static constexpr std::string_view kOwnName = "@PageUID_=";
    const std::size_t at = 8;
    if (message.size() < at + kOwnName.size() || FrameKind(ReadWord(message.data())) != NetChangeEvent ||
        (ReadWord(message.data() + 4) & 0x80000000u) != 0 ||
        std::memcmp(message.data() + at, kOwnName.data(), kOwnName.size()) != 0)
        return std::nullopt;
    // Both spellings are ten characters long: '_' at index 8 becomes '=' and '=' at index 9
    // becomes a space. The header's length therefore stays right, and the original, which other
    // queues may share, is left untouched.
    std::vector<std::uint8_t> copy = message;
    copy[at + 8] = '=';
    copy[at + 9] = ' ';
    return copy;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // The loop goes one step past the last character so that a final line without a line end is
    // still taken. In "a\r\nb" the '\n' finds i equal to begin, so the pair adds no empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        if (i > begin) lines.emplace_back(text.substr(begin, i - begin));
        begin = i + 1;
    }
    return lines;
}

std::array<std::uint8_t, kServerInfoSize> TNetServerInfo::Encode() const {
    // Zero-filling gives the texts their terminators and fixes the bytes between the fields, which
    // the checksum also covers.
    std::array<std::uint8_t, kServerInfoSize> out{};
    PutWord(out.data(), kServerInfoTag);
    PutText(out.data() + 4, 256, addressText);
    PutText(out.data() + 260, 64, hostName);
    PutText(out.data() + 324, 64, linkName);
    PutWord(out.data() + 388, static_cast<std::uint32_t>(width));
    PutWord(out.data() + 392, static_cast<std::uint32_t>(height));
    PutWord(out.data() + 396, address);
    out[472] = static_cast<std::uint8_t>(listed);
    PutWord(out.data() + 1028, static_cast<std::uint32_t>(port));
    // This has to come last, since the sum runs over the 1032 bytes before it. A field written
    // afterwards would make Decode refuse the record.
    PutWord(out.data() + 1032, ServerInfoChecksum(out.data()));
    return out;
}

std::optional<TNetServerInfo> TNetServerInfo::Decode(const std::uint8_t* bytes, std::int32_t length) {
    // The size test stands first so that the tag and checksum are read only from a full record.
    if (length != kServerInfoSize || ReadWord(bytes) != kServerInfoTag ||
        ReadWord(bytes + 1032) != ServerInfoChecksum(bytes))
        return std::nullopt;
    TNetServerInfo info;
    info.addressText = TextAt(bytes + 4, 256);
    info.hostName = TextAt(bytes + 260, 64);
    info.linkName = TextAt(bytes + 324, 64);
    info.width = static_cast<std::int32_t>(ReadWord(bytes + 388));
    info.height = static_cast<std::int32_t>(ReadWord(bytes + 392));
    info.address = ReadWord(bytes + 396);
    info.listed = static_cast<char>(bytes[472]);
    info.port = static_cast<std::int32_t>(ReadWord(bytes + 1028));
    return info;
}

std::uint32_t ServerInfoChecksum(const std::uint8_t* bytes) {
    std::uint32_t sum = 0;
    // Each product and the sum are unsigned and wrap modulo 2^32. The loop stops at 1032, just
    // before the stored checksum, so writer and reader sum the same bytes.
    for (std::int32_t i = 0; i < 1032; ++i) sum += bytes[i] * kChecksumFactor;
    return sum;
}

std::vector<std::uint8_t> EncodeSharingInfoFile(const TNetServerInfo& info) {
    const std::array<std::uint8_t, kServerInfoSize> record = info.Encode();
    std::vector<std::uint8_t> out(2 * kServerInfoSize);
    // The mask restarts with the second copy, so both halves come out identical, which is what the
    // reader compares.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = record[i % kServerInfoSize] ^ ScrambleByte(i % kServerInfoSize);
    return out;
}

std::optional<TNetServerInfo> DecodeSharingInfoFile(const std::uint8_t* bytes, std::int64_t length) {
    // The halves are compared while still scrambled, so a file with one damaged copy gives
    // nothing. Bytes after the second copy are ignored.
    if (length < 2 * kServerInfoSize || std::memcmp(bytes, bytes + kServerInfoSize, kServerInfoSize) != 0)
        return std::nullopt;
    std::array<std::uint8_t, kServerInfoSize> record{};
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = bytes[i] ^ ScrambleByte(i);
    return TNetServerInfo::Decode(record.data(), kServerInfoSize);
}

std::string MakeDiscoveryRequest(std::int32_t replyPort, std::int32_t port,
                                 const std::vector<std::uint8_t>& known) {
    std::string text = kDiscoveryRequest + std::to_string(replyPort) + "\n";
    // The port is written only along with known address bytes. Reply port 5000, port 7000 and two
    // known bytes give the prefix, "5000", a line feed, "7000:" and the two raw bytes, which may
    // have any value.
    if (!known.empty()) {
        text += std::to_string(port) + ":";
        text.append(known.begin(), known.end());
    }
    return text;
}

std::optional<TDiscoveryRequest> ParseDiscoveryRequest(std::string_view text) {
    // The prefix may stand anywhere in the text; parsing starts just behind it.
    const std::size_t at = text.find(kDiscoveryRequest);
    if (at == std::string_view::npos) return std::nullopt;
    TDiscoveryRequest r;
    std::size_t i = at + sizeof kDiscoveryRequest - 1;
    if (!ReadDecimal(text, i, r.replyPort) || r.replyPort <= 0 || r.replyPort > 65535) return std::nullopt;
    // The second line is optional: without it the request is still valid, with port -1 and nothing
    // known. All that follows the ':' is taken as it is, line feeds included.
    if (i < text.size() && text[i] == '\n') {
        ++i;
        if (ReadDecimal(text, i, r.port) && i < text.size() && text[i] == ':')
            r.known.assign(text.substr(i + 1));
    }
    return r;
}

std::optional<TDeliveryPiece> ParseDeliveryPiece(const std::uint8_t* bytes, std::int32_t length) {
    if (length < kDeliveryHead || std::memcmp(bytes, "KXS1", 4) != 0) return std::nullopt;
    TDeliveryPiece p;
    p.index = static_cast<std::int32_t>(ReadWord(bytes + 4));
    p.count = static_cast<std::int32_t>(ReadWord(bytes + 8));
    const std::int32_t total = static_cast<std::int32_t>(ReadWord(bytes + 12));
    p.receiptPort = static_cast<std::int32_t>(ReadWord(bytes + 16) & 0xFFFF);
    // The stated total must equal the bytes received, so a truncated piece is refused. A count of
    // at most 65536 and an index below it let a receiver size and index its table of pieces by
    // them. A piece of exactly 20 bytes has an empty payload.
    if (p.count <= 0 || p.count > 65536 || p.index < 0 || p.index >= p.count || total != length)
        return std::nullopt;
    p.payload.assign(bytes + kDeliveryHead, bytes + length);
    return p;
}

// Joins the payloads in the order given, so the caller must sort them by index. A null entry
// stands for a piece that has not arrived and yields nothing.
std::optional<TDelivery> AssembleDelivery(const std::vector<const TDeliveryPiece*>& pieces) {
    std::vector<std::uint8_t> all;
    for (const TDeliveryPiece* p : pieces) {
        if (!p) return std::nullopt;
        all.insert(all.end(), p->payload.begin(), p->payload.end());
    }
    if (all.size() < 12) return std::nullopt;
    TDelivery d;
    d.kind = static_cast<char>(all[0]);
    const std::uint32_t boardLength = ReadWord(all.data() + 4);
    const std::uint32_t count = ReadWord(all.data() + 8);
    // The three parts must fill the data exactly: 2 addressees and a board of 100 bytes need 12 +
    // 16 + 100 = 128. The 8ull makes the sum 64-bit, so a huge boardLength cannot wrap it into a
    // match.
    if (count > 65536 || boardLength > all.size() || all.size() != 12 + 8ull * count + boardLength)
        return std::nullopt;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint8_t* e = all.data() + 12 + 8 * k;
        d.addressees.emplace_back(ReadWord(e), static_cast<std::int32_t>(ReadWord(e + 4) & 0xFFFF));
    }
    d.board.assign(all.end() - boardLength, all.end());
    return d;
}

// The receipt is 12 bytes plus 4 for each missing number, so an empty list still gives a complete
// receipt with a count of 0.
std::vector<std::uint8_t> MakeReceipt(std::int32_t port, const std::vector<std::int32_t>& missing) {
    std::vector<std::uint8_t> out{'K', 'X', 'R', '1'};
    AppendWord(out, static_cast<std::uint32_t>(port));
    AppendWord(out, static_cast<std::uint32_t>(missing.size()));
    for (std::int32_t m : missing) AppendWord(out, static_cast<std::uint32_t>(m));
    return out;
}

}  // namespace tallisk
