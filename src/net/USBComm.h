#pragma once
// Serial ports of execution parts: what a part's script writes goes out byte by byte, what the
// device sends arrives in the part's data lines.  Everything runs on the main thread and no call
// waits for a device.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kinds/ExeServices.h"
#include "run/RunNeighbours.h"

namespace tallisk {

namespace platform {
class SerialPort;
}

// A port text taken apart: "device", "device:baud" or "device:baud,key".
struct TSerialPortText {
    std::string Device;  // the device path
    std::int32_t Baud = 0;
    // The name the port is listed under: the key after ",", else the text after ":", else the whole text.
    std::string Key;
};
TSerialPortText SplitSerialPortText(const std::string& text);

class TUSBCommF final : public TExeSerialModule, public TRunSerial {
public:
    // Pending output beyond this is dropped; unread input beyond it is refused.
    static constexpr std::int64_t MaxPending = 65536;
    static constexpr std::int64_t MaxReadPerStep = 4096;

    TUSBCommF();
    ~TUSBCommF() override;
    TUSBCommF(const TUSBCommF&) = delete;
    TUSBCommF& operator=(const TUSBCommF&) = delete;

    void OpenPort(TObj& part, const std::string& portText) override;
    void ClosePort(TObj& part) override;
    // The part's text read as a number: 0 or more queues that byte (its low eight bits).
    void QueueTextByte(TObj& part) override;
    bool Exists() override;
    // Once per run tick: pending output goes out when the device took everything before, and at
    // most 4096 bytes that arrived are delivered to each part.
    void ServiceStep() override;

    // Hands `count` received bytes to the part's data lines, letting its script take them.
    static void DeliverBytes(TObj& part, const std::uint8_t* bytes, std::int64_t count);
    // The board whose parts may use ports: the main window's open board unless given.
    std::function<TObj*()> OpenBoard;

    struct Entry {
        std::string Key;
        std::string Device;
        TObj* Part = nullptr;
        std::int32_t Handle = -1;  // -1 when the port could not be opened
    };
    const std::vector<Entry>& Ports() const { return entries_; }

private:
    void CloseEntry(std::size_t index);

    std::vector<Entry> entries_;
    std::map<std::int32_t, std::unique_ptr<platform::SerialPort>> handles_;
    std::int32_t nextHandle_ = 1;
};

}  // namespace tallisk
