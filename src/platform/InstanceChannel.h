#pragma once
// Messages between running instances: each main window listens on a Unix-domain socket named
// after its window id in the private runtime folder; a peer connects, sends one frame and reads
// one reply frame.  Only peers of the same user are heard.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk::platform {

// A frame: payload length (uint32), kind (uint32), both little-endian, then the payload (UTF-8).
inline constexpr std::size_t kInstanceFrameHeader = 8;
inline constexpr std::size_t kMostInstancePayload = 64 * 1024;
// The kind of the answer frame; its payload is the answer in decimal.
inline constexpr std::uint32_t kInstanceReplyKind = 0;

struct InstanceFrame {
    std::uint32_t Kind = 0;
    std::string Payload;
};

// The bytes of a frame; an over-long payload is cut to the largest allowed.
std::string EncodeInstanceFrame(std::uint32_t kind, std::string_view payload);

// Reads frames from a byte stream as it arrives.  A frame that announces more than the largest
// payload fails the stream: nothing after it is read.
class InstanceFrameDecoder {
public:
    void Feed(const char* bytes, std::size_t size);
    // The next complete frame, if one is there.
    std::optional<InstanceFrame> Next();
    bool Failed() const { return failed_; }
    // Bytes received that do not make a whole frame yet.
    std::size_t Pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;
    bool failed_ = false;
};

// The answer to a frame: a number, or none (the peer then reads no reply).
using InstanceHandler = std::function<std::optional<std::int64_t>(const InstanceFrame&)>;

// One main window's listening socket.  Made when the runtime folder exists; removed with it.
class InstanceEndpoint {
public:
    ~InstanceEndpoint();
    InstanceEndpoint(const InstanceEndpoint&) = delete;
    InstanceEndpoint& operator=(const InstanceEndpoint&) = delete;

    // Null when no socket can be made (no private runtime folder, a name in use by a live peer).
    static std::unique_ptr<InstanceEndpoint> Listen(std::uint64_t window);
    // The listening descriptor, for the event loop to watch.
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    // Serves every peer waiting now: a peer of another user is closed unread; a frame of a peer
    // that is cut short, over-long or slower than `waitMs` is dropped.  Never blocks longer.
    void Serve(const InstanceHandler& handler, int waitMs = 200);

private:
    InstanceEndpoint(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

// The socket path of a window's instance; empty without a runtime folder.
std::string InstanceSocketPath(std::uint64_t window);
// The windows of the instances listening now, this process's own included.  Sockets no process
// listens on any more are removed.
std::vector<std::uint64_t> ListeningInstances();
// Sends one frame and waits up to `waitMs` for the answer; none when nobody answers.
std::optional<std::int64_t> SendToInstance(std::uint64_t window, const InstanceFrame& frame,
                                           int waitMs = 500);

}  // namespace tallisk::platform
