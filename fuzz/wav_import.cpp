// A WAV file brought onto the board is copied into a sound part's stream piece by piece, its wide
// samples narrowed on the way, and the stream is coded and decoded again: the whole import of any
// bytes, as the file dropped on the board would be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "media/Wave.h"

namespace {

struct Setup {
    tallisk::fuzz::FuzzBlockCache files{"wavimport"};
    std::string path = files.folder + "/sound.wav";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    tallisk::fuzz::WriteWholeFile(setup.path, {data, size});
    tallisk::TVFile stream(setup.files.scratch.get(), "*sound");
    const std::int32_t ms = tallisk::TWaveM::ImportWavFile(setup.path, stream);
    if (ms >= 0) {
        tallisk::TVFile raw(setup.files.scratch.get(), "*raw");
        tallisk::TWaveFormat format;
        tallisk::TWaveM::DecodeToPcm(format, stream, raw);
        raw.Clear();
    }
    stream.Clear();
    return 0;
}
