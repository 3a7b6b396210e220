/*
 * Runs the list of boards and settings from which the user picks what to open. The folders are
 * read into lists_, the parts of the menu board are built from them page by page, and thumbnails
 * are filled in afterwards within a time budget. The operations dialog and the popup menu both end
 * in RunCommand, which turns a part into a target and acts on it. Opening does not load anything
 * here: it stores the choice, ends the menu's run and leaves the document to be fetched with
 * TakeNextDocument.
 */
#include "mainwindow/OpenMenuWindow.h"

#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Placement.h"
#include "common/Shortcutfile.h"
#include "common/TextHelpers.h"
#include "common/forms/ToolWindows.h"
#include "files/Open.h"
#include "files/OpenMenuCommands.h"
#include "mainwindow/MainForRun.h"
#include "mainwindow/MainWindowState.h"
#include "parts/Obj.h"
#include "platform/FileDialogs.h"
#include "platform/Files.h"

namespace tallisk {

namespace {

// Captions and pattern lists alternate between the bars, with semicolons between patterns. The
// first entry gathers the patterns of the special ones, so a new file type belongs in both places.
constexpr const char* kOpenFilter =
    "読み込み可能なﾌｧｲﾙ "
    "(*.jpeg,*.gif,*.bmp,*.dib,*.png,,,)|*.jpeg;*.bhn;*.gif;*.bmp;*.dib;*.jpg;*.png;*.exe;*.qzr;"
    "*.qzs;*.qzn;*.ppt;*.pptx;*.pptm;*.pot;*.potx;*.potm;*.pps;*.ppsx;*.ppsm|画像ﾌｧｲﾙ "
    "(*.gif,*.bmp,*.dib,*.jpg,*.png)|"
    "*.gif;*.bmp;*.dib;*.jpg;*.png|部品,JPEG部品,実行ﾌｧｲﾙ (*.bhn,*.jpeg,*.exe)|*.bhn;*.jpeg;*.exe|記録ﾌｧｲﾙ "
    "(*.qzr)|"
    "*.qzr|設定ﾌｧｲﾙ (*.qzs)|*.qzs|ﾊﾟﾜｰﾎﾟｲﾝﾄﾌｧｲﾙ "
    "(*.ppt,*.pptx,*.pptm,,,)|*.ppt;*.pptx;*.pptm;*.pot;*.potx;*.potm;"
    "*.pps;*.ppsx;*.ppsm|全てのﾌｧｲﾙ (*.*)|*";

// The length test keeps the subtraction from wrapping around on names shorter than four
// characters. Case is ignored, so "A.QZS" counts too.
bool IsSettingsFile(const std::string& path) {
    return path.size() >= 4 && LowerAscii(path.substr(path.size() - 4)) == ".qzs";
}

// Only the last extension goes: "/b/plan.v2.jpeg" gives "plan.v2". A name whose only dot comes
// first, such as ".jpeg", is kept whole.
std::string BaseNameOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The board-operations dialog: delete, rename and shortcut for one part of the list.
class TOpenMenuF final : public QDialog {
public:
    TOpenMenuF(TOpenMenuWindow& menu, TObj* part, QWidget* owner) : QDialog(owner), menu_(menu), part_(part) {
        setObjectName(QStringLiteral("OpenMenuF"));
        setWindowTitle(QString::fromStdString(part ? part->Name : std::string("ボード操作")));
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setFixedSize(185, 111);
        const TOpenMenuEnabling enabled = OpenMenuEnabling(part);
        Button("DeleteBtn2", "削除", {2, 4, 58, 59}, "削除",
               "ボードを削除します。削除したボードはウィンドウズのゴミ箱に入ります。",
               TOpenMenuCommand::Delete)
            ->setEnabled(enabled.DeleteAndRename);
        Button("ChangeNameBtn", "名前変更", {61, 4, 58, 59}, "名前変更",
               "ボードや設定の名前を変更します。名前をそのままでもOKボタンでﾌｧｲﾙ日時が更新されますので、表示"
               "順が前に変わります。",
               TOpenMenuCommand::Rename)
            ->setEnabled(enabled.DeleteAndRename);
        Button("MakeShortCutBtn", "ｼｮｰﾄｶｯﾄ", {120, 4, 59, 59}, "ｼｮｰﾄｶｯﾄ",
               "デスクトップにショートカットを作成します。ショートカットをダブルクリックしてボードや設定を開"
               "くことが出来ます。"
               "ファイルを開くのショートカットはボード一覧を開きます。",
               TOpenMenuCommand::Shortcut)
            ->setEnabled(enabled.Shortcut);
        auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
        cancel->setObjectName(QStringLiteral("CancelBtn"));
        cancel->setGeometry(30, 67, 119, 41);
        cancel->setToolTip(
            QStringLiteral("キャンセルボタン\nﾀﾞｲｱﾛｸﾞを閉じて戻ります。青い[X]"
                           "の場合は右ｸﾘｯｸやﾏｳｽを外側に移動でもｷｬﾝｾﾙ可能です。"));
        // Closes with result 6 and runs no command; the command buttons close with accept().
        connect(cancel, &QPushButton::clicked, this, [this] { done(6); });
        // Enter closes the dialog: deleting or renaming a board takes a click on its button.
        cancel->setDefault(true);
        cancel->setFocus();
    }

protected:
    // Opens where the right click was, as every dialog of the board does.
    void showEvent(QShowEvent* event) override {
        // The position is set before the base class handles the event.
        TPlacedWidget placed(*this);
        PlaceDialog(placed);
        QDialog::showEvent(event);
    }

private:
    QPushButton* Button(const char* name, const char* caption, QRect place, const char* title,
                        const char* body, TOpenMenuCommand command) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        button->setGeometry(place);
        button->setToolTip(QString::fromUtf8(title) + "\n" + QString::fromUtf8(body));
        // The command is captured by value because the parameter is gone by the time of the click.
        // A rename rebuilds the list, so part_ is not used again after RunCommand.
        connect(button, &QPushButton::clicked, this, [this, command] {
            // The command runs while the dialog is still shown; it closes afterwards.
            menu_.RunCommand(command, part_);
            accept();
        });
        return button;
    }

    // Neither the menu nor the part is owned; both have to outlive the modal dialog.
    TOpenMenuWindow& menu_;
    TObj* part_;
};

}  // namespace

// Reads the folder afresh and leaves lists_ alone, which lets ChangeSettingsFromOpenMenu compare
// the two.
std::vector<std::string> TOpenMenuWindow::ListSettings() {
    const TOpenMenuFolders folders = OpenMenuFolders(host_.BaseFolder(), SettingsFilePath);
    return ListOpenMenuEntries(folders.Settings, ".qzs");
}

// Builds a new board with its first page and hands it to the caller. lists_ is refreshed on the
// way, so later page builds work from the same entries.
std::unique_ptr<TObj> TOpenMenuWindow::MakeMenuBoard() {
    auto board = std::make_unique<TObj>(nullptr, kOpenMenuBoardName, KindImage, 0);
    lists_.Settings = ListSettings();
    lists_.Boards =
        ListOpenMenuEntries(OpenMenuFolders(host_.BaseFolder(), SettingsFilePath).Boards, ".jpeg");
    PrepareOpenMenuBoard(*board, lists_);
    BuildOpenMenuBoard(*board, lists_, 0);
    return board;
}

// Without a boards folder nothing changes: the old lists and the shown page stay. Without a menu
// board the lists are still refreshed, but no parts are built.
void TOpenMenuWindow::ListSettingsAndBoards() {
    const TOpenMenuFolders folders = OpenMenuFolders(host_.BaseFolder(), SettingsFilePath);
    if (!platform::DirectoryExists(folders.Boards)) return;
    lists_.Settings = ListOpenMenuEntries(folders.Settings, ".qzs");
    lists_.Boards = ListOpenMenuEntries(folders.Boards, ".jpeg");
    TObj* board = host_.MenuBoard();
    if (!board) return;
    // Nothing reacts to the list while its parts are taken away.
    host_.SetMenuShown(false);
    PrepareOpenMenuBoard(*board, lists_);
    // Back to the first page, since the page shown before may not exist with the new lists.
    board->CurPage = 0;
    board->PagePos = 0;
    host_.SetMenuShown(true);
    BuildOpenMenuBoard(*board, lists_, 0);
}

// The thumbnails are dropped even when the listing then stops early; UpdateThumbnails has to fill
// them again.
void TOpenMenuWindow::ReLoad() {
    thumbnails_.Clear();
    ListSettingsAndBoards();
}

// Builds the board's current page from the lists already in memory; the folders are not read
// again.
void TOpenMenuWindow::BuildShownPage() {
    TObj* board = host_.MenuBoard();
    if (!host_.MenuShown() || !board) return;
    BuildOpenMenuBoard(*board, lists_, board->CurPage);
}

// Works on the thumbnails for about budgetMs per call and passes on their answer; false when the
// list is not shown.
bool TOpenMenuWindow::UpdateThumbnails(std::int32_t budgetMs) {
    TObj* board = host_.MenuBoard();
    if (!host_.MenuShown() || !board) return false;
    return thumbnails_.Update(*board, budgetMs);
}

// Either loads the file that ChangeSettings chose or shows the settings dialog. Afterwards the
// settings folder is compared with the list on show, and only a difference causes a reload, so an
// unchanged list keeps its page and thumbnails.
void TOpenMenuWindow::ChangeSettingsFromOpenMenu() {
    if (!host_.MenuShown()) return;
    if (loadChosenSettings_) {
        // Cleared before loading, so one choice is loaded once and the next call shows the dialog
        // again.
        loadChosenSettings_ = false;
        if (QzExeDM) LoadSettingsFile(*QzExeDM, SettingsFilePath, false);
    } else {
        BoardSettingsDialog().ShowSettingsDialog();
    }
    if (ListSettings() != lists_.Settings) ReLoad();
}

// Both paths are stored before the run is ended, so they are ready for whoever takes the next
// document. An empty `settings` clears the current settings file. A standalone program ignores the
// request.
void TOpenMenuWindow::OpenFromMenu(const std::string& document, const std::string& settings) {
    if (StandaloneProgramMode) return;
    nextDocument_ = document;
    SettingsFilePath = settings;
    host_.EndMenuRun();
}

// With a file name, the next ChangeSettingsFromOpenMenu loads that file; with an empty one it
// shows the dialog. The work is posted as a command instead of being done inside this call.
void TOpenMenuWindow::ChangeSettings(const std::string& settingsFile) {
    if (!settingsFile.empty()) {
        SettingsFilePath = settingsFile;
        loadChosenSettings_ = true;
    }
    host_.PostMenuCommand(kOpenMenuSettingsCommand);
}

// Answers an empty string when the user cancels, and then leaves the remembered folder as it was.
std::string TOpenMenuWindow::AskFileToOpen() {
    platform::FileDialogRequest request;
    request.Title = "ファイルを開く";
    request.Filter = kOpenFilter;
    request.Folder = FileOpenDialogStart();
    SetWaitCursor(nullptr, true);
    const std::vector<std::string> chosen = platform::FileDialogService().Open(request);
    SetWaitCursor(nullptr, false);
    if (chosen.empty()) return {};
    RememberFileOpenFolder(chosen.front());
    return chosen.front();
}

// The swap empties the stored path, so a second call answers an empty string until OpenFromMenu
// sets another.
std::string TOpenMenuWindow::TakeNextDocument() {
    std::string next;
    next.swap(nextDocument_);
    return next;
}

// Turns a part into the path or mark a command works on. An empty answer means there is nothing
// left to do, either because the settings command was posted or because the file dialog was
// cancelled.
std::string TOpenMenuWindow::TargetOf(TObj& part, TOpenMenuCommand command) {
    const std::string target = OpenMenuTargetOf(part);
    if (target == "settings") {
        // The settings button opens the settings dialog, whichever command was chosen.
        host_.PostMenuCommand(kOpenMenuSettingsCommand);
        return {};
    }
    // "?" stands for a file still to be chosen. A shortcut keeps the mark itself, so no file is
    // asked for.
    if (target == "?" && command != TOpenMenuCommand::Shortcut) return AskFileToOpen();
    return target;
}

// Blocks until the dialog closes; the command has run inside it by then.
void TOpenMenuWindow::ShowOperationsDialog(TObj& part) {
    if (!host_.MenuShown()) return;
    TOpenMenuF dialog(*this, &part, host_.DialogOwner());
    ShowModalTracked(static_cast<FormHandle>(static_cast<QWidget*>(&dialog)));
}

// `part` may be null: RunCommand ignores a null part, while refreshing and quitting do not need
// one.
void TOpenMenuWindow::ShowPopupMenu(TObj* part, std::int32_t screenX, std::int32_t screenY) {
    if (!host_.MenuShown()) return;
    const TOpenMenuEnabling enabled = OpenMenuEnabling(part);
    QMenu menu(host_.DialogOwner());
    menu.setObjectName(QStringLiteral("QzOpenPopupMenu"));
    const auto item = [&](const char* caption, bool on, auto handler) {
        QAction* action = menu.addAction(QString::fromUtf8(caption));
        action->setEnabled(on);
        // The menu is the connection's context, so the handlers go when it is destroyed.
        QObject::connect(action, &QAction::triggered, &menu, handler);
        return action;
    };
    menu.setDefaultAction(
        item("開く(&O)", enabled.Open, [this, part] { RunCommand(TOpenMenuCommand::Open, part); }));
    item("新しいｳｨﾝﾄﾞｳで開く(&W)", enabled.OpenNewWindow,
         [this, part] { RunCommand(TOpenMenuCommand::OpenNewWindow, part); });
    menu.addSeparator();
    item("削除・ゴミ箱に移動(&D)", enabled.DeleteAndRename,
         [this, part] { RunCommand(TOpenMenuCommand::Delete, part); });
    item("ﾌｧｲﾙ名の変更・日時更新(&M)", enabled.DeleteAndRename,
         [this, part] { RunCommand(TOpenMenuCommand::Rename, part); });
    item("ｼｮｰﾄｶｯﾄをﾃﾞｽｸﾄｯﾌﾟに作成(&S)", enabled.Shortcut,
         [this, part] { RunCommand(TOpenMenuCommand::Shortcut, part); });
    menu.addSeparator();
    item("最新の情報に更新(&R)", true, [this] { ReLoad(); });
    item("終了(&Q)", true, [this] { host_.CloseWindow(); });
    // Blocks until the menu closes, which keeps the local menu alive while it is on screen.
    menu.exec(QPoint(screenX, screenY));
}

// The enabling is tested again here, because a call need not come from a control that was greyed
// out accordingly. Delete and Rename share the last case.
void TOpenMenuWindow::RunCommand(TOpenMenuCommand command, TObj* part) {
    if (!part || !host_.MenuShown()) return;
    const TOpenMenuEnabling enabled = OpenMenuEnabling(part);
    const bool allowed = command == TOpenMenuCommand::Open            ? enabled.Open
                         : command == TOpenMenuCommand::OpenNewWindow ? enabled.OpenNewWindow
                         : command == TOpenMenuCommand::Shortcut      ? enabled.Shortcut
                                                                      : enabled.DeleteAndRename;
    // "設定の変更" opens the settings dialog whatever the command.
    if (!allowed && OpenMenuTargetOf(*part) != "settings") return;
    const std::string target = TargetOf(*part, command);
    if (target.empty()) return;
    switch (command) {
        case TOpenMenuCommand::Open:
            // A settings file is not a document: "/s/a.qzs" opens the new board "*" with that file
            // as its settings, while "/b/a.jpeg" opens itself with no settings file.
            if (IsSettingsFile(target))
                OpenFromMenu("*", target);
            else
                OpenFromMenu(target, {});
            break;
        case TOpenMenuCommand::OpenNewWindow: {
            if (StandaloneProgramMode) break;
            // One argument, whatever the name holds: "*" a new board, "**" a new transparent one.
            QProcess::startDetached(QString::fromStdString(platform::ProgramFilePath()),
                                    {QString::fromStdString(target)});
            break;
        }
        case TOpenMenuCommand::Delete:
            // The entry is made fully transparent and a repaint requested; the list is not read
            // again, so the other entries keep their places.
            part->SetAlpha(0);
            BoardUpdatePending = true;
            if (!QFile::moveToTrash(QString::fromStdString(target)))
                ShowErrorBox("ゴミ箱への移動に失敗しました。\r" + target);
            break;
        case TOpenMenuCommand::Rename: {
            const std::string answer = InputNameDialog("ﾌｧｲﾙ名の変更・日時更新", BaseNameOf(target), 2);
            // An answer starting with '\r' ends the command with no renaming and no message. An
            // empty answer still goes on to RenameListedFile.
            if (!answer.empty() && answer[0] == '\r') return;
            std::string error;
            // An empty result means failure, with the reason in `error`. An unchanged name is
            // passed on as well, since confirming it is how the user renews the file's date.
            if (RenameListedFile(target, answer, error).empty()) {
                ShowErrorBox(error);
                return;
            }
            // The shown parts still carry the old name and order, so the list is read again.
            ReLoad();
            break;
        }
        case TOpenMenuCommand::Shortcut: {
            TOpenMenuShortcut shortcut =
                OpenMenuShortcutFor(target, SettingsFilePath, platform::ProgramFilePath());
            // A link name "plan" becomes "plan.desktop" in the desktop folder.
            const std::string link = DesktopFolderPath(shortcut.Info) + "/" + shortcut.LinkName + ".desktop";
            if (WriteShortcut(shortcut.Info, link, false))
                ShowInfoBox(
                    "ﾃﾞｽｸﾄｯﾌﾟにｼｮｰﾄｶｯﾄを作成しました。\rｼｮｰﾄｶｯﾄのﾀﾞﾌﾞﾙｸﾘｯｸで起動出来ます。\rｼｮｰﾄｶｯﾄをﾀｽｸﾊﾞｰに"
                    "ﾄﾞﾗｯｸﾞして追加する事も可能です。");
            else
                ShowErrorBox("ｼｮｰﾄｶｯﾄの作成に失敗しました。ﾌｧｲﾙが書き込み禁止でないか確認下さい。\r" +
                             shortcut.Info.Target);
            break;
        }
    }
}

// --- the services ---

bool TOpenMenuLink::OpenMenuShown() { return MainForRunF && MainForRunF->View().OpenMenuShown; }

// These services forward to the main window's menu and do nothing while there is no window.
void TOpenMenuLink::OpenFromMenu(const std::string& document, const std::string& settings) {
    if (MainForRunF) MainForRunF->OpenMenu().OpenFromMenu(document, settings);
}

void TOpenMenuLink::ChangeSettings(const std::string& settingsFile) {
    if (MainForRunF) MainForRunF->OpenMenu().ChangeSettings(settingsFile);
}

// Without a window the answer is empty, the same as a cancelled dialog.
std::string TOpenMenuLink::AskFileToOpen() {
    return MainForRunF ? MainForRunF->OpenMenu().AskFileToOpen() : std::string();
}

// Opens the operations dialog, not the menu that ShowPopupMenu builds.
void TOpenMenuLink::ShowOpenMenuPopup(TObj& part) {
    if (MainForRunF) MainForRunF->OpenMenu().ShowOperationsDialog(part);
}

}  // namespace tallisk
