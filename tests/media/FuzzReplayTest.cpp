// The media fuzz targets' seeds and once-failing inputs, replayed through the same entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../fuzz/MediaFuzz.h"
#include "../../fuzz/MediaSeeds.h"
#include "MediaEnv.h"

namespace tallisk::test {
namespace {

// The target names must match the regression folder names below; a name that matches none runs
// nothing and reports nothing. The bytes are only borrowed for the length of the call.
void Replay(const std::string& target, const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (target == "wav_reader") fuzz::WavReader(data, bytes.size());
    if (target == "smf_reader") fuzz::SmfReader(data, bytes.size());
    if (target == "sound_stream") fuzz::SoundStream(data, bytes.size());
}

// Nothing checks what the readers return: the test passes when every replay comes back without a
// crash or an escaping exception.
TEST(MediaFuzzReplay, SeedsAndOnceFailingInputsReadWithoutFault) {
    MediaEnv env;
    int count = 0;
    fuzz::AddMediaSeeds([&](const std::string& target, const std::string&, const std::string& bytes) {
        Replay(target, bytes);
        // Every prefix too: the readers meet files cut anywhere.
        for (std::size_t n = 0; n < bytes.size(); n += 7) Replay(target, bytes.substr(0, n));
        // Counts seeds, not their prefixes, which go in steps of 7: a 20-byte seed is replayed at
        // 20, 0, 7 and 14 bytes.
        ++count;
    });
    // Keeps the test from passing on an empty seed list.
    EXPECT_GE(count, 10);
    const std::filesystem::path regressions =
        std::filesystem::path(__FILE__).parent_path() / "../../fuzz/regressions";
    for (const char* target : {"wav_reader", "smf_reader", "sound_stream"}) {
        const auto folder = regressions / target;
        // A target without a folder is skipped, since iterating a missing directory would throw.
        if (!std::filesystem::exists(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            Replay(target, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
}

}  // namespace
}  // namespace tallisk::test
