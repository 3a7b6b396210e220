/*
 * Lists video capture devices by opening the video entries in /dev and asking their drivers for
 * capabilities. Entries that cannot be opened or queried are left out, and a /dev that cannot be
 * opened gives an empty list.
 */
#include "platform/Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace tallisk::platform {
namespace {

int Control(int fd, unsigned long request, void* argument) {
    int rc;
    do {
        rc = ::ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

}  // namespace

std::vector<CameraDevice> ListCameras() {
    std::vector<CameraDevice> cameras;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", failed)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0) continue;
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability caps{};
        // The general capabilities describe the whole device, while device_caps describes this
        // node. Preferring the latter leaves out a camera's metadata nodes.
        const std::uint32_t flags =
            Control(fd, VIDIOC_QUERYCAP, &caps) == 0
                ? (caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities)
                : 0;
        ::close(fd);
        if (flags & V4L2_CAP_VIDEO_CAPTURE)
            cameras.push_back({entry.path().string(), reinterpret_cast<const char*>(caps.card)});
    }
    // Directory order is unspecified, so sort by path; as text, video10 comes before video2.
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraDevice& a, const CameraDevice& b) { return a.Path < b.Path; });
    return cameras;
}

}  // namespace tallisk::platform
