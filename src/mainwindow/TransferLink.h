#pragma once
// The main window's printing and the parts it exchanges with other running windows.
#include <memory>

#include "board/BoardWindow.h"
#include "files/PartTransfer.h"
#include "files/forms/PrinterHost.h"
#include "mainwindow/WindowNeighbours.h"

namespace tallisk {

namespace platform {
class ServiceInstallations;
}

class TTransferLink final : public TBoardTransfer, public TWindowTransfer, public TTransferWindow {
public:
    TTransferLink();
    ~TTransferLink() override;
    void InstallInto(platform::ServiceInstallations& services);

    // --- the board tools ---
    // The print button: the open board becomes the run engine's selection, command 19 follows.
    void PrintBoard() override;
    bool DragDropRunning() override;
    TObj* FetchClipPartFromInstance(std::uint64_t ownWindow, std::uint64_t window,
                                    std::unique_ptr<TObj>& fetched) override;

    // --- the main window's commands ---
    // Command 12: a part received from another window comes onto the board at the pointer.
    void PlaceReceivedPart(TObj& part) override;
    // Command 13: a part drag that came back to this window ends.
    void EndPartDragOut() override;
    // Command 19: the print dialog.
    void StartPrinting() override;
    void DropPoint(std::int32_t& x, std::int32_t& y) override;
    void OpenMenuCommand() override;

    // --- the window as the transfer sees it ---
    bool AcceptsDrops() override;
    bool Busy() override;
    void ComeBack() override;
    TObj* CopiedPart() override;
    void PostPlaceReceived(TObj& part) override;

private:
    // A dialog is open that a drop must not disturb.
    bool DialogOpen();

    TPartTransfer transfer_;
    TSystemPrinterHost printers_;
};

}  // namespace tallisk
