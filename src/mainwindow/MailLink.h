#pragma once
// The main window's mail command: the open board goes to the mail program from the folder of mail
// attachments under the base folder.
#include "mainwindow/WindowNeighbours.h"

namespace tallisk {

class TMailLink final : public TWindowMail {
public:
    void SendByMail() override;
};

}  // namespace tallisk
