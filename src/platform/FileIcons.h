#pragma once
// The icons the desktop shows for files and folders, for the pictures of launcher parts.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/ServiceSlot.h"

namespace tallisk::platform {

class FileIconServiceNone;
class FileIconService {
public:
    using None = FileIconServiceNone;
    virtual ~FileIconService() = default;
    // The icon of the file or folder at `path`, drawn size x size into a 32-bit bitmap (blue,
    // green, red, alpha bytes, not premultiplied; transparent around the icon).  False when
    // nothing exists at the path or no icon can be had here; without a desktop there never is.
    virtual bool IconOf(const std::string& /*path*/, std::int32_t /*size*/, Bitmap& /*icon*/) = 0;
};

// FileIconService's quiet answer: does nothing and answers "none".
class FileIconServiceNone : public FileIconService {
public:
    bool IconOf(const std::string& /*path*/, std::int32_t /*size*/, Bitmap& /*icon*/) override {
        return false;
    }
};

inline FileIconService& CurrentFileIcons() { return SlotOf<FileIconService>().Get(); }

}  // namespace tallisk::platform
