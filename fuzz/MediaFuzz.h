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
#include "media/MediaParts.h"
#include "media/MidiSequence.h"
#include "media/SaveAVICore.h"
#include "media/SaveImageCore.h"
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
    if (WavDataCutShort(layout, static_cast<std::int64_t>(size))) return;
    const std::int64_t end =
        std::min<std::int64_t>(layout.DataOffset + layout.DataSize, static_cast<std::int64_t>(size));
    if (end <= layout.DataOffset) return;
    std::vector<std::uint8_t> samples(data + layout.DataOffset, data + end);
    NarrowSamplesTo16(samples.data(), static_cast<std::int64_t>(samples.size()), layout.Format.BitsPerSample);
}

inline void SmfReader(const std::uint8_t* data, std::size_t size) {
    IsPlayableMidiFile(std::vector<std::uint8_t>(data, data + size));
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

// The export dialogs' choices as a board file stores them (the header words at 2568 and 2588) and
// the size and loop texts they read back: the first 40 bytes are the header fields, the rest the
// texts, split at a zero byte.
inline void ExportChoices(const std::uint8_t* data, std::size_t size) {
    auto word = [&](std::size_t at) -> std::int32_t {
        if (at + 4 > size) return 0;
        return static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                         static_cast<std::uint32_t>(data[at + 3]) << 24);
    };
    TImageExportChoices image;
    image.Options = static_cast<std::uint32_t>(word(0));
    image.Width = word(4);
    image.Height = word(8);
    const std::int32_t boardWidth = std::clamp(word(12), -100000, 100000);
    const std::int32_t boardHeight = std::clamp(word(16), -100000, 100000);
    (void)image.Fps();
    (void)image.PageRange();
    const std::string text(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 40),
                           size > 40 ? size - 40 : 0);
    const std::size_t split = text.find('\0');
    const std::string entry = text.substr(0, split);
    const std::string loop = split == std::string::npos ? std::string() : text.substr(split + 1);
    std::int32_t w = 0, h = 0;
    const std::vector<std::string> entries = ExportSizeEntries(boardWidth, boardHeight);
    for (std::int32_t index = 0; index < 8; ++index) {
        SizeOfEntry(index, index < 7 ? entries[static_cast<std::size_t>(index)] : entry, image.Width,
                    image.Height, boardWidth, boardHeight, w, h);
        AviSizeOfEntry(index, entry, boardWidth, boardHeight, w, h);
    }
    MovieSize(boardWidth, boardHeight, (image.Options & 1) != 0, w, h);
    (void)LoopCountOf(loop);
}

}  // namespace tallisk::fuzz
