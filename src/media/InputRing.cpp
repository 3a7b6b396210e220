/*
 * Passes microphone data from the device's callback to the main thread through a fixed ring.
 * Arrived writes at queue_, Process reads at process_, and filled_ tells a full ring from an empty
 * one when the two indexes are equal. The mutex guards these three, and Open resets them before
 * the device can deliver anything.
 */
#include "media/InputRing.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

TInputRing::TInputRing() : slots_(static_cast<std::size_t>(Slots) * BufferBytes) {}

TInputRing::~TInputRing() {
    if (input_) input_->Close();
}

bool TInputRing::Open(const platform::PcmFormat& format) {
    if (input_) return true;
    {
        std::lock_guard lock(mutex_);
        queue_ = process_ = filled_ = 0;
    }
    if (!platform::Sound().HasInput()) return false;
    input_ = platform::Sound().CreateInput();
    format_ = format;
    if (!input_ || !input_->Open(format, BufferBytes, [this](const std::uint8_t* data, std::size_t bytes) {
            Arrived(data, bytes);
        })) {
        input_.reset();
        return false;
    }
    return true;
}

void TInputRing::Arrived(const std::uint8_t* data, std::size_t bytes) {
    // Held during the copy as well, so filled_ does not count a slot before its data is complete.
    std::lock_guard lock(mutex_);
    if (filled_ >= Slots) {
        ++dropped_;
        return;
    }
    std::uint8_t* slot = slots_.data() + static_cast<std::size_t>(queue_) * BufferBytes;
    std::memcpy(slot, data, std::min<std::size_t>(bytes, BufferBytes));
    queue_ = (queue_ + 1) % Slots;
    ++filled_;
}

std::int32_t TInputRing::Pending() const {
    std::lock_guard lock(mutex_);
    return filled_;
}

void TInputRing::Process(const std::function<void(std::uint8_t*)>& process) {
    while (true) {
        std::uint8_t* slot;
        {
            std::lock_guard lock(mutex_);
            if (filled_ == 0) return;
            slot = slots_.data() + static_cast<std::size_t>(process_) * BufferBytes;
        }
        // The slot stays ours until it is counted free below.
        process(slot);
        // Freeing the slot only after the callback keeps Arrived from overwriting it, even with
        // all 128 slots filled. The callback itself runs unlocked, so slow processing does not
        // block the device.
        std::lock_guard lock(mutex_);
        process_ = (process_ + 1) % Slots;
        --filled_;
    }
}

void TInputRing::Close(const std::function<void(std::uint8_t*)>& process) {
    if (!input_) return;
    // The device closes before the last pass, so the remaining buffers are drained from a ring
    // that is no longer being fed.
    input_->Close();
    input_.reset();
    Process(process);
}

}  // namespace tallisk
