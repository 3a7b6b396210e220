// Capture sources for the camera server: V4L2 devices through libv4l2 (which converts whatever the
// device sends into BGR24), and the moving test pattern that stands in where no device is.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Camera.h"
#include "platform/Modules.h"
#include "platform/v4l2/V4l2Calls.h"

// Defined where a program links libv4l2's calls itself instead of loading the camera module.
extern "C" const tallisk::platform::V4l2Calls* TalliskV4l2Calls() __attribute__((weak));

namespace tallisk::platform {

// Looks the call table up once and keeps the answer, a null one included, so a failed lookup is
// not tried again. Callers test for null before they use a device.
const V4l2Calls* CameraCalls() {
    static const V4l2Calls* const calls = [] {
        // A weak function that nothing defines has a null address, so this asks whether the calls
        // were linked in.
        if (TalliskV4l2Calls) return TalliskV4l2Calls();
        const auto entry = reinterpret_cast<V4l2CallsEntry>(ModuleEntry(kCameraModule, kCameraEntry));
        return entry ? entry() : nullptr;
    }();
    return calls;
}

namespace {

// Repeats a device request that a signal interrupted; any other failure comes back with errno as
// the call left it. CameraCalls must already be known to be non-null.
int Control(int fd, unsigned long request, void* argument) {
    int rc;
    do {
        rc = CameraCalls()->Ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Reads a positive count from the environment: "12" gives 12 and "1000" gives 256, while an unset
// or empty variable, "-3" and "12x" give 0.
std::int32_t EnvCount(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // The cap comes before the narrowing cast, so even a number that strtol cut to the largest
    // long ends as 256.
    return end && *end == '\0' && n > 0 ? static_cast<std::int32_t>(std::min(n, 256L)) : 0;
}

constexpr std::uint32_t kBgr = V4L2_PIX_FMT_BGR24;
// With the padding limit below this bounds the frame buffer: a row takes at most 16384 * 3 + 4096
// = 53248 bytes, and 16384 such rows make 832 MiB.
constexpr std::uint32_t kLargestFrameSide = 16384;
constexpr std::size_t kMostRowPadding = 4096;

// Keeps a device open from a successful Start until Stop. Frames are read with the driver's row
// padding into buffer_ and handed out with the padding taken off.
class DeviceSource final : public CameraSource {
public:
    DeviceSource(std::string path, std::vector<CameraCapability> caps)
        : path_(std::move(path)), caps_(std::move(caps)) {}
    ~DeviceSource() override { Stop(); }

    std::vector<CameraCapability> Capabilities() const override { return caps_; }
    // The size of the last successful Start; Stop and a failed Start leave it as it was.
    std::int32_t Width() const override { return layout_.Width; }
    std::int32_t Height() const override { return layout_.Height; }

    // Asks for BGR24 near the wanted size and takes what the driver settles on. The size may
    // differ from the one asked for, so callers must size their buffers by Width and Height
    // afterwards.
    bool Start(std::int32_t width, std::int32_t height, std::string* error) override {
        Stop();
        // A new size means a new format, which a streaming device accepts only when opened anew.
        const int fd = CameraCalls()->Open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Fail(error, std::strerror(errno));
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Without the lower bound a negative size would turn into a huge unsigned one, -1 into
        // 4294967295.
        format.fmt.pix.width = static_cast<std::uint32_t>(std::max(width, 1));
        format.fmt.pix.height = static_cast<std::uint32_t>(std::max(height, 1));
        format.fmt.pix.pixelformat = kBgr;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        std::optional<CameraFrameLayout> agreed;
        // The driver writes its own choice back into the structure, and a success may still carry
        // another format or size, so the returned values are judged and not the requested ones.
        if (Control(fd, VIDIOC_S_FMT, &format) == 0)
            agreed = AgreedFrameLayout(format.fmt.pix.pixelformat, format.fmt.pix.width, format.fmt.pix.height,
                                       format.fmt.pix.bytesperline);
        if (!agreed) {
            CameraCalls()->Close(fd);
            return Fail(error, "the camera offers no picture format that this program can read");
        }
        // From here on Stop closes the descriptor; the failures above had to close it themselves.
        fd_ = fd;
        layout_ = *agreed;
        // One padded frame: 640x480 with 2048 bytes a row needs 983040 bytes.
        buffer_.assign(layout_.Stride * std::size_t(layout_.Height), 0);
        return true;
    }

    void Stop() override {
        if (fd_ >= 0) CameraCalls()->Close(fd_);
        fd_ = -1;
    }

    // Waits up to waitMs for a picture and writes it to the caller's buffer without row padding.
    // False covers a stopped source, a buffer too small, a timeout, a failed read and an
    // incomplete frame alike.
    bool NextFrame(std::uint8_t* to, std::size_t size, int waitMs) override {
        if (fd_ < 0 || size < std::size_t(layout_.Width) * 3 * std::size_t(layout_.Height)) return false;
        pollfd p{fd_, POLLIN, 0};
        // Zero is a timeout and a negative result an error or a signal; either way there is no
        // frame this time.
        if (::poll(&p, 1, waitMs) <= 0) return false;
        const ssize_t got = CameraCalls()->Read(fd_, buffer_.data(), buffer_.size());
        // The sign is tested before the cast, since a failed read's -1 would become an enormous
        // byte count.
        return got > 0 && CopyCameraFrame(layout_, buffer_.data(), static_cast<std::size_t>(got), to, size);
    }

private:
    static bool Fail(std::string* error, const std::string& why) {
        if (error) *error = why;
        return false;
    }
    std::string path_;
    std::vector<CameraCapability> caps_;
    // Negative while the source is stopped.
    int fd_ = -1;
    CameraFrameLayout layout_;
    std::vector<std::uint8_t> buffer_;
};

// The sizes a device offers for a pixel format, as capability records.
std::vector<CameraCapability> FrameSizes(int fd, std::uint32_t pixelFormat) {
    std::vector<CameraCapability> caps;
    // Ends at the first index the driver refuses; the limit holds for a driver that never refuses
    // one.
    for (std::uint32_t i = 0; i < 256; ++i) {
        v4l2_frmsizeenum size{};
        size.index = i;
        size.pixel_format = pixelFormat;
        if (Control(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
        CameraCapability cap;
        // A discrete entry is one exact size, so its least and greatest are the same.
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            cap.MinWidth = cap.MaxWidth = static_cast<std::int32_t>(size.discrete.width);
            cap.MinHeight = cap.MaxHeight = static_cast<std::int32_t>(size.discrete.height);
        } else {
            cap.MinWidth = static_cast<std::int32_t>(size.stepwise.min_width);
            cap.MinHeight = static_cast<std::int32_t>(size.stepwise.min_height);
            cap.MaxWidth = static_cast<std::int32_t>(size.stepwise.max_width);
            cap.MaxHeight = static_cast<std::int32_t>(size.stepwise.max_height);
        }
        cap.Bits = 24;
        caps.push_back(cap);
        // A stepwise or continuous answer describes the whole range in one record, so there is no
        // further index to ask for.
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
    return caps;
}

// Draws its own pictures at up to ten a second, the first blackFrames_ of them black, and paces
// them by the steady clock so that callers wait as they would on a device.
class PatternSource final : public CameraSource {
public:
    explicit PatternSource(std::int32_t blackFrames) : blackFrames_(blackFrames) {}
    std::vector<CameraCapability> Capabilities() const override {
        return {{1280, 960, 1280, 960, 24}, {640, 480, 640, 480, 24}, {320, 240, 320, 240, 24}, {160, 120, 160, 120, 24}};
    }
    // Picks the size with the smallest sum of width and height differences. For 600x400 the sums
    // are 1240, 120, 440 and 720, so 640x480 wins.
    bool Start(std::int32_t width, std::int32_t height, std::string* error) override {
        // Like a device, the nearest size offered.
        std::int64_t best = -1;
        for (const CameraCapability& cap : Capabilities()) {
            // Widened to 64 bits first, so extreme requested sizes cannot overflow the
            // subtraction.
            const std::int64_t distance = std::abs(std::int64_t{cap.MaxWidth} - width) + std::abs(std::int64_t{cap.MaxHeight} - height);
            // A tie keeps the earlier, larger size: 480x360 is 280 away from both 640x480 and
            // 320x240 and gets 640x480.
            if (best < 0 || distance < best) {
                best = distance;
                width_ = cap.MaxWidth;
                height_ = cap.MaxHeight;
            }
        }
        (void)error;
        started_ = true;
        shown_ = 0;
        // The first frame is due at once.
        next_ = std::chrono::steady_clock::now();
        return true;
    }
    void Stop() override { started_ = false; }
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    bool NextFrame(std::uint8_t* to, std::size_t size, int waitMs) override {
        const std::size_t rowBytes = std::size_t(width_) * 3;
        if (!started_ || size < rowBytes * std::size_t(height_)) return false;
        const auto now = std::chrono::steady_clock::now();
        // The next frame is due later than the caller will wait, so this sleeps the whole wait and
        // reports none, like a poll that times out. next_ stays put and the frame keeps its time.
        if (next_ > now + std::chrono::milliseconds(waitMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
            return false;
        }
        std::this_thread::sleep_until(next_);
        next_ += std::chrono::milliseconds(100);
        // A caller that fell behind gets no burst of overdue frames: 350 ms late, the next one is
        // due now rather than 250 ms ago.
        if (next_ < std::chrono::steady_clock::now()) next_ = std::chrono::steady_clock::now();
        const std::int32_t frame = shown_++;
        if (frame < blackFrames_) {
            std::memset(to, 0, rowBytes * std::size_t(height_));
            return true;
        }
        // Colour bars that slide one eighth of the picture a second, and a white square that
        // crosses it: enough to see that pictures move and which way is up.
        const std::int32_t shift = frame * width_ / 80;
        // Bytes stand in the order blue, green, red, so the second bar is yellow and the sixth
        // red.
        static constexpr std::uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                                     {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {40, 40, 40}};
        const std::int32_t side = std::max(height_ / 8, 1);
        // The remainder keeps the whole square inside the picture. At 640x480 its side is 60 and
        // its left edge stays below 580: frame 72 puts it at 576, frame 73 at 4.
        const std::int32_t squareX = (frame * 8) % std::max(width_ - side, 1);
        for (std::int32_t y = 0; y < height_; ++y) {
            std::uint8_t* row = to + std::size_t(y) * rowBytes;
            for (std::int32_t x = 0; x < width_; ++x) {
                // The index stays within 0 to 7: with no shift and a width of 640, x = 79 is still
                // bar 0, x = 80 is bar 1 and x = 639 is bar 7.
                const std::uint8_t* bar = kBars[((x + shift) % width_) * 8 / width_];
                const bool square = y < side && x >= squareX && x < squareX + side;
                // The top rows are darker than the bottom rows, so a picture on its head shows.
                const int shade = square ? 255 : 128 + 127 * y / std::max(height_ - 1, 1);
                row[x * 3] = static_cast<std::uint8_t>(square ? 255 : bar[0] * shade / 255);
                row[x * 3 + 1] = static_cast<std::uint8_t>(square ? 255 : bar[1] * shade / 255);
                row[x * 3 + 2] = static_cast<std::uint8_t>(square ? 255 : bar[2] * shade / 255);
            }
        }
        return true;
    }

private:
    std::int32_t blackFrames_;
    bool started_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t shown_ = 0;
    std::chrono::steady_clock::time_point next_;
};

}  // namespace

// Turns what a driver answered into a layout the copy can rely on, or nothing if the format, the
// size or the row length is not acceptable.
std::optional<CameraFrameLayout> AgreedFrameLayout(std::uint32_t pixelFormat, std::uint32_t width,
                                                   std::uint32_t height, std::uint32_t bytesPerLine) {
    if (pixelFormat != kBgr || width == 0 || height == 0 || width > kLargestFrameSide || height > kLargestFrameSide)
        return std::nullopt;
    CameraFrameLayout layout;
    layout.Width = static_cast<std::int32_t>(width);
    layout.Height = static_cast<std::int32_t>(height);
    const std::size_t rowBytes = std::size_t(width) * 3;
    // Rows are padded for alignment, never by more than a page: a driver that says more would
    // have the frame buffer take gigabytes.
    if (bytesPerLine > rowBytes + kMostRowPadding) return std::nullopt;
    // A row length of 0, or one shorter than the pixels need, is taken as unpadded. At width 640 a
    // row has 1920 bytes: 0 gives a stride of 1920, 2048 stays 2048, and 6017 was refused above.
    layout.Stride = std::max<std::size_t>(bytesPerLine, rowBytes);
    return layout;
}

// Packs the rows closely, in the order they came. Nothing is written unless both the source bytes
// and the target room suffice.
bool CopyCameraFrame(const CameraFrameLayout& layout, const std::uint8_t* frame, std::size_t got, std::uint8_t* to,
                     std::size_t size) {
    const std::size_t rowBytes = std::size_t(layout.Width) * 3;
    const std::size_t height = std::size_t(layout.Height);
    if (layout.Width <= 0 || height == 0 || size < rowBytes * height) return false;
    // The last row needs no padding after it.
    if (got < layout.Stride * (height - 1) + rowBytes) return false;
    for (std::size_t y = 0; y < height; ++y) std::memcpy(to + y * rowBytes, frame + y * layout.Stride, rowBytes);
    return true;
}

// A count above zero makes OpenCameraSource offer test patterns instead of the devices.
std::int32_t TestCameraCount() { return EnvCount("TALLISK_TEST_CAMERAS"); }

std::unique_ptr<CameraSource> MakePatternSource(std::int32_t blackFrames) {
    return std::make_unique<PatternSource>(blackFrames);
}

// Checks the device and collects its frame sizes, then closes it again; the source it returns
// opens the path anew in Start.
std::unique_ptr<CameraSource> OpenDeviceSource(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<CameraSource> {
        if (error) *error = why;
        return nullptr;
    };
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return fail("no camera is connected");
    if (!S_ISCHR(info.st_mode)) return fail("not a camera");
    // Asked plainly first: libv4l2 refuses a device that is none with complaints of its own.
    const int plain = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (plain < 0) return fail(std::strerror(errno));
    v4l2_capability caps{};
    int rc;
    do {
        // Control would go through the libv4l2 calls, which are not yet known to be there, so the
        // retry is written out here.
        rc = ::ioctl(plain, VIDIOC_QUERYCAP, &caps);
    } while (rc < 0 && errno == EINTR);
    ::close(plain);
    // capabilities describes the whole physical device and device_caps just this node. A camera
    // may have further nodes that capture no video, and the node's own flags tell them apart.
    const std::uint32_t flags =
        rc == 0 ? (caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities) : 0;
    if (!(flags & V4L2_CAP_VIDEO_CAPTURE)) return fail("not a capture device");
    // A device source exists only with libv4l2: the sources made here always have the calls.
    if (!CameraCalls()) return fail("camera support (libv4l2) is not installed");
    const int fd = CameraCalls()->Open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    std::vector<CameraCapability> sizes = FrameSizes(fd, kBgr);
    if (sizes.empty()) {
        // Sizes of the device's own first format, which libv4l2 converts.
        v4l2_fmtdesc first{};
        first.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Control(fd, VIDIOC_ENUM_FMT, &first) == 0) sizes = FrameSizes(fd, first.pixelformat);
    }
    CameraCalls()->Close(fd);
    if (sizes.empty()) return fail("the camera tells no frame sizes");
    return std::make_unique<DeviceSource>(path, std::move(sizes));
}

// absent tells an index that names no camera from a camera that is there but cannot be opened; for
// the latter it stays false and error holds the reason.
std::unique_ptr<CameraSource> OpenCameraSource(std::int32_t index, std::string* error, bool* absent) {
    if (absent) *absent = false;
    const auto missing = [&]() -> std::unique_ptr<CameraSource> {
        if (absent) *absent = true;
        if (error) *error = "no such camera";
        return nullptr;
    };
    if (index < 0) return missing();
    // With a count of 2, indexes 0 and 1 are patterns and 2 is absent, and the real devices are
    // not listed at all.
    if (const std::int32_t stand_ins = TestCameraCount(); stand_ins > 0) {
        if (index >= stand_ins) return missing();
        return MakePatternSource(EnvCount("TALLISK_TEST_CAMERA_BLACK"));
    }
    const std::vector<CameraDevice> cameras = ListCameras();
    if (static_cast<std::size_t>(index) >= cameras.size()) return missing();
    return OpenDeviceSource(cameras[static_cast<std::size_t>(index)].Path, error);
}

}  // namespace tallisk::platform
