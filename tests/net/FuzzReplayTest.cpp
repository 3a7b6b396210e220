// The net_message fuzz target's seeds and the inputs that once failed it, replayed through the
// target itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "NetMessageSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tallisk::test {
namespace {

int Replay(const std::string& bytes) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(NetFuzzReplayTest, SeedsAndOnceFailingInputsReadCleanly) {
    int replayed = 0;
    for (const auto& [name, bytes] : fuzz::NetMessageSeeds()) {
        EXPECT_EQ(Replay(bytes), 0) << name;
        ++replayed;
    }
    for (const auto& entry : std::filesystem::directory_iterator(TALLISK_NET_FUZZ_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Replay(bytes), 0) << entry.path();
        ++replayed;
    }
    EXPECT_GE(replayed, 6);
}

}  // namespace
}  // namespace tallisk::test
