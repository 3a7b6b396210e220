// The camera device layer: frames in the cameras' usual YUYV become opaque pixels, and devices
// that are missing or are no cameras are refused with a reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Camera.h"

namespace tallisk::platform {
namespace {

TEST(CameraTest, YuyvFramesBecomeOpaquePixels) {
    // Two pixel pairs: white and black sharing neutral chroma, then two pure reds.
    const std::uint8_t bytes[] = {235, 128, 16, 128, 81, 90, 81, 240};
    Bitmap frame;
    ASSERT_TRUE(YuyvToBitmap(bytes, sizeof bytes, 4, 1, frame));
    EXPECT_EQ(frame.Row32(0)[0], 0xFFFFFFFFu);
    EXPECT_EQ(frame.Row32(0)[1], 0xFF000000u);
    for (int x : {2, 3}) {
        const std::uint32_t p = frame.Row32(0)[x];
        EXPECT_GE(p >> 16 & 0xFF, 250u) << x;
        EXPECT_LE(p >> 8 & 0xFF, 4u) << x;
        EXPECT_LE(p & 0xFF, 4u) << x;
    }
    // Too few bytes for the size, or an odd width, give no frame.
    EXPECT_FALSE(YuyvToBitmap(bytes, sizeof bytes, 4, 2, frame));
    EXPECT_FALSE(YuyvToBitmap(bytes, sizeof bytes, 3, 1, frame));
}

TEST(CameraTest, DevicesThatAreNoCamerasAreRefusedWithAReason) {
    std::string error;
    EXPECT_EQ(OpenCamera("/dev/null", 640, 480, &error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(OpenCamera("/no/such/video0", 640, 480, &error), nullptr);
    EXPECT_EQ(error, "no camera is connected");
    for (const CameraDevice& camera : ListCameras()) EXPECT_EQ(camera.Path.rfind("/dev/video", 0), 0u);
}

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

}  // namespace
}  // namespace tallisk::platform
