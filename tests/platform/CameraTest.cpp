// The camera device layer: devices that are missing or are no cameras are refused with a reason,
// and stand-in cameras take the place of devices.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace tallisk::platform
