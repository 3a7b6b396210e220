/*
 * Plays PCM through a looping ring that is filled ahead of the device. Positions count stream
 * bytes since Open, and a position modulo the ring size is its place in the ring. Write copies
 * data and advances written_, Silence blanks the stretch after it, and Heard reports the device's
 * progress, which paces both Write and Finish.
 */
#include "media/PcmFeed.h"

#include <algorithm>
#include <cstring>

namespace tallisk {

TPcmFeed::~TPcmFeed() { Close(); }

bool TPcmFeed::Open(const platform::PcmFormat& format, double seconds) {
    Close();
    format_ = format;
    // At 44,100 Hz, 0.5 seconds give 22,050 frames; 0.01 seconds would give 441 and are raised to
    // 1024.
    const std::int64_t frames = std::max<std::int64_t>(1024, static_cast<std::int64_t>(format.Rate * seconds));
    // 8-bit silence is the middle value.
    ring_.assign(static_cast<std::size_t>(frames * format.FrameBytes()), format.Bits > 8 ? 0 : 128);
    written_ = 0;
    silenced_ = static_cast<std::int64_t>(ring_.size());
    output_ = platform::Sound().CreateOutput();
    if (!output_ || !output_->Open(format, ring_.data(), ring_.size(), true, false)) {
        output_.reset();
        return false;
    }
    return true;
}

std::int64_t TPcmFeed::Heard() const { return output_ ? output_->PlayedBytes() : written_; }

double TPcmFeed::HeardSeconds() const {
    const std::int64_t perSecond = static_cast<std::int64_t>(format_.Rate) * format_.FrameBytes();
    // The loop plays on into silence after the last written byte, so the count is capped at
    // written_.
    return perSecond > 0 ? static_cast<double>(std::min(Heard(), written_)) / perSecond : 0;
}

void TPcmFeed::Silence(std::int64_t upTo) {
    const std::int64_t size = static_cast<std::int64_t>(ring_.size());
    const std::uint8_t zero = format_.Bits > 8 ? 0 : 128;
    // Starting at the later of both marks spares fresh sound and blanks no byte twice.
    for (std::int64_t at = std::max(silenced_, written_); at < upTo; ++at)
        ring_[static_cast<std::size_t>(at % size)] = zero;
    silenced_ = std::max(silenced_, upTo);
}

bool TPcmFeed::Write(const std::uint8_t* data, std::size_t bytes, const std::function<bool()>& wait) {
    if (!output_) return false;
    const std::int64_t size = static_cast<std::int64_t>(ring_.size());
    // Half the ring is written at most, the other half stays ahead of the device as silence.
    const std::int64_t room = size / 2;
    std::size_t done = 0;
    while (done < bytes) {
        // A writer that fell behind starts again at what is heard now.
        written_ = std::max(written_, Heard());
        const std::int64_t free = room - (written_ - Heard());
        if (free <= 0) {
            if (wait && wait()) return false;
            continue;
        }
        const std::int64_t n = std::min<std::int64_t>(free, static_cast<std::int64_t>(bytes - done));
        for (std::int64_t i = 0; i < n;) {
            const std::int64_t at = (written_ + i) % size;
            // A copy splits at the ring's end: 300 bytes at place 900 of 1000 go as 100, then 200.
            const std::int64_t piece = std::min(n - i, size - at);
            std::memcpy(ring_.data() + at, data + done + static_cast<std::size_t>(i), static_cast<std::size_t>(piece));
            i += piece;
        }
        written_ += n;
        done += static_cast<std::size_t>(n);
        Silence(written_ + size - room);
    }
    return true;
}

void TPcmFeed::Finish(const std::function<bool()>& wait) {
    // Without a `wait` this closes at once, dropping what is still unheard.
    while (output_ && Heard() < written_)
        if (!wait || wait()) break;
    Close();
}

void TPcmFeed::SetGain(std::int32_t gain) {
    if (output_) output_->SetGain(gain, gain);
}

void TPcmFeed::Close() {
    if (output_) output_->Close();
    output_.reset();
}

}  // namespace tallisk
