#include "net/ConnectToNet.h"
#include "net/WebTransfer.h"
#include "platform/Modules.h"

// Defined where a program links the web code itself instead of loading its module.
extern "C" tallisk::TWebGet TalliskWebGet() __attribute__((weak));

namespace tallisk {

bool HttpGet(const std::string& url, const THttpGetOptions& options) {
    static const TWebGet get = [] {
        if (TalliskWebGet) return TalliskWebGet();
        const auto entry = reinterpret_cast<TWebGetEntry>(platform::ModuleEntry(kWebModule, kWebEntry));
        return entry ? entry() : nullptr;
    }();
    if (!get) return false;
    TWebTransfer transfer;
    transfer.TimeoutMs = options.Limits.TimeoutMs;
    transfer.MaxBytes = options.Limits.MaxBytes;
    transfer.Cancel = options.Cancel;
    transfer.Sink = &options.Sink;
    transfer.Progress = &options.Progress;
    return get(url, transfer);
}

}  // namespace tallisk
