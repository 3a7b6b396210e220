#include "platform/Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Frames through the device's read() interface, in YUYV.
class V4l2Capture final : public CameraCapture {
public:
    V4l2Capture(int fd, std::int32_t width, std::int32_t height, std::size_t frameBytes)
        : fd_(fd), width_(width), height_(height), buffer_(frameBytes) {}
    ~V4l2Capture() override { ::close(fd_); }
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    bool ReadFrame(Bitmap& frame) override {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got <= 0) return false;
        return YuyvToBitmap(buffer_.data(), static_cast<std::size_t>(got), width_, height_, frame);
    }

private:
    int fd_;
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> buffer_;
};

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
        const std::uint32_t flags =
            Control(fd, VIDIOC_QUERYCAP, &caps) == 0
                ? (caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities)
                : 0;
        ::close(fd);
        if (flags & V4L2_CAP_VIDEO_CAPTURE)
            cameras.push_back({entry.path().string(), reinterpret_cast<const char*>(caps.card)});
    }
    std::sort(cameras.begin(), cameras.end(),
              [](const CameraDevice& a, const CameraDevice& b) { return a.Path < b.Path; });
    return cameras;
}

std::unique_ptr<CameraCapture> OpenCamera(const std::string& path, std::int32_t width, std::int32_t height,
                                          std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<CameraCapture> {
        if (error) *error = why;
        return nullptr;
    };
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return fail("no camera is connected");
    if (!S_ISCHR(info.st_mode)) return fail("not a camera");
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    v4l2_capability caps{};
    const std::uint32_t flags =
        Control(fd, VIDIOC_QUERYCAP, &caps) == 0
            ? (caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities)
            : 0;
    if (!(flags & V4L2_CAP_VIDEO_CAPTURE) || !(flags & V4L2_CAP_READWRITE)) {
        ::close(fd);
        return fail("not a camera that this program can read");
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(std::clamp(width, 16, 4096));
    format.fmt.pix.height = static_cast<std::uint32_t>(std::clamp(height, 16, 4096));
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (Control(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV ||
        format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > 4096 ||
        format.fmt.pix.height > 4096) {
        ::close(fd);
        return fail("the camera offers no picture format that this program can read");
    }
    const std::size_t bytes = std::size_t{format.fmt.pix.width} * format.fmt.pix.height * 2;
    return std::make_unique<V4l2Capture>(fd, static_cast<std::int32_t>(format.fmt.pix.width),
                                         static_cast<std::int32_t>(format.fmt.pix.height), bytes);
}

bool YuyvToBitmap(const std::uint8_t* bytes, std::size_t size, std::int32_t width, std::int32_t height,
                  Bitmap& out) {
    if (width <= 0 || height <= 0 || width % 2 != 0) return false;
    if (size / 2 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) return false;
    if (!out.Create(width, height)) return false;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + std::size_t{static_cast<std::size_t>(y)} * width * 2;
        std::uint32_t* to = out.Row32(y);
        for (std::int32_t x = 0; x < width; ++x) {
            // ITU-R BT.601 studio range, in integers.
            const int c = row[x * 2] - 16;
            const int d = row[(x & ~1) * 2 + 1] - 128;
            const int e = row[(x & ~1) * 2 + 3] - 128;
            const std::uint8_t r = Clamp8((298 * c + 409 * e + 128) >> 8);
            const std::uint8_t g = Clamp8((298 * c - 100 * d - 208 * e + 128) >> 8);
            const std::uint8_t b = Clamp8((298 * c + 516 * d + 128) >> 8);
            to[x] = 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        }
    }
    return true;
}

}  // namespace tallisk::platform
