#pragma once
// The main window's mail command: the open board goes to the mail program from the folder of mail
// attachments under the base folder.
#include <cstdint>
#include <string>

#include "mainwindow/WindowNeighbours.h"

namespace tallisk {

class TMailLink final : public TWindowMail {
public:
    void SendByMail() override;
};

// Deletes the files of the mail attachments folder whose time stamp lies a day or more from
// `nowUnixMs`, before or after: what was sent is not kept, what is being sent stays.
void DeleteOldMailFiles(const std::string& folder, std::int64_t nowUnixMs);

}  // namespace tallisk
