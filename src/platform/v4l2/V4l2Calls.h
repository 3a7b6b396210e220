#pragma once
// The calls of libv4l2 that the camera sources make (libv4l2 turns whatever a device sends into
// BGR24).  libv4l2 with its converters sits in the camera module, loaded when a device camera is
// first opened (platform/Modules.h).
#include <sys/types.h>

#include <cstddef>

namespace tallisk::platform {

struct V4l2Calls {
    int (*Open)(const char* path, int flags, ...);
    int (*Close)(int fd);
    int (*Ioctl)(int fd, unsigned long request, ...);
    ssize_t (*Read)(int fd, void* buffer, std::size_t size);
};

using V4l2CallsEntry = const V4l2Calls* (*)();
inline constexpr const char* kCameraModule = "tallisk_camera";
inline constexpr const char* kCameraEntry = "TalliskV4l2Calls";

// The calls through the camera module; null when it or libv4l2 cannot be loaded.
const V4l2Calls* CameraCalls();

}  // namespace tallisk::platform
