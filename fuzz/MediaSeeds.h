/*
 * Builds each seed in memory as a string of bytes and hands it to the caller's `add` with the
 * target's name and the seed's name. Le and Be lay out the numbers, and WavSeed and SmfTrack wrap
 * contents in chunks whose lengths are counted from the bytes given. Nothing is kept between
 * calls, so the same seeds come out each time.
 */
#pragma once
// Seeds of the media's fuzz targets, written from the formats' layouts: WAV files of every width,
// Standard MIDI Files with tempo, running status, sysex and meta events, and sound-data streams
// raw and coded.  `make_seeds` writes them and the media tests replay them.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace tallisk::fuzz {

// Bytes written out one by one: NULs and high bytes without string literals' escapes.
inline std::string Bytes(std::initializer_list<std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The low `n` bytes of `v`, lowest first: Le(512, 2) gives 00 02. `n` must not pass 4, as a 32-bit
// value cannot be shifted by 32 or more.
inline std::string Le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
inline std::string Be(std::uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

inline std::string WavSeed(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                           const std::string& data, const std::string& after = "") {
    const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
    std::string body = "WAVE";
    body += "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) +
            Le(block, 2) + Le(bits, 2);
    body += "data" + Le(static_cast<std::uint32_t>(data.size()), 4) + data;
    // RIFF chunks start at even offsets. The pad byte is left out of the data chunk's own length
    // but counted in the RIFF length below.
    if (data.size() & 1) body.push_back('\0');
    body += after;
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Adds no end-of-track event: `events` must bring its own FF 2F 00 where one is wanted.
inline std::string SmfTrack(const std::string& events) {
    return "MTrk" + Be(static_cast<std::uint32_t>(events.size()), 4) + events;
}

inline void AddMediaSeeds(
    const std::function<void(const std::string&, const std::string&, const std::string&)>& add) {
    std::string ramp;
    for (int i = 0; i < 64; ++i) ramp += Le(static_cast<std::uint32_t>(i * 512), 2);
    add("wav_reader", "mono16", WavSeed(1, 22050, 16, ramp));
    add("wav_reader", "stereo8", WavSeed(2, 11025, 8, std::string(32, '\x80')));
    add("wav_reader", "wide24", WavSeed(1, 8000, 24, std::string(30, '\x11')));
    add("wav_reader", "list_after", WavSeed(1, 8000, 16, "abcd", "LIST" + Le(4, 4) + "INFO"));

    const std::string head = "MThd" + Be(6, 4) + Be(1, 2) + Be(2, 2) + Be(96, 2);
    const std::string tempo =
        Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) + Bytes({0x00, 0xFF, 0x2F, 0x00});
    // After the note-on, 60 3E 40 is a second note 96 ticks later under running status. The status
    // bytes are written out again after the sysex and the text event.
    const std::string notes =
        Bytes({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3E, 0x40, 0x00, 0xF0, 0x02, 0x01, 0xF7, 0x10, 0xFF, 0x01,
               0x02, 'h',  'i',  0x30, 0x80, 0x3C, 0x00, 0x00, 0xC0, 0x05, 0x00, 0xFF, 0x2F, 0x00});
    add("smf_reader", "two_tracks", head + SmfTrack(tempo) + SmfTrack(notes));
    // The delta 83 60 is 3 * 128 + 96 = 480 ticks, one quarter note here.
    add("smf_reader", "no_end_marker",
        "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(480, 2) +
            SmfTrack(Bytes({0x00, 0x90, 0x40, 0x40, 0x83, 0x60, 0x80, 0x40, 0x00})));

    auto header = [](std::uint16_t channels, std::uint16_t bits, std::uint16_t coded, std::uint32_t x,
                     std::uint32_t length) {
        const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
        return Le(1, 2) + Le(channels, 2) + Le(22050, 4) + Le(22050 * block, 4) + Le(block, 2) + Le(bits, 2) +
               Le(coded, 2) + Le(x, 4) + Le(length, 4);
    };
    // The header takes 26 bytes, so this seed has 154 and the next 33: SoundStream recounts with
    // true for an even size and false for an odd one.
    add("sound_stream", "raw16", header(1, 16, 0, 0, 128) + ramp);
    add("sound_stream", "coded16",
        header(2, 16, 1, 0, 16) + Bytes({0x60, 0xC0, 0x60, 0x9F, 0x01, 0x02, 0xFF}));
    add("sound_stream", "coded8", header(1, 8, 1, 0, 9) + Bytes({0x01, 0x29, 0x87, 0xF0, 0x08, 0x81}));
    add("sound_stream", "old_extension", header(1, 16, 1, 1, 0) + std::string(41, '\x60'));
}

}  // namespace tallisk::fuzz
