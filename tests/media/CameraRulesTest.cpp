// The camera parts' rules that need no device: stored defaults, the settings text, requested
// sizes, aspect fitting and the copy of a bottom-up BGR frame into a part's picture.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/Image.h"
#include "media/CaptureImageCore.h"

namespace tallisk {
namespace {

TEST(CameraDefaults, NothingStoredReadsAsFactoryDefaults) {
    const TCameraChoice c = DecodeCameraDefaults({0, 0, 0, 0});
    EXPECT_EQ(CaptureSizeTable[static_cast<std::size_t>(c.CaptureEntry)], (TCameraSize{1280, 960}));
    EXPECT_EQ(DisplaySizeTable[static_cast<std::size_t>(c.DisplayEntry)], (TCameraSize{640, 480}));
    EXPECT_EQ(CaptureSizeTable[static_cast<std::size_t>(c.RecordEntry)], (TCameraSize{320, 240}));
    EXPECT_EQ(c.Interval, "0.2");
    EXPECT_TRUE(c.AspectFit);
    EXPECT_FALSE(c.Transparent || c.MirrorLeftRight || c.MirrorTopBottom);
    EXPECT_EQ(c.Colour, 0xFFFFFFu);
    EXPECT_EQ(DefaultCaptureSize({0, 0, 0, 0}), (TCameraSize{1280, 960}));
}

TEST(CameraDefaults, StoredWordsByHandAndRoundTrip) {
    // Capture entry 12 (1280x720), display 6, transparent, top-bottom mirror, aspect fitting off;
    // 0.5 s; device 2 with record entry 0; colour red.
    const std::int32_t flags = static_cast<std::int32_t>((12u << 8) | 6u | (1u << 20) | (1u << 23) | (1u << 24) |
                                                         (1u << 31));
    const std::array<std::int32_t, 4> words{flags, 50, 2 | (1 << 16), 0x1FF0000};
    const TCameraChoice c = DecodeCameraDefaults(words);
    EXPECT_EQ(c.CaptureEntry, 12);
    EXPECT_EQ(c.DisplayEntry, 6);
    EXPECT_TRUE(c.Transparent);
    EXPECT_TRUE(c.MirrorTopBottom);
    EXPECT_FALSE(c.MirrorLeftRight);
    EXPECT_FALSE(c.AspectFit);
    EXPECT_EQ(c.Interval, "0.5");
    EXPECT_EQ(c.Device, 2);
    EXPECT_EQ(c.RecordEntry, 0);
    EXPECT_EQ(c.Colour, 0xFF0000u);
    EXPECT_EQ(EncodeCameraDefaults(c), words);
    EXPECT_EQ(DecodeCameraDefaults(EncodeCameraDefaults(TCameraChoice{})), TCameraChoice{});
}

TEST(CameraDefaults, IntervalTexts) {
    struct Case {
        const char* text;
        std::int32_t hundredths;
    } cases[] = {{"0.2", 20}, {"1", 100}, {"180", 18000}, {"0.01", 1}, {"0.001", 1}, {"abc", 1}, {"", 1}, {"-3", 1}};
    for (const Case& c : cases) EXPECT_EQ(IntervalHundredths(c.text), c.hundredths) << c.text;
    EXPECT_EQ(IntervalText(0), "0.2");
    EXPECT_EQ(IntervalText(10), "0.1");
    EXPECT_EQ(IntervalText(6000), "60");
    // Every stored number of hundredths reads back from its text, the largest ones too.
    for (const std::int32_t h : {1, 20, 12345, 1699898706, 2147483647})
        EXPECT_EQ(IntervalHundredths(IntervalText(h)), h) << IntervalText(h);
}

TEST(CameraSettingsText, FormatAndReadBack) {
    const std::string text = FormatCameraSettingsText("1", "320x240", {640, 480}, 0xFFFFFF);
    EXPECT_EQ(text, "1,320x240,ReqSize=640,480,TrColor=33554431");
    EXPECT_EQ(RequestedSizeFromText(text, 10, 20), (TCameraSize{640, 480}));
    EXPECT_EQ(TransparentColourFromText(text), 0xFFFFFFu);
    std::string interval, record;
    ASSERT_TRUE(ReadRecordFields(text, interval, record));
    EXPECT_EQ(interval, "1");
    EXPECT_EQ(record, "320x240");
}

TEST(CameraSettingsText, RequestedSizes) {
    struct Case {
        const char* text;
        TCameraSize expected;
    } cases[] = {
        {"", {300, 200}},                                   // no ReqSize: the part's own size
        {"0.2,320x240", {300, 200}},                        //
        {"0.2,320x240,ReqSize=800,600,TrColor=1", {800, 600}},
        {"ReqSize=0,0", {300, 200}},                        // 0 falls back to the part
        {"ReqSize=-5,480", {300, 480}},                     //
        {"ReqSize=640", {640, 200}},                        // no height field
        {"ReqSize=640x,abc", {640, 200}},                   // numbers up to the first stranger
    };
    for (const Case& c : cases) EXPECT_EQ(RequestedSizeFromText(c.text, 300, 200), c.expected) << c.text;
    // A part of size 0 never asks for 0.
    EXPECT_EQ(RequestedSizeFromText("", 0, -4), (TCameraSize{1, 1}));
}

TEST(CameraSettingsText, TransparentColourAndRecordFields) {
    EXPECT_EQ(TransparentColourFromText("TrColor=0"), 0xFFFFFFu);
    EXPECT_EQ(TransparentColourFromText("1,2"), 0xFFFFFFu);
    EXPECT_EQ(TransparentColourFromText("TrColor=16711680"), 0xFF0000u);
    std::string interval, record;
    EXPECT_FALSE(ReadRecordFields("0,320x240", interval, record));
    EXPECT_FALSE(ReadRecordFields("x,320x240", interval, record));
    EXPECT_FALSE(ReadRecordFields("5", interval, record));
}

TEST(CameraSizes, AspectFitting) {
    struct Case {
        TCameraSize size;
        double aspect;
        TCameraSize expected;
    } cases[] = {
        {{1280, 720}, 4.0 / 3, {960, 720}},  // 16:9 on a 4:3 board
        {{640, 480}, 16.0 / 9, {640, 360}},  // 4:3 on a 16:9 board
        {{640, 480}, 4.0 / 3, {640, 480}},   // the board's own aspect stays
        {{320, 240}, 0, {320, 240}},         // no board size: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitToAspect(c.size, c.aspect), c.expected) << c.size.Width << "x" << c.size.Height;
}

TEST(CameraSizes, PartFollowsTheFrameAspect) {
    EXPECT_EQ(FitRequestToFrame({640, 480}, {1280, 720}), (TCameraSize{640, 360}));
    EXPECT_EQ(FitRequestToFrame({640, 480}, {640, 480}), (TCameraSize{640, 480}));
    EXPECT_EQ(FitRequestToFrame({640, 360}, {640, 480}), (TCameraSize{480, 360}));
    EXPECT_EQ(FitRequestToFrame({0, 0}, {640, 480}), (TCameraSize{1, 1}));
}

// A frame of w x h whose memory row r (bottom-up) holds blue r and green x.
std::vector<std::uint8_t> Frame(std::int32_t w, std::int32_t h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 3);
    for (std::int32_t r = 0; r < h; ++r)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(r) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(x);
            p[2] = 0x80;
        }
    return bytes;
}

TEST(CameraFrames, SameSizeCopyWithMirrors) {
    const auto bytes = Frame(4, 3);
    struct Case {
        std::uint16_t word;
        std::uint32_t topLeft;
    } cases[] = {
        {0, 0xFF800002u},                                            // last memory row on top
        {CameraMirrorTopBottom, 0xFF800000u},                        // first memory row on top
        {CameraMirrorLeftRight, 0xFF800302u},                        // column 3 on the left
        {CameraMirrorLeftRight | CameraMirrorTopBottom, 0xFF800300u},  // turned by 180 degrees
    };
    for (const Case& c : cases) {
        TImg image(4, 3);
        CopyFrameToImage(bytes.data(), 4, 3, image, 0, c.word);
        EXPECT_EQ(image.Row(0)[0], c.topLeft) << c.word;
    }
}

TEST(CameraFrames, FittedFrameHasBackgroundMargins) {
    // A 4x2 frame in a 4x4 picture: one background row above and below.
    const auto bytes = Frame(4, 2);
    TImg image(4, 4);
    CopyFrameToImage(bytes.data(), 4, 2, image, 0x123456, 0);
    EXPECT_EQ(image.Row(0)[0], 0xFF123456u);
    EXPECT_EQ(image.Row(3)[3], 0xFF123456u);
    EXPECT_EQ(image.Row(1)[0], 0xFF800001u);
    EXPECT_EQ(image.Row(2)[0], 0xFF800000u);
    // A 2x4 picture of a 4x2 frame: the whole frame width over a middle band, margins around.
    TImg narrow(2, 4);
    CopyFrameToImage(bytes.data(), 4, 2, narrow, 0, 0);
    EXPECT_EQ(narrow.Row(0)[0], 0xFF000000u);
    EXPECT_EQ(narrow.Row(1)[0], 0xFF800001u);
    EXPECT_EQ(narrow.Row(1)[1], 0xFF800201u);
}

}  // namespace
}  // namespace tallisk
