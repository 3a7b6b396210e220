/*
 * Parses a port text and opens the device it names as a raw, non-blocking serial line.
 * OpenSerialPort asks IsSerialDevice before it opens anything, then confirms the device number,
 * claims the port and sets the line. TermiosPort owns the descriptor from just after the open, so
 * a later failure closes it simply by returning.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tallisk::platform {
namespace {

// B0 marks a rate outside the list; OpenSerialPort then leaves the speed the device already had.
speed_t SpeedOf(std::int32_t baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return B0;
    }
}

// Sole owner of the descriptor: a copy would close the same number twice, hence the deleted copy
// operations.
class TermiosPort final : public SerialPort {
public:
    explicit TermiosPort(int fd) : fd_(fd) {}
    ~TermiosPort() override { ::close(fd_); }
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    // May take fewer bytes than offered, and 0 means none for now; the caller must offer the rest
    // again. Only -1 is a failure.
    std::int64_t Write(const void* bytes, std::int64_t count) override {
        const ssize_t n = ::write(fd_, bytes, static_cast<std::size_t>(count));
        if (n >= 0) return n;
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    // Zero means no bytes at present, whether read itself returned 0 or was interrupted or would
    // have blocked.
    std::int64_t Read(void* bytes, std::int64_t count) override {
        const ssize_t n = ::read(fd_, bytes, static_cast<std::size_t>(count));
        if (n >= 0) return n;
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    // A failing query counts as nothing pending, so a loop waiting for the queue to drain ends
    // when the device is gone.
    bool OutputPending() override {
        int queued = 0;
        return ::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;
    }

private:
    int fd_;
};

}  // namespace

SerialPortText ParseSerialPortText(const std::string& text) {
    SerialPortText port;
    const std::size_t colon = text.find(':');
    port.Device = text.substr(0, colon);
    // "ttyS0" becomes "/dev/ttyS0"; a name that has a slash is kept as given.
    if (!port.Device.empty() && port.Device.find('/') == std::string::npos)
        port.Device = "/dev/" + port.Device;
    if (colon == std::string::npos) return port;
    // Whatever follows a comma is ignored: "ttyS0:9600,8n1" gives the rate 9600. A missing, zero
    // or malformed rate leaves Baud at its default.
    const std::size_t comma = text.find(',', colon + 1);
    const std::string rate =
        text.substr(colon + 1, comma == std::string::npos ? std::string::npos : comma - colon - 1);
    std::int64_t value = 0;
    bool digits = !rate.empty();
    for (const char c : rate) {
        // The bound is tested before the next digit is added, so the largest possible result is
        // 100000000 * 10 + 9 = 1000000009, which still fits the 32-bit Baud.
        if (c < '0' || c > '9' || value > 100000000) {
            digits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (digits && value > 0) port.Baud = static_cast<std::int32_t>(value);
    return port;
}

bool IsSerialDevice(const std::string& device) {
    // Decided from the device number alone: opening some devices already acts (a watchdog starts).
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned major = ::major(info.st_rdev), minor = ::minor(info.st_rdev);
    // Pseudo-terminal ends (devpts, not listed in sysfs) stand for ports in tests and bridges.
    if (major >= 136 && major <= 143) return true;
    // The controlling terminal, the console and the virtual consoles are no ports.
    if (major == 5 || (major == 4 && minor < 64)) return false;
    char link[256] = {};
    const std::string node =
        "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor) + "/subsystem";
    // readlink adds no terminator, so the length comes from its result. A serial device's link
    // ends in the class name, as in "../../../../class/tty"; a device without this entry is
    // refused.
    const ssize_t n = ::readlink(node.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    const std::string target(link, static_cast<std::size_t>(n));
    return target.size() >= 4 && target.compare(target.size() - 4, 4, "/tty") == 0;
}

std::unique_ptr<SerialPort> OpenSerialPort(const std::string& device, std::int32_t baud, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<SerialPort> {
        if (error) *error = why;
        return nullptr;
    };
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0) return fail("no such device");
    if (!IsSerialDevice(device)) return fail("not a serial device");
    // O_NOCTTY keeps the port from becoming the program's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier signal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    auto port = std::make_unique<TermiosPort>(fd);
    // The device opened must be the one checked, not whatever the name was switched to meanwhile.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != info.st_rdev)
        return fail("not a serial device");
    // No other program may open the port while we hold it: two writers would interleave bytes.
    if (::ioctl(fd, TIOCEXCL) != 0) return fail(std::strerror(errno));
    termios settings{};
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &settings) != 0) return fail("not a serial device");
    ::cfmakeraw(&settings);
    // Together with CS8 below this gives eight data bits, no parity, one stop bit and no hardware
    // flow control; CLOCAL ignores the modem status lines.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (const speed_t speed = SpeedOf(baud); speed != B0) {
        ::cfsetispeed(&settings, speed);
        ::cfsetospeed(&settings, speed);
    }
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) return fail(std::strerror(errno));
    return port;
}

}  // namespace tallisk::platform
