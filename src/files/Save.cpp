/*
 * Decides where and in which format a board or part is saved, then hands the writing to the board
 * object or the media export. SaveBoard picks the target from the current document's extension,
 * while SaveBoardAs always asks for a name and chooses the writer from the save type and the
 * extension entered. Both share the caller's save context: its document path may be changed here,
 * and its Saved callback runs only after a writer or export has reported success.
 * SaveStandaloneExe packs the board as a program, and the name rule for its update file is the one
 * SaveBoard uses when running as such a program.
 */
#include "files/Save.h"

#include <ctime>
#include <memory>

#include "board/BoardNeighbours.h"
#include "board/BoardWindow.h"
#include "board/QzExe.h"
#include "common/CommandLine.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "common/TextHelpers.h"
#include "container/File.h"
#include "container/ImageBoard.h"
#include "container/PFile.h"
#include "files/FilePaths.h"
#include "files/Folders.h"
#include "files/LinkEdit.h"
#include "imaging/Image.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

TMediaExportServices& MediaExportServices() { return platform::SlotOf<TMediaExportServices>().Get(); }

namespace {

constexpr std::uint32_t OptionRuntimeOnly = 1u << 27;

// Month, day, hour, minute and second of the installed clock in the pattern.
std::string DateStamp(const char* pattern) {
    // The clock gives milliseconds and time_t counts seconds. The pattern must take exactly five
    // integers, in the order passed below: 5 March, 14:07:09 with "_%02d%02d_%02d%02d%02d.jpeg"
    // gives "_0305_140709.jpeg", well within the 40 bytes. tm_mon counts from 0, hence the + 1.
    const std::time_t now = static_cast<std::time_t>(platform::CurrentClock().UnixMs() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, pattern, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec);
    return text;
}

void WriteSettingsRecord() { DrawingModuleServices().WriteExeConfig(nullptr); }

std::string LoadSaveFolder() {
    return ResolveFolderPath(QzExeDM ? QzExeDM->Settings.LoadFolder : std::string(".\\"));
}

// The file the user chose, with the default extension of the chosen filter when it has none.
std::string AskSaveName(const std::string& title, const std::string& folder, const std::string& name,
                        const std::string& filter, std::int32_t& filterIndex) {
    platform::FileDialogRequest request;
    request.Title = title;
    request.Folder = folder;
    request.FileName = name;
    request.Filter = filter;
    filterIndex = 1;
    SetWaitCursor(nullptr, true);
    std::string path = platform::FileDialogService().Save(request, filterIndex);
    SetWaitCursor(nullptr, false);
    // Only a name typed without an extension gets one, so an extension the user typed wins over
    // the filter. An empty path means no file was chosen and must stay empty, since callers test
    // for that. The filter index also goes back to the caller, where SaveBoardAs uses it to tell
    // two JPEG entries apart.
    if (!path.empty() && FileExtension(path).empty()) path += DefaultExtensionForFilter(filter, filterIndex);
    return path;
}

// The export of pictures and movies, with the pen layers written first; true when a file was saved.
bool ExportPictures(const std::string& path, TObj& part, bool movie) {
    if (DrawingToolsOn) DrawingModuleServices().FlushLayers();
    // Cancelling is silent, as the user asked for it. Only an export that is not available falls
    // out of the switch to the error box, and both cases return false so that the board is not
    // marked as saved.
    switch (MediaExportServices().Export(path, part, movie)) {
        case TMediaExportServices::Result::Saved:
            return true;
        case TMediaExportServices::Result::Cancelled:
            return false;
        case TMediaExportServices::Result::NotAvailable:
            break;
    }
    ShowErrorBox(std::string(movie ? "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ" : "画像ﾌｧｲﾙ") +
                 "の保存は、この環境ではまだ使用出来ません。\r" + path);
    return false;
}

}  // namespace

std::string UpdateBoardPath(const std::string& programPath) {
    // "demo.exe" gives "demo_update.jpeg". SaveBoard writes to this name in standalone mode and
    // SaveStandaloneExe looks for a leftover under it, so both must get it from here.
    return WithoutExtension(programPath) + "_update.jpeg";
}

std::string ErrorCopyName(const std::string& path) {
    const std::string stem = WithoutExtension(path) + "_error";
    std::string name = stem + ".jpeg";
    // Tries "board_error.jpeg", then "board_error1.jpeg", "board_error2.jpeg" and so on, until a
    // name is free, so earlier rescue copies are not overwritten.
    for (std::int32_t n = 1; platform::FileExists(name); ++n) name = stem + std::to_string(n) + ".jpeg";
    return name;
}

std::string DefaultExtensionForFilter(const std::string& filter, std::int32_t index) {
    // The pattern of entry k is the text after the (2k+1)-th bar.
    const std::int32_t bars = 2 * (index - 1) + 1;
    std::size_t at = 0;
    // With "JPEG (*.jpeg)|*.jpeg|PNG (*.png)|*.png|" and index 2, three bars are passed and `at`
    // stands on "*.png", giving ".png". A filter with too few bars for the index yields an empty
    // extension.
    for (std::int32_t seen = 0; seen < bars; ++seen) {
        at = filter.find('|', at);
        if (at == std::string::npos) return {};
        ++at;
    }
    const std::size_t end = filter.find('|', at);
    const std::string pattern = filter.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::size_t dot = pattern.find('.');
    if (dot == std::string::npos) return {};
    // A pattern listing several endings counts by its first: "*.gif;*.bmp" gives ".gif". A pattern
    // without a dot, such as the "*" offered for programs, has already returned an empty
    // extension.
    const std::size_t stop = pattern.find_first_of("; ", dot);
    return Trim(pattern.substr(dot, stop == std::string::npos ? std::string::npos : stop - dot));
}

namespace {

// A JPEG the board was made from that holds no board of its own: a photo.  A board written over
// it would replace the picture by a small preview of the page, so it has no board file yet.
bool IsPlainPicture(const TObj& board, const std::string& path) {
    // A file the board already works on is its own, and a missing file has no picture to lose, so
    // neither counts as a photo. Only a file that exists and is foreign to the board is examined.
    if (board.PFile->WorksOn(path) || !platform::FileExists(path)) return false;
    bool told = false;
    return !HoldsUnreadableBoard(path, told);
}

void MarkSaved(const TSaveContext& context) {
    if (context.Saved) context.Saved();
}

// A save under a new name that failed leaves the board under its former name: the next save goes
// where the board came from, not over the file that could not be written (another's board, say).
void KeepFormerName(std::string& documentPath, const std::string& former) {
    if (documentPath == former) return;
    documentPath = former;
    // The callers have already moved the held page file to the new name, so it has to move back
    // along with the path. A board that never had a file has no name to go back to.
    if (!former.empty()) BoardNetServices().SwitchHeldPageFile(former);
    MainWindowServices().RequestTitleRefresh();
}

}  // namespace

std::string SaveBoard(TSaveContext& context) {
    TObj* board = context.Board;
    if (!board || !board->PFile) return {};
    std::string& documentPath = *context.DocumentPath;
    // A part opened for editing through a link goes back to its parent board instead of to a file
    // of its own, so this comes before the choice by extension.
    if (!context.LinkEditName.empty())
        return ReturnEditedPartToParent(*board, documentPath, context.LinkEditName, context.LinkEditParent);
    board->ResetRecordingsOnPage(false);
    BoardWindowModes().MakePageSnapshot();
    const std::string ext = FileExtension(documentPath);
    std::string target;
    if (ext == ".qzr") {
        BeginProgress("ﾌｧｲﾙ保存中 - " + documentPath, false);
        WriteSettingsRecord();
        // The writer's result decides: a failed write must not count as saved.
        const std::int32_t result = board->SaveDocument(documentPath, false, 100);
        BeginProgress("", false);
        MainWindowServices().RequestTitleRefresh();
        if (result != 0) return {};
        MarkSaved(context);
        return documentPath;
    }
    const bool jpeg = ext == ".jpeg" || ext == ".jpg";
    // A photo fails this test and matches none of the picture endings below, so it ends in the
    // save dialog, or, in standalone mode, in the program file check that returns empty for it.
    if (jpeg && !IsPlainPicture(*board, documentPath)) {
        if (StandaloneProgramMode) return {};
        target = documentPath;
    } else if (ext == ".bmp" || ext == ".dib" || ext == ".gif" || ext == ".png") {
        // These formats are written by the picture export, not as a board file, and the document
        // keeps its path.
        if (!ExportPictures(documentPath, *board, false)) return {};
        MarkSaved(context);
        return documentPath;
    } else if (StandaloneProgramMode) {
        if (!IsProgramFile(documentPath)) return {};
        // The running program is not written to; the board goes into the update file beside it.
        target = UpdateBoardPath(documentPath);
    } else {
        platform::FileDialogRequest request;
        request.Title = "保存";
        request.Folder = BaseFolder;
        request.FileName =
            DocumentNameOf(board->Name, documentPath) + DateStamp("_%02d%02d_%02d%02d%02d.jpeg");
        request.Filter = "JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg";
        std::int32_t filterIndex = 1;
        target = platform::FileDialogService().Save(request, filterIndex);
        // An empty answer leaves the document path and the held page file as they were, and the
        // save ends below.
        if (!target.empty()) {
            if (FileExtension(target).empty()) target += ".jpeg";
            BoardNetServices().SwitchHeldPageFile(target);
            documentPath = target;
        }
        PumpMessages();
    }
    if (target.empty()) return {};

    BeginProgress("ﾌｧｲﾙ保存中 - " + target, false);
    WriteSettingsRecord();
    const std::int32_t result = board->SaveAsImageBoard(target);
    // Write errors lead to a second attempt under a free "_error" name, so the work may survive
    // even if the target is bad. The count is cleared first so that the copy starts from zero. The
    // copy does not turn a failure into success: the first write's result still decides what is
    // returned.
    if (board->PFile->WriteErrorCount != 0) {
        board->PFile->WriteErrorCount = 0;
        board->SaveAsImageBoard(ErrorCopyName(target));
    }
    StoreLastSaveFileName(target);
    board->ResetRecordingsOnPage(true);
    DrawingModuleServices().ClearLayerUnsaved();
    MainWindowServices().RequestTitleRefresh();
    if (result != 0) return {};
    MarkSaved(context);
    return target;
}

std::string SaveBoardAs(TSaveContext& context, std::int32_t type, TObj* part) {
    TObj* board = context.Board;
    // No part given means the whole board. Many branches below depend on this, because only a save
    // of the board itself may change the document path or mark it as saved.
    if (!part) part = board;
    if (!part) return {};
    const bool isBoard = part == board;
    std::string& documentPath = *context.DocumentPath;
    std::string name;
    if (isBoard && type != SaveTypeDocument) {
        BoardWindowModes().MakePageSnapshot();
        const std::string ext = FileExtension(documentPath);
        // A board that already has a board file offers its present name again; otherwise the
        // document name with a time stamp is proposed, so that repeated saves get different names.
        if (ext == ".jpeg" || ext == ".qzr") name = FileNameOf(documentPath);
        if (name.empty())
            name = DocumentNameOf(part->Name, documentPath) + DateStamp(" %02d%02d_%02d%02d%02d");
    } else {
        name = part->Name;
    }
    // The extension is dropped so that the filter chosen in the dialog can supply it.
    name = WithoutExtension(name);

    const std::string folder = LoadSaveFolder();
    const std::string shown = StripDocumentsFolder(folder);
    std::string title, filter;
    switch (type) {
        case SaveTypeBoard:
        case SaveTypeDocument:
            if (isBoard && type == SaveTypeBoard) {
                title = "別名保存 - " + shown;
                // A recording lists its own format first, which is the entry the dialog starts on.
                // Only the other list has a third entry, and its position matters: the JPEG branch
                // below takes index 3 as the older format.
                filter = FileExtension(documentPath) == ".qzr"
                             ? "記録ﾌｧｲﾙ (*.qzr)|*.qzr|JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|"
                             : "JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|PNG画像ﾌｧｲﾙ(*.png)|*.png|"
                               "古いバージョン用(12.10)用JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|";
            } else {
                title = "部品保存";
                filter = "JPEG部品ﾌｧｲﾙ (*.jpeg)|*.jpeg|PNG画像ﾌｧｲﾙ(*.png)|*.png|";
            }
            break;
        case SaveTypeImages:
            title = "画像保存 - " + shown;
            filter =
                "画像ﾌｧｲﾙ (*.gif,*.bmp,*.jpg,*.ico,*.png)|*.gif;*.bmp;*.jpg;*.ico;*.png|GIF画像ﾌｧｲﾙ "
                "(*.gif)|*.gif|"
                "BMP画像ﾌｧｲﾙ (*.bmp)|*.bmp|JPEG画像ﾌｧｲﾙ (*.jpg)|*.jpg|256色ｱｲｺﾝﾌｧｲﾙ (*.ico)|*.ico|"
                "PNG画像ﾌｧｲﾙ (*.png)|*.png";
            break;
        case SaveTypeProgram:
            title = "単体実行ﾌｧｲﾙ保存 - " + shown;
            // Programs here carry no Windows ending; the dialog lists every file.
            filter = "実行ﾌｧｲﾙ (*)|*";
            break;
        case SaveTypeMovie: {
            title = "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ保存 - " + shown;
            // The movie kind the settings write.
            const std::string movie = MoviesAsWmv() ? "*.wmv" : "*.avi";
            filter = "動画・ｱﾆﾒGIF・記録ﾌｧｲﾙ (" + movie + ",*.gif,*.qzr)|" + movie +
                     ";*.gif;*.qzr|動画ﾌｧｲﾙ (" + movie + ")|" + movie +
                     "|ｱﾆﾒGIFﾌｧｲﾙ (*.gif)|*.gif|記録ﾌｧｲﾙ (*.qzr)|*.qzr";
            break;
        }
        default:
            return {};
    }
    std::int32_t filterIndex = 1;
    std::string path = AskSaveName(title, folder, name, filter, filterIndex);
    if (path.empty()) return {};
    part->ResetRecordingsOnPage(false);
    ChangeHub().Tick();

    if (type == SaveTypeImages || type == SaveTypeMovie) {
        ExportPictures(path, *part, type == SaveTypeMovie);
    } else if (type == SaveTypeProgram) {
        TPFileHeader& header = board->PFile->Header;
        const std::uint32_t options = header.BoardOptions();
        // The bit is off only while the program is written. The full option word is put back
        // afterwards, so the open board keeps its setting.
        header.SetBoardOptions(options & ~OptionRuntimeOnly);
        SaveStandaloneExe(context, path);
        header.SetBoardOptions(options);
    } else if (FileExtension(path) == ".png") {
        // The image is centred on the part's origin. Taking the half away from the full size keeps
        // odd sizes exact: width 5 runs from -2 to 3.
        TImg image(IntRect{-(part->Width / 2), -(part->Height / 2), part->Width - part->Width / 2,
                           part->Height - part->Height / 2});
        image.Fill(0);
        part->RenderPage(part, image, -1.0, 1.0, 1.0);
        if (!image.SavePngFile(path, true)) ShowErrorBox("ファイルの保存エラーが発生しました。");
    } else if (FileExtension(path) == ".qzr") {
        const std::string previous = documentPath;
        if (isBoard) {
            // The path changes before the write so that the title and the held file already follow
            // the new name; a failed write takes it back through KeepFormerName.
            documentPath = path;
            BoardNetServices().SwitchHeldPageFile(path);
        }
        MainWindowServices().RequestTitleRefresh();
        BeginProgress("ﾌｧｲﾙ保存中 - " + path, false);
        const std::int32_t result = part->SaveDocument(path, true, 100);
        BeginProgress("", false);
        if (isBoard && result == 0) MarkSaved(context);
        if (isBoard && result != 0) KeepFormerName(documentPath, previous);
    } else {
        // Whatever ending was typed, this branch writes ".jpeg": "plan.jpg" becomes "plan.jpeg".
        // The path is settled here, before it is used as the document path and returned.
        path = WithoutExtension(path) + ".jpeg";
        const std::string previous = documentPath;
        if (isBoard && type == SaveTypeBoard) {
            documentPath = path;
            BoardNetServices().SwitchHeldPageFile(path);
        }
        MainWindowServices().RequestTitleRefresh();
        WriteSettingsRecord();
        BeginProgress("ﾌｧｲﾙ保存中 - " + path, false);
        if (isBoard || type == SaveTypeDocument) {
            const bool older = isBoard && type == SaveTypeBoard && filterIndex == 3;
            const std::int32_t result = older ? part->SaveAsJpegBoard(path) : part->SaveAsImageBoard(path);
            if (isBoard && type == SaveTypeBoard && result == 0) {
                StoreLastSaveFileName(path);
                MarkSaved(context);
            } else if (isBoard && type == SaveTypeBoard) {
                KeepFormerName(documentPath, previous);
            }
        } else {
            // A single part is written from a temporary copy, so the writer does not run on the
            // part still in the board. The copy is freed at the end of this block.
            auto copy = std::make_unique<TObj>(nullptr, *part, true, 0x8000);
            copy->SaveAsImageBoard(path);
        }
    }
    part->ResetRecordingsOnPage(true);
    return path;
}

std::int32_t SaveStandaloneExe(TSaveContext& context, const std::string& path) {
    TObj* board = context.Board;
    if (!board || !board->PFile) return 0;
    const std::string update = UpdateBoardPath(path);
    // An update file left by an earlier program of the same name would pair with the new one, so
    // the user is asked to delete it. It is left alone without asking when it is the document now
    // open, and answering no keeps it while the export goes on.
    if (update != *context.DocumentPath && platform::FileExists(update) &&
        AskYesNo("先頭が同じ名前で最後が_update.jpegの更新用ファイル\n " + update +
                 " があります。\n削除してよろしいですか？"))
        platform::RemoveFile(update);
    const std::string target = WithoutExtension(path);
    BeginProgress("", false);
    BeginProgress("実行形式保存中", false);
    SetWaitCursor(nullptr, true);
    // Raised for the whole export and lowered after the write; a return added in between would
    // have to lower it too.
    ++WorkNesting;
    BeginProgress("実行形式保存中 - " + board->Name, false);
    board->ClearIconCacheDeep();
    // A 32 by 32 icon centred on the origin, filled with the board's background colour at full
    // alpha before the page is drawn over it.
    TImg icon(IntRect{-16, -16, 16, 16});
    icon.Fill(board->PFile->Header.BackgroundColor() | 0xFF000000u);
    if (DrawingToolsOn) DrawingModuleServices().FlushLayers();
    board->RenderPageToImage(icon, 1);
    std::uint8_t encoded[kIcon256Bytes];
    // Has to come before SaveAsExe, so that the new icon is in place when the program is written.
    // If encoding fails, the board file keeps the icon it had.
    if (icon.EncodeIcon256(encoded)) board->PFile->SetIcon(encoded);
    board->SaveAsExe(target);
    --WorkNesting;
    UpdateProgress("フォルダを開いています。", 95);
    if (FileM) FileM->QueueLaunch("*", FolderOf(target));
    SetWaitCursor(nullptr, false);
    return 0;
}

}  // namespace tallisk
