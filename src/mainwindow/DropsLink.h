#pragma once
// The main window's side of drops: its drop list for drops from other programs and windows, and
// parts dragged out of the board into other programs as board files.
#include <cstdint>
#include <memory>

#include "files/forms/BoardDrop.h"
#include "mainwindow/WindowNeighbours.h"

namespace tallisk {

namespace platform {
class ServiceInstallations;
class WorkFolder;
}  // namespace platform

class TDropsLink final : public TDropWindow, public TWindowPartDragOut {
public:
    TDropsLink();
    ~TDropsLink() override;
    void InstallInto(platform::ServiceInstallations& services);

    TImportContext* DropImportContext() override;
    TOpenContext* DropOpenContext() override;
    std::uint64_t DropWindowNumber() override;

    // Command 56: the part goes out as a board file ".jpeg" that the receiving program gets, or,
    // released on a window of this program, as the part itself.
    void BeginPartDragOut(TObj& part) override;

private:
    // The folder of the last drag's file: the receiver may read it after the drop, so it goes with
    // the next drag or the program's end.
    std::unique_ptr<platform::WorkFolder> dragFolder_;
    // Counts the drags, so that a late end of one offer never ends the next.
    std::uint64_t dragCount_ = 0;
};

}  // namespace tallisk
