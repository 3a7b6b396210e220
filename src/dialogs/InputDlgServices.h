#pragma once
// The board dialogs' small windows as the rest of the program reaches them: the input dialog (a
// value, the board password, the page edit), the progress dialog, the hint window, the size dialog
// and the page list.  The program's start-up holds one of these and installs it.
#include <memory>
#include <string>

#include "board/BoardNeighbours.h"
#include "common/FormServices.h"
#include "dialogs/DialogServices.h"
#include "files/BoardLock.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

class TProgressF;
class THintWinF;
class TPageListHost;

class TInputDialogServices final : public TBoardLockPrompt,
                                   public TCommonDialogs,
                                   public TPageEditDialog,
                                   public TBoardToolDialogs {
public:
    TInputDialogServices();
    ~TInputDialogServices() override;

    void InstallInto(platform::ServiceInstallations& services);
    TPageListHost& PageList() { return *pageList_; }
    THintWinF& HintWindow() { return *hintWindow_; }

    bool AskPassword(const TBoardLockQuestion& question) override;
    ProgressDialog* Progress() override;
    InputDialogResult RunInputDialog(const std::string& caption, const std::string& initial,
                                     const std::string& prompt) override;
    bool EditPages(std::int32_t& operation, std::int32_t& start, std::int32_t& end,
                   std::int32_t& third) override;
    bool AskPartBounds(TObj& part, std::intptr_t item, IntRect& rect) override;

private:
    std::unique_ptr<TProgressF> progress_;
    std::unique_ptr<THintWinF> hintWindow_;
    std::unique_ptr<TPageListHost> pageList_;
};

}  // namespace tallisk
