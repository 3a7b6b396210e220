// The sharing's bytes, written here by hand from the message layouts, and what the readers make of
// damaged or hostile messages.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/NetClientData.h"
#include "net/NetJoinProof.h"
#include "net/NetWire.h"

namespace tallisk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Word(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

TEST(NetWireTest, MessagesAreWrittenAsTheLayoutSays) {
    EXPECT_EQ(MakeCommand(0), (Bytes{0x04, 0, 0, 0x10}));
    EXPECT_EQ(MakeCommand('O'), (Bytes{0x05, 0, 0, 0x10, 'O'}));
    EXPECT_EQ(MakeBoardRequest(), (Bytes{0x04, 0, 0, 0x30}));
    EXPECT_EQ(MakeRefusal('P'), (Bytes{0x05, 0, 0, 0x40, 'P'}));
    EXPECT_EQ(MakeTextLines("?Zoom."), (Bytes{10, 0, 0, 0x50, '?', 'Z', 'o', 'o', 'm', '.'}));

    Bytes stored;
    Word(stored, 0x60000000 | 26);
    Word(stored, 0xC0000064);
    Word(stored, 50);
    Word(stored, 4);
    Text(stored, "a!jz");
    Word(stored, 0x04030201);
    stored.resize(26, 9);
    EXPECT_EQ(MakeStoredData(0xC0000064, 50, "a!jz", std::string("\x01\x02\x03\x04\x09\x09", 6)), stored);

    Bytes event;
    Word(event, 0x80000000 | 12);
    Word(event, 3u << 20 | 5);
    Text(event, "a;");
    event.resize(12, 0);
    EXPECT_EQ(MakeChangeEvent(5, 3, std::string("a;\0\0", 4)), event);
}

TEST(NetWireTest, TheEventWordNamesMachineSubIndexAndBlock) {
    struct Case {
        std::uint32_t word;
        Bytes rest;
        bool parsed, holder, block;
        std::int32_t machine;
        std::uint32_t subIndex;
        std::string line;
    } cases[] = {
        {3u << 20 | 5, {'x', ';'}, true, true, false, 3, 5, "x;"},
        {0xFFFFF, {}, true, false, false, 0, 0xFFFFF, ""},
        {0x80000000u | 2047u << 20 | 0xFFFFF,
         {8, 0, 0, 0, 1, 2, 3, 4, 'y'},
         true,
         true,
         true,
         2047,
         0xFFFFF,
         "y"},
        // The block's own length reaches past the message.
        {0x80000000u | 0xFFFFF, {9, 0, 0, 0, 1, 2, 3, 4}, false, false, false, 0, 0, ""},
        // Bit 31 without room for the block's length.
        {0x80000000u | 0xFFFFF, {}, false, false, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Bytes m;
        Word(m, 0x80000000u | static_cast<std::uint32_t>(8 + c.rest.size()));
        Word(m, c.word);
        m.insert(m.end(), c.rest.begin(), c.rest.end());
        const std::optional<TChangeEvent> e = ParseChangeEvent(m.data(), static_cast<std::int32_t>(m.size()));
        ASSERT_EQ(e.has_value(), c.parsed) << std::hex << c.word;
        if (!e) continue;
        EXPECT_EQ(e->NeedsHolder(), c.holder);
        EXPECT_EQ(e->hasBlock, c.block);
        EXPECT_EQ(e->machine, c.machine);
        EXPECT_EQ(e->subIndex, c.subIndex);
        EXPECT_EQ(e->line, c.line);
    }
}

TEST(NetWireTest, InnerLengthsPastTheEndAreRefused) {
    Bytes stored;
    Word(stored, 0x60000000 | 18);
    Word(stored, 0);
    Word(stored, 0);
    Word(stored, 3);  // name of 3 bytes, 2 there
    Text(stored, "ab");
    EXPECT_FALSE(ParseStoredData(stored.data(), 18));
    stored[12] = 2;
    ASSERT_TRUE(ParseStoredData(stored.data(), 18));
    EXPECT_EQ(ParseStoredData(stored.data(), 18)->dataLength, 0);

    Bytes whole;
    Word(whole, 0x70000000 | 20);
    Word(whole, 1);
    Word(whole, 5);  // tree of 5 bytes, 4 there before the reserved word
    Word(whole, 0);
    Word(whole, 0);
    EXPECT_FALSE(ParseWholeBoard(whole.data(), 20));
    whole[8] = 4;
    EXPECT_TRUE(ParseWholeBoard(whole.data(), 20));
}

TEST(NetWireTest, OnlyWellFormedEventsAndMarkedUpdatesAreRelayed) {
    const Bytes event = MakeChangeEvent(kNetNoSubIndex, 1, "a;");
    const Bytes marked = MakeStoredData(0x80000000u, 0, "R/t!j", "x");
    const Bytes unmarked = MakeStoredData(0, 0, "R/t!j", "x");
    const Bytes stream = MakeStoredData(0x80000000u, 0, "R/t!0", "x");
    Bytes broken = event;
    PutWord(broken.data() + 4, 0x80000000u);
    EXPECT_TRUE(IsRelayed(event.data(), static_cast<std::int32_t>(event.size())));
    EXPECT_TRUE(IsRelayed(marked.data(), static_cast<std::int32_t>(marked.size())));
    EXPECT_FALSE(IsRelayed(unmarked.data(), static_cast<std::int32_t>(unmarked.size())));
    EXPECT_FALSE(IsRelayed(stream.data(), static_cast<std::int32_t>(stream.size())));
    EXPECT_FALSE(IsRelayed(broken.data(), static_cast<std::int32_t>(broken.size())));
    const Bytes unknown{4, 0, 0, 0x90};
    EXPECT_FALSE(IsRelayed(unknown.data(), 4));
}

TEST(NetWireTest, TheServerRecordIs1036BytesAtItsOffsets) {
    TNetServerInfo info;
    info.addressText = "192.168.0.5";
    info.hostName = "pc1";
    info.linkName = "理科室";
    info.width = 1024;
    info.height = 768;
    info.address = 0x0500A8C0;
    info.listed = 'H';
    info.port = 55188;
    const auto bytes = info.Encode();
    ASSERT_EQ(bytes.size(), 1036u);
    EXPECT_EQ(ReadWord(bytes.data()), 0x20110604u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 4)), "192.168.0.5");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 260)), "pc1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 324)), "理科室");
    EXPECT_EQ(ReadWord(bytes.data() + 388), 1024u);
    EXPECT_EQ(ReadWord(bytes.data() + 392), 768u);
    EXPECT_EQ(ReadWord(bytes.data() + 396), 0x0500A8C0u);
    EXPECT_EQ(bytes[472], 'H');
    EXPECT_EQ(ReadWord(bytes.data() + 1028), 55188u);
    for (std::size_t i = 400; i < 472; ++i) ASSERT_EQ(bytes[i], 0) << i;
    const auto decoded = TNetServerInfo::Decode(bytes.data(), 1036);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->linkName, "理科室");
    EXPECT_EQ(decoded->port, 55188);

    auto damaged = bytes;
    damaged[300] ^= 1;
    EXPECT_FALSE(TNetServerInfo::Decode(damaged.data(), 1036)) << "the checksum catches it";
    EXPECT_FALSE(TNetServerInfo::Decode(bytes.data(), 1035));
}

TEST(NetWireTest, ASharingInfoFileNeedsTwoEqualCopies) {
    TNetServerInfo info;
    info.addressText = "10.0.0.1";
    info.port = 55089;
    std::vector<std::uint8_t> file = EncodeSharingInfoFile(info);
    ASSERT_EQ(file.size(), 2072u);
    EXPECT_NE(std::memcmp(file.data() + 4, "10.0.0.1", 8), 0) << "scrambled";
    ASSERT_TRUE(DecodeSharingInfoFile(file.data(), 2072));
    EXPECT_EQ(DecodeSharingInfoFile(file.data(), 2072)->port, 55089);
    EXPECT_FALSE(DecodeSharingInfoFile(file.data(), 2071));
    file[1036 + 10] ^= 0x40;
    EXPECT_FALSE(DecodeSharingInfoFile(file.data(), 2072)) << "unequal copies";
}

TEST(NetWireTest, DiscoveryRequestsNameTheReplyPortAndKnownServers) {
    const std::string text = MakeDiscoveryRequest(55090, 55089, {5, 7});
    EXPECT_EQ(text, std::string("GetServerInfo.Tallisk.KX0001:55090\n55089:\x05\x07"));
    const auto r = ParseDiscoveryRequest(text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->replyPort, 55090);
    EXPECT_EQ(r->port, 55089);
    EXPECT_EQ(r->known, "\x05\x07");
    const auto bare = ParseDiscoveryRequest(MakeDiscoveryRequest(55090, 55089, {}));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->port, -1);
    EXPECT_FALSE(ParseDiscoveryRequest("GetServerInfo.Tallisk.KX0001:x\n"));
    EXPECT_FALSE(ParseDiscoveryRequest("GetServerInfo.Tallisk.KX0001:99999999\n"));
}

// Feeds bytes through a connected socket pair into a frame reader.
class Feed {
public:
    Feed() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_), 0); }
    ~Feed() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    TFrameReader::TResult Send(const Bytes& bytes, Bytes& message) {
        if (!bytes.empty()) {
            EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        bool moved = false;
        return reader.Step(fds_[0], message, moved);
    }
    TFrameReader reader;

private:
    int fds_[2] = {-1, -1};
};

TEST(NetWireTest, MalformedHeadersDropThePeer) {
    using R = TFrameReader::TResult;
    struct Case {
        const char* what;
        Bytes bytes;
        R result;
    } cases[] = {
        {"length 0", {0, 0, 0, 0x80}, R::Malformed},
        {"length 3", {3, 0, 0, 0x10}, R::Malformed},
        {"kind 6 of 4 bytes", {4, 0, 0, 0x60}, R::Malformed},
        {"kind 7 of 4 bytes", {4, 0, 0, 0x70}, R::Malformed},
        {"kind 8 of 4 bytes", {4, 0, 0, 0x80}, R::Malformed},
        {"kind 3 with a body", {5, 0, 0, 0x30, 0}, R::Malformed},
        {"text lines over 1 MB", {8, 0, 0x10, 0x50}, R::Malformed},
        {"an unused kind, large", {0, 0, 1, 0x90}, R::Malformed},
        {"'O' of 6 bytes", {6, 0, 0, 0x10, 'O', 0}, R::Malformed},
        {"'C' of 8 bytes", {8, 0, 0, 0x10, 'C', 0, 0, 0}, R::Malformed},
        {"the end message", {4, 0, 0, 0x10}, R::Message},
        {"an unused kind, short", {5, 0, 0, 0x20, 1}, R::Message},
    };
    for (const Case& c : cases) {
        Feed feed;
        Bytes message;
        EXPECT_EQ(feed.Send(c.bytes, message), c.result) << c.what;
    }
}

TEST(NetWireTest, AHugeAnnouncedLengthAllocatesOnlyWhatArrives) {
    Feed feed;
    Bytes message;
    // Kind 6 announcing 2^28 - 1 bytes, then 20 bytes of it.
    Bytes bytes{0xFF, 0xFF, 0xFF, 0x6F};
    bytes.resize(24, 1);
    EXPECT_EQ(feed.Send(bytes, message), TFrameReader::TResult::Idle);
    EXPECT_TRUE(message.empty());
}

TEST(NetWireTest, AMessageInOneBytePiecesIsHandedOnOnce) {
    Feed feed;
    const Bytes whole = MakeTextLines("?HostName.pc1");
    Bytes message;
    int handed = 0;
    for (std::uint8_t b : whole)
        if (feed.Send({b}, message) == TFrameReader::TResult::Message) ++handed;
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(message, whole);
}

TEST(NetWireTest, QueuedMessagesArriveWholeAndInOrderThroughASmallSocketBuffer) {
    // Small socket buffers cut writes anywhere: inside a header, inside a message, between two.
    int fds[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    const int small = 4096;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Changes of every length near the edges of a write, commands, and stored data past one chunk.
    const std::size_t lines[] = {0, 1, 31, 32, 1000, 65531, 65532, 65533, 70000};
    std::vector<Bytes> sent;
    TSendQueue queue;
    for (int i = 0; i < 400; ++i) {
        Bytes message;
        if (i % 7 == 3) {
            message = MakeCommand('O');
        } else if (i % 50 == 49) {
            message = MakeStoredData(1, 2, "part", std::string(200000 + i, static_cast<char>(i)));
        } else {
            message = MakeChangeEvent(0, 1, std::string(lines[i % std::size(lines)], static_cast<char>('a' + i % 26)));
        }
        sent.push_back(message);
        queue.Push(MakeBuffer(std::move(message)));
    }
    TFrameReader reader;
    std::vector<Bytes> got;
    for (int step = 0; step < 200000 && got.size() < sent.size(); ++step) {
        bool moved = false;
        ASSERT_TRUE(queue.Pump(fds[1], moved));
        // A peer's budget per step, small enough to stop reading between and inside messages.
        Bytes message;
        for (TFrameReader::TResult r; (r = reader.Step(fds[0], message, moved, 3000)) != TFrameReader::TResult::Idle;) {
            ASSERT_EQ(r, TFrameReader::TResult::Message);
            got.push_back(std::move(message));
        }
    }
    EXPECT_TRUE(queue.Empty());
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(got[i] == sent[i]) << "message " << i;
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(NetWireTest, TheJoinProofHoldsOnlyForTheRightCodeAndNeverCarriesIt) {
    const TJoinSecret secret = MakeJoinSecret("482913", "");
    const TJoinNonce nonce = NewJoinNonce();
    const Bytes challenge = MakeJoinChallenge(nonce, secret.salt);
    const auto parsed = ParseJoinChallenge(challenge.data(), static_cast<std::int32_t>(challenge.size()));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->salt, secret.salt);
    const Bytes right = MakeJoinAnswer(JoinKeyFor("482913", parsed->salt), parsed->nonce);
    const Bytes wrong = MakeJoinAnswer(JoinKeyFor("482914", parsed->salt), parsed->nonce);
    EXPECT_TRUE(CheckJoinAnswer(secret.key, nonce, right.data(), static_cast<std::int32_t>(right.size())));
    EXPECT_FALSE(CheckJoinAnswer(secret.key, nonce, wrong.data(), static_cast<std::int32_t>(wrong.size())));
    EXPECT_FALSE(
        CheckJoinAnswer(secret.key, NewJoinNonce(), right.data(), static_cast<std::int32_t>(right.size())))
        << "an answer to another challenge";
    for (const Bytes* m : {&challenge, &right})
        EXPECT_EQ(std::string(m->begin(), m->end()).find("482913"), std::string::npos);
    const std::string code = NewJoinCode();
    EXPECT_EQ(code.size(), 6u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace tallisk::test
