// Random bytes for codes and nonces come from the kernel: every byte asked for is filled, and two
// draws do not repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Machine.h"

namespace tallisk {
namespace {

TEST(SecureRandom, FillsEveryByteAskedForAndTwoDrawsDiffer) {
    std::array<std::uint8_t, 32> first{}, second{};
    ASSERT_TRUE(platform::SecureRandomBytes(first.data(), first.size()));
    ASSERT_TRUE(platform::SecureRandomBytes(second.data(), second.size()));
    EXPECT_NE(first, second);
    // Larger than one kernel call may hand out at once: the tail is filled too.  A 4 KiB run of
    // zero bytes from a working source has odds of 2^-32768.
    std::vector<std::uint8_t> large((1 << 25) + 4096, 0);
    ASSERT_TRUE(platform::SecureRandomBytes(large.data(), large.size()));
    EXPECT_TRUE(std::any_of(large.end() - 4096, large.end(), [](std::uint8_t b) { return b != 0; }));
    EXPECT_TRUE(platform::SecureRandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace tallisk
