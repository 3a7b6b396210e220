/*
 * Ties MIDI parts to the one shared player. A part's data object keeps the file in a container
 * stream, reads it into sequence_ when playback first needs it and hands the player the address of
 * those bytes; comparing that address tells whether the player is on this part's music. Page
 * changes go through OnPageChanged to StartPlayback. StartFlag carries the request for a fresh
 * start between calls, and a negative ScaleX marks a looping part, which is also stopped when its
 * page falls below 1.
 */
#include "media/Midiobjdata.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include "common/Globals.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "kinds/KindStorage.h"
#include "media/MediaIcon.h"
#include "media/Midi.h"
#include "parts/Obj.h"
#include "run/RunInternal.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

std::unique_ptr<TKindData> MakeMidiData(TObj& owner) { return std::make_unique<TMidiObjData>(owner); }

bool ExportRunning() { return SimMainF && SimMainF->ExportRunning; }

}  // namespace

void RegisterMidiKind() { RegisterKindData(KindMidi, &MakeMidiData); }
void UnregisterMidiKind() { UnregisterKindData(KindMidi); }

TMidiObjData* MidiDataOf(TObj& part) {
    return part.Kind == KindMidi ? dynamic_cast<TMidiObjData*>(part.KindData.get()) : nullptr;
}

TMidiObjData::TMidiObjData(TObj& owner) : TKindData(owner) { ReopenStream(); }

TMidiObjData::~TMidiObjData() {
    // Deleting any MIDI part stops whatever MIDI plays.
    if (MidiM) MidiM->Stop();
}

void TMidiObjData::ReopenStream() {
    TObj& part = Owner();
    if (!part.Root || !part.Root->PFile) {
        stream_.reset();
        return;
    }
    const std::string name = KindFileName(part, "0");
    // The open stream is kept just when sequence_ is loaded and the stream is still bound under
    // the same name; otherwise a new one replaces it.
    if (!sequence_ || !stream_ || !stream_->IsBound() || stream_->Name() != name)
        stream_ = std::make_unique<TVFile>(part.Root->PFile.get(), name);
}

bool TMidiObjData::LoadFromFile(const std::string& fileName) {
    if (!stream_) return false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file) return false;
    stream_->Clear();
    std::vector<char> piece(4096);
    while (file) {
        // A short last read puts the file into a failed state although it delivered bytes, so
        // gcount, not the state, says how much to write.
        file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::streamsize n = file.gcount();
        if (n <= 0) break;
        stream_->Write(piece.data(), static_cast<std::int32_t>(n));
    }
    stream_->Seek(0);
    return true;
}

void TMidiObjData::SetLoopTempoVolume() {
    TObj& part = Owner();
    TMidiM& player = *MidiM;
    player.Loop = part.ScaleX < 0;
    player.SetTempo(SpeedFactorOfAngle(part.Angle) * 100 / 4096);
    const std::int32_t p = PanOfPart(part);
    const std::int32_t v = std::clamp(part.Alpha, 0, 255) * 4096;
    // p shares the volume between the two values: with Alpha 255, v is 1044480, and a p of 100
    // gives 100 * 1044480 / 25500 = 4096 for both.
    player.SetVolume((200 - p) * v / 25500, p * v / 25500);
}

void TMidiObjData::StopPlayerAndForget() {
    if (!ExportRunning() && MidiM) MidiM->Stop();
    sequence_.reset();
}

void TMidiObjData::StartPlayback() {
    if (SimMainF && SimMainF->MediaStartSuppressed) return;
    TObj& part = Owner();
    if (static_cast<std::int64_t>(part.PagePos) != 0) {
        TMidiM& player = EnsureMidiM();
        if (sequence_ && player.IsPlaying() && player.Sequence() != sequence_.get()) {
            player.Stop();
            StartFlag = true;
        }
        if (!sequence_) {
            StartFlag = true;
            // sequence_ is set even when there is no stream or an empty one; a non-null pointer
            // means that loading was done, not that there are bytes.
            sequence_ = std::make_unique<std::vector<std::uint8_t>>();
            if (stream_) {
                sequence_->resize(static_cast<std::size_t>(stream_->GetSize()));
                stream_->Seek(0);
                if (!sequence_->empty())
                    stream_->Read(sequence_->data(), static_cast<std::int32_t>(sequence_->size()));
            }
        }
        if (player.IsPlaying()) {
            if (player.Sequence() == sequence_.get()) {
                SetLoopTempoVolume();
            } else {
                if (!ExportRunning()) player.Stop();
                SetLoopTempoVolume();
                if (!ExportRunning()) player.Play(&part, sequence_.get());
            }
            // A part that is already playing is restarted only if it does not loop; a looping one
            // plays on with the settings just applied.
            if (StartFlag && part.ScaleX >= 0) {
                player.Stop();
                player.Play(&part, sequence_.get());
                StartFlag = false;
            }
        } else if (StartFlag) {
            SetLoopTempoVolume();
            if (!ExportRunning()) {
                player.Play(&part, sequence_.get());
                std::this_thread::yield();
            }
            SetLoopTempoVolume();
            StartFlag = false;
        }
    } else if (part.ScaleX < 0) {
        // On page 0 a looping part gives up its bytes, so the next start reads the stream again. A
        // part that plays once is left alone here.
        if (sequence_) StopPlayerAndForget();
        StartFlag = true;
    }
}

void TMidiObjData::OnPageChanged(TObj* /*sender*/) {
    TObj& part = Owner();
    if (part.CurPage < 1) {
        if (part.ScaleX < 0 && sequence_) StopPlayerAndForget();
        StartFlag = true;
        return;
    }
    if (!run_internal::IsActive(part)) return;
    if (BoardRunning && part.ScaleX < 0) {
        if (SimMainF) SimMainF->StopAnimation(part, nullptr);
        // A CurPage of 2 asks for 2.99999999, which still truncates to page 2 and so passes the
        // page test in StartPlayback.
        part.SetPagePos(part.CurPage + 0.99999999);
    }
    StartFlag = true;
    StartPlayback();
}

void TMidiObjData::StopIfPlaying() {
    // The address check keeps a part from stopping music that another part started.
    if (!ExportRunning() && sequence_ && MidiM && MidiM->Sequence() == sequence_.get()) {
        if (MidiM->IsPlaying()) MidiM->Stop();
        sequence_.reset();
    }
    StartFlag = true;
}

void TMidiObjData::DrawIcon(TImg& image, const IntRect& clip, const TObjMatrix& transform,
                            std::int32_t alpha) {
    // Recolours just the pixels that match the grey exactly; other shades in the icon stay as they
    // are.
    auto tint = [](TImg& icon) {
        for (std::int32_t y = 0; y < 64; ++y) {
            std::uint32_t* row = icon.Row(y);
            for (std::int32_t x = 0; x < 64; ++x)
                if (row[x] == 0xFFC6C6C6u) row[x] = 0xFF00C6C6u;
        }
    };
    DrawMediaIcon(Owner(), 11, 12, tint, image, clip, transform, alpha);
}

}  // namespace tallisk
