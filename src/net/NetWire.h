#pragma once
// Every byte that sharing boards exchange: the TCP messages (a 32-bit header, kind in bits 28..31
// and the total length in bits 0..27, then the body), the server information record that answers
// discovery, the discovery and page-delivery datagrams, and the sharing information file kept
// beside a served board.  All integers are 32-bit little-endian.  The readers here check every
// length against what arrived; nothing past the received bytes is ever read.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

enum TNetMsgKind : std::int32_t {
    NetCommand = 1,
    NetBoardRequest = 3,
    NetRefusal = 4,
    NetTextLines = 5,
    NetStoredData = 6,
    NetWholeBoard = 7,
    NetChangeEvent = 8,
};

// One whole message, header included.  A relayed message is one buffer held by every queue that
// sends it; it goes when the last holder lets go.
using TNetBuffer = std::shared_ptr<const std::vector<std::uint8_t>>;

constexpr std::int32_t kNetMaxLength = 0x0FFFFFFF;
constexpr std::int32_t kNetTextLinesMax = 1 << 20;
// Kinds nobody sends are read only this far (they are reported, then dropped).
constexpr std::int32_t kNetUnknownKindMax = 4096;
constexpr std::uint32_t kNetNoSubIndex = 0xFFFFF;

inline std::int32_t FrameKind(std::uint32_t header) { return static_cast<std::int32_t>(header >> 28); }
inline std::int32_t FrameLength(std::uint32_t header) {
    return static_cast<std::int32_t>(header & kNetMaxLength);
}
inline std::uint32_t MakeHeader(std::int32_t kind, std::int32_t length) {
    return static_cast<std::uint32_t>(kind) << 28 | (static_cast<std::uint32_t>(length) & kNetMaxLength);
}

std::uint32_t ReadWord(const std::uint8_t* at);
void PutWord(std::uint8_t* at, std::uint32_t value);
void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value);

// Whether a header announces a message this side reads at all: below 4 bytes, below the fixed
// part of its kind, or above its kind's cap, the peer is dropped.
bool FrameHeaderAcceptable(std::uint32_t header);
// Whether a complete kind-1 message has the length its letter needs (4 bytes: the end message).
bool CommandLengthAcceptable(const std::uint8_t* message, std::int32_t length);

// --- builders ---
TNetBuffer MakeBuffer(std::vector<std::uint8_t> bytes);
// Kind 1: the letter (0 for the 4-byte end message), byte 5 as given, then `tail` from offset 8.
std::vector<std::uint8_t> MakeCommand(char letter, std::string_view tail = {}, char byte5 = 0);
std::vector<std::uint8_t> MakeBoardRequest();
std::vector<std::uint8_t> MakeRefusal(char letter);
// Kind 5: the text without terminator.
std::vector<std::uint8_t> MakeTextLines(std::string_view text);
// Kind 6: word A, int32 B, the name and the data.
std::vector<std::uint8_t> MakeStoredData(std::uint32_t a, std::int32_t b, std::string_view name,
                                         std::string_view data);
// Kind 8 from an encoder's output: `encoded` holds the optional value block (its own length word
// first) and the line; `flags` is the encoder's flags word (bit 31 a block, bits 0..19 the
// sub-index); the machine goes into bits 20..30.
std::vector<std::uint8_t> MakeChangeEvent(std::uint32_t flags, std::int32_t machine,
                                          std::string_view encoded);
// Kind 7: machine number and part-tree stream.
std::vector<std::uint8_t> MakeWholeBoard(std::int32_t machine, std::string_view tree);

// --- readers (each checks the fixed part and every inner length) ---
struct TStoredData {
    std::uint32_t a = 0;
    std::int32_t b = 0;
    std::string name;
    const std::uint8_t* data = nullptr;
    std::int32_t dataLength = 0;
    bool RelayMark() const { return (a & 0x80000000u) != 0; }
    bool UpdateFlag() const { return (a & 0x40000000u) != 0; }
    std::int32_t FirstValue() const { return static_cast<std::int32_t>(a & 0xFFFFFF); }
};
std::optional<TStoredData> ParseStoredData(const std::uint8_t* message, std::int32_t length);

struct TChangeEvent {
    std::int32_t machine = 0;
    std::uint32_t subIndex = kNetNoSubIndex;
    bool hasBlock = false;
    // The value block after its length word.
    const std::uint8_t* block = nullptr;
    std::int32_t blockLength = 0;
    std::string line;
    // A holder is built when a block came or a sub-index other than "none" is named.
    bool NeedsHolder() const { return hasBlock || subIndex != kNetNoSubIndex; }
};
std::optional<TChangeEvent> ParseChangeEvent(const std::uint8_t* message, std::int32_t length);

struct TWholeBoard {
    std::int32_t machine = 0;
    const std::uint8_t* tree = nullptr;
    std::int32_t treeLength = 0;
};
std::optional<TWholeBoard> ParseWholeBoard(const std::uint8_t* message, std::int32_t length);

// Whether the server forwards a complete message from one peer to the others: a well-formed
// change event, or a well-formed stored-data update that carries the relay mark and a "!j" name.
bool IsRelayed(const std::uint8_t* message, std::int32_t length);

// The name of a back-image message (kind 6): "?BackImage." and the page id, the flags (bit 0 the
// last band of a cycle, bit 1 stretched over the board), the picture's size and the rectangle of
// the picture the data hold, as decimal numbers separated by ",".
constexpr char kBackImagePrefix[] = "?BackImage.";
struct TBackImageText {
    std::int32_t pageId = 0, flags = 0, width = 0, height = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
std::string MakeBackImageText(const TBackImageText& t);
// Nothing unless the name holds all eight numbers.
std::optional<TBackImageText> ParseBackImageText(std::string_view name);

// The name of a pointer-look message (kind 6): "?PointerData." and a machine number; its data are a
// board whose parts are that machine's pointer marker, its two values are kept with the marker.
constexpr char kPointerDataPrefix[] = "?PointerData.";
// The machine number (0..2047, decimal digits only); nothing for any other name.
std::optional<std::int32_t> ParsePointerDataText(std::string_view name);

// A set-top box reads "@PageUID_=" events as "@PageUID= ": the copy of a kind-8 message without
// a value block whose line begins so; nothing for any other message.
std::optional<std::vector<std::uint8_t>> SetTopBoxEventCopy(const std::vector<std::uint8_t>& message);

// Splits kind-5 text into its non-empty lines (CR and LF both end a line).
std::vector<std::string> SplitTextLines(std::string_view text);

// --- the server information record ---
constexpr std::int32_t kServerInfoSize = 1036;
constexpr std::uint32_t kServerInfoTag = 0x20110604;

struct TNetServerInfo {
    std::string addressText;  // at most 255 bytes
    std::string hostName;     // at most 63 bytes
    std::string linkName;     // at most 63 bytes
    std::int32_t width = 0, height = 0;
    std::uint32_t address = 0;
    char listed = 'S';
    std::int32_t port = 0;

    std::array<std::uint8_t, kServerInfoSize> Encode() const;
    // Nothing when the tag or the checksum is wrong or the size is not the record's.
    static std::optional<TNetServerInfo> Decode(const std::uint8_t* bytes, std::int32_t length);
};
std::uint32_t ServerInfoChecksum(const std::uint8_t* bytes);

// The sharing information file: the record scrambled, twice.
std::vector<std::uint8_t> EncodeSharingInfoFile(const TNetServerInfo& info);
std::optional<TNetServerInfo> DecodeSharingInfoFile(const std::uint8_t* bytes, std::int64_t length);

// --- discovery ---
constexpr char kDiscoveryRequest[] = "GetServerInfo.Tallisk.KX0001:";
constexpr char kAddressProbe[] = "GetServerInfo.Tallisk.KX0002:";

std::string MakeDiscoveryRequest(std::int32_t replyPort, std::int32_t port,
                                 const std::vector<std::uint8_t>& known);
struct TDiscoveryRequest {
    std::int32_t replyPort = 0;
    std::int32_t port = -1;
    std::string known;  // last address bytes of servers the requester already lists on `port`
};
std::optional<TDiscoveryRequest> ParseDiscoveryRequest(std::string_view text);

// --- page delivery ---
struct TDeliveryPiece {
    std::int32_t index = 0, count = 0;
    std::int32_t receiptPort = 0;
    std::vector<std::uint8_t> payload;
};
std::optional<TDeliveryPiece> ParseDeliveryPiece(const std::uint8_t* bytes, std::int32_t length);
struct TDelivery {
    char kind = 0;
    std::vector<std::pair<std::uint32_t, std::int32_t>> addressees;
    std::vector<std::uint8_t> board;
};
// The pieces in index order; nothing when their lengths do not add up.
std::optional<TDelivery> AssembleDelivery(const std::vector<const TDeliveryPiece*>& pieces);
std::vector<std::uint8_t> MakeReceipt(std::int32_t port, const std::vector<std::int32_t>& missing);

}  // namespace tallisk
