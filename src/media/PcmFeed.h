#pragma once
// Sound heard as it is decoded: a short ring that the output plays as a loop, filled ahead of what
// is heard.  Writing waits while the ring is full, so a reader that feeds it runs at the sound's
// own speed; the ring is kept silent past what was written, so a late writer leaves a gap, not
// an echo of what played before.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Sound.h"

namespace tallisk {

class TPcmFeed {
public:
    TPcmFeed() = default;
    ~TPcmFeed();
    TPcmFeed(const TPcmFeed&) = delete;
    TPcmFeed& operator=(const TPcmFeed&) = delete;

    // Opens the output for `format` with a ring of about `seconds`; false when it cannot open.
    bool Open(const platform::PcmFormat& format, double seconds);
    bool IsOpen() const { return output_ != nullptr; }
    // Adds the bytes behind what was written.  While the ring has no room `wait` runs (it should
    // let the window answer for a moment); its true answer gives up and returns false.
    bool Write(const std::uint8_t* data, std::size_t bytes, const std::function<bool()>& wait);
    // Waits until everything written has been heard, as Write does; then closes.
    void Finish(const std::function<bool()>& wait);
    // Seconds of sound heard since Open.
    double HeardSeconds() const;
    void SetGain(std::int32_t gain);
    void Close();

private:
    std::int64_t Heard() const;
    // Makes the ring silent from what was written up to `upTo` (stream bytes).
    void Silence(std::int64_t upTo);

    std::unique_ptr<platform::PcmOutput> output_;
    platform::PcmFormat format_;
    std::vector<std::uint8_t> ring_;
    std::int64_t written_ = 0, silenced_ = 0;
};

}  // namespace tallisk
