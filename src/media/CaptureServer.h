#pragma once
// The capture server: an instance of the program started with "/*2" that owns one camera device,
// writes its frames into the camera's shared block and tells its clients of each new frame.  A
// capture thread writes the block; everything else runs on the main thread, driven by a 5 ms
// timer (CaptureServerTimerTimer) and by the socket's readable datagrams (ServeMessages).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/CameraProtocol.h"

namespace tallisk {

namespace platform {
class CameraSource;
class DatagramSocket;
class SharedMemoryBlock;
}  // namespace platform

// One client window of the server.
struct TServedWindow {
    std::uint64_t Window = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Extra = 0;
    // When the oldest frame notice the client has not answered was sent; -1 when none waits.
    std::int64_t WaitingSinceMs = -1;
};

// One capability of the device: the size of it nearest the first request (-10000 when the
// capability's frames are unusable) and its bit depth.
struct TCaptureCapability {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Bits = 0;
};

class TCaptureServerF {
public:
    // A client silent this long after a frame notice is dropped.
    static constexpr std::int64_t kSilentClientMs = 1000;
    // The log keeps its information lines below this count.
    static constexpr std::size_t kMostLogLines = 200;

    TCaptureServerF();
    ~TCaptureServerF();
    TCaptureServerF(const TCaptureServerF&) = delete;
    TCaptureServerF& operator=(const TCaptureServerF&) = delete;

    // Registers the client of the command line's five fields and starts the capture.
    void AddClientFromCommandLine(const std::string& text);
    // Reads every datagram waiting on the camera's socket.
    void ServeMessages();
    // A message of a client (`sender` is the socket name it came from).
    void HandleClientMessage(const CameraMessage& message, const std::string& sender);
    // The 5 ms step: drops silent clients, reopens after black frames, publishes a ready frame.
    void CaptureServerTimerTimer();
    // -1: full start; an index: restart at another size on that capability.  True when frames flow.
    bool StartCapture(std::int32_t capability, std::int32_t camera, std::int32_t width, std::int32_t height);
    void Renegotiate();
    void StopCapture(bool keep);

    // What the main window shows and does.
    bool Ended() const { return ended_; }
    const std::string& Caption() const { return caption_; }
    const std::string& ApplicationTitle() const { return title_; }
    const std::vector<std::string>& Log() const { return log_; }
    // The socket to watch; -1 before the command line is read.
    int SocketDescriptor() const;

    std::int32_t CurrentCamera() const { return currentCamera_; }
    std::int32_t PublishedWidth() const { return publishedWidth_; }
    std::int32_t PublishedHeight() const { return publishedHeight_; }
    bool Capturing() const { return timerRunning_; }
    const std::vector<TServedWindow>& Clients() const { return clients_; }

private:
    TServedWindow* FindClient(std::uint64_t window);
    void RemoveClient(std::uint64_t window);
    // Clients that left or fell silent go; the server ends with the last, else it fits the rest.
    void DropClients(const std::vector<std::uint64_t>& windows);
    void LargestRequest(std::int32_t& width, std::int32_t& height) const;
    void AfterStart(std::int32_t camera);
    void SendNotice(CameraMessageKind kind, std::uint32_t sequence);
    void EndServer();
    void LogInfo(const std::string& line);
    void LogError(const std::string& line);
    void StartThread();
    void StopThread();

    std::unique_ptr<platform::DatagramSocket> socket_;
    std::unique_ptr<platform::CameraSource> source_;
    std::unique_ptr<platform::SharedMemoryBlock> block_;
    std::vector<TServedWindow> clients_;
    std::vector<TCaptureCapability> capabilities_;
    std::vector<std::string> log_;
    std::string caption_;
    std::string title_;

    std::int32_t currentCamera_ = -1;
    std::int32_t requestedCamera_ = -1;
    std::int32_t lastCamera_ = -1;
    std::int32_t lastWidth_ = 0;
    std::int32_t lastHeight_ = 0;
    std::int32_t startCamera_ = -1;
    std::int32_t startWidth_ = 0;
    std::int32_t startHeight_ = 0;
    std::int64_t startTimeMs_ = 0;
    std::uint32_t frameCounter_ = 0;
    bool timerRunning_ = false;
    bool serverWindowMade_ = false;
    bool ended_ = false;

    // Shared with the capture thread.
    std::int32_t publishedWidth_ = 0;
    std::int32_t publishedHeight_ = 0;
    std::thread thread_;
    std::atomic<bool> stopThread_{false};
    std::atomic<bool> frameReady_{false};
    std::atomic<int> contentState_{-1};  // -1 nothing seen, 0 only all-zero frames, 1 a picture
    std::atomic<bool> reopenRequest_{false};
};

}  // namespace tallisk
