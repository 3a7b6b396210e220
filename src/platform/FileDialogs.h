#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ServiceSlot.h"

namespace tallisk::platform {

// One open or save dialog: its caption, the folder and file name it starts with, and the filter as
// pairs of a name and its patterns joined by bars ("画像 (*.png)|*.png;*.jpg|すべて|*").
struct FileDialogRequest {
    std::string Title;
    std::string Folder;
    std::string FileName;
    std::string Filter;
    bool Multiple = false;
};

class FileDialogsNone;
// The file dialogs of the program.  The quiet answer answers as a cancelled dialog does; the
// program's start-up installs the window system's, tests install scripted answers.
class FileDialogs {
public:
    using None = FileDialogsNone;
    virtual ~FileDialogs() = default;
    // The chosen files (one unless `Multiple`); empty when cancelled.
    virtual std::vector<std::string> Open(const FileDialogRequest& /*request*/) = 0;
    // The chosen file name; empty when cancelled.  `filterIndex` (1-based) is the filter entry shown
    // first and comes back as the entry chosen.
    virtual std::string Save(const FileDialogRequest& /*request*/, std::int32_t& /*filterIndex*/) = 0;
};

// FileDialogs's quiet answer: does nothing and answers "none".
class FileDialogsNone : public FileDialogs {
public:
    std::vector<std::string> Open(const FileDialogRequest& /*request*/) override { return {}; }
    std::string Save(const FileDialogRequest& /*request*/, std::int32_t& /*filterIndex*/) override {
        return {};
    }
};

inline FileDialogs& FileDialogService() { return SlotOf<FileDialogs>().Get(); }

}  // namespace tallisk::platform
