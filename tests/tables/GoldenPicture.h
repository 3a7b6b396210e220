#pragma once
// Small reference pictures of table displays in tests/fixtures/tables/, looked at once by eye.
// A run with TALLISK_UPDATE_GOLDEN=1 writes them anew.  The comparison allows a few pixels of
// difference so that a newer font rasteriser does not break the test, but not a missing text,
// line or fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "imaging/Image.h"
#include "platform/Files.h"

namespace tallisk::test {

inline std::string GoldenPath(const std::string& name) {
    const char* root = std::getenv("TALLISK_FIXTURES");
    return std::string(root && *root ? root : "fixtures") + "/tables/" + name + ".png";
}

// The share of pixels (0..1) whose colour differs by more than a small amount in some channel.
inline double DifferingShare(const TImg& a, const TImg& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Width == 0 || a.Height == 0) return 1.0;
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < a.Height; ++y) {
        for (std::int32_t x = 0; x < a.Width; ++x) {
            const std::uint32_t p = a.Row(y)[x];
            const std::uint32_t q = b.Row(y)[x];
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > 48 || d < -48) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return static_cast<double>(differing) / (static_cast<double>(a.Width) * a.Height);
}

inline void ExpectMatchesGolden(const TImg& picture, const std::string& name) {
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("TALLISK_UPDATE_GOLDEN");
    if (update && *update == '1') {
        platform::MakeDirectories(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(picture.SavePngFile(path, true)) << path;
        return;
    }
    TImg golden(1, 1);
    ASSERT_TRUE(golden.LoadPngFile(path)) << "no reference picture " << path;
    EXPECT_LT(DifferingShare(picture, golden), 0.005) << name;
}

}  // namespace tallisk::test
