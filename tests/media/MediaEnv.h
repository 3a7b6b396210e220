#pragma once
// What the media tests share: a container for sound streams, fake sound devices whose play
// position the test moves, the mixer, and sound data written byte by byte from the stream layout.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ByteWriter.h"
#include "container/File.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "media/Wave.h"
#include "platform/headless/FakeSound.h"
#include "platform/headless/Headless.h"

namespace tallisk::test {

class FixedMasterVolume : public TWaveMEnvironment {
public:
    std::int32_t MasterVolume() override { return volume; }
    std::int32_t volume = -1;
};

class MediaEnv {
public:
    MediaEnv() : container_(fileM_.NewPFile("")) {
        platform::SlotOf<platform::SoundDevices>().installed = &devices;
        platform::SlotOf<TWaveMEnvironment>().installed = &master;
        mixer = std::make_unique<TWaveM>();
    }
    ~MediaEnv() {
        mixer.reset();
        platform::SlotOf<TWaveMEnvironment>().installed = nullptr;
        platform::SlotOf<platform::SoundDevices>().installed = nullptr;
    }

    TPFile* Container() const { return container_.get(); }
    std::unique_ptr<TVFile> Open(const std::string& name) {
        return std::make_unique<TVFile>(container_.get(), name);
    }

    static void Put(TVFile& stream, const std::string& bytes) {
        stream.Clear();
        stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        stream.Seek(0);
    }
    static std::string Contents(TVFile& stream) {
        std::string bytes(static_cast<std::size_t>(stream.GetSize()), '\0');
        stream.Seek(0);
        stream.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return bytes;
    }

    // A sound-data header by hand: format at 0..17, coded flag at 16, X at 18, L at 22.
    static ByteWriter Header(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                             std::uint16_t coded, std::int32_t extension, std::int32_t length) {
        const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
        ByteWriter w;
        w.U16(1)
            .U16(channels)
            .U32(rate)
            .U32(rate * block)
            .U16(block)
            .U16(bits)
            .U16(coded)
            .I32(extension)
            .I32(length);
        return w;
    }
    // A raw 16-bit stream (coded flag 0) of the samples.
    void PutRaw16(TVFile& stream, const std::vector<std::int16_t>& samples, std::uint16_t channels = 1,
                  std::uint32_t rate = 44100) {
        ByteWriter w = Header(channels, rate, 16, 0, 0, static_cast<std::int32_t>(samples.size() * 2));
        for (std::int16_t s : samples) w.I16(s);
        Put(stream, w.Bytes());
    }

    // Moves the output device's play position on by `blocks` ring blocks and pumps.
    void Hear(std::int32_t blocks) {
        Output().Advance(static_cast<std::int64_t>(blocks) * TWaveM::BlockBytes);
        mixer->WaveTimerTimer();
    }
    platform::FakePcmOutput& Output() { return *devices.outputs.front(); }
    // Frame `frame` of ring block `block`: left and right.
    std::pair<std::int32_t, std::int32_t> Frame(std::int32_t block, std::int32_t frame) {
        const std::int16_t* b = mixer->Block(block);
        return {b[2 * frame], b[2 * frame + 1]};
    }

    platform::FakeSoundDevices devices;
    FixedMasterVolume master;
    std::unique_ptr<TWaveM> mixer;

private:
    platform::HeadlessUi ui_;
    TFileM fileM_{std::uint64_t{1} << 32};
    std::unique_ptr<TPFile> container_;
};

// A WAV file written by hand: RIFF, a fmt chunk of `fmtSize` bytes, the data and any extra chunks.
inline std::string WavBytes(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                            const std::string& data, std::uint32_t fmtSize = 16,
                            const std::string& after = "", std::int64_t statedDataSize = -1) {
    ByteWriter fmt;
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    fmt.U16(tag).U16(channels).U32(rate).U32(rate * block).U16(block).U16(bits);
    fmt.PadTo(fmtSize);
    ByteWriter w;
    w.Raw("RIFF").U32(0).Raw("WAVE");
    w.Raw("fmt ").U32(fmtSize).Raw(fmt.Bytes());
    w.Raw("data")
        .U32(static_cast<std::uint32_t>(statedDataSize < 0 ? data.size() : statedDataSize))
        .Raw(data);
    if (data.size() & 1) w.U8(0);
    w.Raw(after);
    w.PatchI32(4, static_cast<std::int32_t>(w.Size() - 8));
    return w.Bytes();
}

inline std::string WriteTempFile(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(::testing::TempDir()) + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace tallisk::test
