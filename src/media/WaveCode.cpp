// The sound-data stream's header, its two delta codes and the conversions between sound-data
// streams, raw PCM and WAV files.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "container/VFile.h"
#include "media/WavFile.h"
#include "media/Wave.h"

namespace tallisk {

namespace {

// Bytes are placed one by one, low byte first, so the stream's layout does not depend on the
// machine's byte order or on struct padding.
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

// The nibble code of 8-bit samples: deltas of -7..7 in one nibble, others as the escape nibble 8
// and a full byte.  Each channel keeps its own running value; the nibbles form one stream.
class TNibbleCoder {
public:
    explicit TNibbleCoder(std::vector<std::uint8_t>& out) : out_(out) {}
    // The running value follows what a decoder will have, not the raw sample, so whatever the
    // clamp cuts off is made up by the next delta. Raw 200 with running 0 gives 72 (0x48), written
    // as nibbles 8, 4, 8. A delta of -3 is the single nibble 0xD. Nibble 8 is free as the escape
    // because -8 is not a short delta.
    void Sample(std::uint8_t raw, std::int32_t& running) {
        std::int32_t d = std::clamp(static_cast<std::int32_t>(raw) - 128 - running, -127, 127);
        if (d >= -7 && d <= 7) {
            Nibble(d & 0x0F);
        } else {
            Nibble(8);
            Nibble((d >> 4) & 0x0F);
            Nibble(d & 0x0F);
        }
        running += d;
    }
    // An odd nibble count leaves half a byte waiting; it goes out as the high half with a zero low
    // half. For 16-bit data no nibble was ever taken, so this adds nothing.
    void Finish() {
        if (half_) out_.push_back(static_cast<std::uint8_t>(pending_ << 4));
        half_ = false;
    }

private:
    // The first nibble of a pair becomes the high half of the byte, and a reader must take them in
    // that order.
    void Nibble(std::int32_t n) {
        if (!half_) {
            pending_ = n;
        } else {
            out_.push_back(static_cast<std::uint8_t>((pending_ << 4) | n));
        }
        half_ = !half_;
    }
    std::vector<std::uint8_t>& out_;
    std::int32_t pending_ = 0;
    bool half_ = false;
};

// The byte code of 16-bit samples: a quarter of the delta, one byte for -96..95, two otherwise.
void Code16Sample(std::int32_t s, std::int32_t& running, std::vector<std::uint8_t>& out) {
    // Division drops up to 3 units, but as running advances by the coded amount only, the loss
    // goes into the next difference and does not build up. The clamp keeps the delta within 14
    // signed bits, so a jump of more than 32,764 is spread over several samples.
    std::int32_t d = std::clamp((s - running) / 4, -8191, 8191);
    running += 4 * d;
    // Short codes fill 0..191, so a byte with both top bits set can only start a pair. From
    // running 0, sample -300 gives delta -75 and the byte 21; sample 1000 gives delta 250 and the
    // bytes 0xC0, 0xFA.
    if (d >= -96 && d <= 95) {
        out.push_back(static_cast<std::uint8_t>(d + 96));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xC0 | ((d >> 8) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
    }
}

void WriteAll(TVFile& stream, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

}  // namespace

void TWaveFormat::ReadFrom(const std::uint8_t* b) {
    FormatTag = static_cast<std::uint16_t>(Get16(b));
    Channels = static_cast<std::uint16_t>(Get16(b + 2));
    SamplesPerSec = Get32(b + 4);
    AvgBytesPerSec = Get32(b + 8);
    BlockAlign = static_cast<std::uint16_t>(Get16(b + 12));
    BitsPerSample = static_cast<std::uint16_t>(Get16(b + 14));
    Coded = static_cast<std::uint16_t>(Get16(b + 16));
}

void TWaveFormat::WriteTo(std::uint8_t* b) const {
    Put16(b, FormatTag);
    Put16(b + 2, Channels);
    Put32(b + 4, SamplesPerSec);
    Put32(b + 8, AvgBytesPerSec);
    Put16(b + 12, BlockAlign);
    Put16(b + 14, BitsPerSample);
    Put16(b + 16, Coded);
}

platform::PcmFormat TWaveFormat::Pcm() const {
    return {static_cast<std::int32_t>(SamplesPerSec), Channels, BitsPerSample};
}

void TWaveHeader::Read(TVFile& stream) {
    std::uint8_t b[Size] = {};
    stream.Seek(0);
    stream.Read(b, Size);
    Format.ReadFrom(b);
    Extension = static_cast<std::int32_t>(Get32(b + 18));
    PcmLength = static_cast<std::int32_t>(Get32(b + 22));
    // A damaged header must not send the readers before the stream or far past it: the extension
    // lies within the stream, and no code yields more than 32 PCM bytes per stream byte.
    const std::int64_t size = stream.GetSize();
    // In a stream of 1,000 bytes the extension ends up within 0..974 and the PCM length within
    // 0..32,000; negative values become 0.
    Extension = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(Extension, 0, std::max<std::int64_t>(size - Size, 0)));
    PcmLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(PcmLength, 0, 32 * size));
}

// Writes at the current position without seeking; a caller that replaces a header must go to
// position 0 first.
void TWaveHeader::Write(TVFile& stream) const {
    std::uint8_t b[Size];
    Format.WriteTo(b);
    Put32(b + 18, static_cast<std::uint32_t>(Extension));
    Put32(b + 22, static_cast<std::uint32_t>(PcmLength));
    stream.Write(b, Size);
}

// 1,000 PCM bytes of 16-bit stereo are 250 frames.
std::int32_t TWaveHeader::FrameCount() const {
    std::int32_t n = PcmLength;
    if (Format.BitsPerSample > 8) n /= 2;
    if (Format.Channels == 2) n /= 2;
    return std::max(n, 0);
}

// Expects raw samples: the Coded field is not looked at, so a second run would code the codes. The
// PCM length is carried over unchanged, since it counts decoded bytes and not stored ones.
void CodeStreamInPlace(TVFile& stream) {
    TWaveHeader header;
    header.Read(stream);
    const std::int32_t bits = header.Format.BitsPerSample;
    if (bits != 8 && bits != 16) return;
    const std::int32_t start = header.DataStart();
    const std::int32_t n = std::max(stream.GetSize() - start, 0);
    const bool stereo = header.Format.Channels == 2;

    // The codes go to a second stream because an 8-bit sample can take three nibbles, half as much
    // again as its raw byte, and would overrun data not yet read.
    TVFile scratch(stream.Container(), "*TempWaveData");
    scratch.Clear();
    TWaveHeader coded = header;
    coded.Format.Coded = 1;
    // The extension bytes are not copied, so the coded samples start right at 26.
    coded.Extension = 0;
    coded.Write(scratch);

    // Both sizes are even, so no 16-bit sample is split between two pieces.
    std::vector<std::uint8_t> in(bits == 8 ? 65536 : 131072);
    std::vector<std::uint8_t> out;
    out.reserve(in.size() * 2);
    std::int32_t run[2] = {0, 0};
    // Counts samples across pieces, so that left and right keep alternating. Only exactly two
    // channels alternate; other channel counts share one running value.
    std::int64_t index = 0;
    TNibbleCoder nibbles(out);
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t piece = std::min<std::int32_t>(static_cast<std::int32_t>(in.size()), n - done);
        stream.Seek(start + done);
        // After a short read the rest is coded as zeros and not as leftovers of the piece before.
        std::fill(in.begin(), in.begin() + piece, 0);
        stream.Read(in.data(), piece);
        if (bits == 8) {
            for (std::int32_t i = 0; i < piece; ++i, ++index)
                nibbles.Sample(in[i], run[stereo ? index & 1 : 0]);
        } else {
            for (std::int32_t i = 0; i + 1 < piece; i += 2, ++index) {
                const auto s = static_cast<std::int16_t>(in[i] | (in[i + 1] << 8));
                Code16Sample(s, run[stereo ? index & 1 : 0], out);
            }
        }
        done += piece;
        // Flushing between pieces is harmless to the nibble code: a waiting half byte is held in
        // the coder, not in this buffer.
        if (out.size() >= 65536) {
            WriteAll(scratch, out);
            out.clear();
        }
    }
    // Must come before the last write, or the final odd nibble would be lost.
    nibbles.Finish();
    WriteAll(scratch, out);
    stream.Clear();
    scratch.CopyTo(stream);
    scratch.Clear();
    stream.Seek(0);
}

// Answers the sound's length in milliseconds, or -1 when the file cannot be opened or parsed; in
// that case the target keeps its contents. Otherwise the samples are stored raw behind a
// provisional header and then coded in place.
std::int32_t TWaveM::ImportWavFile(const std::string& path, TVFile& target) {
    target.Seek(0);
    std::ifstream file(path, std::ios::binary);
    if (!file) return -1;
    file.seekg(0, std::ios::end);
    const std::int64_t size = file.tellg();
    const TWavReadAt readAt = FileReadAt(file);
    TWavLayout layout;
    if (!ParseWav(readAt, size, layout)) return -1;

    TWaveHeader header;
    header.Format = layout.Format;
    header.Format.Coded = 0;
    const std::int32_t bits = header.Format.BitsPerSample;
    // Taken from the file's own format, before narrowing changes it, because it is later set
    // against the file's own data size.
    const std::int64_t bytesPerSecond = layout.Format.AvgBytesPerSec
                                            ? layout.Format.AvgBytesPerSec
                                            : static_cast<std::int64_t>(layout.Format.SamplesPerSec) *
                                                  layout.Format.Channels * ((bits + 7) / 8);
    const bool narrow = bits == 24 || bits == 32;
    if (narrow) {
        header.Format.BitsPerSample = 16;
        header.Format.BlockAlign = static_cast<std::uint16_t>(header.Format.Channels * 2);
        header.Format.AvgBytesPerSec = header.Format.SamplesPerSec * header.Format.BlockAlign;
    }
    target.Clear();
    header.Write(target);

    // Copy what the file holds of the data chunk; L counts the bytes actually stored.
    const std::int32_t width = narrow ? bits / 8 : 1;
    // A whole number of samples per piece, so narrowing never meets a split one: for 24 bits the
    // piece is 65,532 bytes, a multiple of 6.
    std::vector<std::uint8_t> piece(65536 - 65536 % (width * 2 > 1 ? width * 2 : 1));
    std::int64_t copied = 0;
    std::int64_t left =
        std::min<std::int64_t>(layout.DataSize, std::max<std::int64_t>(size - layout.DataOffset, 0));
    // Keeps the length, with room for the header, within a signed 32-bit number.
    left = std::min<std::int64_t>(left, 0x7FFFFFFF - 4096);
    std::int64_t at = layout.DataOffset;
    while (left > 0) {
        const std::int64_t want = std::min<std::int64_t>(left, static_cast<std::int64_t>(piece.size()));
        const std::int64_t got = readAt(at, piece.data(), want);
        if (got <= 0) break;
        const std::int64_t keep = narrow ? NarrowSamplesTo16(piece.data(), got, bits) : got;
        target.Write(piece.data(), static_cast<std::int32_t>(keep));
        copied += keep;
        at += got;
        left -= got;
        if (got < want) break;
    }
    header.PcmLength = static_cast<std::int32_t>(copied);
    // The final header has the same 26 bytes as the provisional one and replaces it exactly. This
    // must precede the coding, which reads the PCM length back from the stream.
    target.Seek(0);
    header.Write(target);
    CodeStreamInPlace(target);
    target.Seek(0);
    // Reckoned from the stated data size, not from the bytes copied: 88,200 bytes at 44,100 per
    // second give 2000.
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(layout.DataSize) * 1000 / std::max<std::int64_t>(bytesPerSecond, 1),
        0x7FFFFFFF));
}

// The raw stream has no header; its whole size becomes the PCM length. The target is cleared
// before the raw data is read, so the two must be different streams.
void TWaveM::EncodePcm(const TWaveFormat& format, TVFile& raw, TVFile& target) {
    raw.Seek(0);
    target.Clear();
    TWaveHeader header;
    header.Format = format;
    header.Format.Coded = 0;
    header.PcmLength = raw.GetSize();
    header.Write(target);
    std::vector<std::uint8_t> piece(65536);
    for (std::int32_t done = 0; done < header.PcmLength;) {
        const std::int32_t n = std::min<std::int32_t>(65536, header.PcmLength - done);
        raw.Seek(done);
        raw.Read(piece.data(), n);
        target.Write(piece.data(), n);
        done += n;
    }
    CodeStreamInPlace(target);
}

// The reverse of EncodePcm: the format comes back through the parameter and raw receives bare
// samples. Raw is emptied before the source is read, so they must not be the same stream.
void TWaveM::DecodeToPcm(TWaveFormat& format, TVFile& source, TVFile& raw) {
    raw.Clear();
    raw.Seek(0);
    TWaveHeader header;
    header.Read(source);
    format = header.Format;
    TWaveData voice(&source, nullptr);
    voice.BeginDecode();
    const bool stereo = header.Format.Channels == 2;
    std::vector<std::uint8_t> out;
    out.reserve(65536 * 2);
    if (header.Format.BitsPerSample == 8) {
        // The header's length, not the stream's size, sets the number of samples. Each call takes
        // the next code from one shared stream, so left and right must be asked for in turn.
        for (std::int32_t i = 0; i < header.PcmLength; ++i) {
            const std::int32_t v = (stereo && (i & 1)) ? voice.DecodeRight8() : voice.DecodeLeft8();
            // Undoes the encoder's shift to signed values: 72 becomes 200 again.
            out.push_back(static_cast<std::uint8_t>(v + 128));
            if (out.size() >= 65536) {
                WriteAll(raw, out);
                out.clear();
            }
        }
    } else {
        // Two bytes make one sample, so an odd last byte of the length is ignored.
        for (std::int32_t i = 0; i < header.PcmLength / 2; ++i) {
            const std::int32_t v = (stereo && (i & 1)) ? voice.DecodeRight16() : voice.DecodeLeft16();
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            if (out.size() >= 131072) {
                WriteAll(raw, out);
                out.clear();
            }
        }
    }
    WriteAll(raw, out);
}

}  // namespace tallisk
