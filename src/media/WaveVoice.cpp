// A voice: decoding a sound-data stream, and mixing it into the mixer's ring block by block with
// the decoder state kept per block, so that queued sound can be taken back or mixed again.
#include <algorithm>

#include "container/VFile.h"
#include "media/Soundobjdata.h"
#include "media/Wave.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

std::int16_t Saturate(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Source frames to move per output frame, in units of 1/4096. Factor 4096 at 22050 Hz gives 2048,
// half a source frame; adding 22050 rounds the division by 44100. Other run speeds scale this by
// percent, hence 4410000. The products need 64 bits.
std::int32_t StepFor(std::int32_t factor, std::int32_t rate) {
    const std::int32_t speed = SimMainF ? SimMainF->RunSpeed : 100;
    const std::int64_t base = static_cast<std::int64_t>(factor) * rate + 22050;
    if (speed == 100) return static_cast<std::int32_t>(base / 44100);
    return static_cast<std::int32_t>(base * speed / 4410000);
}

}  // namespace

TWaveData::TWaveData(TVFile* stream, TSoundObjData* owner) : owner_(owner), stream_(stream) {
    buffer_.assign(ReadBufferSize, 0);
    if (stream_) {
        header_.Read(*stream_);
        // Decode16 reads nothing but the coded form, so plain samples of more than 8 bits are
        // coded first. The header is read again because that step rewrites the stream.
        if (header_.Format.Coded == 0 && header_.Format.BitsPerSample > 8) {
            CodeStreamInPlace(*stream_);
            header_.Read(*stream_);
        }
    }
    length_ = header_.FrameCount();
    step_ = pendingStep_ = StepFor(4096, static_cast<std::int32_t>(header_.Format.SamplesPerSec));
    for (auto& h : history_) h.frame = -1;
}

TWaveData::~TWaveData() {
    // Without an owner, Stop neither calls back nor deletes the voice a second time; it still
    // takes the queued sound out of the ring.
    owner_ = nullptr;
    Stop(false, true);
}

// The buffer counts as full even after a short read. Because it was zeroed first, decoding past
// the end of the data meets zeros and not bytes from the previous fill.
void TWaveData::RefillBuffer() {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    if (stream_) stream_->Read(buffer_.data(), ReadBufferSize);
    bufferEnd_ = stream_ ? stream_->GetPosition() : -1;
    bufPos_ = 0;
    bufFill_ = ReadBufferSize;
}

std::int32_t TWaveData::ReadCodeByte() {
    if (bufPos_ >= bufFill_) RefillBuffer();
    return buffer_[bufPos_++];
}

// Each 4-bit code is a signed change from -7 to 7, high half of the byte first; the value 8 says
// that the next eight bits hold the change. Bytes 85 A2 in hex give 5A, or +90, and then the
// remaining 2 gives +2. The half-byte position is shared by all calls, while the running sum
// belongs to the caller.
std::int32_t TWaveData::Decode8(std::int32_t& running) {
    std::int32_t delta;
    if (nibble_ == 0) {
        const std::int32_t c = ReadCodeByte();
        lastByte_ = static_cast<std::uint8_t>(c);
        if ((c >> 4) == 8) {
            const std::int32_t e = ReadCodeByte();
            lastByte_ = static_cast<std::uint8_t>(e);
            delta = static_cast<std::int8_t>(((c & 0x0F) << 4) | (e >> 4));
        } else {
            delta = ((c >> 4) ^ 8) - 8;
        }
        nibble_ = 1;
    } else {
        const std::int32_t low = lastByte_ & 0x0F;
        if (low == 8) {
            const std::int32_t e = ReadCodeByte();
            lastByte_ = static_cast<std::uint8_t>(e);
            delta = static_cast<std::int8_t>(e);
        } else {
            delta = (low ^ 8) - 8;
        }
        nibble_ = 0;
    }
    running = static_cast<std::int8_t>(running + delta);
    return running;
}

// A byte below 192 is a change of -96 to 95, so 100 means +4. Otherwise its low six bits and the
// next byte form a signed 14-bit change: FF FE in hex is -2. The change counts four sample units,
// giving +16 and -8 here.
std::int32_t TWaveData::Decode16(std::int32_t& running) {
    const std::int32_t b = ReadCodeByte();
    std::int32_t delta;
    if (b < 192) {
        delta = b - 96;
    } else {
        delta = ((b & 0x3F) << 8) | ReadCodeByte();
        if (delta & 0x2000) delta -= 0x4000;
    }
    running = static_cast<std::int16_t>(running + 4 * delta);
    return running;
}

void TWaveData::AdvanceFrame() {
    prevL_ = curL_;
    prevR_ = curR_;
    const bool stereo = header_.Format.Channels == 2;
    if (header_.Format.BitsPerSample <= 8) {
        // 8-bit values are raised to the 16-bit range, so RenderBlock treats both depths alike.
        // Left is decoded before right because the two share one code stream.
        curL_ = DecodeLeft8() * 256;
        if (stereo) curR_ = DecodeRight8() * 256;
    } else {
        curL_ = DecodeLeft16();
        if (stereo) curR_ = DecodeRight16();
    }
    if (!stereo) curR_ = curL_;
    ++frameIndex_;
}

// Marking the buffer as used up makes the next ReadCodeByte refill it from the data start. The
// current samples stay, so a loop interpolates from its last frame into its first.
void TWaveData::BeginDecode() {
    bufPos_ = bufFill_ = ReadBufferSize;
    bufferEnd_ = -1;
    runL_ = runR_ = 0;
    nibble_ = 0;
    frameIndex_ = 0;
    if (stream_) stream_->Seek(header_.DataStart());
}

void TWaveData::RestartDecoder() { BeginDecode(); }

void TWaveData::ResetDecoder() {
    prevL_ = prevR_ = curL_ = curR_ = 0;
    runL_ = runR_ = 0;
    frameIndex_ = 0;
    nibble_ = 0;
    // A phase of 4096 makes RenderBlock decode a frame before it produces the first sample.
    phase_ = 4096;
    rerenderRequest_ = false;
    rerenderCountdown_ = 0;
    releaseDue_ = false;
}

// Codes hold differences, so a frame can be reached only by decoding those before it.
void TWaveData::SkipTo(std::int32_t frame) {
    const std::int32_t target = std::min(frame, length_);
    while (frameIndex_ < target) AdvanceFrame();
}

// Records the decoder state with the step and volumes in use, enough to produce the same block
// again later. The values must stay in the order of the fields in History.
void TWaveData::SaveHistory(History& h) const {
    h = History{stream_ ? bufferEnd_ : 0,
                bufPos_,
                frameIndex_,
                phase_,
                nibble_,
                lastByte_,
                curL_,
                curR_,
                prevL_,
                prevR_,
                runL_,
                runR_,
                volL_,
                volR_,
                step_};
}

// bufPos_ must already hold the restored value. A used-up buffer needs no reload, since the next
// read refills it from streamPos; otherwise the earlier bytes are read again and bufPos_, which
// the refill zeroes, is put back.
void TWaveData::ReloadBufferFor(std::int32_t streamPos) {
    // The buffer holds the 64 KB that end at the recorded stream position, unless it was used up.
    if (bufPos_ < bufFill_ && stream_ && streamPos != bufferEnd_) {
        const std::int32_t keep = bufPos_;
        stream_->Seek(streamPos - ReadBufferSize);
        RefillBuffer();
        bufPos_ = keep;
    }
    if (stream_) stream_->Seek(streamPos);
    bufferEnd_ = streamPos;
}

void TWaveData::RestoreDecoder(const History& h) {
    frameIndex_ = h.frame;
    phase_ = h.phase;
    nibble_ = h.nibble;
    lastByte_ = static_cast<std::uint8_t>(h.lastByte);
    curL_ = h.curL;
    curR_ = h.curR;
    prevL_ = h.prevL;
    prevR_ = h.prevR;
    runL_ = h.runL;
    runR_ = h.runR;
    bufPos_ = h.bufPos;
    ReloadBufferFor(h.streamPos);
}

// Adds one block to the ring, or subtracts it when sign is negative. Returns false when a sound
// that does not loop ends, leaving the rest of the block as it was.
bool TWaveData::RenderBlock(int sign, std::int32_t* ramp) {
    std::int16_t* out = WaveM->Block(blockIndex_);
    for (std::int32_t i = 0; i < TWaveM::BlockFrames; ++i) {
        while (phase_ >= 4096) {
            AdvanceFrame();
            phase_ -= 4096;
            if (frameIndex_ >= length_) {
                // Each later call on an ended sound decodes one more frame and returns here, so
                // frameIndex_ then grows by one per block. MixBlock uses that as its count of
                // blocks since the end.
                phase_ = 4096;
                if (!Loop) return false;
                RestartDecoder();
            }
        }
        // Linear interpolation between two source frames: with phase 1024, previous 0 and current
        // 400, the result is 100.
        const std::int32_t a = ((4096 - phase_) * prevL_ + phase_ * curL_) / 4096;
        const std::int32_t b = ((4096 - phase_) * prevR_ + phase_ * curR_) / 4096;
        phase_ += step_;
        std::int32_t l = volL_ * a / 4096;
        std::int32_t r = volR_ * b / 4096;
        if (sign < 0) {
            // The subtraction grows from nothing to full over 512 frames, so the sound left in the
            // ring fades out and does not break off. A ramp that starts above 512 subtracts in
            // full at once.
            if (*ramp <= 512) {
                l = *ramp * l / 512;
                r = *ramp * r / 512;
                ++*ramp;
            }
            l = -l;
            r = -r;
        }
        out[2 * i] = Saturate(out[2 * i] + l);
        out[2 * i + 1] = Saturate(out[2 * i + 1] + r);
    }
    return true;
}

void TWaveData::MixBlock() {
    if (rerenderCountdown_ > 0) --rerenderCountdown_;
    auto takePending = [this] {
        step_ = pendingStep_;
        volL_ = pendingL_;
        volR_ = pendingR_;
    };
    takePending();
    // The countdown spaces out re-mixes: a request made too soon waits until enough blocks have
    // passed.
    if (rerenderRequest_ && rerenderCountdown_ == 0) {
        Rerender();
        // The re-mixed blocks left their master-scaled volumes behind.
        takePending();
    }
    const std::int32_t master = WaveM->MasterVolume();
    if (master != -1) {
        if (master != WaveM->lastMaster_) {
            if (WaveM->lastMaster_ != -1) rerenderRequest_ = true;
            WaveM->lastMaster_ = master;
        }
        volL_ = master * volL_ / 100;
        volR_ = master * volR_ / 100;
    }
    const std::int32_t b = blockIndex_ & 255;
    // Saved after the master volume is applied and before decoding, so that UnmixQueued subtracts
    // exactly the level that is mixed here.
    SaveHistory(history_[b]);
    if (frameIndex_ < length_) lastDataBlock_ = b;
    if (!RenderBlock(1, nullptr)) {
        ++blockIndex_;
        // The mixer releases the voice once its queued sound has been heard.
        if (frameIndex_ > length_ + 176) releaseDue_ = true;
        return;
    }
    ++blockIndex_;
}

std::int32_t TWaveData::FirstQueuedBlockWithData() const {
    const std::int32_t w = WaveM->PlayBlock();
    for (std::int32_t k = 0; k < RingBlocks; ++k) {
        const History& h = history_[(w + 8 + k) & 255];
        if (h.frame >= frameIndex_) return h.streamPos;
    }
    return header_.DataStart();
}

// Starts at blockIndex_, which the caller sets to the first block to take back, and leaves it
// moved. Each block is decoded again from its own record, so changes of speed or volume along the
// way are undone correctly.
void TWaveData::UnmixQueued(bool ramp) {
    const History& first = history_[blockIndex_ & 255];
    if (first.frame == -1) return;
    frameIndex_ = first.frame;
    phase_ = first.phase;
    nibble_ = first.nibble;
    std::int32_t r = ramp ? 0 : 2048;
    for (std::int32_t k = 0; k < RingBlocks; ++k) {
        const std::int32_t b = blockIndex_ & 255;
        const History& h = history_[b];
        // Blocks the voice never mixed (or mixed on an earlier turn of the ring) hold nothing of it.
        if (h.frame < 0) {
            ++blockIndex_;
            continue;
        }
        RestoreDecoder(h);
        step_ = h.step;
        volL_ = h.volL;
        volR_ = h.volR;
        const bool more = RenderBlock(-1, &r);
        if (!more || b == lastDataBlock_) break;
        ++blockIndex_;
    }
}

// Reads ahead and drops the bytes, then puts the stream position back, so decoding is not
// disturbed. The pump runs after each 64 KB to keep the ring supplied. At step 4096, a long 16-bit
// stereo sound takes four reads and an 8-bit mono one takes a single read.
void TWaveData::Prefetch(std::int32_t streamPosition) {
    if (!stream_) return;
    std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(step_) * 64, length_);
    if (header_.Format.BitsPerSample <= 8) n /= 2;
    if (header_.Format.Channels != 2) n /= 2;
    const std::int32_t keep = stream_->GetPosition();
    std::vector<std::uint8_t> scratch(65536);
    stream_->Seek(streamPosition);
    for (std::int64_t done = 0; done < n; done += 65536) {
        stream_->Read(scratch.data(), 65536);
        WaveM->WaveTimerTimer();
    }
    stream_->Seek(keep);
}

void TWaveData::Play(std::int32_t startFrame) {
    suspendedFrame_ = -1;
    if (length_ <= 0 || !WaveM) return;
    WaveM->WaveTimerTimer();
    bool openedHere = false;
    if (!WaveM->DeviceOpen()) {
        WaveM->Start(true);
        openedHere = true;
    }
    if (WaveM->Contains(this)) return;
    for (auto& h : history_) h.frame = -1;
    ResetDecoder();
    if (WaveM->VoiceCount() >= TWaveM::MaxVoices) return;
    Prefetch(header_.DataStart());
    BeginDecode();
    RefillBuffer();
    if (startFrame != 0) SkipTo(startFrame);
    // Pumping brings the play block up to date just before the start block is chosen from it.
    WaveM->WaveTimerTimer();
    blockIndex_ = lastDataBlock_ = (WaveM->PlayBlock() + 8) & 255;
    // The queue is filled before AddVoice, so the pump cannot mix this voice while its first
    // blocks are being laid down.
    for (int i = 0; i < 176; ++i) MixBlock();
    if (openedHere && WaveM->output_ && !WaveM->paused_) WaveM->output_->Pause(false);
    WaveM->AddVoice(this);
    WaveM->WaveTimerTimer();
    playing_ = true;
}

// Does nothing more for a voice that is not in the mixer, so such a voice is not deleted either.
// With release and an owner the object deletes itself; callers must not touch it afterwards.
void TWaveData::Stop(bool release, bool unmix) {
    suspendedFrame_ = -1;
    playing_ = false;
    if (!WaveM || !WaveM->Contains(this)) return;
    // Removed first, so that the pumps below do not queue more of this voice.
    WaveM->RemoveVoice(this);
    rerenderRequest_ = false;
    rerenderCountdown_ = 0;
    WaveM->WaveTimerTimer();
    Prefetch(FirstQueuedBlockWithData());
    blockIndex_ = WaveM->PlayBlock() + 8;
    // Sounds of 8820 frames or more fade out; shorter ones are taken out at once.
    if (unmix) UnmixQueued(length_ >= 8820);
    for (auto& h : history_) h.frame = -1;
    if (release && owner_) {
        TSoundObjData* owner = owner_;
        owner->VoiceReleased();
        delete this;
    }
}

void TWaveData::Suspend(bool on) {
    if (on) {
        if (suspendedFrame_ != -1 || !WaveM) return;
        WaveM->WaveTimerTimer();
        // The frame at the first block that Stop takes back, so resuming continues from there. It
        // is stored after Stop, which resets suspendedFrame_.
        const std::int32_t frame = std::max(history_[(WaveM->PlayBlock() + 8) & 255].frame, 0);
        Stop(false, true);
        suspendedFrame_ = frame;
    } else if (suspendedFrame_ != -1) {
        Play(suspendedFrame_);
    }
}

void TWaveData::SetVolumes(std::int32_t left, std::int32_t right) {
    left = std::clamp(left, 0, 4096);
    right = std::clamp(right, 0, 4096);
    // Compared with what was asked before, not with the master-scaled volume mixed last.
    if (left != pendingL_ || right != pendingR_) rerenderRequest_ = true;
    pendingL_ = left;
    pendingR_ = right;
}

void TWaveData::SetSpeed(std::int32_t factor) {
    if (factor != speedFactor_) rerenderRequest_ = true;
    speedFactor_ = factor;
    pendingStep_ = StepFor(factor, static_cast<std::int32_t>(header_.Format.SamplesPerSec));
}

void TWaveData::UpdateFromPart() {
    if (owner_) owner_->UpdateVoice(*this);
}

// Takes back the queued blocks and mixes them again with the pending speed and volumes, so a
// change is heard after about eight blocks and not after the whole queue.
void TWaveData::Rerender() {
    rerenderRequest_ = false;
    // Keeps the MixBlock calls below from starting another re-mix inside this one; the 48 set at
    // the end spaces out the next.
    rerenderCountdown_ = 99999;
    const std::int32_t oldFront = blockIndex_;
    WaveM->WaveTimerTimer();
    Prefetch(FirstQueuedBlockWithData());
    WaveM->WaveTimerTimer();
    const std::int32_t start = WaveM->PlayBlock() + 8;
    const std::int32_t pendingStep = pendingStep_, pendingL = pendingL_, pendingR = pendingR_;
    blockIndex_ = start;
    UnmixQueued(false);
    blockIndex_ = start;
    // Copied, because mixing overwrites the records. Restoring it puts the decoder back at the
    // first block that was taken out.
    const History h = history_[start & 255];
    if (h.frame >= 0) {
        RestoreDecoder(h);
    }
    pendingStep_ = pendingStep;
    pendingL_ = pendingL;
    pendingR_ = pendingR;
    // Stops at the old front, so this voice again reaches as far ahead as before.
    for (std::int32_t n = 0; (blockIndex_ & 255) != (oldFront & 255) && n < RingBlocks && !releaseDue_; ++n) {
        MixBlock();
        if (n >= 64) WaveM->WaveTimerTimer();
    }
    rerenderCountdown_ = 48;
}

}  // namespace tallisk
