// The camera module: libv4l2's calls for the camera sources.
#include <libv4l2.h>

#include "platform/v4l2/V4l2Calls.h"

extern "C" __attribute__((visibility("default"))) const tallisk::platform::V4l2Calls* TalliskV4l2Calls() {
    static const tallisk::platform::V4l2Calls calls{&v4l2_open, &v4l2_close, &v4l2_ioctl, &v4l2_read};
    return &calls;
}
