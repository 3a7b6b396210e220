#pragma once
// The media's readers of outside input, driven from bytes: WAV files, Standard MIDI Files and the
// sound-data stream of a board (decoding and the length recount).  The fuzz targets call these, and
// the media tests replay their seeds and once-failing inputs through them in `make test`.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "media/MidiSequence.h"
#include "media/Soundobjdata.h"
#include "media/WavFile.h"
#include "media/Wave.h"
#include "parts/Obj.h"

namespace tallisk::fuzz {

inline void WavReader(const std::uint8_t* data, std::size_t size) {
    auto readAt = [&](std::int64_t offset, void* buffer, std::int64_t count) -> std::int64_t {
        if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) >= size) return 0;
        const std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(size) - offset);
        std::memcpy(buffer, data + offset, static_cast<std::size_t>(n));
        return n;
    };
    TWavLayout layout;
    if (!ParseWav(readAt, static_cast<std::int64_t>(size), layout)) return;
    const std::int64_t end =
        std::min<std::int64_t>(layout.DataOffset + layout.DataSize, static_cast<std::int64_t>(size));
    if (end <= layout.DataOffset) return;
    std::vector<std::uint8_t> samples(data + layout.DataOffset, data + end);
    NarrowSamplesTo16(samples.data(), static_cast<std::int64_t>(samples.size()), layout.Format.BitsPerSample);
}

inline void SmfReader(const std::uint8_t* data, std::size_t size) {
    TMidiSequence sequence;
    sequence.Loop = false;
    if (!sequence.Open(std::vector<std::uint8_t>(data, data + size))) return;
    std::vector<platform::MidiStreamEvent> buffer;
    for (int i = 0; i < 256; ++i)
        if (sequence.FillBuffer(i == 0, buffer) != TMidiSequence::Fill::Ok) break;
}

// A board's sound stream as it comes from a file or a peer: decoded to PCM and its length recounted.
inline void SoundStream(const std::uint8_t* data, std::size_t size) {
    static TFileM fileM(std::uint64_t{1} << 30);
    static bool registered = (RegisterSoundKind(), true);
    (void)registered;
    TObj board(nullptr, "b", KindImage, 0);
    auto* part = new TObj(&board, "s", KindSound, 0);
    TSoundObjData* sound = SoundDataOf(*part);
    if (!sound || !sound->Stream()) return;
    TVFile& stream = *sound->Stream();
    stream.Clear();
    if (size > 0) stream.Write(data, static_cast<std::int32_t>(size));
    sound->RecountWaveHeader(size % 2 == 0);
    TVFile raw(board.PFile.get(), "*raw");
    TWaveFormat format;
    TWaveM::DecodeToPcm(format, stream, raw);
    raw.Clear();
}

}  // namespace tallisk::fuzz
