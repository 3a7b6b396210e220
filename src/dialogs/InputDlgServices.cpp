/*
 * Opens the small modal dialogs for the rest of the program and owns the longer-lived progress
 * dialog, hint window and page list. A modal call builds its dialog on the stack, fills in the
 * inputs, shows it with ShowModalTracked and reads the results from the dialog's fields once that
 * returns. InstallInto registers this object and two of its owned windows as the services through
 * which other code reaches them.
 */
#include "dialogs/InputDlgServices.h"

#include <QWidget>

#include "board/QzExe.h"
#include "common/MsgBox.h"
#include "dialogs/InputDlg.h"
#include "dialogs/PageSelect.h"
#include "dialogs/PlacedQDialog.h"
#include "dialogs/Progress.h"
#include "dialogs/ResizeDlg.h"
#include "parts/Obj.h"

namespace tallisk {

namespace {

QWidget* MainWindow() { return static_cast<QWidget*>(Forms().MainForm()); }

}  // namespace

TInputDialogServices::TInputDialogServices()
    : progress_(std::make_unique<TProgressF>()),
      hintWindow_(std::make_unique<THintWinF>()),
      pageList_(std::make_unique<TPageListHost>()) {}

// Defined here because the header only declares the owned types, and unique_ptr needs them
// complete to delete them.
TInputDialogServices::~TInputDialogServices() = default;

// Hands out references to this object and to windows it owns, so it has to live as long as those
// services are in use.
void TInputDialogServices::InstallInto(platform::ServiceInstallations& services) {
    services.Install<TBoardLockPrompt>(*this);
    services.Install<TCommonDialogs>(*this);
    services.Install<TPageEditDialog>(*this);
    services.Install<TBoardToolDialogs>(*this);
    services.Install<THintWindowFont>(*hintWindow_);
    services.Install<TPageListServices>(*pageList_);
    services.Install<TPageListWindow>(*pageList_);
}

bool TInputDialogServices::AskPassword(const TBoardLockQuestion& question) {
    TInputDlgF dialog(MainWindow());
    dialog.DialogMode = InputModePassword;
    dialog.setWindowTitle(QString::fromStdString(question.Title));
    dialog.ExpectedPassword = question.Stored;
    dialog.PasswordFilePath = question.SavePath;
    ShowModalTracked(static_cast<QWidget*>(&dialog));
    return dialog.PasswordAccepted;
}

ProgressDialog* TInputDialogServices::Progress() { return progress_.get(); }

InputDialogResult TInputDialogServices::RunInputDialog(const std::string& caption, const std::string& initial,
                                                       const std::string& prompt) {
    TInputDlgF dialog(MainWindow());
    dialog.DialogMode = InputModeValue;
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.ValueText = initial;
    dialog.SetPrompt(prompt);
    ShowModalTracked(static_cast<QWidget*>(&dialog));
    return {dialog.ValueText, dialog.OkPressed};
}

bool TInputDialogServices::EditPages(std::int32_t& operation, std::int32_t& start, std::int32_t& end,
                                     std::int32_t& third) {
    TInputDlgF dialog(MainWindow());
    dialog.DialogMode = InputModePageEdit;
    dialog.setWindowTitle(QString::fromUtf8("ページ編集"));
    if (QzExeDM && QzExeDM->Board) {
        dialog.BoardPage = QzExeDM->Board->CurPage;
        dialog.BoardPageCount = QzExeDM->Board->PageCount();
    }
    // Set before showing, so that a dialog closed without choosing an operation reads as cancelled
    // below.
    dialog.PageOperation = -1;
    ShowModalTracked(static_cast<QWidget*>(&dialog));
    // On cancel the caller's four variables stay untouched.
    if (dialog.PageOperation < 0) return false;
    operation = dialog.PageOperation;
    start = dialog.PageFirst;
    end = dialog.PageLast;
    third = dialog.PageThird;
    return true;
}

bool TInputDialogServices::AskPartBounds(TObj& part, std::intptr_t /*item*/, IntRect& rect) {
    TChangeObjF dialog(MainWindow());
    // The board itself is sized by typing its new size; a part also by its content.
    dialog.ChangeMode = part.Parent ? 1 : 2;
    dialog.TargetPart = &part;
    ShowModalTracked(static_cast<QWidget*>(&dialog));
    if (!dialog.OkPressed) return false;
    rect = dialog.ResultRect;
    return true;
}

}  // namespace tallisk
