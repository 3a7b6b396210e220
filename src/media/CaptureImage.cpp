/*
 * Connects camera parts to per-camera server processes over datagrams and paints the frames those
 * servers leave in shared memory. Connect gives a part a slot and reaches or launches its camera's
 * server; notices then pass through PollMessages to HandleServerMessage, which marks the camera's
 * slots and acknowledges the frame, and ServiceFrames hands marked, active parts to
 * CopyFrameToPart. A camera is in inUse_ from its first slot until its last one is cleared, so the
 * set and the slots have to change together. Slots hold plain pointers: a part has to be
 * disconnected before it is destroyed.
 */
#include "media/CaptureImage.h"

#include <algorithm>

#include "common/TextHelpers.h"
#include "common/TimeOfDay.h"
#include "container/PFile.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/PageSnapshotParts.h"
#include "parts/Services.h"
#include "platform/CameraLink.h"
#include "platform/Launch.h"

namespace tallisk {

namespace {

constexpr std::uint8_t kActiveFlag = 0x10;
constexpr std::uint8_t kRepaint = 0x73;
constexpr std::int32_t kCapturePageKind = 3;

// An OptionWord of 0x0102 means camera 2: the number is the low byte, 0 to 255, of the word that
// CopyFrameToPart also tests for picture options.
std::int32_t CameraOf(const TObj& part) { return part.OptionWord & 0xFF; }

// Null for a part of another kind and for one whose KindData is absent or of another type, so the
// result has to be tested.
TExeObjData* ExeDataOf(TObj& part) {
    return part.Kind == KindExe ? dynamic_cast<TExeObjData*>(part.KindData.get()) : nullptr;
}

}  // namespace

TCaptureClient::TCaptureClient(std::uint64_t window, std::string serverProgram,
                               std::function<std::array<std::int32_t, 4>()> defaults)
    : window_(window), serverProgram_(std::move(serverProgram)), defaults_(std::move(defaults)) {
    // A failed bind leaves socket_ null; Send and PollMessages then do nothing and Descriptor
    // gives -1.
    socket_ = platform::DatagramSocket::Bind(CameraClientSocketName(window_));
}

TCaptureClient::~TCaptureClient() {
    // The page part goes while slots and socket still exist, so a Disconnect reached from its
    // destruction would work and take its camera out of inUse_ before the loop below walks the
    // set.
    capturePage_.reset();
    for (std::int32_t camera : inUse_) Send(camera, CameraMessageKind::Remove);
}

int TCaptureClient::Descriptor() const { return socket_ ? socket_->Descriptor() : -1; }

// Replacing the part destroys the one held before. Neither this nor TakeCapturePagePart touches
// slots_, so a connected part keeps its slot through the change.
void TCaptureClient::SetCapturePagePart(std::unique_ptr<TObj> part) { capturePage_ = std::move(part); }

std::unique_ptr<TObj> TCaptureClient::TakeCapturePagePart() { return std::move(capturePage_); }

TCaptureClient::Slot* TCaptureClient::FindSlot(const TObj& part) {
    for (Slot& slot : slots_)
        if (slot.Part == &part) return &slot;
    return nullptr;
}

const TCaptureClient::Slot* TCaptureClient::FindSlot(const TObj& part) const {
    for (const Slot& slot : slots_)
        if (slot.Part == &part) return &slot;
    return nullptr;
}

// The Part test matters: a cleared slot has Camera 0 and would otherwise pass for a slot of camera
// 0.
const TCaptureClient::Slot* TCaptureClient::FirstSlotOf(std::int32_t camera) const {
    for (const Slot& slot : slots_)
        if (slot.Part && slot.Camera == camera) return &slot;
    return nullptr;
}

bool TCaptureClient::CameraHasSlots(std::int32_t camera) const { return FirstSlotOf(camera) != nullptr; }

bool TCaptureClient::HasView(const TObj& part) const {
    const Slot* slot = FindSlot(part);
    return slot && slot->Memory;
}

// Any slot of the camera can answer, because Connect copies the process id into later slots; it
// outlives the part that caused the launch.
int TCaptureClient::LaunchedServer(std::int32_t camera) const {
    const Slot* slot = FirstSlotOf(camera);
    return slot ? slot->Process : 0;
}

// Asks whether the camera's socket name is bound, so a server started by another program instance
// counts too.
bool TCaptureClient::ServerRunning(std::int32_t camera) const {
    return platform::DatagramSocketBound(CameraServerSocketName(camera));
}

void TCaptureClient::Send(std::int32_t camera, CameraMessageKind kind, TCameraSize size, std::uint32_t sequence) {
    if (!socket_) return;
    CameraMessage message;
    message.Kind = kind;
    message.Window = window_;
    message.Camera = camera;
    // Sizes are limited to the protocol's range here, so callers may pass part sizes unchecked; a
    // negative side goes out as 0.
    message.Width = std::clamp(size.Width, 0, kMostCameraRequestSide);
    message.Height = std::clamp(size.Height, 0, kMostCameraRequestSide);
    message.Sequence = sequence;
    const std::string bytes = EncodeCameraMessage(message);
    socket_->SendTo(CameraServerSocketName(camera), bytes.data(), bytes.size());
}

TCameraSize TCaptureClient::GetRequestedSize(const TObj& part) const {
    // Without a defaults reader the four words are zero, which DecodeCameraDefaults turns into the
    // factory capture entry.
    if (part.Kind != KindExe) return DefaultCaptureSize(defaults_ ? defaults_() : std::array<std::int32_t, 4>{});
    return RequestedSizeFromText(part.Text, part.Width, part.Height);
}

// Width and height are maximised separately, so parts asking for 640x200 and 320x480 give 640x480,
// a size neither asked for. Without slots the result is 0x0.
TCameraSize TCaptureClient::LargestRequest(std::int32_t camera) const {
    TCameraSize largest{0, 0};
    for (const Slot& slot : slots_) {
        if (!slot.Part || slot.Camera != camera) continue;
        const TCameraSize size = GetRequestedSize(*slot.Part);
        largest.Width = std::max(largest.Width, size.Width);
        largest.Height = std::max(largest.Height, size.Height);
    }
    return largest;
}

void TCaptureClient::HandleCameraObj(std::int32_t code, TExeObjData& data) {
    try {
        TObj& part = data.Owner();
        switch (code) {
            case 1:
                Connect(part);
                break;
            case 4:
                if (part.PagePos != 0) Connect(part);
                break;
            case 5:
                SendRequestedSize(part);
                break;
            case 8:
                Disconnect(part, true);
                break;
            default:
                break;
        }
    } catch (...) {
        // A camera that fails never stops the part or the run.
    }
}

void TCaptureClient::Connect(TObj& part) {
    // A second connect of the same part is a no-op, which is why ServiceCapturePage disconnects
    // before it connects again.
    if (FindSlot(part)) return;
    const std::int32_t camera = CameraOf(part);
    const bool cameraInUse = inUse_.count(camera) != 0;
    Slot fresh;
    fresh.Part = &part;
    fresh.Camera = camera;
    // The shared state is copied into fresh before the vector can grow, since emplace_back may
    // move the slots and leave first dangling.
    if (const Slot* first = cameraInUse ? FirstSlotOf(camera) : nullptr) {
        fresh.Process = first->Process;
        fresh.ServerKnown = first->ServerKnown;
        fresh.Memory = first->Memory;
    } else {
        inUse_.insert(camera);
        fresh.ServerKnown = ServerRunning(camera);
    }
    // Cleared slots are reused, so the vector grows only to the largest number of parts connected
    // at once.
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.Part == nullptr; });
    Slot& slot = free != slots_.end() ? *free : slots_.emplace_back();
    slot = fresh;

    // Computed after the slot is stored, so the new part's own request is counted.
    const TCameraSize size = LargestRequest(camera);
    if (slot.ServerKnown) {
        // Add introduces this client once per camera; later parts of that camera only send new
        // settings. While the server is still unknown they send nothing, and HandleServerMessage
        // sends the settings when it opens the memory.
        if (!cameraInUse) Send(camera, CameraMessageKind::Add);
        Send(camera, CameraMessageKind::Settings, size);
    } else if (!cameraInUse && launching_.count(camera) == 0) {
        // Holding the camera in launching_ until its server's first notice prevents a second
        // launch if the part is disconnected and connected again meanwhile.
        launching_.insert(camera);
        int pid = 0;
        if (platform::StartProgramKeepingId(serverProgram_, CameraServerArguments(window_, camera, size.Width, size.Height),
                                            pid) == platform::LaunchError::None)
            slot.Process = pid;
    }
}

// Clearing the slot drops its reference to the shared memory and frees it for reuse. Remove goes
// out only with the camera's last slot, so other parts keep their server.
void TCaptureClient::Disconnect(TObj& part, bool /*post*/) {
    Slot* slot = FindSlot(part);
    if (!slot) return;
    const std::int32_t camera = slot->Camera;
    *slot = Slot{};
    if (CameraHasSlots(camera)) return;
    inUse_.erase(camera);
    // Datagrams never wait for the server, so posting and sending are the same here.
    Send(camera, CameraMessageKind::Remove);
}

void TCaptureClient::SendRequestedSize(TObj& part) {
    const Slot* slot = FindSlot(part);
    const std::int32_t camera = slot ? slot->Camera : CameraOf(part);
    // A part without a slot can still trigger an update, but only for a camera some other part is
    // connected to.
    if (!CameraHasSlots(camera)) return;
    if ((slot && slot->ServerKnown) || ServerRunning(camera))
        Send(camera, CameraMessageKind::Settings, LargestRequest(camera));
}

void TCaptureClient::PollMessages() {
    if (!socket_) return;
    std::string bytes, sender;
    // Drains the socket completely; datagrams that do not decode are dropped.
    while (socket_->Receive(bytes, sender)) {
        const auto message =
            DecodeCameraMessage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (message) HandleServerMessage(*message, sender);
    }
}

void TCaptureClient::HandleServerMessage(const CameraMessage& message, const std::string& sender) {
    const std::int32_t camera = message.Camera;
    // Only the camera's own server speaks for it.
    if (sender != CameraServerSocketName(camera)) return;
    if (message.Kind != CameraMessageKind::FrameNotice && message.Kind != CameraMessageKind::ErrorNotice) return;
    // Either kind of notice proves that the server is up. The callback runs only when this erase
    // empties the set, so notices from servers not being launched do not trigger it.
    if (launching_.erase(camera) != 0 && launching_.empty() && ServersStarted) ServersStarted();
    if (message.Kind == CameraMessageKind::ErrorNotice) {
        for (Slot& slot : slots_) {
            if (!slot.Part || slot.Camera != camera) continue;
            slot.ServerKnown = true;
            // Dropping the memory makes the next frame notice open it afresh.
            slot.Memory.reset();
        }
        return;
    }
    bool opened = false;
    std::shared_ptr<platform::SharedMemoryBlock> memory;
    for (Slot& slot : slots_) {
        if (!slot.Part || slot.Camera != camera) continue;
        slot.FrameReady = true;
        // The first slot without memory opens the block once, and the slots after it share that
        // block. If opening fails the pointer stays null, so the next frame notice tries again.
        if (!opened && !slot.Memory) {
            opened = true;
            memory = platform::SharedMemoryBlock::Open(CameraMemoryName(camera));
            if (!memory) {
                const std::string path = slot.Part->Name;
                PrintObjectMessage(&path, "ｶﾒﾗとの接続に失敗しました。");
                PrintObjectMessage(&path, "ｶﾒﾗが接続されていないか、別ｱﾌﾟﾘｹｰｼｮﾝがｶﾒﾗを使用中の可能性があります。 ");
            }
        }
        if (opened) {
            slot.Memory = memory;
            slot.ServerKnown = true;
        }
    }
    if (opened) Send(camera, CameraMessageKind::Settings, LargestRequest(camera));
    frameArrived_ = true;
    // The acknowledgement carries the notice's sequence number and is sent even when the memory
    // could not be opened.
    Send(camera, CameraMessageKind::FrameAck, {}, message.Sequence);
    // A server that still serves a camera this client no longer shows (its part went before the
    // server was up) is let go, or it would run the device for nobody.
    if (inUse_.count(camera) == 0) Send(camera, CameraMessageKind::Remove);
}

void TCaptureClient::ServiceFrames() {
    PollMessages();
    if (!frameArrived_) return;
    frameArrived_ = false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (!slot.Part || !slot.FrameReady) continue;
        // Cleared before the test below, so an inactive part skips this frame and waits for the
        // next notice.
        slot.FrameReady = false;
        TObj& part = *slot.Part;
        // CopyFrameToPart is the last step because slot must not be used after it: a Connect
        // during that call could move the vector. The loop indexes afresh for the same reason.
        if (part.PagePos != 0 && (part.Settings.RunFlags() & kActiveFlag)) CopyFrameToPart(part);
    }
}

bool TCaptureClient::GetFrame(const TObj& part, CameraFrame& frame) const {
    const Slot* slot = FindSlot(part);
    if (!slot || !slot->Memory) return false;
    return ReadCameraFrame(slot->Memory->Data(), slot->Memory->Size(), frame);
}

void TCaptureClient::CopyFrameToPart(TObj& part) {
    try {
        const bool capturePage = &part == capturePage_.get();
        if (capturePage && NetServices().IsClientConnected()) return;
        TExeObjData* data = ExeDataOf(part);
        if (!data || IsRunPaused()) return;
        CameraFrame frame;
        if (!GetFrame(part, frame)) return;
        // Resizing comes before the picture is loaded or compared, because both use the part's new
        // size.
        FitPartToFrame(part, frame.Width, frame.Height);
        // A part not drawn yet (the capture page before its page is shown) gets its picture here:
        // the frame is what makes it drawn.
        if (!data->WorkingImage) data->WorkingImage = data->LoadImage(IntRect{0, 0, part.Width, part.Height});
        if (!data->WorkingImage) return;
        TImg& image = *data->WorkingImage;
        // A picture of the wrong size is replaced, which ends the life of image; the code below
        // therefore goes through data->WorkingImage.
        if (image.Width != part.Width || image.Height != part.Height) {
            data->WorkingImage = std::make_unique<TImg>(IntRect{0, 0, part.Width, part.Height});
            if (!data->WorkingImage->HasBuffer()) return;
        }
        if (capturePage) {
            // A page that is not live takes one frame and then keeps it until ShownOnce is cleared
            // or LiveFlag is set.
            if (LiveFlag == 0 && ShownOnce) return;
            ShownOnce = 1;
        }
        const std::uint32_t background =
            part.Root && part.Root->PFile ? part.Root->PFile->Header.BackgroundColor() : 0xFFFFFFu;
        CopyFrameToImage(frame.Pixels.data(), frame.Width, frame.Height, *data->WorkingImage, background,
                         part.OptionWord);
        if (part.OptionWord & CameraTransparent)
            data->WorkingImage->RemoveBackground(1, TransparentColourFromText(part.Text));
        if (capturePage) {
            // A capture page that holds its snapshot shows the still picture: nothing to repaint.
            TObj* board = MainWindowServices().OpenBoard();
            if (board && board->GetPageKind(board->CurPage) == kCapturePageKind &&
                RemovePageSnapshots(*board, -1, false) == 0)
                TObj::SetDirtyFlags(*board, board->DirtyFlags | kRepaint);
        } else {
            TObj::SetDirtyFlags(part, part.DirtyFlags | kRepaint);
        }
    } catch (...) {
        // A frame that cannot be shown is skipped; the next one tries again.
    }
}

// Fits the part inside its requested size at the frame's proportions, then moves its children by
// half the change. Growing from 320 to 640 wide gives dx 160: a child at -150 goes to -310 and one
// at 100 to 260, each as far from its edge as before.
void TCaptureClient::FitPartToFrame(TObj& part, std::int32_t frameWidth, std::int32_t frameHeight) {
    const TCameraSize size = FitRequestToFrame(GetRequestedSize(part), {frameWidth, frameHeight});
    if (size.Width == part.Width && size.Height == part.Height) return;
    const std::int32_t dx = (size.Width - part.Width) / 2, dy = (size.Height - part.Height) / 2;
    part.SetSize(size.Width, size.Height, nullptr);
    // The children on the part's page keep their place at its edges.
    if (part.CurPage < 0 || part.CurPage >= part.PageCount()) return;
    for (const std::unique_ptr<TPlacement>& placement : part.PageList[static_cast<std::size_t>(part.CurPage)].Placements) {
        if (!placement || !placement->Child) continue;
        placement->X = placement->X < 0 ? placement->X - dx : placement->X + dx;
        placement->Y = placement->Y < 0 ? placement->Y - dy : placement->Y + dy;
        // Position is held both in the placement and in the child, and the two have to stay equal.
        placement->Child->X = placement->X;
        placement->Child->Y = placement->Y;
    }
}

void TCaptureClient::ServiceCapturePage(bool keepLive) {
    if (TObj* part = capturePage_.get(); part && NeedsReconnect(*part)) {
        Disconnect(*part, false);
        Connect(*part);
    }
    // With keepLive false this is a toggle: a live page becomes still and a still one live.
    LiveFlag = keepLive ? 1 : (LiveFlag ? 0 : 1);
}

// While any server is being launched the answer is no, since missing memory is then expected. A
// camera without slots has nothing to reconnect.
bool TCaptureClient::NeedsReconnect(const TObj& part) const {
    if (IsLaunching()) return false;
    const Slot* slot = FirstSlotOf(CameraOf(part));
    if (!slot) return false;
    return !ServerRunning(slot->Camera) || !slot->Memory;
}

}  // namespace tallisk
