// Which screen mode a board of a given size takes.
#include <gtest/gtest.h>

#include "platform/DisplayModes.h"

namespace tallisk::platform {
namespace {

TEST(DisplayModes, TheBoardTakesTheNearestModeOfEnoughColours) {
    const DisplayMode current{1920, 1080, 32, 1};
    const std::vector<DisplayMode> modes = {
        {1920, 1080, 32, 1}, {1024, 768, 32, 2}, {800, 600, 32, 3}, {800, 600, 16, 4}, {640, 480, 8, 5}};
    const struct {
        std::int32_t width, height;
        std::uint64_t chosen;
    } cases[] = {
        {800, 600, 3},    // the same size at the current depth before the one of another depth
        {1000, 750, 2},   // the nearest by squared distance
        {1920, 1200, 1},  // taller than every mode: the nearest still
        {640, 480, 3},    // a mode of 8 bits is never taken
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClosestDisplayMode(modes, current, c.width, c.height).Id, c.chosen) << c.width << "x" << c.height;
    // Only modes of other depths: the depth costs one, the size decides.
    EXPECT_EQ(ClosestDisplayMode({{800, 600, 16, 4}, {1024, 768, 16, 6}}, current, 810, 610).Id, 4u);
    EXPECT_EQ(ClosestDisplayMode({{640, 480, 8, 5}}, current, 640, 480).Width, 0) << "no mode of enough colours";
    // Nothing at or beyond the bound of 99,980,001.
    EXPECT_EQ(ClosestDisplayMode({{10000, 10000, 32, 7}}, current, 1, 1).Width, 0);
}

}  // namespace
}  // namespace tallisk::platform
