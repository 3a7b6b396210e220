// Messages between instances over the window's socket: frames read back as written however the
// stream cuts them, answers reach the sender, and what another user, a cut-short frame or an
// over-long one sends is dropped unanswered.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ScopedEnv.h"
#include "platform/Files.h"
#include "platform/InstanceChannel.h"

namespace tallisk::platform {
namespace {

using test::ScopedEnv;

// -1 when nothing lies at the path.
int ModeOf(const std::string& path) {
    struct stat st {};
    // The link itself is looked at, not what it points to, and the mask keeps only the nine
    // permission bits, so 0600 compares directly.
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(InstanceFrames, DecodeWhateverPiecesTheStreamArrivesIn) {
    // Two frames back to back, 35 bytes in all: an 8-byte header with 18 bytes of UTF-8, then
    // another header with one byte. In pieces of 8, the fourth piece ends the first frame and
    // already holds 6 bytes of the second header.
    const std::string bytes = EncodeInstanceFrame(1808, "板のテキスト") + EncodeInstanceFrame(1, "1");
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, bytes.size()}) {
        SCOPED_TRACE(piece);
        InstanceFrameDecoder decoder;
        std::vector<InstanceFrame> frames;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece may be shorter than the rest. Frames are drained after each piece
            // because one piece can complete several; the full-size piece brings both at once.
            decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
            while (auto frame = decoder.Next()) frames.push_back(*frame);
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].Kind, 1808u);
        EXPECT_EQ(frames[0].Payload, "板のテキスト");
        EXPECT_EQ(frames[1].Kind, 1u);
        EXPECT_EQ(frames[1].Payload, "1");
        // Nothing may be left over, or the next frame would be read from the wrong place.
        EXPECT_EQ(decoder.Pending(), 0u);
    }
}

TEST(InstanceFrames, OverLongOrCutShortFramesGiveNothing) {
    InstanceFrameDecoder overLong;
    // Length first, then kind, both little-endian: 0x00010001 is 65537 and 0x0707 is 1799. The
    // explicit size is needed because the zero bytes would otherwise end the string early.
    const std::string header("\x01\x00\x01\x00\x07\x07\x00\x00", 8);  // 64 KiB + 1
    overLong.Feed(header.data(), header.size());
    // The header alone is enough to refuse the frame; no payload has been fed yet.
    EXPECT_FALSE(overLong.Next());
    EXPECT_TRUE(overLong.Failed());
    // Failure is final: even a well-formed frame fed afterwards yields nothing.
    const std::string later = EncodeInstanceFrame(1799, "");
    overLong.Feed(later.data(), later.size());
    EXPECT_FALSE(overLong.Next());

    InstanceFrameDecoder cut;
    const std::string frame = EncodeInstanceFrame(1808, "abc");
    // One byte short is not a failure, since the rest may still arrive.
    cut.Feed(frame.data(), frame.size() - 1);
    EXPECT_FALSE(cut.Next());
    EXPECT_FALSE(cut.Failed());

    // The largest payload passes; a longer one is cut to it when written.
    const std::string largest = EncodeInstanceFrame(1808, std::string(kMostInstancePayload + 10, 'x'));
    InstanceFrameDecoder whole;
    whole.Feed(largest.data(), largest.size());
    const auto read = whole.Next();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Payload.size(), kMostInstancePayload);
}

// Gives each test a runtime folder of its own, so its sockets never meet those of running
// instances or of other tests.
class InstanceSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable string.
        std::string pattern = SystemTempFolder() + "/tallisk-instances-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        runtime_.emplace("XDG_RUNTIME_DIR", folder_.c_str());
    }
    void TearDown() override {
        // The override ends before its folder is deleted, so the variable is not left naming a
        // missing folder.
        runtime_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // Waits (up to seconds, for a peer on another thread or process) until a peer knocks.
    static bool PeerWaiting(const InstanceEndpoint& endpoint) {
        // A listening socket turns readable once a connection is queued. Nothing is accepted here;
        // that is left to Serve.
        pollfd p{endpoint.Descriptor(), POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1;
    }
    // A raw peer that writes `bytes` and closes its sending side: the bytes of the answer it gets
    // (0 none, also when the other side closed first), -1 when it cannot connect.
    static int RawPeer(const std::string& path, const std::string& bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is never written, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        // The other side may close before reading. MSG_NOSIGNAL turns the resulting SIGPIPE, which
        // would end the test, into an ignored error.
        if (!bytes.empty()) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char answer[64];
        pollfd p{fd, POLLIN, 0};
        // A close by the other side also wakes poll, and recv then gives 0. A reset gives -1,
        // which is raised to 0 below so that -1 keeps meaning a failed connect.
        const int got = ::poll(&p, 1, 5000) == 1 ? static_cast<int>(::recv(fd, answer, sizeof answer, 0)) : 0;
        ::close(fd);
        return std::max(got, 0);
    }

    std::string folder_;
    std::optional<ScopedEnv> runtime_;
};

TEST_F(InstanceSocketTest, AnAnswerReachesTheSenderAndUnknownKindsGetNone) {
    auto endpoint = InstanceEndpoint::Listen(41);
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->Path(), InstanceSocketPath(41));
    EXPECT_EQ(ModeOf(endpoint->Path()), 0600);
    // An empty result means that no answer is sent, which differs from answering 0.
    const auto handler = [](const InstanceFrame& frame) -> std::optional<std::int64_t> {
        if (frame.Kind == 1) return frame.Payload == "0" ? 1 : 0;
        return std::nullopt;
    };
    for (const auto& [kind, payload, expected] : {std::tuple{1u, "0", std::optional<std::int64_t>(1)},
                                                  std::tuple{1u, "1", std::optional<std::int64_t>(0)},
                                                  std::tuple{9u, "", std::optional<std::int64_t>()}}) {
        std::optional<std::int64_t> answer;
        // The sender waits for its answer, so it runs beside the thread that serves. The bindings
        // are copied into new names because C++17 lambdas cannot capture structured bindings; the
        // answer is read only after the join.
        std::thread sender([&, k = kind, p = payload] { answer = SendToInstance(41, {k, p}, 5000); });
        ASSERT_TRUE(PeerWaiting(*endpoint));
        endpoint->Serve(handler, 5000);
        sender.join();
        EXPECT_EQ(answer, expected) << kind << " " << payload;
    }
    // Nobody listens at another window.
    EXPECT_FALSE(SendToInstance(42, {1, "0"}, 100));
}

TEST_F(InstanceSocketTest, CutShortOrOverLongFramesAreDroppedUnanswered) {
    auto endpoint = InstanceEndpoint::Listen(7);
    ASSERT_TRUE(endpoint);
    bool heard = false;
    const auto handler = [&](const InstanceFrame&) -> std::optional<std::int64_t> {
        heard = true;
        return 0;
    };
    // The first case has the header and one of three payload bytes, the second announces 65537
    // bytes but brings 100, and the third closes without sending anything.
    const std::string cases[] = {
        EncodeInstanceFrame(1799, "abc").substr(0, 9),
        std::string("\x01\x00\x01\x00\x07\x07\x00\x00", 8) + std::string(100, 'x'),
        std::string(),
    };
    for (const std::string& bytes : cases) {
        // Starts at a value that fails the check, so only a peer that connected and got no answer
        // passes.
        int got = 1;
        std::thread peer([&] { got = RawPeer(endpoint->Path(), bytes); });
        ASSERT_TRUE(PeerWaiting(*endpoint));
        endpoint->Serve(handler, 5000);
        peer.join();
        EXPECT_EQ(got, 0) << "an answer came";
    }
    EXPECT_FALSE(heard);
}

TEST_F(InstanceSocketTest, APeerOfAnotherUserIsClosedUnread) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can speak as another user here";
    auto endpoint = InstanceEndpoint::Listen(5);
    ASSERT_TRUE(endpoint);
    // Even where the folders let another user reach the socket, the peer is not heard.
    for (std::string path = endpoint->Path(); path.size() > folder_.size();) {
        // Goes up from the socket's folder to folder_ itself and stops there. Mode 0711 lets
        // others pass through without listing.
        path = path.substr(0, path.rfind('/'));
        ::chmod(path.c_str(), 0711);
    }
    ::chmod(endpoint->Path().c_str(), 0666);
    // The user id belongs to the whole process and cannot be regained once dropped, so the other
    // user has to be a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: after setuid the child would no longer be allowed to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // Exit codes tell the parent what happened: 0 dropped unanswered, 1 answered, 2 could not
        // connect, 3 could not change user. _exit keeps the child from running the parent's test
        // cleanup.
        const int got = RawPeer(endpoint->Path(), EncodeInstanceFrame(1799, ""));
        ::_exit(got == 0 ? 0 : got == -1 ? 2 : 1);
    }
    bool heard = false;
    ASSERT_TRUE(PeerWaiting(*endpoint));
    endpoint->Serve([&](const InstanceFrame&) -> std::optional<std::int64_t> {
        heard = true;
        return 0;
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(heard);
}

TEST_F(InstanceSocketTest, StaleSocketsAreTakenOverOrRemovedAndLiveOnesKept) {
    // A socket left by an instance that ended without removing it.
    const auto leave = [](std::uint64_t window) {
        // bind creates the socket file and close does not remove it, so a file stays behind with
        // nobody listening.
        const std::string path = InstanceSocketPath(window);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    // Window 77 is taken over by Listen below, while 78 has to be cleared away by the listing.
    leave(77);
    leave(78);
    auto taken = InstanceEndpoint::Listen(77);
    ASSERT_TRUE(taken);
    auto live = InstanceEndpoint::Listen(3);
    ASSERT_TRUE(live);
    EXPECT_FALSE(InstanceEndpoint::Listen(3)) << "a live window's socket was taken";
    auto windows = ListeningInstances();
    // The comparison should not depend on the order in which the instances are found.
    std::sort(windows.begin(), windows.end());
    EXPECT_EQ(windows, (std::vector<std::uint64_t>{3, 77}));
    EXPECT_EQ(ModeOf(InstanceSocketPath(78)), -1);
    // Copied first, because the endpoint is gone after the reset, which must also remove its file.
    const std::string path = live->Path();
    live.reset();
    EXPECT_EQ(ModeOf(path), -1);
}

}  // namespace
}  // namespace tallisk::platform
