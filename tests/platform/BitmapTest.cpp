/*
 * Checks that 32-bit ARGB pixels pass from Bitmap to QImage and back unchanged, and that Create
 * refuses unusable sizes and depths.
 */
#include <gtest/gtest.h>

#include "platform/qt/QtBitmap.h"

namespace tallisk::platform {
namespace {

TEST(QtBitmap, StraightAlphaSurvivesTheRoundTrip) {
    Bitmap bitmap;
    ASSERT_TRUE(bitmap.Create(2, 1));
    // Premultiplying by the alpha of 0x80 would make this 0x80800000.
    bitmap.Row32(0)[0] = 0x80FF0000u;  // half-transparent red must not be premultiplied
    bitmap.Row32(0)[1] = 0x00000000u;
    const QImage image = ToQImage(bitmap);
    EXPECT_EQ(image.pixel(0, 0), 0x80FF0000u);
    const Bitmap back = FromQImage(image);
    EXPECT_EQ(back.Row32(0)[0], 0x80FF0000u);
    EXPECT_EQ(back.Row32(0)[1], 0u);
}

TEST(Bitmap, RefusesImpossibleSizes) {
    Bitmap bitmap;
    EXPECT_FALSE(bitmap.Create(-1, 5));
    EXPECT_FALSE(bitmap.Create(100000, 100000));
    EXPECT_FALSE(bitmap.Create(2, 2, 16));
    // After these refusals the bitmap still has no width.
    EXPECT_EQ(bitmap.Width, 0);
}

}  // namespace
}  // namespace tallisk::platform
