#pragma once
#include "platform/FileDialogs.h"

namespace tallisk::platform {

// Qt's own file dialogs, on top of the program's windows.
class QtFileDialogs final : public FileDialogs {
public:
    std::vector<std::string> Open(const FileDialogRequest& request) override;
    std::string Save(const FileDialogRequest& request, std::int32_t& filterIndex) override;
};

}  // namespace tallisk::platform
