#pragma once
// The messages running instances send each other: each main window answers on its own socket,
// one handler per message kind, so that a kind is added with one Handle call.
#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/InstanceChannel.h"

class QSocketNotifier;

namespace tallisk {

// The kinds every instance understands.
enum TInstanceMessageKind : std::uint32_t {
    // Payload "0": is an instance here (answers 1); "1": a borderless window minimises (answers 0).
    kMessageMinimize = 1,
    // The window comes to the front; no answer.
    kMessageFront = 2,
    // Answers kIdentityWithTools or kIdentityRuntimeOnly.
    kMessageIdentity = 3,
    // Stop the running board at its next tick; answers 0.
    kMessageStopRun = 1799,
    // The payload (at most kMostReceivedText bytes) becomes the window's received text.
    kMessageText = 1808,
};

inline constexpr std::int64_t kIdentityWithTools = 0x51E1;
inline constexpr std::int64_t kIdentityRuntimeOnly = 0x51E0;
inline constexpr std::size_t kMostReceivedText = 4096;

class TInstanceMessages final : public QObject {
public:
    TInstanceMessages();
    ~TInstanceMessages() override;

    // Listens for the window `window`; false when no socket can be made (the window then simply
    // hears nobody).
    bool Listen(std::uint64_t window);
    void Handle(std::uint32_t kind, platform::InstanceHandler handler);
    // Serves the peers waiting now (the event loop calls it when the socket is readable).
    void ServeWaiting();
    // Frames of a kind without a handler are read and dropped without an answer.
    std::optional<std::int64_t> Dispatch(const platform::InstanceFrame& frame) const;
    std::uint64_t Window() const { return window_; }
    // The listening socket (-1 without one), readable while a peer waits.
    int Descriptor() const { return endpoint_ ? endpoint_->Descriptor() : -1; }

    // The windows of the other instances that answer now.
    std::vector<std::uint64_t> OtherInstances() const;

private:
    std::unique_ptr<platform::InstanceEndpoint> endpoint_;
    QSocketNotifier* notifier_ = nullptr;
    std::map<std::uint32_t, platform::InstanceHandler> handlers_;
    std::uint64_t window_ = 0;
};

}  // namespace tallisk
