#pragma once
// Cameras that execution parts show and record.  The camera server of the media folder turns a
// device into the frames its clients show; this is the device layer below it: the capture devices
// there are, and frames from one of them.  Where no device is present the list is empty and
// opening fails with the reason.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace tallisk::platform {

struct CameraDevice {
    std::string Path;  // "/dev/video0"
    std::string Name;  // as the driver names the card
};

// The video capture devices, in the order of their device names.
std::vector<CameraDevice> ListCameras();

// ---- Capture sources of the camera server: frames as top-down BGR24 rows ----

// Frame sizes a device offers: one size when the minimum equals the maximum, else any size in
// between; `Bits` per pixel of the frames as delivered.
struct CameraCapability {
    std::int32_t MinWidth = 0;
    std::int32_t MinHeight = 0;
    std::int32_t MaxWidth = 0;
    std::int32_t MaxHeight = 0;
    std::int32_t Bits = 24;
};

class CameraSource {
public:
    virtual ~CameraSource() = default;
    virtual std::vector<CameraCapability> Capabilities() const = 0;
    // Starts (or restarts) frames near width x height; false with the reason when the device
    // refuses.  Width() and Height() then tell the size it delivers.
    virtual bool Start(std::int32_t width, std::int32_t height, std::string* error) = 0;
    virtual void Stop() = 0;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // Waits up to `waitMs` for the next frame and copies it into `to` as Width() x Height() BGR
    // pixels, top row first, no padding; false when none came or `size` is too small.  Called
    // from one capture thread at a time.
    virtual bool NextFrame(std::uint8_t* to, std::size_t size, int waitMs) = 0;
};

// The frames a device agreed to send: top-down BGR24 rows `Stride` bytes apart.
struct CameraFrameLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::size_t Stride = 0;
};
// The layout of a device's answer to the format it was asked for; nothing when its frames are no
// BGR24 frames of a size this program reads (each side 1..16384, rows padded by at most a page).
std::optional<CameraFrameLayout> AgreedFrameLayout(std::uint32_t pixelFormat, std::uint32_t width,
                                                   std::uint32_t height, std::uint32_t bytesPerLine);
// A frame as read from the device, `got` bytes of `frame`, into `to` as rows without padding;
// false when it came short or `size` cannot hold it.
bool CopyCameraFrame(const CameraFrameLayout& layout, const std::uint8_t* frame, std::size_t got, std::uint8_t* to,
                     std::size_t size);

// The stand-in cameras: with TALLISK_TEST_CAMERAS set to a count, that many pattern cameras take
// the place of the devices (for tests and machines without a camera); their first
// TALLISK_TEST_CAMERA_BLACK frames after each start are black.  0 when unset.
std::int32_t TestCameraCount();
// Camera `index` of ListCameras() (or of the stand-ins); null with the reason in `error` and
// `absent` set when there is no such camera.
std::unique_ptr<CameraSource> OpenCameraSource(std::int32_t index, std::string* error, bool* absent = nullptr);
// A V4L2 capture device by its path, frames converted by libv4l2; null with the reason.
std::unique_ptr<CameraSource> OpenDeviceSource(const std::string& path, std::string* error);
// A moving pattern of 1280x960, 640x480, 320x240 and 160x120 at ten frames a second; the first
// `blackFrames` frames after each start are black.
std::unique_ptr<CameraSource> MakePatternSource(std::int32_t blackFrames);

}  // namespace tallisk::platform
