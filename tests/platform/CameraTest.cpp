// The camera device layer: devices that are missing or are no cameras are refused with a reason,
// and stand-in cameras take the place of devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/Camera.h"

namespace tallisk::platform {
namespace {

TEST(CameraTest, CaptureSourcesRefuseWhatIsNoCaptureDevice) {
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"/no/such/video0", "no camera is connected"},
        {"/dev/null", "not a capture device"},
        {"/etc/hostname", "not a camera"},
        {"", "no camera is connected"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(OpenDeviceSource(c.path, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
    }
    for (const CameraDevice& camera : ListCameras()) EXPECT_EQ(camera.Path.rfind("/dev/video", 0), 0u);
}

TEST(CameraTest, StandInCamerasTakeThePlaceOfDevices) {
    ::setenv("TALLISK_TEST_CAMERAS", "2", 1);
    std::string error;
    bool absent = false;
    EXPECT_EQ(OpenCameraSource(2, &error, &absent), nullptr);
    EXPECT_TRUE(absent);
    EXPECT_EQ(OpenCameraSource(-1, &error, &absent), nullptr);
    auto source = OpenCameraSource(1, &error, &absent);
    ::unsetenv("TALLISK_TEST_CAMERAS");
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(absent);
    // The nearest size it offers, and moving frames of it.
    ASSERT_TRUE(source->Start(300, 200, &error));
    EXPECT_EQ(source->Width(), 320);
    EXPECT_EQ(source->Height(), 240);
    std::vector<std::uint8_t> a(320 * 240 * 3);
    std::vector<std::uint8_t> b(a.size());
    ASSERT_TRUE(source->NextFrame(a.data(), a.size(), 500));
    ASSERT_TRUE(source->NextFrame(b.data(), b.size(), 500));
    EXPECT_NE(a, b);
    EXPECT_FALSE(source->NextFrame(a.data(), a.size() - 1, 500));
}

// What a driver answers to the format asked for decides the frames' layout: only BGR24 of a size
// the program reads, and rows padded by at most a page (more would have the frame buffer take
// gigabytes before the first frame).
TEST(CameraTest, TheDriversAnswerLaysOutTheFramesOrIsRefused) {
    constexpr std::uint32_t bgr = 'B' | 'G' << 8 | 'R' << 16 | '3' << 24;
    struct Case {
        std::uint32_t format, width, height, bytesPerLine;
        bool taken;
        std::size_t stride;
    };
    for (const Case& c : {Case{bgr, 640, 480, 1920, true, 1920}, Case{bgr, 640, 480, 2048, true, 2048},
                          Case{bgr, 4, 2, 0, true, 12}, Case{bgr, 1, 1, 4099, true, 4099},
                          Case{bgr, 1, 1, 4100, false, 0}, Case{bgr, 640, 480, 0xFFFFFFFFu, false, 0},
                          Case{bgr, 16384, 16384, 0, true, 49152}, Case{bgr, 16385, 1, 0, false, 0},
                          Case{bgr, 0, 480, 1920, false, 0}, Case{'Y' | 'U' << 8 | 'Y' << 16 | 'V' << 24, 4, 2, 8, false, 0}}) {
        const std::optional<CameraFrameLayout> layout = AgreedFrameLayout(c.format, c.width, c.height, c.bytesPerLine);
        ASSERT_EQ(layout.has_value(), c.taken) << c.width << "x" << c.height << " / " << c.bytesPerLine;
        if (layout) {
            EXPECT_EQ(layout->Stride, c.stride) << c.width << " / " << c.bytesPerLine;
        }
    }
}

// A frame's padding goes and a frame that came short is no frame; the last row needs no padding.
TEST(CameraTest, AFrameReadIsCopiedWithoutItsPaddingOrRefusedWhenShort) {
    const CameraFrameLayout layout{2, 2, 8};
    const std::vector<std::uint8_t> read = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};
    std::vector<std::uint8_t> frame(12, 0xEE);
    ASSERT_TRUE(CopyCameraFrame(layout, read.data(), read.size(), frame.data(), frame.size()));
    EXPECT_EQ(frame, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(CopyCameraFrame(layout, read.data(), read.size() - 1, frame.data(), frame.size()));
    EXPECT_FALSE(CopyCameraFrame(layout, read.data(), read.size(), frame.data(), frame.size() - 1));
}

}  // namespace
}  // namespace tallisk::platform
