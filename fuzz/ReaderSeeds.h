/*
 * Makes the seeds by joining fields and texts in memory, except for the movies, which WrittenMovie
 * writes into `folder` and reads back. That folder must therefore be writable, and a movie or
 * picture that cannot be made is left out rather than reported. AddReaderSeeds passes each result
 * to `add` as target, seed name and bytes.
 */
#pragma once
// Seeds of the targets of the smaller readers: message-window lines, start-up's command lines,
// Internet shortcuts, WAV imports, camera frames, serial bytes and movie files.  The movie seeds are
// written by the program's own movie writer and JPEG encoder, the rest from the formats' layouts.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "MediaSeeds.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "media/MovieWriter.h"
#include "platform/Files.h"

namespace tallisk::fuzz {

using AddSeed = std::function<void(const std::string&, const std::string&, const std::string&)>;

// The left half is `colour` and the right half a fixed green, so the picture has one sharp edge.
// Returns an empty string when the encoder fails.
inline std::string JpegOf(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    TImg image(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) image.Row(y)[x] = x < width / 2 ? colour : 0xFF20A040u;
    std::vector<std::uint8_t> bytes;
    if (!EncodeJpeg(image, 50, bytes)) return {};
    return {bytes.begin(), bytes.end()};
}

// A movie of the program's own writer, `frames` pictures of 8 x 8, read back whole; empty when this
// libav cannot write the format.
inline std::string WrittenMovie(const std::string& folder, TMovieFormat format, bool sound) {
    if (!TMovieWriter::Available(format)) return {};
    TMovieSpec spec;
    spec.Format = format;
    // The name depends on the format alone, so the AVI with sound overwrites the silent one, whose
    // bytes have been read by then.
    spec.Path = folder + (format == TMovieFormat::Avi ? "/seed.avi" : "/seed.wmv");
    spec.Width = spec.Height = 8;
    spec.Sound = sound;
    TMovieWriter writer;
    if (!writer.Open(spec)) return {};
    TImg frame(8, 8);
    std::vector<std::int16_t> tone(2 * 441);
    // A ramp from -10000 to 9600 that repeats every 50 values. The subtraction wraps in unsigned
    // arithmetic for the first 25 values, and the cast to 16 bits brings the negative numbers
    // back.
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
    for (int n = 0; n < 3; ++n) {
        // The products are 0, 0x405060 and 0x80A0C0: they stay within 24 bits, so the alpha byte
        // remains FF while each frame gets its own colour.
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x) frame.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(n * 0x405060);
        if (!writer.WriteFrame(frame)) return {};
        // The count is half of the 882 values: 441 pairs go in after each frame.
        if (sound && !writer.WriteSound(tone.data(), static_cast<std::int64_t>(tone.size() / 2))) return {};
    }
    // The file is read only after Close succeeds, so an unfinished movie never becomes a seed.
    if (!writer.Close()) return {};
    return platform::ReadWholeFile(spec.Path);
}

inline std::string Word32(std::int32_t v) { return Le(static_cast<std::uint32_t>(v), 4); }

inline void AddReaderSeeds(const AddSeed& add, const std::string& folder) {
    add("message_line", "trace", "-- > Page1.Ball(12) ランタイムエラー");
    add("message_line", "error_mark", "?|#3 Page1.Box=5 > >> 式");
    // 1e20 is beyond a 64-bit integer, and the bracket is left open.
    add("message_line", "far_position", "Ball(1e20");
    add("message_line", "speed", "  -250:高速");

    // Both prefixes are six words, 24 bytes, with the command line's text right behind them.
    const std::string view = Word32(0) + Word32(0) + Word32(65536) + Word32(65536) + Word32(1920) + Word32(1080);
    const std::string zoomed = Word32(8192) + Word32(4096) + Word32(32768) + Word32(40000) + Word32(800) + Word32(600);
    add("startup_choice", "new_board", view + "/usr/bin/tallisk ***** 1024 768 授業");
    add("startup_choice", "helper", zoomed + "\"/opt/my tallisk/tallisk\" /*2 camera");
    add("startup_choice", "link_edit", view + "tallisk /EditLink*Page1/Note:4194305");
    // The zero byte between the two texts is added as a char; as a string literal it would end at
    // once and add nothing.
    add("startup_choice", "shortcut", zoomed + "/home/t/board.lnk" + '\0' + "/home/t/設定/標準設定.qzs");
    add("startup_choice", "shared_page", view + "/home/t/page.qzn");

    add("url_shortcut", "plain", "[InternetShortcut]\r\nURL=http://example.org/lesson?a=1\r\n");
    add("url_shortcut", "lower", "[InternetShortcut]\r\nurl= file:///home/t/a\\b\"c.txt \r\n");
    add("url_shortcut", "any_key", "[X]\r\nIconIndex=0\r\n");
    // These bytes are not valid UTF-8: 0x82 cannot begin a character there.
    add("url_shortcut", "shift_jis", "[InternetShortcut]\r\nURL=http://\x82\xa0\x82\xa2/\r\n");

    std::string wide;
    // The largest value, 59 * 99991 = 5899469, stays below 2^23, so each is positive as a 24-bit
    // sample. The 180 bytes make 30 stereo frames of 6 bytes.
    for (int i = 0; i < 60; ++i) wide += Le(static_cast<std::uint32_t>(i * 99991), 3);
    add("wav_import", "mono16", WavSeed(1, 22050, 16, std::string(64, '\x20')));
    add("wav_import", "stereo24", WavSeed(2, 44100, 24, wide));
    add("wav_import", "mono32", WavSeed(1, 8000, 32, wide.substr(0, 160)));
    // The headers take 44 bytes, so the cut at 60 leaves 16 of the 40 data bytes announced.
    add("wav_import", "data_past_end", WavSeed(1, 8000, 8, std::string(40, '\x80')).substr(0, 60));

    // Gives the 13 bytes that the camera_frames target takes as the driver's answer. It reads
    // fields at 0, 1, 3 and 5; the last four bytes only fill the answer up.
    const auto answer = [](std::uint8_t format, std::uint16_t w, std::uint16_t h, std::uint32_t stride) {
        return std::string(1, static_cast<char>(format)) + Le(w, 2) + Le(h, 2) + Le(stride, 4) + Le(0, 4);
    };
    add("camera_frames", "tight", answer(0, 4, 2, 12) + std::string(24, '\x40'));
    // Rows of 12 bytes lie 16 apart, and 44 = 2 * 16 + 12: the last row comes without its padding.
    add("camera_frames", "padded", answer(0, 4, 3, 16) + std::string(44, '\x41'));
    add("camera_frames", "short", answer(0, 8, 8, 0) + std::string(100, '\x42'));
    // An odd first byte makes the target read the pixel format from bytes 1 to 4. Width and height
    // share those bytes, so they become 21849 and 22105.
    add("camera_frames", "other_format", answer(1, 4, 2, 12).replace(1, 4, "YUYV") + std::string(16, '\x43'));

    // Each length is a single byte, so neither part may pass 255 bytes. The first record below
    // comes out as 03 01 02 03 01 30.
    const auto record = [](const std::string& bytes, const std::string& script) {
        return std::string(1, static_cast<char>(bytes.size())) + bytes + std::string(1, static_cast<char>(script.size())) +
               script;
    };
    add("serial_bytes", "takes_all", "ttyUSB0:9600,sensor" + std::string(1, '\0') + record("\x01\x02\x03", "0") +
                                         record("ABCDEFGH", "2"));
    add("serial_bytes", "leaves_lines", "/dev/ttyACM0" + std::string(1, '\0') + record("xyz", "") + record("\xff\x00", ""));
    // The twenty nines are more than a 64-bit integer holds.
    add("serial_bytes", "far_count", "COM3:115200" + std::string(1, '\0') + record("12345", "99999999999999999999"));

    // Two pictures of different sizes back to back, so the size changes in mid-stream.
    const std::string twoPictures = JpegOf(16, 12, 0xFFE02020u) + JpegOf(24, 8, 0xFF2020E0u);
    if (!twoPictures.empty()) add("movie_file", "two_jpegs", twoPictures);
    std::string tone;
    // From 22 * 1500 = 33000 on, the values pass 32767 and read as negative 16-bit samples, so the
    // wave jumps within each 40 samples.
    for (int i = 0; i < 400; ++i) tone += Le(static_cast<std::uint32_t>((i % 40) * 1500), 2);
    add("movie_file", "wav", WavSeed(1, 8000, 16, tone));
    for (const auto& [name, format, sound] :
         {std::tuple{"avi", TMovieFormat::Avi, false}, std::tuple{"avi_sound", TMovieFormat::Avi, true},
          std::tuple{"wmv", TMovieFormat::Wmv, false}}) {
        const std::string movie = WrittenMovie(folder, format, sound);
        // A seed longer than the target's inputs would only be cut.
        if (!movie.empty() && movie.size() <= 16384) add("movie_file", name, movie);
    }
}

}  // namespace tallisk::fuzz
