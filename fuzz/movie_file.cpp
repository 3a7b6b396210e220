// A movie or sound file brought onto the board is read through libav: any bytes as a file, opened,
// then read with its pictures scaled to a small frame and its sound turned into PCM, as the import
// does.  A run stops after a few hundred frames or a few seconds of sound, as a short clip would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "imaging/Image.h"
#include "media/MovieSource.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzFolder folder{"movie"};
    std::string path = folder.path + "/clip";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, {data, size});
    tallisk::TMovieSource movie;
    if (!movie.Open(setup.path)) return 0;
    if (movie.HasVideo() && (movie.Width() <= 0 || movie.Height() <= 0)) __builtin_trap();
    if (movie.HasAudio() && (movie.Channels() < 1 || movie.Channels() > 2)) __builtin_trap();
    int frames = 0;
    std::size_t sound = 0;
    const std::size_t bytesPerFrame = static_cast<std::size_t>(movie.Channels()) * 2;
    movie.Run(
        16, 12,
        [&](double, const tallisk::TImg& frame) {
            if (frame.Width != 16 || frame.Height != 12) __builtin_trap();
            return ++frames < 300;
        },
        [&](double, const std::uint8_t*, std::size_t bytes) {
            if (bytesPerFrame == 0 || bytes % bytesPerFrame != 0) __builtin_trap();
            sound += bytes;
            return sound < 4u << 20;
        });
    return 0;
}
