// What a capture server and its clients agree on: the 32-byte datagrams, the command line that
// starts a server, and the shared frame block read under its write sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "media/CameraProtocol.h"

namespace tallisk {
namespace {

std::string Le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

std::optional<CameraMessage> Decode(const std::string& bytes) {
    return DecodeCameraMessage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(CameraProtocolTest, MessagesAreTheDocumentedThirtyTwoBytes) {
    CameraMessage settings;
    settings.Kind = CameraMessageKind::Settings;
    settings.Window = 0x0000000A00000001ull;
    settings.Camera = 2;
    settings.Width = 640;
    settings.Height = 480;
    settings.Sequence = 7;
    const std::string byHand =
        "TCam" + Le32(3) + Le32(1) + Le32(10) + Le32(2) + Le32(640) + Le32(480) + Le32(7);
    EXPECT_EQ(EncodeCameraMessage(settings), byHand);
    ASSERT_TRUE(Decode(byHand));
    EXPECT_EQ(*Decode(byHand), settings);

    for (const CameraMessageKind kind :
         {CameraMessageKind::Add, CameraMessageKind::Remove, CameraMessageKind::FrameAck,
          CameraMessageKind::FrameNotice, CameraMessageKind::ErrorNotice}) {
        CameraMessage message;
        message.Kind = kind;
        message.Window = 0xFFFFFFFFFFFFFFFFull;
        message.Camera = 255;
        message.Sequence = 0xFFFFFFFFu;
        const auto back = Decode(EncodeCameraMessage(message));
        ASSERT_TRUE(back) << static_cast<int>(kind);
        EXPECT_EQ(*back, message);
    }
}

TEST(CameraProtocolTest, MalformedDatagramsAreRefused) {
    const std::string good = "TCam" + Le32(3) + Le32(1) + Le32(0) + Le32(0) + Le32(640) + Le32(480) + Le32(0);
    ASSERT_TRUE(Decode(good));
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, 31)},
        {"one byte more", good + '\0'},
        {"other mark", "TCAM" + good.substr(4)},
        {"kind 0", good.substr(0, 4) + Le32(0) + good.substr(8)},
        {"kind 5", good.substr(0, 4) + Le32(5) + good.substr(8)},
        {"camera 256", good.substr(0, 16) + Le32(256) + good.substr(20)},
        {"camera -1", good.substr(0, 16) + Le32(0xFFFFFFFFu) + good.substr(20)},
        {"width 65536", good.substr(0, 20) + Le32(65536) + good.substr(24)},
        {"height -1", good.substr(0, 24) + Le32(0xFFFFFFFFu) + good.substr(28)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes)) << c.what;
    EXPECT_FALSE(DecodeCameraMessage(nullptr, 32));
}

TEST(CameraProtocolTest, CommandLineCarriesFiveFields) {
    const std::vector<std::string> args = CameraServerArguments(4711, 1, 640, 480);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "/*2");
    EXPECT_EQ(args[1], "4711,1,640,480,10");

    const CameraServerRequest none{};
    struct Case {
        const char* text;
        CameraServerRequest expected;
    };
    const Case cases[] = {
        {"4711,1,640,480,10", {4711, 1, 640, 480, 10}},
        {" \"4711,1,640,480,10\"", {4711, 1, 640, 480, 10}},  // as the program's command line quotes it
        {"4711,0,0,0,10", {4711, 0, 0, 0, 10}},
        {"4711,1,640,480", none},
        {"4711,1,640,480,10,3", none},
        {"4711,1,640,,10", none},
        {"4711,x,640,480,10", none},
        {"4711,256,640,480,10", none},
        {"-1,0,640,480,10", none},
        {"4711,1,640,99999999999,10", none},
        {"", none},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCameraServerRequest(c.text), c.expected) << c.text;
    EXPECT_EQ(none.Camera, -1);
}

// A block of n bytes as a mapping is: aligned to its words.
std::vector<std::uint32_t> Block(std::size_t bytes) { return std::vector<std::uint32_t>((bytes + 3) / 4, 0); }
std::uint8_t* Bytes(std::vector<std::uint32_t>& block) { return reinterpret_cast<std::uint8_t*>(block.data()); }

TEST(CameraProtocolTest, FramesAreStoredBottomUpBehindTheHeader) {
    // Two rows of two pixels, top row first as a device delivers them.
    const std::uint8_t topDown[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto block = Block(CameraMemoryBytes(2, 2));
    ASSERT_EQ(CameraMemoryBytes(2, 2), 16u + 12u);
    ASSERT_TRUE(WriteCameraFrame(Bytes(block), CameraMemoryBytes(2, 2), 3, 2, 2, topDown));
    const std::string expected = Le32(2) + Le32(2) + Le32(3) + Le32(2) +
                                 std::string("\x07\x08\x09\x0a\x0b\x0c\x01\x02\x03\x04\x05\x06", 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes(block)), expected.size()), expected);

    CameraFrame frame;
    ASSERT_TRUE(ReadCameraFrame(Bytes(block), CameraMemoryBytes(2, 2), frame));
    EXPECT_EQ(frame.Width, 2);
    EXPECT_EQ(frame.Height, 2);
    EXPECT_EQ(frame.Camera, 3);
    EXPECT_EQ(frame.Sequence, 2u);
    EXPECT_EQ(frame.Pixels[0], 7);  // the picture's bottom row comes first

    // A frame larger than the block is neither written nor read.
    EXPECT_FALSE(WriteCameraFrame(Bytes(block), CameraMemoryBytes(2, 2), 3, 2, 3, topDown));
}

TEST(CameraProtocolTest, ReadersTrustNoSizeThatLeavesTheBlock) {
    struct Case {
        std::uint32_t width, height;
        bool readable;
    };
    const std::size_t size = 16 + 4 * 4 * 3;
    const Case cases[] = {{4, 4, true}, {2, 8, true}, {4, 5, false}, {0, 4, false}, {4, 0, false},
                          {0xFFFFFFFFu, 4, false}, {0x10000, 0x10000, false}, {0x7FFFFFFF, 0x7FFFFFFF, false}};
    for (const Case& c : cases) {
        auto block = Block(size);
        std::memcpy(Bytes(block), (Le32(c.width) + Le32(c.height) + Le32(0) + Le32(2)).data(), 16);
        CameraFrame frame;
        EXPECT_EQ(ReadCameraFrame(Bytes(block), size, frame), c.readable) << c.width << "x" << c.height;
    }
    // A block whose writer never finishes gives no frame.
    auto busy = Block(size);
    std::memcpy(Bytes(busy), (Le32(4) + Le32(4) + Le32(0) + Le32(3)).data(), 16);
    CameraFrame frame;
    EXPECT_FALSE(ReadCameraFrame(Bytes(busy), size, frame, 8));
    EXPECT_FALSE(ReadCameraFrame(Bytes(busy), 8, frame));
}

TEST(CameraProtocolTest, ReadersNeverSeeATornFrame) {
    // The writer fills each frame with one value and changes the size between two shapes, with no
    // pause between frames; a reader must always see one value throughout and a size that matches
    // it.  A read succeeds only between two writes, so how many succeed in a given time depends on
    // how the two threads are scheduled: the reader reads until it has seen enough of each shape.
    const std::size_t size = CameraMemoryBytes(64, 48);
    auto block = Block(size);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::vector<std::uint8_t> rows(64 * 48 * 3);
        for (std::uint32_t n = 1; !stop.load(); ++n) {
            const std::uint8_t value = static_cast<std::uint8_t>(n);
            const bool wide = n % 2 == 0;
            std::fill(rows.begin(), rows.end(), value);
            WriteCameraFrame(Bytes(block), size, wide ? 1 : 2, wide ? 64 : 32, wide ? 48 : 24, rows.data());
        }
    });
    constexpr int kEachShape = 100;
    int wideReads = 0, narrowReads = 0, torn = 0;
    // Only a bound on a hang: the loop ends when both shapes were read often enough.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((wideReads < kEachShape || narrowReads < kEachShape) && std::chrono::steady_clock::now() < until) {
        CameraFrame frame;
        if (!ReadCameraFrame(Bytes(block), size, frame)) continue;
        const bool wide = frame.Width == 64;
        ++(wide ? wideReads : narrowReads);
        const bool shapeMatches = wide ? frame.Height == 48 && frame.Camera == 1
                                       : frame.Width == 32 && frame.Height == 24 && frame.Camera == 2;
        const bool oneValue =
            std::all_of(frame.Pixels.begin(), frame.Pixels.end(), [&](std::uint8_t b) { return b == frame.Pixels[0]; });
        // Odd frames are narrow, even ones wide.
        const bool valueMatches = (frame.Pixels[0] % 2 == 0) == wide;
        if (!shapeMatches || !oneValue || !valueMatches) ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_GE(wideReads, kEachShape);
    EXPECT_GE(narrowReads, kEachShape);
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace tallisk
