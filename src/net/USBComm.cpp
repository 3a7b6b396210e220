#include "net/USBComm.h"

#include <algorithm>
#include <cstdlib>

#include "common/TextHelpers.h"
#include "kinds/ExeObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/SerialPort.h"

namespace tallisk {
namespace {

constexpr int kMaxDataEventRounds = 100;

TExeObjData* SerialData(TObj& part) { return dynamic_cast<TExeObjData*>(part.KindData.get()); }

// A data line read as a whole number; 0 when it is none.
std::int64_t LineNumber(const std::string& line) {
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str(), &end, 10);
    return end == line.c_str() ? 0 : value;
}

}  // namespace

TSerialPortText SplitSerialPortText(const std::string& text) {
    TSerialPortText split;
    const platform::SerialPortText port = platform::ParseSerialPortText(text);
    split.Device = port.Device;
    split.Baud = port.Baud;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        split.Key = text;
    } else {
        const std::size_t comma = text.find(',', colon + 1);
        split.Key = comma == std::string::npos ? text.substr(colon + 1) : text.substr(comma + 1);
    }
    return split;
}

TUSBCommF::TUSBCommF() {
    OpenBoard = [] { return MainWindowServices().OpenBoard(); };
}

TUSBCommF::~TUSBCommF() = default;

void TUSBCommF::OpenPort(TObj& part, const std::string& portText) {
    TExeObjData* data = SerialData(part);
    if (!data) return;
    // A part opening again gives up what it had first.
    if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Part == &part; }))
        ClosePort(part);
    data->PortHandle = -1;
    data->DeviceName = portText;
    data->PendingOutput.clear();
    part.SetText("-1");
    part.DataList.assign(1, std::string());
    TObj::FireEvent(part, 14);

    const TSerialPortText split = SplitSerialPortText(portText);
    // Parts naming the same port under the same key share it; the same key on another device
    // never hands over a foreign port.
    for (const Entry& entry : entries_) {
        if (entry.Key != split.Key || entry.Device != split.Device) continue;
        data->PortHandle = entry.Handle;
        entries_.push_back({split.Key, split.Device, &part, entry.Handle});
        return;
    }
    std::string why;
    std::unique_ptr<platform::SerialPort> port = platform::OpenSerialPort(split.Device, split.Baud, &why);
    if (port) {
        const std::int32_t handle = nextHandle_++;
        handles_[handle] = std::move(port);
        data->PortHandle = handle;
    } else {
        const std::string path = part.GetPath();
        PrintObjectMessage(&path, "USB open error. " + split.Device);
    }
    entries_.push_back({split.Key, split.Device, &part, data->PortHandle});
}

void TUSBCommF::ClosePort(TObj& part) {
    if (TExeObjData* data = SerialData(part)) {
        data->PortHandle = -1;
        data->DeviceName.clear();
        data->PendingOutput.clear();
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].Part != &part) continue;
        CloseEntry(i);
        return;
    }
}

void TUSBCommF::CloseEntry(std::size_t index) {
    // The handle comes from the entry: the part itself may be gone.
    const std::int32_t handle = entries_[index].Handle;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    if (handle < 0) return;
    for (const Entry& entry : entries_)
        if (entry.Handle == handle) return;
    handles_.erase(handle);
}

void TUSBCommF::QueueTextByte(TObj& part) {
    TExeObjData* data = SerialData(part);
    if (!data) return;
    const std::string text = Trim(part.Text);
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0) return;
    data->PendingOutput += static_cast<char>(value & 0xFF);
}

bool TUSBCommF::Exists() { return !entries_.empty(); }

void TUSBCommF::ServiceStep() {
    // A part that left the open board without closing its port gives it up now.
    TObj* board = OpenBoard ? OpenBoard() : nullptr;
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (!board || !board->ContainsPart(entries_[i].Part)) CloseEntry(i);

    std::uint8_t buffer[MaxReadPerStep];
    // Delivering runs scripts, which may open or close ports: walk a copy.
    const std::vector<Entry> entries = entries_;
    for (const Entry& entry : entries) {
        if (!board || !board->ContainsPart(entry.Part)) continue;
        TObj& part = *entry.Part;
        TExeObjData* data = SerialData(part);
        if (!data || entry.Handle < 0) continue;
        const auto found = handles_.find(entry.Handle);
        if (found == handles_.end()) continue;
        platform::SerialPort& port = *found->second;
        if (!data->PendingOutput.empty() && !port.OutputPending()) {
            if (static_cast<std::int64_t>(data->PendingOutput.size()) > MaxPending) {
                data->PendingOutput.clear();
                part.SetText("-2");
            } else {
                const std::int64_t sent = port.Write(data->PendingOutput.data(),
                                                     static_cast<std::int64_t>(data->PendingOutput.size()));
                // A port in error is left alone for this tick.
                if (sent < 0) continue;
                data->PendingOutput.erase(0, static_cast<std::size_t>(sent));
            }
        }
        const std::int64_t got = port.Read(buffer, MaxReadPerStep);
        if (got > 0) DeliverBytes(part, buffer, got);
    }
}

void TUSBCommF::DeliverBytes(TObj& part, const std::uint8_t* bytes, std::int64_t count) {
    std::vector<std::string>& lines = part.DataList;
    if (lines.empty()) lines.emplace_back();
    std::int64_t unread = LineNumber(lines[0]);
    if (unread < 0 || unread >= static_cast<std::int64_t>(lines.size())) unread = 0;
    if (unread + count > MaxPending) {
        part.SetText("-3");
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) lines.push_back(std::to_string(bytes[i]));
    std::int64_t total = unread + count;
    lines[0] = std::to_string(total);
    // The script takes values by lowering line 0 in its data event: the oldest go.
    for (int round = 0; round < kMaxDataEventRounds; ++round) {
        TObj::FireEvent(part, 14);
        std::vector<std::string>& now = part.DataList;
        if (now.empty()) now.emplace_back("0");
        const std::int64_t left = std::max<std::int64_t>(LineNumber(now[0]), 0);
        if (left == total) break;
        const std::int64_t drop =
            std::min<std::int64_t>(total - left, static_cast<std::int64_t>(now.size()) - 1);
        if (drop > 0) now.erase(now.begin() + 1, now.begin() + 1 + drop);
        total = left;
    }
    std::vector<std::string>& now = part.DataList;
    if (now.empty()) return;
    // A count beyond the lines there are keeps them all (a script may write any number).
    const std::int64_t keep = std::max<std::int64_t>(LineNumber(now[0]), 0);
    if (keep < static_cast<std::int64_t>(now.size()) - 1) now.resize(static_cast<std::size_t>(keep) + 1);
}

}  // namespace tallisk
