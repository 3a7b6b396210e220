// The mixer: one ring of 16-bit stereo at 44.1 kHz that the output plays as an endless loop, kept
// about two seconds ahead of what is heard by the pump, and pulled block by block by exports.
#include <algorithm>

#include "common/MsgBox.h"
#include "container/VFile.h"
#include "media/Wave.h"
#include "platform/Clock.h"
#include "platform/Ui.h"
#include "run/SimMain.h"

namespace tallisk {

TWaveM* WaveM = nullptr;

namespace {

platform::PcmFormat OutputFormat() { return {44100, 2, 16}; }

// The clock starts again at midnight, so a negative difference gets one day of 86,400,000 ms
// added: from 86,399,900 to 50 gives 150.
std::int32_t MsSince(std::int32_t then) {
    std::int32_t d = platform::MsOfDay() - then;
    if (d < 0) d += 86400000;
    return d;
}

}  // namespace

TWaveM::TWaveM() : ring_(RingBytes / 2) { WaveM = this; }

TWaveM::~TWaveM() {
    // The device closes before the ring is freed, because it was opened on the ring's own memory.
    // The voices are marked as not playing but are not deleted here.
    if (output_) CloseDevice();
    for (TWaveData* v : voices_)
        if (v) v->playing_ = false;
    voices_.clear();
    StopPreview();
    if (WaveM == this) WaveM = nullptr;
}

std::int32_t TWaveM::MasterVolume() { return platform::SlotOf<TWaveMEnvironment>().Get().MasterVolume(); }

std::int32_t TWaveM::VoiceCount() const {
    return static_cast<std::int32_t>(
        std::count_if(voices_.begin(), voices_.end(), [](auto* v) { return v; }));
}

bool TWaveM::Contains(const TWaveData* voice) const {
    return std::find(voices_.begin(), voices_.end(), voice) != voices_.end();
}

void TWaveM::AddVoice(TWaveData* voice) {
    auto empty = std::find(voices_.begin(), voices_.end(), nullptr);
    if (empty != voices_.end())
        *empty = voice;
    else
        voices_.push_back(voice);
}

// The slot is set to null, not erased, so the other voices keep their indexes for a loop that is
// under way. Trailing nulls are cut off, and AddVoice fills the remaining holes.
void TWaveM::RemoveVoice(TWaveData* voice) {
    auto it = std::find(voices_.begin(), voices_.end(), voice);
    if (it != voices_.end()) *it = nullptr;
    while (!voices_.empty() && !voices_.back()) voices_.pop_back();
}

void TWaveM::ClearRing() { std::fill(ring_.begin(), ring_.end(), 0); }

void TWaveM::ClearBlocks(std::int32_t first, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) std::fill_n(Block(first + i), BlockFrames * 2, 0);
}

void TWaveM::Start(bool showError) {
    if (started_) return;
    started_ = true;
    w_ = 0;
    voices_.clear();
    ClearRing();
    // An export opens no device. started_ is already set by now, so NextMixBlock mixes the voices
    // as blocks are pulled.
    if (SimMainF && SimMainF->ExportRunning) return;
    // Without a device nothing is heard: the caller that asked is told once, as when the device
    // fails to open (ALSA's default device that cannot be opened is both).
    if (!platform::Sound().HasOutput()) {
        ReportDeviceError(showError);
        return;
    }
    if (!watchdog_ && platform::Ui().timers) {
        watchdog_ = platform::Ui().timers->CreateTimer();
        watchdog_->SetInterval(100);
        watchdog_->OnTimer = [this] { WaveModuleTimerTimer(); };
    }
    if (watchdog_) watchdog_->SetEnabled(true);
    // StopOutput leaves the device open, so a later start finds it here and goes on using it.
    if (output_) return;
    output_ = platform::Sound().CreateOutput();
    if (!output_ || !output_->Open(OutputFormat(), reinterpret_cast<const std::uint8_t*>(ring_.data()),
                                   RingBytes, true, paused_)) {
        output_.reset();
        ReportDeviceError(showError);
    }
}

void TWaveM::ReportDeviceError(bool showError) {
    if (!showError || deviceErrorShown_) return;
    deviceErrorShown_ = true;
    ShowErrorBox("ｻｳﾝﾄﾞ再生ﾃﾞﾊﾞｲｽが開けません。");
}

void TWaveM::WaveTimerTimer() {
    FollowMasterVolumeInPreview();
    // Voices call back into this method through Prefetch and Rerender while they mix or stop.
    // busy_ makes those inner calls return at once, so a pump under way is not started again
    // inside itself.
    if (!output_ || paused_ || busy_) return;
    busy_ = true;
    lastPumpMs_ = platform::MsOfDay();
    const std::int32_t p = static_cast<std::int32_t>((output_->PlayedBytes() / BlockBytes) % Blocks);
    // Blocks played since the last pump, counted round the ring. With w_ at 10 and p at 13, n is
    // 3: three blocks from 202 on are cleared and each voice mixes three more.
    std::int32_t n = p - w_;
    if (p < w_) n += Blocks;
    if (n < 1) {
        busy_ = false;
        return;
    }
    // A voice starts 8 blocks past the play block and queues 176, so it writes about 184 ahead.
    // Clearing from 192 stays in front of that and leaves queued sound alone.
    ClearBlocks(w_ + 192, n);
    for (std::int32_t k = 0; k < n; ++k)
        for (std::size_t i = 0; i < voices_.size(); ++i)
            if (voices_[i]) voices_[i]->MixBlock();
    w_ = p;
    // Voices whose sound has been heard to its end leave; the others follow their parts.
    std::vector<TWaveData*> current = voices_;
    for (TWaveData* v : current)
        if (v && v->ReleaseDue()) v->Stop(true, true);
    // Contains compares addresses without following them, so a voice that left the list during
    // this loop is skipped untouched.
    for (TWaveData* v : std::vector<TWaveData*>(voices_))
        if (v && Contains(v)) v->UpdateFromPart();
    busy_ = false;
}

void TWaveM::WaveModuleTimerTimer() {
    // A fallback for the regular pump: it steps in after more than a second without one. The
    // elapsed time is measured from lastPumpMs_, which is also renewed by pumps that find nothing
    // to do.
    if (started_ && output_ && !paused_ && MsSince(lastPumpMs_) > 1000) WaveTimerTimer();
}

void TWaveM::Pause(bool on) {
    if (!output_) return;
    output_->Pause(on);
    paused_ = on;
}

void TWaveM::StopOutput() {
    ClearRing();
    if (started_) {
        started_ = false;
        if (watchdog_) watchdog_->SetEnabled(false);
    }
}

void TWaveM::CloseDevice() {
    if (!output_) return;
    output_->Close();
    output_.reset();
}

// Moves the play position on by one block and clears the block just left, so it is silent when the
// ring comes round to it. The returned block keeps its samples until the next call, which clears
// it.
const std::int16_t* TWaveM::NextMixBlock() {
    const std::int32_t old = w_;
    w_ = (w_ + 1) % Blocks;
    ClearBlocks(old, 1);
    if (started_) {
        for (std::size_t i = 0; i < voices_.size(); ++i)
            if (voices_[i]) voices_[i]->MixBlock();
        for (TWaveData* v : std::vector<TWaveData*>(voices_))
            if (v && v->ReleaseDue()) v->Stop(true, false);
    }
    return Block(w_);
}

void TWaveM::StopAllVoices() {
    ClearRing();
    // The ring is already silent, so the voices leave without subtracting their queued sound.
    for (TWaveData* v : std::vector<TWaveData*>(voices_))
        if (v) v->Stop(true, false);
    // One full turn brings w_ back to the block where it began.
    for (int i = 0; i < Blocks; ++i) NextMixBlock();
}

void TWaveM::ApplyRunSpeed() {
    for (TWaveData* v : voices_) {
        if (!v) continue;
        const std::int32_t factor = v->speedFactor_;
        // Zeroing the stored factor makes SetSpeed see a change, so it asks for a re-mix although
        // only the run speed differs.
        v->speedFactor_ = 0;
        v->SetSpeed(factor);
    }
}

void TWaveM::MixPlaybackIntoRecording(std::uint8_t* buffer, std::int32_t bytes, std::int32_t rate,
                                      std::int32_t bits, std::int32_t channels) {
    if (!buffer) {
        tapReadPos_ = -1;
        tapLastActive_ = -1;
        return;
    }
    if (!started_ || rate <= 0 || channels <= 0) return;
    // The first call starts reading two blocks past the play block; later calls carry on from
    // where the last one stopped.
    if (tapReadPos_ == -1) tapReadPos_ = ((w_ + 2) % Blocks) * BlockBytes;
    const std::int32_t width = bits > 8 ? 2 : 1;
    const std::int32_t n = bytes / channels / width;
    // The number of ring frames that last as long as n recorded ones: 1024 frames at 22050 Hz need
    // 2048. The product is 64-bit because 32 bits overflow from 48,696 frames on.
    const std::int32_t m = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * 44100 / rate);
    // Mixing goes on briefly after the last voice has left: if that was at block 10, it ends once
    // w_ reaches 14.
    if (VoiceCount() > 0) {
        tapLastActive_ = w_;
    } else if (tapLastActive_ != -1 && ((w_ - tapLastActive_ + Blocks) % Blocks) >= 4) {
        tapLastActive_ = -1;
    }
    if (tapLastActive_ != -1 && n > 0) {
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int64_t f = (tapReadPos_ / 4 + static_cast<std::int64_t>(i) * m / n) % (RingBytes / 4);
            const std::int32_t side[2] = {ring_[2 * f], ring_[2 * f + 1]};
            for (std::int32_t c = 0; c < channels && c < 2; ++c) {
                const std::int32_t v = channels == 1 ? (side[0] + side[1]) / 2 : side[c];
                const std::int32_t at = (i * channels + c) * width;
                if (width == 1) {
                    // 8-bit samples are unsigned, so a ring value of 16384 adds 64 to the byte,
                    // and the sum is held within 0 to 255.
                    buffer[at] = static_cast<std::uint8_t>(std::clamp(buffer[at] + v * 128 / 32768, 0, 255));
                } else {
                    const auto s = static_cast<std::int16_t>(buffer[at] | (buffer[at + 1] << 8));
                    const std::int32_t sum = std::clamp(s + v, -32768, 32767);
                    buffer[at] = static_cast<std::uint8_t>(sum);
                    buffer[at + 1] = static_cast<std::uint8_t>(sum >> 8);
                }
            }
        }
    }
    // The position moves on even when nothing was mixed in, so that it keeps pace with the
    // recording through silence.
    tapReadPos_ = static_cast<std::int32_t>((tapReadPos_ + static_cast<std::int64_t>(m) * 4) % RingBytes);
}

void TWaveM::PlayPreview(const TWaveFormat& format, TVFile& stream, std::int32_t offset, std::int32_t count,
                         bool loop) {
    StopPreview();
    if (!platform::Sound().HasOutput() || count <= 0) return;
    preview_ = platform::Sound().CreateOutput();
    previewBuffer_.assign(static_cast<std::size_t>(count), 0);
    stream.Seek(offset);
    stream.Read(previewBuffer_.data(), count);
    if (!preview_ ||
        !preview_->Open(format.Pcm(), previewBuffer_.data(), previewBuffer_.size(), loop, false)) {
        // The output goes before the buffer it was opened on; StopPreview keeps the same order.
        preview_.reset();
        previewBuffer_.clear();
        ShowWarningBox("ｻｳﾝﾄﾞ出力ﾃﾞﾊﾞｲｽが開けません。");
        return;
    }
    FollowMasterVolumeInPreview();
}

void TWaveM::FollowMasterVolumeInPreview() {
    if (!preview_) return;
    const std::int32_t master = MasterVolume();
    // A master of -1 means full gain, 4096; otherwise it is a percentage, so 50 gives 2048.
    const std::int32_t gain = master == -1 ? 4096 : std::clamp(master, 0, 100) * 4096 / 100;
    preview_->SetGain(gain, gain);
}

void TWaveM::StopPreview() {
    if (preview_) preview_->Close();
    preview_.reset();
    previewBuffer_.clear();
}

}  // namespace tallisk
