#pragma once
// Seeds of the media's fuzz targets, written from the formats' layouts: WAV files of every width,
// Standard MIDI Files with tempo, running status, sysex and meta events, and sound-data streams
// raw and coded.  `make_seeds` writes them and the media tests replay them.
#include <cstdint>
#include <functional>
#include <string>

namespace tallisk::fuzz {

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
    if (data.size() & 1) body.push_back('\0');
    body += after;
    return "RIFF" + Le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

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
        std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) + std::string("\x00\xFF\x2F\x00", 4);
    const std::string notes =
        std::string("\x00\x90\x3C\x40\x60\x3E\x40\x00\xF0\x02\x01\xF7\x10\xFF\x01\x02hi", 20) +
        std::string("\x30\x80\x3C\x00\x00\xC0\x05\x00\xFF\x2F\x00", 11);
    add("smf_reader", "two_tracks", head + SmfTrack(tempo) + SmfTrack(notes));
    add("smf_reader", "no_end_marker",
        "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(480, 2) +
            SmfTrack(std::string("\x00\x90\x40\x40\x83\x60\x80\x40\x00", 9)));

    auto header = [](std::uint16_t channels, std::uint16_t bits, std::uint16_t coded, std::uint32_t x,
                     std::uint32_t length) {
        const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
        return Le(1, 2) + Le(channels, 2) + Le(22050, 4) + Le(22050 * block, 4) + Le(block, 2) + Le(bits, 2) +
               Le(coded, 2) + Le(x, 4) + Le(length, 4);
    };
    add("sound_stream", "raw16", header(1, 16, 0, 0, 128) + ramp);
    add("sound_stream", "coded16", header(2, 16, 1, 0, 16) + std::string("\x60\xC0\x60\x9F\x01\x02\xFF", 7));
    add("sound_stream", "coded8", header(1, 8, 1, 0, 9) + std::string("\x01\x29\x87\xF0\x08\x81", 6));
    add("sound_stream", "old_extension", header(1, 16, 1, 1, 0) + std::string(41, '\x60'));
}

}  // namespace tallisk::fuzz
