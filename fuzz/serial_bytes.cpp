// Bytes from a serial device arrive in an execution part's data lines, where its script takes
// them by lowering the count in line 0; the port text comes with the board.  The input is records:
// a length byte and that many bytes the device sent, then a length byte and the text the script
// writes into line 0 in each data event (none: it leaves the lines alone).  Before the first record
// comes the port text, up to the first zero byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kinds/ExeObjData.h"
#include "kinds/Kinds.h"
#include "net/USBComm.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"
#include "platform/headless/Headless.h"

namespace {

// The part's script, as its data event would run it.
class ScriptedMachine final : public tallisk::TMachineServicesNone {
public:
    std::string lineZero;
    bool writes = false;
    void RunCode(tallisk::TObj& part, std::int32_t, tallisk::TObj*, std::int32_t event) override {
        if (event != 14 || !writes) return;
        if (part.DataList.empty()) part.DataList.emplace_back();
        part.DataList[0] = lineZero;
    }
};

struct Setup {
    Setup() {
        tallisk::RegisterExeKind();
        services.Install<tallisk::TMachineServices>(machine);
    }
    tallisk::platform::HeadlessUi ui;
    tallisk::platform::ServiceInstallations services;
    ScriptedMachine machine;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    tallisk::SplitSerialPortText(std::string(input.substr(0, zero)));
    if (zero == std::string_view::npos) return 0;

    tallisk::TObj board(nullptr, "board", tallisk::KindControl, 0);
    auto* part = new tallisk::TObj(&board, "port", tallisk::KindExe, 0);
    part->CreateKindData();
    part->Referrers.push_back({14, part, 0});
    for (std::size_t at = zero + 1; at < size;) {
        const std::size_t sent = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* bytes = data + at + 1;
        at += 1 + sent;
        std::size_t script = 0;
        if (at < size) {
            script = std::min<std::size_t>(data[at], size - at - 1);
            setup.machine.lineZero.assign(input.substr(at + 1, script));
            at += 1 + script;
        }
        setup.machine.writes = script > 0;
        tallisk::TUSBCommF::DeliverBytes(*part, bytes, static_cast<std::int64_t>(sent));
        if (part->DataList.size() > tallisk::TUSBCommF::MaxPending + 1) __builtin_trap();
    }
    return 0;
}
