/*
 * Gives a sound part its data: a wave stream in the board's container and a voice that plays it.
 * The part's state steers playback: a page above 0 starts the sound, the angle sets the speed,
 * alpha and pan set the two volumes, and a negative ScaleX makes it loop. StartFlag tells
 * StartPlayback to begin at the start again; while it is off, a voice that exists just takes the
 * new settings.
 */
#include "media/Soundobjdata.h"

#include <algorithm>

#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "media/MediaIcon.h"
#include "media/Wave.h"
#include "parts/Obj.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeSoundData(TObj& owner) { return std::make_unique<TSoundObjData>(owner); }

// Works in pixels of the 64 x 64 icon. The slanted middle reaches one row higher per column: rows
// 24 to 35 at x = 14, rows 13 to 35 at x = 25.
bool InSpeakerShape(std::int32_t x, std::int32_t y) {
    if (x >= 8 && x <= 13) return y >= 26 && y <= 38;
    if (x >= 14 && x <= 25) return y > 37 - x && y <= 35;
    if (x >= 26 && x <= 27 && y >= 13 && y <= 15) return true;
    if (x >= 26 && x <= 31) return y >= 26 && y <= 38;
    return false;
}

}  // namespace

void RegisterSoundKind() { RegisterKindData(KindSound, &MakeSoundData); }
void UnregisterSoundKind() { UnregisterKindData(KindSound); }

// Null for a part of another kind and for a sound part without data, so callers must test the
// result.
TSoundObjData* SoundDataOf(TObj& part) {
    return part.Kind == KindSound ? dynamic_cast<TSoundObjData*>(part.KindData.get()) : nullptr;
}

// Top four bits are channels, the next four bytes per sample, the low 24 the rate: 0x2100AC44 is
// stereo, 8-bit, 44,100 Hz. Channels or bytes other than 1 and 2 leave the defaults, and code 0
// means mono, 16-bit, 22,050 Hz.
TWaveFormat FormatFromCode(std::uint32_t code) {
    TWaveFormat f;
    f.Channels = 1;
    f.BitsPerSample = 16;
    f.SamplesPerSec = 22050;
    if (code != 0) {
        const std::uint32_t channels = code >> 28;
        const std::uint32_t bytes = (code >> 24) & 0x0F;
        if (channels == 1 || channels == 2) f.Channels = static_cast<std::uint16_t>(channels);
        if (bytes == 1 || bytes == 2) f.BitsPerSample = static_cast<std::uint16_t>(8 * bytes);
        f.SamplesPerSec = code & 0xFFFFFF;
    }
    f.BlockAlign = static_cast<std::uint16_t>(f.Channels * f.BitsPerSample / 8);
    f.AvgBytesPerSec = f.BlockAlign * f.SamplesPerSec;
    return f;
}

TSoundObjData::TSoundObjData(TObj& owner) : TKindData(owner) { ReopenStream(); }

TSoundObjData::~TSoundObjData() {
    // The voice goes first because it was given a plain pointer to the stream.
    voice_.reset();
    stream_.reset();
}

void TSoundObjData::ReopenStream() {
    TObj& part = Owner();
    if (!part.Root || !part.Root->PFile) {
        stream_.reset();
        return;
    }
    const std::string name = KindFileName(part, "0");
    // The present stream is kept just when a voice uses it and it is still bound under the same
    // name; otherwise a new one is opened and handed to the voice, if there is one.
    if (!voice_ || !stream_ || !stream_->IsBound() || stream_->Name() != name) {
        stream_ = std::make_unique<TVFile>(part.Root->PFile.get(), name);
        if (voice_) voice_->SetStream(stream_.get());
    }
}

void TSoundObjData::StopAndFree(bool unmix) {
    if (!voice_) return;
    voice_->Stop(false, unmix);
    voice_.reset();
}

// Mode 0 just stops and tells whether there was a voice (1) or not (2). Other modes reopen the
// stream and return 0; mode 1 also plays it from the beginning.
std::int32_t TSoundObjData::ReloadStream(std::int32_t mode) {
    if (mode == 0) {
        if (!voice_) return 2;
        StopAndFree(true);
        return 1;
    }
    StopAndFree(true);
    stream_.reset();
    ReopenStream();
    if (mode == 1 && stream_) {
        voice_ = std::make_unique<TWaveData>(stream_.get(), this);
        voice_->Play(0);
        StartFlag = false;
    }
    return 0;
}

// The reverse of FormatFromCode. It gives 0 without a stream or with one too short for a format,
// and FormatFromCode reads 0 as its default.
std::uint32_t TSoundObjData::GetFormatCode() {
    if (!stream_ || stream_->GetSize() < TWaveFormat::Size) return 0;
    TWaveHeader h;
    h.Read(*stream_);
    return static_cast<std::uint32_t>(h.Format.Channels) << 28 |
           static_cast<std::uint32_t>(h.Format.BitsPerSample / 8) << 24 | (h.Format.SamplesPerSec & 0xFFFFFF);
}

// The old sound is gone whatever the outcome. False also comes back when no file is named, which
// leaves an empty sound with just a header; after a failed import the stream is left empty.
bool TSoundObjData::ImportWav(const std::string& fileName, std::uint32_t formatCode) {
    if (!stream_) return false;
    StopAndFree(true);
    stream_->Clear();
    if (fileName.empty() || fileName == "0") {
        TWaveHeader h;
        h.Format = FormatFromCode(formatCode);
        stream_->Seek(0);
        h.Write(*stream_);
        return false;
    }
    const bool ok = TWaveM::ImportWavFile(fileName, *stream_) >= 0;
    if (!ok) stream_->Clear();
    return ok;
}

// Ownership is given up with release(), since reset() would delete the voice a second time.
void TSoundObjData::VoiceReleased() {
    // The voice frees itself after this call.
    (void)voice_.release();
    StartFlag = true;
}

TSoundObjData::Steering TSoundObjData::SteeringOfPart() const {
    const TObj& part = Owner();
    const std::int32_t p = PanOfPart(part);
    const std::int32_t alpha = std::clamp(part.Alpha, 0, 255);
    // At alpha 255 and pan 100 both sides get 3072; at pan 0 the left would get 6144 and is held
    // at 4096, the right gets 0.
    const std::int32_t left = std::min<std::int32_t>(alpha * (200 - p) * 3072 / 25500, 4096);
    const std::int32_t right = std::min<std::int32_t>(alpha * p * 3072 / 25500, 4096);
    return {SpeedFactorOfAngle(part.Angle), left, right, part.ScaleX < 0};
}

void TSoundObjData::StartPlayback() {
    if (SimMainF && SimMainF->MediaStartSuppressed) return;
    TObj& part = Owner();
    if (part.CurPage != 0) {
        if (!stream_) return;
        const Steering s = SteeringOfPart();
        if (!voice_) voice_ = std::make_unique<TWaveData>(stream_.get(), this);
        // Loop, speed and volumes are set before Play, so the sound starts with the part's present
        // settings.
        voice_->Loop = s.loop;
        voice_->SetSpeed(s.factor);
        voice_->SetVolumes(s.left, s.right);
        if (StartFlag) {
            voice_->Stop(false, true);
            voice_->Play(0);
            StartFlag = false;
        }
    } else if (part.ScaleX < 0) {
        StopAndFree(true);
        StartFlag = true;
    }
}

void TSoundObjData::UpdateVoice(TWaveData& voice) {
    const Steering s = SteeringOfPart();
    voice.Loop = s.loop;
    // Speed and volumes are passed on just when they differ from what the voice has.
    if (s.factor != voice.SpeedFactor()) voice.SetSpeed(s.factor);
    if (s.left != voice.VolumeLeft() || s.right != voice.VolumeRight()) voice.SetVolumes(s.left, s.right);
}

void TSoundObjData::OnPageChanged(TObj* /*sender*/) {
    TObj& part = Owner();
    const bool loops = part.ScaleX < 0;
    const bool stepped = part.Settings.StepAnim() != 0;
    if (part.CurPage < 1) {
        if (loops || stepped) {
            StopAndFree(true);
            StartFlag = true;
        }
        return;
    }
    if (BoardRunning && (loops || stepped)) {
        if (SimMainF) SimMainF->StopAnimation(part, nullptr);
        // Puts the position at the very end of the present page: page 1 becomes 1.99999999, whose
        // whole part is still 1.
        part.SetPagePos(part.CurPage + 0.99999999);
    }
    // Set before StartPlayback, so that a page change restarts a sound that is already playing.
    StartFlag = true;
    StartPlayback();
}

void TSoundObjData::StopPlayback(bool unmix) {
    TObj& part = Owner();
    bool running = part.Settings.AnimRunning() != 0;
    if (TObj* parent = part.Parent) {
        // For a part inside a recording, the animation of the recording's own parent counts
        // instead.
        if (parent->Kind == KindRecording && parent->Parent) parent = parent->Parent;
        running = running || parent->Settings.AnimRunning() != 0;
    }
    // A sound that doesn't loop goes on while an animation runs; ReleaseVoice stops it regardless.
    if (part.ScaleX >= 0 && running) return;
    StopAndFree(unmix);
    StartFlag = true;
}

void TSoundObjData::ReleaseVoice(bool unmix) {
    StopAndFree(unmix);
    StartFlag = true;
}

void TSoundObjData::RecountWaveHeader(bool quick) {
    if (!stream_) return;
    TWaveHeader h;
    h.Read(*stream_);
    const std::int32_t size = stream_->GetSize();
    if (size < TWaveHeader::Size) return;
    // The quick check accepts a header without extension whose length is below 32 times the stream
    // size, which spares decoding the whole sound. 32LL keeps the product from overflowing.
    if (quick && h.Extension == 0 && static_cast<std::int64_t>(h.PcmLength) < 32LL * size) return;
    std::int32_t length;
    // For 8-bit sound the length can't be taken from the stream size, so the stream is decoded to
    // its end and the frames are counted. With 1001 counted in stereo the length is 2000.
    if (h.Format.BitsPerSample == 8) {
        TWaveData voice(stream_.get(), nullptr);
        voice.BeginDecode();
        const bool stereo = h.Format.Channels == 2;
        std::int32_t frames = 0;
        while (true) {
            voice.DecodeLeft8();
            if (stereo) voice.DecodeRight8();
            if (voice.CodePosition() > size) break;
            ++frames;
        }
        length = std::max(frames - 1, 0) * (stereo ? 2 : 1);
    } else {
        length = size - TWaveHeader::Size;
    }
    // A header that is already right is not written again.
    if (h.Extension == 0 && length == h.PcmLength) return;
    h.Extension = 0;
    h.PcmLength = length;
    stream_->Seek(0);
    h.Write(*stream_);
}

void TSoundObjData::DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform,
                             std::int32_t alpha) {
    auto tint = [](TImg& icon) {
        for (std::int32_t y = 0; y < 64; ++y) {
            std::uint32_t* row = icon.Row(y);
            // Recolours pixels of exactly 0xFF000000 outside the speaker; the speaker itself stays
            // black.
            for (std::int32_t x = 0; x < 64; ++x)
                if (row[x] == 0xFF000000u && !InSpeakerShape(x, y)) row[x] = 0xFF4040FFu;
        }
    };
    DrawMediaIcon(Owner(), 9, 10, tint, image, clip, transform, alpha);
}

}  // namespace tallisk
