#pragma once
// The system clipboard through Qt: a copy offers image/png, the program's private type and UTF-8
// text; a paste reads file and web addresses, pictures (size-checked before decoding) and text.
#include "platform/Clipboard.h"

namespace tallisk::platform {

inline constexpr const char* kClipMimeType = "application/x-tallisk-clip";

class QtClipboard final : public Clipboard {
public:
    bool Put(const ClipboardData& data) override;
    ClipboardData Take() override;
    bool HasPasteable() override;
};

}  // namespace tallisk::platform
