#pragma once
// Serial devices that execution parts talk to.  Only terminals (character devices such as
// /dev/ttyUSB0 or /dev/ttyACM0) are ever opened: a board names the port, so a board must not be
// able to open any other kind of file through it.
#include <cstdint>
#include <memory>
#include <string>

namespace tallisk::platform {

// A port text as boards give it: the device, optionally followed by ":" and the baud rate (and
// "," with a key that the serial module uses).  A device without "/" lies under /dev.
struct SerialPortText {
    std::string Device;
    // 0 when the text gives no positive rate: the port keeps its current one.
    std::int32_t Baud = 0;
};
SerialPortText ParseSerialPortText(const std::string& text);

// True for a terminal device (a serial port); false for every other file and for what is missing.
bool IsSerialDevice(const std::string& device);

// One open port: raw 8 data bits, no parity, one stop bit; reads and writes never wait.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // The bytes taken, 0 when none could be (-1 on a port error).
    virtual std::int64_t Write(const void* bytes, std::int64_t count) = 0;
    // The bytes read, 0 when none wait (-1 on a port error).
    virtual std::int64_t Read(void* bytes, std::int64_t count) = 0;
    // True when the driver still holds output that it has not sent.
    virtual bool OutputPending() = 0;
};

// Opens a terminal device for reading and writing; null with the reason in `error` when the
// device is no terminal or cannot be opened (missing, busy, not allowed).
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& device, std::int32_t baud, std::string* error);

}  // namespace tallisk::platform
