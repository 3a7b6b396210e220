#pragma once
// The microphone's ring of 128 buffers of 2,048 bytes.  The device's thread copies each filled
// buffer into the next free slot (a full ring drops the new buffer, never one not yet processed);
// the main thread processes the slots in order.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "imaging/BlockPool.h"
#include "platform/Sound.h"

namespace tallisk {

// What the recorders say when the microphone does not open; on this desktop the input is set up in
// its sound settings.
inline constexpr const char* kNoRecordingDeviceText =
    "録音デバイスが開けません。録音なしで動作します。\rﾃﾞｽｸﾄｯﾌﾟのｻｳﾝﾄﾞ設定等で録音可能かどうかを確認下さい。";

class TInputRing {
public:
    static constexpr std::int32_t Slots = 128;
    static constexpr std::int32_t BufferBytes = 2048;

    TInputRing();
    ~TInputRing();
    TInputRing(const TInputRing&) = delete;
    TInputRing& operator=(const TInputRing&) = delete;

    // False when there is no input device or it does not open.
    bool Open(const platform::PcmFormat& format);
    // Closes the device; the buffers still pending are processed.
    void Close(const std::function<void(std::uint8_t*)>& process);
    bool IsOpen() const { return input_ != nullptr; }
    const platform::PcmFormat& Format() const { return format_; }
    // Hands every filled buffer to `process` in order, on the calling (main) thread.
    void Process(const std::function<void(std::uint8_t*)>& process);
    // Buffers filled and not yet processed.
    std::int32_t Pending() const;
    std::int64_t Dropped() const { return dropped_; }

private:
    void Arrived(const std::uint8_t* data, std::size_t bytes);

    std::unique_ptr<platform::PcmInput> input_;
    platform::PcmFormat format_;
    TZeroedVector<std::uint8_t> slots_;
    mutable std::mutex mutex_;
    std::int32_t queue_ = 0, process_ = 0, filled_ = 0;
    std::atomic<std::int64_t> dropped_{0};
};

}  // namespace tallisk
