/*
 * Answers the messages of other instances. Listen opens the endpoint and a notifier on its
 * descriptor; the event loop then calls ServeWaiting, which hands each frame to Dispatch, and that
 * looks up the handler by the frame's Kind. Registering a kind again replaces its handler.
 */
#include "mainwindow/InstanceMessages.h"

#include <QSocketNotifier>

namespace tallisk {

TInstanceMessages::TInstanceMessages() = default;

TInstanceMessages::~TInstanceMessages() = default;

bool TInstanceMessages::Listen(std::uint64_t window) {
    // The old notifier goes before the endpoint whose descriptor it watches is replaced.
    delete notifier_;
    notifier_ = nullptr;
    endpoint_ = platform::InstanceEndpoint::Listen(window);
    if (!endpoint_) return false;
    window_ = window;
    notifier_ = new QSocketNotifier(endpoint_->Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ServeWaiting(); });
    return true;
}

void TInstanceMessages::Handle(std::uint32_t kind, platform::InstanceHandler handler) {
    handlers_[kind] = std::move(handler);
}

void TInstanceMessages::ServeWaiting() {
    if (endpoint_) endpoint_->Serve([this](const platform::InstanceFrame& frame) { return Dispatch(frame); });
}

std::optional<std::int64_t> TInstanceMessages::Dispatch(const platform::InstanceFrame& frame) const {
    const auto found = handlers_.find(frame.Kind);
    if (found == handlers_.end()) return std::nullopt;
    return found->second(frame);
}

std::vector<std::uint64_t> TInstanceMessages::OtherInstances() const {
    std::vector<std::uint64_t> others;
    // Without an endpoint nothing is filtered out, since window_ may still hold the number of an
    // earlier Listen.
    for (std::uint64_t window : platform::ListeningInstances())
        if (!endpoint_ || window != window_) others.push_back(window);
    return others;
}

}  // namespace tallisk
