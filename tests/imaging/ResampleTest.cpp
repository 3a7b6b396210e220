// Bilinear samples, resizing, thumbnails, canvas stretching and glyph masks, with values worked out
// by hand from the sampling positions, weights and rounding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Colors.h"
#include "imaging/Image.h"
#include "imaging/Resample.h"

namespace tallisk {
namespace {

TImg FromRows(const std::vector<std::vector<std::uint32_t>>& rows) {
    // The first row sets the width, so there must be at least one row and none may be longer than
    // it.
    TImg img(IntRect{0, 0, static_cast<int>(rows[0].size()), static_cast<int>(rows.size())});
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) img.Row(static_cast<int>(y))[x] = rows[y][x];
    return img;
}

// ---- SampleBilinear -------------------------------------------------------------------------

struct SampleCase {
    const char* what;
    // Positions count 1024 to the pixel, with the centre of pixel n at 1024 * n + 512.
    int x, y;
    std::uint32_t expected;
};

TEST(SampleBilinear, PositionsEdgesAndRounding) {
    // An opaque first pixel next to different ones, so no sample is a plain copy by accident.
    const TImg img = FromRows({{0xFF336699, 0xFF00FF00}, {0xFF000000, 0xFFFFFFFF}});
    // Weight that falls outside the picture lowers the alpha and leaves the colour: at the corner
    // 255 / 4 rounds to 64 = 0x40. A negative position gives 0 outright, although at x = -1 almost
    // half the weight across would still lie on the first column.
    const SampleCase cases[] = {
        {"centre of the first pixel", 512, 512, 0xFF336699},
        {"left edge: half the weight outside", 0, 512, 0x80336699},
        {"corner: three quarters outside", 0, 0, 0x40336699},
        {"left of the picture", -1, 0, 0},
        {"above the picture", 0, -1, 0},
        {"between black and white", 1024, 1536, 0xFF808080},
        {"beyond the last column and row", 3073, 512, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(img.SampleBilinear(c.x, c.y), c.expected) << c.what;
}

TEST(SampleBilinear, CentreReturnsATranslucentPixelExactly) {
    const TImg img = FromRows({{0x80102030, 0xFFFFFFFF}});
    EXPECT_EQ(img.SampleBilinear(512, 512), 0x80102030u);
}

TEST(SampleBilinear, TransparentNeighbourLendsNoColour) {
    const TImg img = FromRows({{0xFFFF0000, 0x00000000}});
    // Half the alpha but all of the red: colours count by their alpha, where a plain average would
    // give a red of 0x80.
    EXPECT_EQ(img.SampleBilinear(1024, 512), 0x80FF0000u);
}

TEST(SampleBilinear, ClampedVersionStopsOnePixelOut) {
    const TImg img = FromRows({{0xFF123456, 0xFF00FF00}});
    // (2048 + 513) / 1024 = column 2 with f = 513: weight 511 of 1024 on the last column.
    EXPECT_EQ(img.SampleBilinear(2 * 1024 + 1, 512), 0x7F00FF00u);
    // The clamped version gives 0 beyond 2 * 1024, the right edge, where the plain one still fades
    // out; on the edge itself both agree.
    EXPECT_EQ(img.SampleBilinearClamped(2 * 1024 + 1, 512), 0u);
    EXPECT_EQ(img.SampleBilinearClamped(2 * 1024, 512), img.SampleBilinear(2 * 1024, 512));
    EXPECT_EQ(img.SampleBilinearClamped(-1025, 512), 0u);
}

// ---- Resample -------------------------------------------------------------------------------

TEST(Resample, FourToTwoSamplesAtZeroAnd2048) {
    std::vector<std::vector<std::uint32_t>> rows(4, std::vector<std::uint32_t>(4));
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) rows[y][x] = 0xFF000000u | (x * 40) << 16 | (y * 40) << 8;
    TImg img = FromRows(rows);
    img.Quality = 80;
    img.Resample(2, 2);
    ASSERT_TRUE(img.HasBuffer());
    EXPECT_EQ(img.PlaceRect, (IntRect{-1, -1, 1, 1}));
    EXPECT_EQ(img.FullRect, img.PlaceRect);
    EXPECT_EQ(img.Quality, 0);
    // (0, 0): only pixel (0, 0), a quarter weight.  (2048, 0): pixels (1, 0) and (2, 0) at half
    // weight.  (2048, 2048): the four pixels (1..2, 1..2) averaged.
    EXPECT_EQ(img.Row(0)[0], 0x40000000u);
    // Red 40 and 80 average to 60 = 0x3C; the half of the weight above the picture lowers only the
    // alpha.
    EXPECT_EQ(img.Row(0)[1], 0x803C0000u);
    EXPECT_EQ(img.Row(1)[0], 0x80003C00u);
    EXPECT_EQ(img.Row(1)[1], 0xFF3C3C00u);
}

TEST(Resample, WithoutAPictureStaysTransparent) {
    TImg img(0, 0);
    // With no pixels to sample, the new 3 x 2 buffer still gets made and stays zero.
    img.Resample(3, 2);
    ASSERT_TRUE(img.HasBuffer());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img.Row(y)[x], 0u);
}

// ---- ReduceInto -----------------------------------------------------------------------------

TEST(ReduceInto, AveragesBlocksWithRoundingAndWithoutAlphaWeight) {
    const TImg src = FromRows({
        {0xFF010000, 0xFF020000, 0x00FF0000, 0xFF000000},
        {0xFF020000, 0xFE020000, 0xFF000000, 0xFF000000},
        {0xFF000010, 0xFF000010, 0xFF000000, 0xFF000000},
        {0xFF000010, 0xFF000011, 0xFF000000, 0xFF000000},
    });
    TImg dest(2, 2);
    // The size of dest sets the blocks: 4 x 4 into 2 x 2 averages four pixels each. Channels are
    // averaged separately, so a transparent pixel counts in full.
    src.ReduceInto(dest);
    // Alpha (255 * 3 + 254 + 2) / 4 = 255, red (7 + 2) / 4 = 2 (1.75 rounds up).
    EXPECT_EQ(dest.Row(0)[0], 0xFF020000u);
    // The transparent red pixel still adds its red: (255 + 2) / 4 = 64; alpha (765 + 2) / 4 = 191.
    EXPECT_EQ(dest.Row(0)[1], 0xBF400000u);
    // Blue (16 * 3 + 17 + 2) / 4 = 16.
    EXPECT_EQ(dest.Row(1)[0], 0xFF000010u);
    EXPECT_EQ(dest.Row(1)[1], 0xFF000000u);
}

TEST(ReduceInto, ColumnsWithoutPixelsRepeatTheColumnBefore) {
    const TImg src = FromRows({{0xFF0000AA, 0xFF0000BB}});
    TImg dest(IntRect{0, 0, 4, 1});
    src.ReduceInto(dest);
    EXPECT_EQ(dest.Row(0)[0], 0xFF0000AAu);
    // Two source pixels cannot fill four columns: columns 0 and 2 get one each, and 1 and 3 repeat
    // the column to their left.
    EXPECT_EQ(dest.Row(0)[1], 0xFF0000AAu);
    EXPECT_EQ(dest.Row(0)[2], 0xFF0000BBu);
    EXPECT_EQ(dest.Row(0)[3], 0xFF0000BBu);
}

// ---- StretchToCanvas ------------------------------------------------------------------------

class RecordingCanvas : public TCanvas {
public:
    struct Call {
        // The value rows is the part of the bitmap that is drawn, and may be less than
        // bitmapHeight.
        int left, top, rows, bitmapHeight;
    };
    std::vector<Call> calls;
    // Canvas pixels by (x, y), as they were copied.
    std::vector<std::vector<std::uint32_t>> pixels;
    int originX = 0, originY = 0;

    void DrawBitmap(std::int32_t left, std::int32_t top, const platform::Bitmap& bitmap, std::int32_t rows) override {
        calls.push_back({left, top, rows, bitmap.Height});
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < bitmap.Width; ++x) {
                // What falls outside pixels is dropped, so a test that leaves pixels empty still
                // records its calls.
                const int cy = top + r - originY, cx = left + x - originX;
                if (cy >= 0 && cy < static_cast<int>(pixels.size()) && cx >= 0 &&
                    cx < static_cast<int>(pixels[cy].size()))
                    pixels[cy][cx] = bitmap.Row32(r)[x];
            }
    }
};

TEST(StretchToCanvas, NearestNeighbourWithBytesUnchanged) {
    const TImg src = FromRows({{0x11000001, 0x22000002}, {0x33000003, 0x44000004}});
    RecordingCanvas canvas;
    canvas.originX = 10;
    canvas.originY = 20;
    canvas.pixels.assign(4, std::vector<std::uint32_t>(4, 0));
    StretchImageToCanvas(src, canvas, IntRect{10, 20, 14, 24});
    ASSERT_EQ(canvas.calls.size(), 1u);
    const std::uint32_t expected[4][4] = {{0x11000001, 0x11000001, 0x22000002, 0x22000002},
                                          {0x11000001, 0x11000001, 0x22000002, 0x22000002},
                                          {0x33000003, 0x33000003, 0x44000004, 0x44000004},
                                          {0x33000003, 0x33000003, 0x44000004, 0x44000004}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.pixels[y][x], expected[y][x]) << x << "," << y;
}

TEST(StretchToCanvas, LargeRectanglesGoInBandsOfSixteenRows) {
    const TImg src = FromRows({{0xFF000001}, {0xFF000002}});
    RecordingCanvas one;
    // The largest area here that still goes in one call; one pixel more, as below, is split into
    // bands.
    src.StretchToCanvas(one, 0, 0, 4, 4096);  // 16384 pixels
    ASSERT_EQ(one.calls.size(), 1u);
    EXPECT_EQ(one.calls[0].rows, 4096);

    RecordingCanvas bands;
    bands.originY = 5;
    bands.pixels.assign(3277, std::vector<std::uint32_t>(5, 0));
    src.StretchToCanvas(bands, 0, 5, 5, 5 + 3277);  // 16385 pixels
    // Bands on multiples of 16: rows 5..15, 16..31, ..., 3280..3281.
    ASSERT_EQ(bands.calls.size(), 206u);
    EXPECT_EQ(bands.calls[0].top, 5);
    // 16 - 5 = 11 rows reach the first multiple of 16; the bitmap is 16 rows high all the same.
    EXPECT_EQ(bands.calls[0].rows, 11);
    EXPECT_EQ(bands.calls[0].bitmapHeight, 16);
    EXPECT_EQ(bands.calls[1].top, 16);
    EXPECT_EQ(bands.calls[1].rows, 16);
    EXPECT_EQ(bands.calls.back().top, 3280);
    EXPECT_EQ(bands.calls.back().rows, 2);
    // Row y of the rectangle takes source row 2 y / 3277.
    EXPECT_EQ(bands.pixels[1638][0], 0xFF000001u);
    // 2 * 1638 = 3276 is still below 3277, 2 * 1639 = 3278 is not. The change falls within the
    // band of canvas rows 1632 to 1647, so source rows follow from the rectangle's top and not
    // from the band's.
    EXPECT_EQ(bands.pixels[1639][0], 0xFF000002u);
}

// ---- glyph masks ----------------------------------------------------------------------------

// A one-bit mask from text rows: '#' sets the bit, anything else clears it.
MonoBitmap Mask(const std::vector<std::string>& rows) {
    MonoBitmap m;
    m.width = static_cast<int>(rows[0].size());
    m.height = static_cast<int>(rows.size());
    m.stride = (m.width + 31) / 32 * 4;
    m.bits.assign(static_cast<std::size_t>(m.stride * m.height), 0);
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (rows[y][x] == '#') m.bits[y * m.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return m;
}

TEST(BlendMask4x, InkCountGivesSeventeenLevels) {
    const std::uint32_t red = 0x000000FF;  // platform order
    TImg full(IntRect{0, 0, 1, 1});
    full.BlendMask4x(Mask({"....", "....", "....", "...."}), red, 0, 0, 1, 1, false, false);
    // Clear bits are the ink, so a blank mask gives full cover; 0x000000FF in platform order is
    // red.
    EXPECT_EQ(full.Row(0)[0], 0xFFFF0000u);

    TImg five(IntRect{0, 0, 1, 1});
    five.BlendMask4x(Mask({"....", ".###", "####", "####"}), red, 0, 0, 1, 1, false, false);
    // Four clear bits in the first row and one in the second: 5 * 16 = 80 = 0x50.
    EXPECT_EQ(five.Row(0)[0], 0x50FF0000u);

    TImg inverted(IntRect{0, 0, 1, 1});
    inverted.BlendMask4x(Mask({"....", "....", "....", "...."}), red, 0, 0, 1, 1, false, true);
    EXPECT_EQ(inverted.Row(0)[0], 0u);
}

TEST(BlendMask4x, SwappedAxesRunDownTheRightEdge) {
    // Two output pixels: the first fully inked, the second blank.
    const MonoBitmap mask = Mask({"....####", "....####", "....####", "....####"});
    TImg img(IntRect{0, 0, 3, 3});
    // Here x counts down the rows and y leftwards from the right edge, so the ink lands in row 0,
    // column 3 - 1 - 0 = 2.
    img.BlendMask4x(mask, 0x00FFFFFF, 0, 0, 2, 1, true, false);
    EXPECT_EQ(img.Row(0)[2], 0xFFFFFFFFu);
    EXPECT_EQ(img.Row(1)[2], 0u);
    EXPECT_EQ(img.Row(0)[0], 0u);

    TImg straight(IntRect{0, 0, 3, 3});
    straight.BlendMask4x(mask, 0x00FFFFFF, 1, 2, 2, 1, false, false);
    EXPECT_EQ(straight.Row(2)[1], 0xFFFFFFFFu);
    EXPECT_EQ(straight.Row(2)[2], 0u);
}

TEST(BlendMask4x, ClipsToTheImage) {
    const MonoBitmap mask = Mask({"........", "........", "........", "........"});
    TImg img(IntRect{0, 0, 1, 1});
    // Two pixels from x = -1: the first is cut off and the second lands in column 0.
    img.BlendMask4x(mask, 0, -1, 0, 2, 1, false, false);
    EXPECT_EQ(img.Row(0)[0], 0xFF000000u);
    img.BlendMask4x(mask, 0, 0, 5, 2, 1, false, false);  // rows below the image: nothing
    EXPECT_EQ(img.Row(0)[0], 0xFF000000u);
}

TEST(BlendMask2x, SetBitsGiveFiveLevels) {
    TImg img(IntRect{0, 0, 2, 1});
    img.BlendMask2x(Mask({"#.##", "#.##"}), 0x00123456, 0, 0, 2, 1, false);
    // The first block has two of its four bits set, which gives 128 = 0x80, and the second all
    // four. Set bits are the ink here, and the colour goes in without a change of byte order.
    EXPECT_EQ(img.Row(0)[0], 0x80123456u);
    EXPECT_EQ(img.Row(0)[1], 0xFF123456u);

    // Black at 128 over opaque white: t = 255 * 127 / 255 = 127, channel 127 * 255 / 255.
    TImg over(IntRect{0, 0, 1, 1});
    over.Fill(0xFFFFFFFF);
    over.BlendMask2x(Mask({"#.", "#."}), 0, 0, 0, 1, 1, false);
    EXPECT_EQ(over.Row(0)[0], 0xFF7F7F7Fu);

    TImg inverted(IntRect{0, 0, 1, 1});
    inverted.BlendMask2x(Mask({"##", "##"}), 0x00123456, 0, 0, 1, 1, true);
    // With the table reversed, four set bits give alpha 0 and the pixel is left as it was.
    EXPECT_EQ(inverted.Row(0)[0], 0u);
}

}  // namespace
}  // namespace tallisk
