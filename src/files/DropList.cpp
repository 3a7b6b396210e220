#include "files/DropList.h"

#include <algorithm>
#include <array>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "container/File.h"
#include "files/DropDialogs.h"
#include "files/FilePaths.h"
#include "files/Open.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Bit 5 of the settings' second flag word: files dropped from outside are not added without asking.
constexpr std::int32_t AskForDroppedFiles = 1 << 5;
constexpr std::int32_t ReplacePicture = 109;
constexpr std::int32_t ReplacePart = 106;

bool IsSpecial(const std::string& entry) { return entry.find('*') != std::string::npos; }

// The entry with a shortcut replaced by its target.
std::string Resolved(const std::string& entry) {
    const std::string target = ShortcutTarget(entry);
    return target.empty() ? entry : target;
}

// The linked-application page cannot show a presentation here: the board gets a blank last page for
// the notes on it, and the presentation opens in the desktop's own program beside the board.
void DropPresentation(TImportContext& context, const std::string& path) {
    if (TObj* board = context.Placement.Board) {
        const std::int32_t last = board->PageCount() - 1;
        if (last >= 0 && board->CurPage != last) board->ChangePagePos(nullptr, -1, last);
        DrawingModuleServices().InsertBoardPage(board, false, true);
    }
    if (FileM) {
        FileM->QueueLaunch(path, "");
    } else {
        ShowErrorBox(
            FileNameOf(path) +
            " ﾌｧｲﾙの読み込みに失敗しました。\nﾌｧｲﾙをﾀﾞﾌﾞﾙｸﾘｯｸして単体で開けるかどうかを確認下さい。");
    }
}

// A dropped settings file is read with its board size and the settings dialog shows it.
void DropSettingsFile(const std::string& path) {
    if (QzExeDM) LoadSettingsFile(*QzExeDM, path, true);
    BoardSettingsDialog().ShowSettingsDialog();
}

// Presentations and settings files among the dropped files end the drop; true when one did.
bool DropPresentationOrSettings(TImportContext& context, const std::vector<std::string>& files) {
    for (const std::string& entry : files) {
        if (IsSpecial(entry)) continue;
        const std::string path = Resolved(entry);
        const std::string ext = FileExtension(path);
        if (IsPresentationExt(ext)) {
            DropPresentation(context, path);
            return true;
        }
        if (ext == ".qzs") {
            DropSettingsFile(path);
            return true;
        }
    }
    return false;
}

bool AskForChoice(TObj* target) {
    const bool settingsAsk = QzExeDM && (QzExeDM->MiscFlags & AskForDroppedFiles) && !StandaloneProgramMode;
    return settingsAsk || (target && target == SimMainServices().FocusPart());
}

}  // namespace

bool IsPresentationExt(const std::string& ext) {
    static constexpr std::array<const char*, 9> kPresentations = {".ppt",  ".pptx", ".pptm", ".pot", ".potx",
                                                                  ".potm", ".pps",  ".ppsx", ".ppsm"};
    return std::any_of(kPresentations.begin(), kPresentations.end(),
                       [&ext](const char* known) { return ext == known; });
}

std::string ShortcutTarget(const std::string& path) {
    const std::string ext = FileExtension(path);
    if (ext != ".lnk" && ext != ".desktop") return {};
    TShortcutInfo info;
    return ReadShortcut(info, path) ? info.Target : std::string();
}

std::int32_t CheckPageLimit(std::int32_t code, const TObj& target) {
    if ((code == 115 || code == 116 || code == 117 || code == 120) && target.PageCount() >= 1000) {
        ShowInfoBox("すでにページ数が1000以上のため追加出来ません。");
        return -1;
    }
    return code;
}

void ProcessDroppedFiles(TImportContext& context, TOpenContext* open, const std::vector<std::string>& entries,
                         TObj* target, std::int32_t x, std::int32_t y) {
    std::vector<std::string> files;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(files),
                 [](const std::string& entry) { return !entry.empty(); });
    if (files.empty() || DropPresentationOrSettings(context, files)) return;
    TObj* board = context.Placement.Board;
    if (!target) target = board;
    const auto count = static_cast<std::int32_t>(files.size());
    context.Preloaded.reset();
    context.Placement.BackgroundFlags = 0;
    const std::int32_t loaded =
        ImportFileAsParts(context, files.front(), target, AddToBoard, x, y, true, count);
    if (!context.Preloaded) return;

    TAddReplaceAnswer answer;
    if (loaded != 2 && AskForChoice(target)) {
        if (DropDialogs().PanelVisible()) {
            context.Preloaded.reset();
            return;
        }
        TAddReplaceParts parts;
        parts.Current = SimMainServices().CurrentPart() ? SimMainServices().CurrentPart() : board;
        parts.Target = target;
        parts.Source = context.Preloaded.get();
        parts.Board = board;
        parts.Preloaded = true;
        answer = DropDialogs().AskAddOrReplace(parts);
    }
    std::int32_t code = answer.Code;
    if (code == ImportAsNewBoard) {
        context.Preloaded.reset();
        if (open) OpenFileAsBoard(*open, Resolved(files.back()));
        code = -1;
    }
    context.Placement.BackgroundFlags = answer.BackgroundFlags;
    if (code >= 0 && target) code = CheckPageLimit(code, *target);

    if (code >= 0) {
        for (std::size_t j = 0; j < files.size(); ++j) {
            std::string path = files[j];
            if (code != AddToBoard && code != ReplacePicture) {
                if (const std::string shortcut = ShortcutTarget(path); !shortcut.empty()) {
                    path = shortcut;
                    context.Preloaded.reset();
                }
                if (IsPresentationExt(FileExtension(path))) {
                    context.Preloaded.reset();
                    DropPresentation(context, path);
                    break;
                }
            }
            if (j > 0 && code == AddAsBackground && board)
                DrawingModuleServices().InsertBoardPage(board, false, true);
            ImportFileAsParts(context, path, target, code, x, y, false, count);
            if (code == ReplacePart || code == ReplacePicture) break;
        }
    }
    context.Preloaded.reset();
    context.Placement.BackgroundFlags = 0;
}

}  // namespace tallisk
