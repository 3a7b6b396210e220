/*
 * Captures the microphone once and shares it among the recording parts that listen. AddListener
 * gives a recorder a slot; DrainBuffers pulls buffers from the ring through ProcessBuffer, which
 * mixes in playback, measures the level and has DeliverBuffer append the sound to the scratch
 * stream of each occupied slot. RemoveListener codes that stream into the sound part and frees the
 * slot. The input has to be open before AddListener, and it can stay open but Paused between
 * recordings.
 */
#include "media/RecSoundForRec.h"

#include <algorithm>

#include "container/File.h"
#include "container/VFile.h"
#include "media/MediaParts.h"
#include "media/Soundobjdata.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "platform/Ui.h"
#include "recording/RecObjData.h"
#include "recording/RecStartState.h"
#include "run/SimMain.h"

namespace tallisk {

TRecSoundForRecF* RecSoundForRecF = nullptr;

namespace {

bool RunEngineRunning() { return SimMainF && SimMainF->EngineRunning; }

std::int32_t MsSince(std::int32_t then) {
    std::int32_t d = platform::MsOfDay() - then;
    // The time of day restarts at midnight: from 86399900 to 50 the difference is -86399850,
    // corrected to 150.
    return d < 0 ? d + 86400000 : d;
}

}  // namespace

TRecSoundForRecF::TRecSoundForRecF() { RecSoundForRecF = this; }

TRecSoundForRecF::~TRecSoundForRecF() {
    CloseInput();
    if (RecSoundForRecF == this) RecSoundForRecF = nullptr;
}

bool TRecSoundForRecF::Listening() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.recorder; });
}

TObj* TRecSoundForRecF::SoundPartOf(const TObj& recordingPart) const {
    for (const Slot& s : slots_)
        if (s.recorder == &recordingPart) return s.sound;
    return nullptr;
}

bool TRecSoundForRecF::OpenInput() {
    if (ring_.IsOpen()) return true;
    if (!platform::Sound().HasInput()) return false;
    if (WaveM) WaveM->MixPlaybackIntoRecording(nullptr, 0, 0, 0, 0);
    format_ = FormatFromCode(FormatCode);
    format_.Channels = std::min<std::uint16_t>(format_.Channels, 2);
    // The sizes depend on the capped channel count, and byte counts are later turned into times
    // with them. 16-bit mono at 22050 Hz gives 2 bytes per block and 44100 per second.
    format_.BlockAlign = static_cast<std::uint16_t>(format_.Channels * format_.BitsPerSample / 8);
    format_.AvgBytesPerSec = format_.BlockAlign * format_.SamplesPerSec;
    format_.Coded = 0;
    if (!ring_.Open(format_.Pcm())) return false;
    Paused = false;
    if (!timer_ && platform::Ui().timers) {
        timer_ = platform::Ui().timers->CreateTimer();
        timer_->SetInterval(100);
        timer_->OnTimer = [this] { RecSoundForRecTimerTimer(); };
    }
    if (timer_) timer_->SetEnabled(true);
    return true;
}

void TRecSoundForRecF::CloseInput() {
    if (timer_) timer_->SetEnabled(false);
    ring_.Close([this](std::uint8_t* b) { ProcessBuffer(b); });
}

// Without a listener, waiting buffers are drained away so that the next recorder does not get old
// sound. With one, nothing is touched, as its track is under way.
void TRecSoundForRecF::Resume() {
    if (!ring_.IsOpen()) OpenInput();
    if (ring_.IsOpen() && !Listening()) {
        DrainBuffers();
        Paused = false;
    }
}

void TRecSoundForRecF::BeginSoundPart(TObj& boardRecordingPart) {
    // While this is set, PauseIfIdle leaves the input running.
    boardRecording_ = &boardRecordingPart;
    const TWaveFormat wanted = FormatFromCode(FormatCode);
    // A changed format needs the input reopened. The channels are compared after the same cap of 2
    // that OpenInput applies.
    if (ring_.IsOpen() &&
        (wanted.BitsPerSample != format_.BitsPerSample || wanted.AvgBytesPerSec != format_.AvgBytesPerSec ||
         std::min<std::uint16_t>(wanted.Channels, 2) != format_.Channels))
        CloseInput();
    if (!ring_.IsOpen()) OpenInput();
    if (ring_.IsOpen() && !Listening()) {
        DrainBuffers();
        Paused = false;
    }
}

void TRecSoundForRecF::EndSoundPart() {
    boardRecording_ = nullptr;
    if (ring_.IsOpen() && !Listening()) {
        DrainBuffers();
        Paused = true;
    }
}

void TRecSoundForRecF::PauseIfIdle() {
    if (ring_.IsOpen() && !Listening() && !boardRecording_) {
        DrainBuffers();
        Paused = true;
    }
}

void TRecSoundForRecF::DrainBuffers() {
    // busy_ turns away a nested call made from within ProcessBuffer. While the run engine stands
    // still, nothing is taken from the ring.
    if (busy_ || !RunEngineRunning()) return;
    busy_ = true;
    lastMs_ = platform::MsOfDay();
    ring_.Process([this](std::uint8_t* b) { ProcessBuffer(b); });
    busy_ = false;
}

void TRecSoundForRecF::RecSoundForRecTimerTimer() {
    // Ticks come every 100 ms but act only when no drain has happened for over a second.
    if (MsSince(lastMs_) > 1000) DrainBuffers();
}

void TRecSoundForRecF::ProcessBuffer(std::uint8_t* buffer) {
    const std::int32_t bytes = TInputRing::BufferBytes;
    if (WaveM)
        WaveM->MixPlaybackIntoRecording(buffer, bytes, static_cast<std::int32_t>(format_.SamplesPerSec),
                                        format_.BitsPerSample, format_.Channels);
    std::int32_t lo, hi;
    if (format_.BitsPerSample <= 8) {
        const auto [mn, mx] = std::minmax_element(buffer, buffer + bytes);
        lo = *mn;
        hi = *mx;
    } else {
        lo = 32767;
        hi = -32768;
        for (std::int32_t i = 0; i + 1 < bytes; i += 2) {
            const std::int32_t s = static_cast<std::int16_t>(buffer[i] | (buffer[i + 1] << 8));
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        // Brings 16-bit extremes to the 8-bit scale, so that PeakLevel compares across formats:
        // -12800 and 12800 become -50 and 50, a level of 100.
        lo /= 256;
        hi /= 256;
    }
    if (Paused) return;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].recorder) DeliverBuffer(i, hi - lo, buffer);
}

void TRecSoundForRecF::DeliverBuffer(std::size_t slot, std::int32_t level, const std::uint8_t* buffer) {
    Slot& s = slots_[slot];
    const std::int32_t before = s.bytes;
    s.bytes += TInputRing::BufferBytes;
    PeakLevel = std::max(PeakLevel, level);
    if (!s.stream && FileM) {
        s.stream =
            std::make_unique<TVFile>(FileM->ScratchPFile(), "*RecSoundForRecObj_" + std::to_string(slot));
        // Streams are named by slot number and slots are reused, so what an earlier recorder left
        // has to go.
        s.stream->Clear();
    }
    if (!s.sound) {
        s.sound = CreateSoundPart(slot);
        // The time of the buffer's first byte: 22050 bytes before it at 44100 per second are 500
        // ms. A count of zero or less, as AddListener can set it, is entered as 1.
        const std::int64_t ms =
            static_cast<std::int64_t>(before) * 1000 / std::max<std::uint32_t>(format_.AvgBytesPerSec, 1);
        if (s.sound) s.events.emplace_back(s.sound, static_cast<std::int32_t>(std::max<std::int64_t>(1, ms)));
    }
    if (s.stream) s.stream->Write(buffer, TInputRing::BufferBytes);
}

TObj* TRecSoundForRecF::CreateSoundPart(std::size_t slot) {
    TObj& recorder = *slots_[slot].recorder;
    auto* part = new TObj(&recorder, "Sound", KindSound, 0x8000);
    const std::int32_t n = part->GetNameNumber();
    ProgServices().CompileObject(*part, false);
    part->SetPagePos(0);
    // Parts are laid out five to a row, 64 apart: n = 7 gives x = 2 * 64 + 64 = 192 and y = -64.
    part->SetX((n % 5) * 64 + 64);
    part->SetY(-(n / 5) * 64);
    part->Settings.MouseByte() = 3;
    part->Local = true;
    part->Clip = true;
    part->Settings.DragByte() = 4;
    AddCentrePort(*part);
    if (recorder.PageCount() > 1) part->PlaceOnAllPages();
    return part;
}

void TRecSoundForRecF::FinishSoundPart(std::size_t slot) {
    Slot& s = slots_[slot];
    TSoundObjData* sound = s.sound ? SoundDataOf(*s.sound) : nullptr;
    if (sound && sound->Stream() && s.stream) {
        // The value returned here is handed back after the coding, so the two calls have to
        // bracket EncodePcm.
        const std::int32_t was = sound->ReloadStream(0);
        TWaveM::EncodePcm(format_, *s.stream, *sound->Stream());
        sound->ReloadStream(was);
    }
    if (s.stream) s.stream->Clear();
    s.sound = nullptr;
}

void TRecSoundForRecF::AddListener(TObj& recordingPart) {
    if (!ring_.IsOpen()) return;
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.recorder; });
    if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
    Slot& s = *free;
    s = Slot{};
    s.recorder = &recordingPart;
    // Sound captured before the recorder joined does not count toward its time.
    std::int64_t t = 0;
    // The part of the current 10 ms run tick already gone, in ticks.
    if (SimMainF && !SimMainF->Paused)
        t = std::max<std::int64_t>(
            static_cast<std::int64_t>(MsSince(SimMainF->LastTickTime)) * SimMainF->RunSpeed / 1000, 0);
    // Ticks are hundredths of a second: 5 ticks at 44100 bytes per second are 2205 bytes. Buffers
    // still waiting in the ring are subtracted, so the count gets back to this value once they
    // have passed.
    const std::int64_t b = t * format_.AvgBytesPerSec / 100;
    s.bytes =
        static_cast<std::int32_t>(b - static_cast<std::int64_t>(ring_.Pending()) * TInputRing::BufferBytes);
}

// Buffers still in the ring are not drained here. The track has to be finished before the slot is
// reset, because the reset drops its stream.
void TRecSoundForRecF::RemoveListener(TObj& recordingPart) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.recorder != &recordingPart) continue;
        if (s.sound) FinishSoundPart(i);
        if (!s.events.empty())
            if (TRecObjData* recorder = RecorderOf(recordingPart)) MergeTimedPageStarts(*recorder, s.events);
        s = Slot{};
    }
    // Single slots are not erased, as that would shift the numbers by which the other recorders'
    // streams are named.
    if (!Listening()) slots_.clear();
}

}  // namespace tallisk
