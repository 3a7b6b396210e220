// The page layer stream: its byte layout written by hand, the run-length code's edge cases, and a
// round trip through the container.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BoardTestEnv.h"
#include "board/LayerPixel.h"
#include "board/LayerStream.h"

namespace tallisk {
namespace {

using test::BoardEnv;
using test::ByteWriter;

class LayerStreamTest : public ::testing::Test {
protected:
    BoardEnv env;
    std::unique_ptr<TObj> board = BoardEnv::NewBoard(100, 100);

    std::string Written(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels) {
        WriteDrawData(*board, 0, width, height, pixels.data());
        return BoardEnv::StreamBytes(*board, "DrawData.0");
    }
    std::string Code(const std::vector<std::uint8_t>& pixels) {
        const std::vector<std::uint8_t> code =
            EncodeLayer(pixels.data(), static_cast<std::int64_t>(pixels.size()));
        return std::string(code.begin(), code.end());
    }
};

TEST_F(LayerStreamTest, OneOpaquePixelIsNineBytes) {
    EXPECT_EQ(test::Hex(Written(1, 1, {0xFF})), test::Hex(ByteWriter().I32(1).I32(1).U8(0xFF).Bytes()));
}

TEST_F(LayerStreamTest, RunsAreCodedByTheirLength) {
    struct Case {
        std::vector<std::uint8_t> pixels;
        std::string code;
    };
    const std::vector<Case> cases = {
        {{0xC3, 0xC3}, ByteWriter().U8(1).U8(0xC3).Bytes()},
        {std::vector<std::uint8_t>(60, 0xC3), ByteWriter().U8(59).U8(0xC3).Bytes()},
        {std::vector<std::uint8_t>(61, 0xC3), ByteWriter().U8(60).U8(60).U8(0xC3).Bytes()},
        {std::vector<std::uint8_t>(256, 0xC3), ByteWriter().U8(60).U8(0xFF).U8(0xC3).Bytes()},
        {std::vector<std::uint8_t>(257, 0xC3), ByteWriter().U8(61).U8(0x01).U8(0x00).U8(0xC3).Bytes()},
        {std::vector<std::uint8_t>(0x10001, 0x40), ByteWriter().U8(62).U8(1).U8(0).U8(0).U8(0x40).Bytes()},
        // An empty byte below 64 is coded as 0, a literal when it stands alone.
        {{0x15, 0xC0, 0xC0, 0xC0}, ByteWriter().U8(0).U8(2).U8(0xC0).Bytes()},
        {{0x15, 0x3F, 0x00, 0xC1}, ByteWriter().U8(2).U8(0).U8(0xC1).Bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(test::Hex(Code(c.pixels)), test::Hex(c.code)) << c.pixels.size();
}

TEST_F(LayerStreamTest, ALayerCodesAsItsRunsOneByOne) {
    // Runs of 1 to 20 bytes and some longer ones, at every alignment: faint bytes among the empty
    // ones, 63 beside 64, and ink that changes in its lowest bit.
    std::vector<std::uint8_t> pixels;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    while (pixels.size() < 40000) {
        const std::size_t length = 1 + next() % 20 + (next() % 8 == 0 ? next() % 300 : 0);
        const std::uint32_t pick = next() % 6;
        for (std::size_t k = 0; k < length; ++k) {
            std::uint8_t b = 0;
            if (pick == 0) b = static_cast<std::uint8_t>(next() % 64);
            if (pick == 1) b = 63;
            if (pick == 2) b = 64;
            if (pick == 3) b = 0xFF;
            if (pick == 4) b = 0x80;
            if (pick == 5) b = static_cast<std::uint8_t>(0xC0 | (next() % 2));
            pixels.push_back(b);
        }
    }
    // The maximal runs of equal coded bytes, found one byte at a time, each coded alone.
    const auto byRuns = [this](const std::vector<std::uint8_t>& bytes) {
        const auto coded = [&bytes](std::size_t k) { return IsDrawn(bytes[k]) ? bytes[k] : 0; };
        std::string code;
        for (std::size_t i = 0; i < bytes.size();) {
            std::size_t j = i + 1;
            while (j < bytes.size() && coded(j) == coded(i)) ++j;
            code += Code(std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + j));
            i = j;
        }
        return code;
    };
    for (const std::size_t start : {0, 1, 3, 7}) {
        const std::vector<std::uint8_t> shifted(pixels.begin() + start, pixels.end());
        EXPECT_EQ(Code(shifted), byRuns(shifted)) << "from byte " << start;
    }
}

TEST_F(LayerStreamTest, LayersWithoutInkWriteAnEmptyStreamAndReadAsNoLayer) {
    BoardEnv::WriteStream(*board, "DrawData.0", "old");
    std::vector<std::uint8_t> faint(50 * 40);
    for (std::size_t i = 0; i < faint.size(); ++i) faint[i] = static_cast<std::uint8_t>(1 + i % 63);
    EXPECT_EQ(Written(50, 40, faint), "");
    EXPECT_EQ(Written(50, 40, std::vector<std::uint8_t>(50 * 40, 0)), "");
    std::int32_t w = -1, h = -1;
    EXPECT_EQ(ReadDrawData(*board, 0, w, h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // A page that never had a stream reads the same way, and page -2 is none at all.
    EXPECT_EQ(ReadDrawData(*board, 7, w, h), nullptr);
    EXPECT_EQ(ReadDrawData(*board, -2, w, h), nullptr);
}

TEST_F(LayerStreamTest, HandWrittenStreamDecodes) {
    // 3 x 2: a literal, a two-pixel run, then a run that claims more than is left.
    BoardEnv::WriteStream(*board, "DrawData.0",
                          ByteWriter().I32(3).I32(2).U8(0xC1).U8(1).U8(0xF0).U8(60).U8(200).U8(0x55).Bytes());
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(*board, 0, w, h);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    const std::vector<std::uint8_t> expected = {0xC1, 0xF0, 0xF0, 0x55, 0x55, 0x55};
    EXPECT_EQ(std::vector<std::uint8_t>(layer.get(), layer.get() + 6), expected);
}

TEST_F(LayerStreamTest, StreamCutShortEndsInEmptyPixels) {
    BoardEnv::WriteStream(*board, "DrawData.0", ByteWriter().I32(4).I32(1).U8(0xC2).Bytes());
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(*board, 0, w, h);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(layer.get(), layer.get() + 4),
              (std::vector<std::uint8_t>{0xC2, 0, 0, 0}));
}

TEST_F(LayerStreamTest, DamagedSizesReadAsNoLayer) {
    for (const auto& [w, h] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {0, 5}, {5, 0}, {-3, 5}, {kMaxLayerSide + 1, 1}, {kMaxLayerSide, kMaxLayerSide}}) {
        BoardEnv::WriteStream(*board, "DrawData.0", ByteWriter().I32(w).I32(h).U8(0xFF).Bytes());
        std::int32_t rw = 0, rh = 0;
        EXPECT_EQ(ReadDrawData(*board, 0, rw, rh), nullptr) << w << " x " << h;
    }
}

TEST_F(LayerStreamTest, LayerSurvivesTheRoundTripAtEveryRunLength) {
    const std::int32_t width = 4096;
    const std::int32_t height = 4110;  // one run of more than 0xFFFFFF pixels
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (std::int32_t i = 0; i < 5000; ++i)
        pixels[static_cast<std::size_t>(i) * 7 % 20000] = 0xC0 | (i & 0x3F);
    pixels.back() = 0xFF;
    const std::string stream = Written(width, height, pixels);
    ASSERT_GT(stream.size(), 8u);
    std::int32_t w = 0, h = 0;
    LayerBuffer layer = ReadDrawData(*board, -1, w, h);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), layer.get()));
    EXPECT_NE(stream.find(std::string(1, '\x3F')), std::string::npos) << "the longest run used token 63";
}

TEST(LayerPixel, ColourAndCompositing) {
    // Blue lands in bits 5-4, red in bits 1-0.
    EXPECT_EQ(ColorToLayerPixel(0x000000FF), 0xF0);
    EXPECT_EQ(ColorToLayerPixel(0x00FF0000), 0xC3);
    EXPECT_EQ(ColorToLayerPixel(0x0000FF00), 0xCC);
    EXPECT_EQ(ColorToLayerPixel(0x00808080), 0xEA);

    std::uint32_t pixel = 0xFF102030;
    CompositeLayerPixel(0x3F, pixel);  // empty: untouched
    EXPECT_EQ(pixel, 0xFF102030u);
    CompositeLayerPixel(0xC3, pixel);  // opaque red
    EXPECT_EQ(pixel, 0xFFFF0000u);
    pixel = 0x00123456;
    CompositeLayerPixel(0x4C, pixel);  // alpha 85 green over a transparent pixel: taken unblended
    EXPECT_EQ(pixel, 0x5500FF00u);
    pixel = 0x80000000;
    CompositeLayerPixel(0x8C, pixel);  // alpha 170 green over half-transparent black
    EXPECT_EQ(pixel, (170u << 24) | (((255u * 170) >> 8) << 8));
}

}  // namespace
}  // namespace tallisk
