#pragma once
// One web transfer as the web module takes it (libcurl lives there, loaded on the first transfer;
// platform/Modules.h): the limits and callbacks of THttpGetOptions in plain types.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tallisk {

struct TWebTransfer {
    std::int32_t TimeoutMs = 0;
    std::int64_t MaxBytes = 0;
    const std::atomic<bool>* Cancel = nullptr;
    const std::function<bool(std::string_view)>* Sink = nullptr;
    const std::function<void(std::int64_t done, std::int64_t total)>* Progress = nullptr;
};

// As HttpGet (net/ConnectToNet.h).
using TWebGet = bool (*)(const std::string& url, const TWebTransfer& transfer);
using TWebGetEntry = TWebGet (*)();
inline constexpr const char* kWebModule = "tallisk_web";
inline constexpr const char* kWebEntry = "TalliskWebGet";

}  // namespace tallisk
