#pragma once
// Cameras that execution parts show and record.  The camera client of the media folder turns a
// device into a part's live picture; this is the device layer below it: the capture devices
// there are, and frames from one of them.  Where no device is present the list is empty and
// opening fails with the reason.
#include <cstdint>
#include <memory>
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

class CameraCapture {
public:
    virtual ~CameraCapture() = default;
    // The size the device delivers, which may differ from the size asked for.
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The next frame as an opaque 32-bit bitmap; false when none is ready yet or the device failed.
    virtual bool ReadFrame(Bitmap& frame) = 0;
};

// Opens a capture device for frames near width x height; null with the reason in `error` when
// the device is missing, busy or no camera.
std::unique_ptr<CameraCapture> OpenCamera(const std::string& path, std::int32_t width, std::int32_t height,
                                          std::string* error);

// Packed 4:2:2 YUV (Y0 U Y1 V, as most cameras send) of a width x height frame into an opaque
// 32-bit bitmap; false when the bytes are too few for the size.
bool YuyvToBitmap(const std::uint8_t* bytes, std::size_t size, std::int32_t width, std::int32_t height,
                  Bitmap& out);

}  // namespace tallisk::platform
