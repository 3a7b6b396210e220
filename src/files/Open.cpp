#include "files/Open.h"

#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "container/ImageBoard.h"
#include "container/PFile.h"
#include "files/BoardLock.h"
#include "files/FilePaths.h"
#include "files/Folders.h"
#include "files/Import.h"
#include "imaging/Image.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "platform/FileDialogs.h"
#include "platform/Files.h"
#include "platform/Ui.h"

namespace tallisk {

namespace {

// The main window's command that imports its pending drop list.
constexpr std::int32_t CommandImportDrops = 11;

// A new board of the picture's size showing it; null after the error box.
std::unique_ptr<TObj> PictureBoard(const std::string& path, const std::string& ext) {
    return NewPicturePart(Trim(BaseNameOf(path)), path, ext);
}

std::vector<std::string> Existing(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    for (const std::string& path : paths)
        if (platform::FileExists(path) || platform::DirectoryExists(path)) found.push_back(path);
    return found;
}

}  // namespace

bool RefuseUnreadableBoard(const std::string& path) {
    const std::string ext = FileExtension(path);
    bool told = false;
    if ((ext != ".jpg" && ext != ".jpeg") || !HoldsUnreadableBoard(path, told)) return false;
    // An open that failed for another reason (the file held, not readable...) has said so.
    if (!told && (LastOpenResult == OpenOk || LastOpenResult == OpenFormatError))
        ShowErrorBox("ﾌｧｲﾙ " + path +
                     "\rはﾎﾞｰﾄﾞのﾃﾞｰﾀが壊れているため開けません。\rﾌｧｲﾙは変更せずにそのまま残してあります。");
    return true;
}

bool OpenFileAsBoard(TOpenContext& context, const std::string& path) {
    const std::string ext = FileExtension(path);
    std::unique_ptr<TObj> board;
    if (context.PresentationBoard) board = context.PresentationBoard(path);
    const bool presentation = board != nullptr;
    if (presentation) {
        // Made by the window, of its monitor's work area.
    } else if (ext == ".bmp" || ext == ".dib" || ext == ".png") {
        board = PictureBoard(path, ext);
    } else if (ext == ".gif") {
        board = NewGifPart(Trim(BaseNameOf(path)), path);
    } else {
        board = std::make_unique<TObj>(path);
        if (board->Kind == 0) {
            board.reset();
            // A board another copy of the program holds has been reported as in use, and a damaged
            // board is no picture: neither takes the open board's place.
            if ((ext == ".jpg" || ext == ".jpeg") && LastOpenResult != OpenInUse &&
                !RefuseUnreadableBoard(path))
                board = PictureBoard(path, ext);
        } else if (!UnlockBoard(*board)) {
            board.reset();
        }
    }
    if (!board) return false;

    if (context.BoardModified) {
        const int answer = AskYesNoCancel(
            "現在の変更内容を保存して、置き換えますか？\rいいえを選ぶと保存なしで置き換えます。");
        if (answer == platform::mrCancel) return false;
        if (answer == platform::mrYes && (!context.Save || SaveBoard(*context.Save).empty())) return false;
    }
    if (context.SetCurrentBoard) context.SetCurrentBoard(std::move(board));
    if (presentation && context.LinkPresentation) context.LinkPresentation(path);
    return true;
}

void QueueDroppedFileList(TOpenContext& context, const std::vector<std::string>& paths) {
    if (!context.PendingDrops) return;
    *context.PendingDrops = Existing(paths);
    if (context.PendingDrops->empty()) return;
    PostBoardCommand(CommandImportDrops);
    BeginProgress("", false);
    PumpMessages();
}

std::vector<std::string> AskFilesToOpen(const std::string& title) {
    platform::FileDialogRequest request;
    request.Title = title;
    // Presentations are opened through the list of every file.
    request.Filter =
        "画像ﾌｧｲﾙ等 (*.jpeg,*.gif,*.bmp,*.dib,*.jpg,*.png)|*.jpeg;*.gif;*.bmp;*.dib;*.jpg;*.png|"
        "全てのﾌｧｲﾙ (*.*)|*";
    request.Multiple = true;
    request.Folder = FileOpenDialogStart();
    SetWaitCursor(nullptr, true);
    std::vector<std::string> chosen = platform::FileDialogService().Open(request);
    SetWaitCursor(nullptr, false);
    if (!chosen.empty()) RememberFileOpenFolder(chosen.front());
    return chosen;
}

std::string FileOpenDialogStart() {
    // Where boards are loaded from, the documents folder unless the settings name another.
    if (FileOpenDialogFolder.empty())
        return ResolveFolderPath(QzExeDM ? QzExeDM->Settings.LoadFolder : std::string(".\\"));
    return FileOpenDialogFolder;
}

void RememberFileOpenFolder(const std::string& chosen) {
    const std::size_t cut = chosen.find_last_of('/');
    if (cut != std::string::npos) FileOpenDialogFolder = chosen.substr(0, cut);
}

void ShowAddFilesDialog(TOpenContext& context) {
    const std::vector<std::string> chosen = AskFilesToOpen("開く - ﾌｧｲﾙを開いて追加します");
    if (!chosen.empty()) QueueDroppedFileList(context, chosen);
}

void OpenFolderButtonFolder() {
    if (StandaloneProgramMode) return;
    const std::string folder = ResolveFolderPath(QzExeDM ? QzExeDM->Settings.SaveFolder : std::string(".\\"));
    UpdateProgress("フォルダを開いています。", -50);
    // The launch thread opens the folder with the desktop's file browser.
    if (FileM) FileM->QueueLaunch("*", folder);
    BeginProgress("", false);
    PumpMessages();
}

}  // namespace tallisk
