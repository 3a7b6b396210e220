#pragma once
// The camera client of one program instance: every camera part it shows gets a connection slot;
// the slots of one camera share that camera's capture server (another instance of the program,
// started here when none runs) and its frame memory.  Notices arrive as datagrams on the client's
// own socket; each run tick copies the newest frame into every live camera part.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/CameraProtocol.h"
#include "media/CaptureImageCore.h"

namespace tallisk {

class TObj;
class TExeObjData;

namespace platform {
class DatagramSocket;
class SharedMemoryBlock;
}  // namespace platform

class TCaptureClient {
public:
    // `window` names this instance to the servers (its main window's number); `serverProgram`
    // is the program started as a camera's server; `defaults` reads the stored camera defaults.
    TCaptureClient(std::uint64_t window, std::string serverProgram,
                   std::function<std::array<std::int32_t, 4>()> defaults);
    // Every server still serving this client is told that it has gone.
    ~TCaptureClient();
    TCaptureClient(const TCaptureClient&) = delete;
    TCaptureClient& operator=(const TCaptureClient&) = delete;

    // Codes of execution parts: 1 connect, 4 connect when the page position is not 0, 5 the
    // requested size changed, 8 disconnect.
    void HandleCameraObj(std::int32_t code, TExeObjData& data);
    void Connect(TObj& part);
    void Disconnect(TObj& part, bool post = true);
    void SendRequestedSize(TObj& part);
    // The capture size the part asks for: an execution part's "ReqSize" or its own size, any
    // other part the stored defaults' size.
    TCameraSize GetRequestedSize(const TObj& part) const;
    // Takes every waiting notice of the servers.
    void PollMessages();
    // A notice of the server bound to `sender`; notices from any other socket are ignored.
    void HandleServerMessage(const CameraMessage& message, const std::string& sender);
    // The run tick's step: notices taken, frames copied into the live parts that were told of one.
    void ServiceFrames();
    void CopyFrameToPart(TObj& part);
    void FitPartToFrame(TObj& part, std::int32_t frameWidth, std::int32_t frameHeight);
    // The newest frame of the part's camera (bottom-up BGR rows); false without slot or memory.
    bool GetFrame(const TObj& part, CameraFrame& frame) const;
    void ServiceCapturePage(bool keepLive);
    bool NeedsReconnect(const TObj& part) const;
    bool IsLaunching() const { return !launching_.empty(); }

    // The socket the event loop watches for notices; -1 when it could not be bound.
    int Descriptor() const;
    bool HasSlot(const TObj& part) const { return FindSlot(part) != nullptr; }
    bool HasView(const TObj& part) const;
    // The process id of the server this client started for `camera`, 0 when none.
    int LaunchedServer(std::int32_t camera) const;

    // The part behind camera capture pages (owned here, without parent), and whether it follows
    // the camera or stands still.
    TObj* CapturePagePart() const { return capturePage_.get(); }
    void SetCapturePagePart(std::unique_ptr<TObj> part);
    std::unique_ptr<TObj> TakeCapturePagePart();
    std::int32_t LiveFlag = 0;
    std::int32_t ShownOnce = 0;

    // Called once the last server this client started has answered (the window may have to come
    // back to the front over the server instance).
    std::function<void()> ServersStarted;

private:
    struct Slot {
        TObj* Part = nullptr;
        int Process = 0;
        bool ServerKnown = false;
        std::int32_t Camera = 0;
        std::shared_ptr<platform::SharedMemoryBlock> Memory;
        bool FrameReady = false;
    };

    Slot* FindSlot(const TObj& part);
    const Slot* FindSlot(const TObj& part) const;
    const Slot* FirstSlotOf(std::int32_t camera) const;
    bool CameraHasSlots(std::int32_t camera) const;
    TCameraSize LargestRequest(std::int32_t camera) const;
    bool ServerRunning(std::int32_t camera) const;
    void Send(std::int32_t camera, CameraMessageKind kind, TCameraSize size = {}, std::uint32_t sequence = 0);

    std::uint64_t window_;
    std::string serverProgram_;
    std::function<std::array<std::int32_t, 4>()> defaults_;
    std::unique_ptr<platform::DatagramSocket> socket_;
    std::vector<Slot> slots_;
    std::set<std::int32_t> inUse_;
    std::set<std::int32_t> launching_;
    bool frameArrived_ = false;
    std::unique_ptr<TObj> capturePage_;
};

}  // namespace tallisk
