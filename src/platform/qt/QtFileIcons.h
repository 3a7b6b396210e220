#pragma once
#include "platform/FileIcons.h"

namespace tallisk::platform {

// File icons from the icon theme by the file's type (its contents and name, as the desktop reads
// them), else the widget style's generic file, folder and program icons.
class QtFileIconService final : public FileIconService {
public:
    bool IconOf(const std::string& path, std::int32_t size, Bitmap& icon) override;
};

}  // namespace tallisk::platform
