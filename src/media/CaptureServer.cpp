/*
 * Runs one camera for several client windows: it picks a device size that suits them, has a thread
 * copy frames into a shared block, and tells the clients by datagram when one is ready.
 * AddClientFromCommandLine binds the socket and starts the first capture; afterwards client
 * messages and timer steps change the client list, and Renegotiate restarts the capture when
 * another size suits better. StartCapture, StopCapture and EndServer run on the main thread and
 * join the capture thread before they touch the source or block it uses. The two threads signal
 * each other through atomics alone.
 */
#include "media/CaptureServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Camera.h"
#include "platform/CameraLink.h"
#include "platform/Clock.h"

namespace tallisk {
namespace {

std::string Num(std::int64_t value) { return std::to_string(value); }

// Monotonic time, so a change of the wall clock can't make a client look silent.
std::int64_t NowMs() { return platform::CurrentClock().MonotonicMs(); }

// The client's name in the log lines: its window number.
std::string ClientTitle(std::uint64_t window) { return std::to_string(window); }

}  // namespace

// Defined here because the header only forward-declares the platform classes, and the unique_ptr
// members need the complete types.
TCaptureServerF::TCaptureServerF() = default;

// The thread must be joined before the members go: it uses the source and the block through raw
// pointers, and destroying a joinable std::thread terminates the program.
TCaptureServerF::~TCaptureServerF() {
    StopCapture(false);
    StopThread();
}

// Also -1 after a failed bind and after EndServer has released the socket.
int TCaptureServerF::SocketDescriptor() const { return socket_ ? socket_->Descriptor() : -1; }

// Clears the whole log once it holds more than kMostLogLines lines. Error lines go straight to
// LogError, so they never trigger the clearing.
void TCaptureServerF::LogInfo(const std::string& line) {
    if (log_.size() > kMostLogLines) log_.clear();
    LogError(line);
}

void TCaptureServerF::LogError(const std::string& line) {
    // The server's window is never shown: its log can go to the error stream for a look.
    if (std::getenv("TALLISK_CAMERA_LOG")) std::fprintf(stderr, "%s\n", line.c_str());
    log_.push_back(line);
}

// The pointer points into clients_, so adding or removing a client can invalidate it.
TServedWindow* TCaptureServerF::FindClient(std::uint64_t window) {
    for (TServedWindow& client : clients_)
        if (client.Window == window) return &client;
    return nullptr;
}

void TCaptureServerF::RemoveClient(std::uint64_t window) {
    std::erase_if(clients_, [&](const TServedWindow& client) { return client.Window == window; });
}

// The two maxima are taken separately, so the result may be a size nobody asked for: 640x360 and
// 320x480 give 640x480. With no clients it is 0x0.
void TCaptureServerF::LargestRequest(std::int32_t& width, std::int32_t& height) const {
    width = 0;
    height = 0;
    for (const TServedWindow& client : clients_) {
        width = std::max(width, client.Width);
        height = std::max(height, client.Height);
    }
}

void TCaptureServerF::AddClientFromCommandLine(const std::string& text) {
    const CameraServerRequest request = ParseCameraServerRequest(text);
    if (request.Camera < 0) {
        // Nothing to capture for nobody: the instance has no work and ends.
        LogError("コマンドラインが正しくありません");
        EndServer();
        return;
    }
    // Kept for notices and restarts at times when currentCamera_ is -1, as after a full stop or a
    // failed first start.
    requestedCamera_ = request.Camera;
    std::string error;
    socket_ = platform::DatagramSocket::Bind(CameraServerSocketName(request.Camera), &error);
    if (!socket_) {
        // Another server has this camera already (or there is no private runtime folder); its
        // clients find that one.
        LogError("カメラ" + Num(request.Camera) + " の接続口を開けません: " + error);
        EndServer();
        return;
    }
    TServedWindow* client = FindClient(request.Window);
    if (!client) {
        clients_.push_back({request.Window, 0, 0, 0, -1});
        client = &clients_.back();
    }
    client->Width = request.Width;
    client->Height = request.Height;
    client->Extra = request.Extra;

    std::int32_t width = 0;
    std::int32_t height = 0;
    LargestRequest(width, height);
    // lastCamera_ starts at -1, so the first valid request gets through. Repeating the same camera
    // and size leaves the capture alone.
    if (request.Camera != lastCamera_ || width != lastWidth_ || height != lastHeight_) {
        lastCamera_ = request.Camera;
        lastWidth_ = width;
        lastHeight_ = height;
        title_ = "ｶﾒﾗ設定中";
        StartCapture(-1, request.Camera, width, height);
        AfterStart(request.Camera);
    }
}

// Judges the start by timerRunning_, which StartCapture sets only on success, and tells the
// clients of a failure.
void TCaptureServerF::AfterStart(std::int32_t camera) {
    if (timerRunning_) {
        title_ = "ｶﾒﾗ" + Num(camera) + " 取込み中";
        return;
    }
    title_ = "ｶﾒﾗ" + Num(camera) + " 設定ｴﾗｰ";
    SendNotice(CameraMessageKind::ErrorNotice, 0);
}

void TCaptureServerF::ServeMessages() {
    std::string bytes;
    std::string sender;
    // The conditions are tested again for each datagram because handling one can end the server
    // and release the socket. Datagrams that don't decode are dropped.
    while (socket_ && !ended_ && socket_->Receive(bytes, sender)) {
        const auto message =
            DecodeCameraMessage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (message) HandleClientMessage(*message, sender);
    }
}

void TCaptureServerF::HandleClientMessage(const CameraMessage& message, const std::string& sender) {
    // A message speaks for the window whose socket sent it, never for another.
    if (ended_ || sender != CameraClientSocketName(message.Window)) return;
    TServedWindow* client = FindClient(message.Window);
    // Any message from a registered client counts as a sign of life, not just a frame
    // acknowledgement.
    if (client) client->WaitingSinceMs = -1;
    switch (message.Kind) {
        case CameraMessageKind::Add:
            if (client) return;
            LogInfo("カメラ接続追加メッセージ受信 " + ClientTitle(message.Window));
            // A new client gets 320x240 as a placeholder and the capture stays as it is; its
            // Settings message brings the real size and the renegotiation.
            clients_.push_back({message.Window, 320, 240, kCameraServerExtra, -1});
            return;
        case CameraMessageKind::Remove:
            if (!client) return;
            LogInfo("カメラ接続解除メッセージ受信 " + ClientTitle(message.Window));
            RemoveClient(message.Window);
            if (clients_.empty()) {
                EndServer();
            } else {
                // The client that left may have been the one asking for the largest size, so the
                // rest are fitted again.
                Renegotiate();
            }
            return;
        case CameraMessageKind::Settings:
            if (!client) return;
            client->Width = message.Width;
            client->Height = message.Height;
            LogInfo("カメラ設定メッセージ受信 " + Num(message.Width) + "x" + Num(message.Height) + " " +
                    ClientTitle(message.Window));
            Renegotiate();
            return;
        // An acknowledgement has done its work above by clearing the waiting time; the two notice
        // kinds are what this server itself sends.
        case CameraMessageKind::FrameAck:
        case CameraMessageKind::FrameNotice:
        case CameraMessageKind::ErrorNotice:
            return;
    }
}

void TCaptureServerF::SendNotice(CameraMessageKind kind, std::uint32_t sequence) {
    if (!socket_) return;
    const std::int32_t camera = currentCamera_ >= 0 ? currentCamera_ : requestedCamera_;
    const std::int64_t now = NowMs();
    // Collected first and dropped after the loop, since removing a client here would invalidate
    // the iteration over clients_.
    std::vector<std::uint64_t> gone;
    for (TServedWindow& client : clients_) {
        CameraMessage notice;
        notice.Kind = kind;
        notice.Window = client.Window;
        notice.Camera = std::max(camera, 0);
        notice.Sequence = sequence;
        const std::string bytes = EncodeCameraMessage(notice);
        // Never waits: a client whose queue is full misses this notice, and one that stays
        // silent is dropped by the timer.
        const auto sent = socket_->SendTo(CameraClientSocketName(client.Window), bytes.data(), bytes.size());
        // Error notices neither start the silence clock nor drop anyone. That also ends the
        // recursion when dropping a client leads to a failed restart, which sends an error notice
        // from AfterStart.
        if (kind != CameraMessageKind::FrameNotice) continue;
        if (sent == platform::DatagramSocket::SendResult::Gone) {
            gone.push_back(client.Window);
        } else if (client.WaitingSinceMs < 0) {
            // Set only when no notice is pending, so the time stays that of the oldest unanswered
            // one; refreshing it at each frame would keep a silent client forever.
            client.WaitingSinceMs = now;
        }
    }
    DropClients(gone);
}

// Removes all the windows before deciding, so several losses cost one renegotiation at most.
void TCaptureServerF::DropClients(const std::vector<std::uint64_t>& windows) {
    if (windows.empty()) return;
    for (const std::uint64_t window : windows) {
        LogError("カメラメッセージエラー");
        RemoveClient(window);
    }
    if (clients_.empty()) {
        EndServer();
    } else {
        Renegotiate();
    }
}

// Each step does one job at most: dropping clients or reopening returns early, because either may
// have restarted or ended the capture, and a ready frame is left for a later step.
void TCaptureServerF::CaptureServerTimerTimer() {
    if (ended_) return;
    const std::int64_t now = NowMs();
    std::vector<std::uint64_t> silent;
    for (const TServedWindow& client : clients_)
        if (client.WaitingSinceMs >= 0 && now - client.WaitingSinceMs > kSilentClientMs)
            silent.push_back(client.Window);
    if (!silent.empty()) {
        DropClients(silent);
        return;
    }
    // The exchange consumes the request, so one signal from the thread causes one reopen, with the
    // camera and size of the last StartCapture.
    if (reopenRequest_.exchange(false)) {
        LogInfo("ゼロ以外時間 dt = " + Num(now - startTimeMs_));
        LogInfo("カメラ再オープン");
        StartCapture(-1, startCamera_, startWidth_, startHeight_);
        AfterStart(startCamera_);
        return;
    }
    // Several frames written between two steps give a single notice, so frameCounter_ counts
    // notices and not device frames.
    if (!timerRunning_ || !frameReady_.exchange(false)) return;
    ++frameCounter_;
    caption_ = "Camera" + Num(currentCamera_) + " Capture\t " + Num(frameCounter_) + " ｶﾒﾗ接続用ｳｨﾝﾄﾞｳ";
    SendNotice(CameraMessageKind::FrameNotice, frameCounter_);
}

bool TCaptureServerF::StartCapture(std::int32_t capability, std::int32_t camera, std::int32_t width,
                                   std::int32_t height) {
    // Remembered even if the start fails; StartThread takes the camera from here, and a reopen
    // repeats all three values.
    startCamera_ = camera;
    startWidth_ = width;
    startHeight_ = height;
    startTimeMs_ = NowMs();
    // A resize needs the source still open. With an index but no source, as after a failed full
    // start, this becomes a full start and the index is chosen anew.
    const bool resize = capability >= 0 && source_ != nullptr;
    StopCapture(resize);
    if (!serverWindowMade_) {
        serverWindowMade_ = true;
        caption_ = "Camera" + Num(camera) + " Capture\t ｶﾒﾗ接続用ｳｨﾝﾄﾞｳ ";
    }
    LogInfo(std::string(resize ? "カメラ取込みサイズ変更 " : "カメラ初期化開始 ") +
            " デバイス番号 = " + Num(camera) + " サイズ = " + Num(width) + "x" + Num(height));

    std::int32_t choice = capability;
    std::int32_t chosenWidth = width;
    std::int32_t chosenHeight = height;
    std::int32_t mostWidth = 0;
    std::int32_t mostHeight = 0;
    if (!resize) {
        std::string error;
        bool absent = false;
        source_ = platform::OpenCameraSource(camera, &error, &absent);
        if (!source_) {
            const std::size_t cameras = platform::TestCameraCount() > 0
                                            ? static_cast<std::size_t>(platform::TestCameraCount())
                                            : platform::ListCameras().size();
            if (!absent) {
                LogError("AddFilter");
                LogError(error);
            } else if (cameras == 0) {
                LogInfo("カメラが見つかりません");
            } else {
                LogInfo("カメラ" + Num(camera) + " が見つかりません");
            }
            return false;
        }
        const std::vector<platform::CameraCapability> offered = source_->Capabilities();
        if (offered.empty()) {
            source_.reset();
            return false;
        }
        capabilities_.clear();
        choice = -1;
        std::int64_t best = 10000000;
        for (std::size_t i = 0; i < offered.size(); ++i) {
            const platform::CameraCapability& cap = offered[i];
            // The request is moved into the capability's range: 1280x960 against a fixed 640x480
            // gives 640x480. The inner max keeps the upper bound from falling below the lower,
            // which std::clamp doesn't allow.
            std::int32_t w = std::clamp(width, cap.MinWidth, std::max(cap.MinWidth, cap.MaxWidth));
            std::int32_t h = std::clamp(height, cap.MinHeight, std::max(cap.MinHeight, cap.MaxHeight));
            mostWidth = std::max(mostWidth, w);
            mostHeight = std::max(mostHeight, h);
            if ((cap.Bits != 24 && cap.Bits != 16) ||
                std::uint64_t(std::max(w, 0)) * std::uint64_t(std::max(h, 0)) * 3 > kMostCameraFrameBytes) {
                // Keeps the entry, so indexes still match the device's list, but puts it far away:
                // for a request of 1280x960 the distance is 11280 + 10960 = 22240. If no entry is
                // usable it can still be chosen, and the check for sizes of 0 or less below
                // rejects it.
                w = -10000;
                h = -10000;
            }
            capabilities_.push_back({w, h, cap.Bits});
            // Plain sum of the differences: for 1280x960, an offer of 1280x720 costs 240 and one
            // of 640x480 costs 1120. On a tie the earlier entry stays.
            const std::int64_t distance =
                std::llabs(std::int64_t{width} - w) + std::llabs(std::int64_t{height} - h);
            if (distance < best) {
                best = distance;
                choice = static_cast<std::int32_t>(i);
                chosenWidth = w;
                chosenHeight = h;
            }
            LogInfo("ｷｬﾌﾟﾁｬｰ設定可能ｻｲｽﾞ(" + Num(static_cast<std::int64_t>(i)) + ") = " + Num(cap.MinWidth) +
                    "x" + Num(cap.MinHeight) + "-" + Num(cap.MaxWidth) + "x" + Num(cap.MaxHeight) + " " +
                    Num(cap.Bits) + "Bits");
        }
    }
    LogInfo("ｷｬﾌﾟﾁｬｰ設定要求番号 = " + Num(choice));
    // Never publish a size that no usable capability offers.
    if (choice < 0 || chosenWidth <= 0 || chosenHeight <= 0) {
        LogError("SetFormat Error!");
        // A failed resize keeps the source open, so a later Renegotiate can try another size
        // without opening the device again.
        if (!resize) source_.reset();
        return false;
    }
    // Moves to the first 24-bit entry of the same size, if there is one; the size itself doesn't
    // change.
    for (std::size_t i = 0; i < capabilities_.size(); ++i) {
        if (capabilities_[i].Width == chosenWidth && capabilities_[i].Height == chosenHeight &&
            capabilities_[i].Bits == 24) {
            choice = static_cast<std::int32_t>(i);
            break;
        }
    }
    LogInfo("ｷｬﾌﾟﾁｬｰ設定要求ｻｲｽﾞ(" + Num(choice) + ") = " + Num(chosenWidth) + "x" + Num(chosenHeight));
    std::string error;
    if (!source_->Start(chosenWidth, chosenHeight, &error)) {
        // Without the format there are no frames to publish.
        LogError("SetFormat Error!");
        if (!resize) source_.reset();
        return false;
    }
    // The device may settle on another size than asked for, so the header, the checks and the
    // thread's buffer use what it reports.
    const std::int32_t actualWidth = source_->Width();
    const std::int32_t actualHeight = source_->Height();
    LogInfo("ｷｬﾌﾟﾁｬｰ設定ｻｲｽﾞ = " + Num(actualWidth) + "x" + Num(actualHeight) + " 24Bits");

    if (!resize) {
        // A reopen keeps the block its clients have mapped when it is large enough.
        const std::size_t need =
            std::max(CameraMemoryBytes(mostWidth, mostHeight), CameraMemoryBytes(actualWidth, actualHeight));
        if (need == 0) {
            LogError("RenderStream Failed!");
            source_.reset();
            return false;
        }
        if (!block_ || block_->Size() < need) {
            // The old block goes before the new one is made; assigning directly would destroy it
            // after Create, while both may bear the same name.
            block_.reset();
            block_ = platform::SharedMemoryBlock::Create(CameraMemoryName(camera), need, &error);
            if (!block_) {
                LogError("共有メモリを作成できません: " + error);
                source_.reset();
                return false;
            }
        }
    }
    // A resize doesn't enlarge the block, so the actual size has to be checked against it before
    // the thread writes there.
    if (!block_ || !CameraFrameFits(actualWidth, actualHeight, block_->Size())) {
        LogError("RenderStream Failed!");
        if (!resize) source_.reset();
        return false;
    }
    std::uint8_t* data = block_->Data();
    // No capture thread runs at this point, so this is the block's only writer. A resize leaves
    // the old pixel bytes until the next frame; a full start zeroes them.
    BeginCameraWrite(data);
    SetCameraHeader(data, actualWidth, actualHeight, camera);
    if (!resize) std::fill(data + kCameraHeaderBytes, data + block_->Size(), std::uint8_t{0});
    EndCameraWrite(data);
    // Must be set before StartThread, which copies them to size the frame buffer.
    publishedWidth_ = actualWidth;
    publishedHeight_ = actualHeight;

    LogInfo("カメラ初期化正常終了");
    LogInfo("カメラ取込み開始");
    StartThread();
    startTimeMs_ = NowMs();
    timerRunning_ = true;
    currentCamera_ = camera;
    return true;
}

void TCaptureServerF::Renegotiate() {
    if (ended_) return;
    std::int32_t requestWidth = 0;
    std::int32_t requestHeight = 0;
    LargestRequest(requestWidth, requestHeight);
    std::int32_t best = -1;
    std::int64_t bestScore = 10000000;
    std::int32_t width = 320;
    std::int32_t height = 120;
    for (std::size_t i = 0; i < capabilities_.size(); ++i) {
        const TCaptureCapability& cap = capabilities_[i];
        // Scores each entry by its distance from the largest request plus a penalty for shape. For
        // 640x480, an offer of 640x360 costs 120 + 5 * 1120 * 0.25, about 1520, while 320x240
        // costs 560 and wins although it is smaller.
        if (cap.Width == 0) continue;
        double score = std::llabs(std::int64_t{requestWidth} - cap.Width) +
                       std::llabs(std::int64_t{requestHeight} - cap.Height);
        // A zero height has no shape to compare and would divide by zero.
        if (requestHeight != 0 && cap.Width != 0 && cap.Height != 0) {
            // Pictures of another shape than asked for cost by how far their shape is off.
            const double ratio = (double(requestWidth) / requestHeight) / (double(cap.Width) / cap.Height);
            const double sides = double(requestWidth) + requestHeight;
            if (ratio < 0.99)
                score += 5 * sides * (1 - ratio);
            else if (ratio > 1.01)
                score += 5 * sides * (ratio - 1);
        }
        const auto whole = static_cast<std::int64_t>(score);
        if (whole < bestScore) {
            bestScore = whole;
            best = static_cast<std::int32_t>(i);
            width = cap.Width;
            height = cap.Height;
        }
    }
    if (best >= 0) {
        for (std::size_t i = 0; i < capabilities_.size(); ++i) {
            if (capabilities_[i].Width == width && capabilities_[i].Height == height &&
                capabilities_[i].Bits == 24) {
                best = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    // Restarting at the same size would only interrupt the frames. If the capture isn't running,
    // even the same size is tried again.
    if (timerRunning_ && width == publishedWidth_ && height == publishedHeight_) {
        LogInfo("カメラ設定変更なし");
        return;
    }
    const std::int32_t camera = currentCamera_ >= 0 ? currentCamera_ : requestedCamera_;
    title_ = "ｶﾒﾗ設定中";
    StartCapture(best, camera, width, height);
    AfterStart(camera);
}

// With keep, the source stays open and currentCamera_ stays set for a restart at another size;
// otherwise the device is released.
void TCaptureServerF::StopCapture(bool keep) {
    if (!timerRunning_ && !thread_.joinable()) {
        // Nothing is running, but a source left open by a failed resize still has to be released.
        if (!keep && source_) source_.reset();
        return;
    }
    timerRunning_ = false;
    LogInfo("カメラ動作停止");
    // Joined before the source stops, since the thread may be inside NextFrame. frameReady_ is
    // cleared after that, so no frame of the old capture is announced later.
    StopThread();
    if (source_) source_->Stop();
    frameReady_ = false;
    if (!keep) {
        source_.reset();
        currentCamera_ = -1;
    }
}

void TCaptureServerF::EndServer() {
    if (ended_) return;
    // Set first, so nested calls return at once and the message and timer handlers do nothing
    // more.
    ended_ = true;
    StopCapture(false);
    // The block goes before the socket: a server started for this camera after this one can be
    // found no more makes a block of its own, which this one must not remove.
    block_.reset();
    socket_.reset();
}

void TCaptureServerF::StartThread() {
    StopThread();
    stopThread_ = false;
    frameReady_ = false;
    // Plain values are copied for the thread, so it never reads the non-atomic members that the
    // main thread changes.
    platform::CameraSource* source = source_.get();
    std::uint8_t* data = block_->Data();
    const std::size_t size = block_->Size();
    const std::int32_t camera = startCamera_;
    const std::int32_t width = publishedWidth_;
    const std::int32_t height = publishedHeight_;
    thread_ = std::thread([this, source, data, size, camera, width, height] {
        std::vector<std::uint8_t> frame(std::size_t(width) * std::size_t(height) * kCameraBytesPerPixel);
        while (!stopThread_.load()) {
            // Without a frame the loop returns to the stop flag, so a device that delivers nothing
            // doesn't hold up StopThread for good.
            if (!source->NextFrame(frame.data(), frame.size(), 100)) continue;
            // The state goes from -1 to 0 on a black frame and to 1 on the first picture; only the
            // step from 0 to 1 asks for a reopen. It isn't reset on a restart, so a server reopens
            // for this reason once at most.
            if (contentState_.load() < 1) {
                // A device that first sends only black frames and then a picture has started
                // badly: the main thread opens it once more.
                const bool content =
                    std::any_of(frame.begin(), frame.end(), [](std::uint8_t b) { return b != 0; });
                if (content) {
                    if (contentState_.load() == 0) reopenRequest_ = true;
                    contentState_ = 1;
                } else {
                    contentState_ = 0;
                }
            }
            WriteCameraFrame(data, size, camera, width, height, frame.data());
            // Raised after the write, so a notice goes out when the block already holds the frame.
            frameReady_ = true;
        }
    });
}

// Harmless when no thread runs. It must not be called from the capture thread, which can't join
// itself.
void TCaptureServerF::StopThread() {
    stopThread_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace tallisk
