#include "files/DropList.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "board/BoardNeighbours.h"
#include "board/QzExe.h"
#include "board/SettingsFiles.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/Shortcutfile.h"
#include "container/File.h"
#include "files/AddOrReplace.h"
#include "files/DropDialogs.h"
#include "files/FilePaths.h"
#include "files/Open.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/ImageObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"

namespace tallisk {

namespace {

// Bit 5 of the settings' second flag word: files dropped from outside are not added without asking.
constexpr std::int32_t AskForDroppedFiles = 1 << 5;
constexpr std::int32_t ReplacePicture = 109;
constexpr std::int32_t ReplacePart = 106;

constexpr std::int32_t CommandImportDrops = 11;
// A part made from a drop starts its script when the board runs.
constexpr std::uint8_t kRunAtStart = 0x10;

bool IsSpecial(const std::string& entry) { return entry.find('*') != std::string::npos; }

// The dropped picture as an image part, every pixel opaque; null without a picture.
std::unique_ptr<TObj> DroppedPicturePart(const TImportContext& context) {
    const TImg* picture = context.DropPicture.get();
    if (!picture || !picture->HasBuffer()) return nullptr;
    auto part =
        std::make_unique<TObj>(nullptr, context.DropName.empty() ? "Image" : context.DropName, KindImage, -1);
    TImg image(IntRect{0, 0, picture->Width, picture->Height});
    if (!image.HasBuffer()) return nullptr;
    for (std::int32_t y = 0; y < image.Height; ++y) {
        const std::uint32_t* from = picture->Row(y);
        std::uint32_t* to = image.Row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) to[x] = from[x] | 0xFF000000u;
    }
    part->SetSize(image.Width, image.Height, nullptr);
    if (auto* data = dynamic_cast<TImageObjData*>(part->KindData.get()))
        data->SetPageImage(0, &image, nullptr);
    return part;
}

// A dropped link: the downloaded picture, else a launcher of the link.
std::unique_ptr<TObj> DroppedLinkPart(TImportContext& context, const std::string& url) {
    if (std::unique_ptr<TObj> part = ImportUrl(url)) return part;
    const std::string& name = context.DropName;
    auto part = std::make_unique<TObj>(nullptr, name.empty() ? "Link" : name, KindExe, -1);
    if (auto* exe = dynamic_cast<TExeObjData*>(part->KindData.get())) exe->SetTarget(url, name);
    return part;
}

// The part of a special entry of the drop list; null when it makes none.
std::unique_ptr<TObj> SpecialPart(TImportContext& context, const std::string& entry) {
    std::unique_ptr<TObj> part;
    if (entry == kDropPictureEntry && context.DropPicture) {
        part = DroppedPicturePart(context);
    } else if (entry.rfind(kDropUrlPrefix, 0) == 0) {
        part = DroppedLinkPart(context, entry.substr(2));
    } else if (entry.size() >= 2) {
        part = std::make_unique<TObj>(nullptr, "Text", KindText, -1);
        part->SetText(entry.substr(2));
    }
    if (!part) return nullptr;
    part->Settings.RunFlags() |= kRunAtStart;
    ProgServices().CompileObject(*part, false);
    ProgServices().RecompileReferrers(*part);
    return part;
}

// The first entry made into the pre-loaded part; as ImportFileAsParts' load-only result.
std::int32_t Preload(TImportContext& context, const std::string& entry, TObj* target, std::int32_t x,
                     std::int32_t y, std::int32_t count) {
    context.Preloaded.reset();
    if (!IsSpecial(entry)) return ImportFileAsParts(context, entry, target, AddToBoard, x, y, true, count);
    context.Preloaded = SpecialPart(context, entry);
    return 1;
}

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

// The drop's name and picture last until its list is processed.
void ForgetDrop(TImportContext& context) {
    context.DropName.clear();
    context.DropPicture.reset();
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
    if (files.empty() || DropPresentationOrSettings(context, files)) return ForgetDrop(context);
    TObj* board = context.Placement.Board;
    if (!target) target = board;
    const auto count = static_cast<std::int32_t>(files.size());
    context.Placement.BackgroundFlags = 0;
    const std::int32_t loaded = Preload(context, files.front(), target, x, y, count);
    if (!context.Preloaded) return ForgetDrop(context);

    TAddReplaceAnswer answer;
    if (loaded != 2 && AskForChoice(target)) {
        if (DropDialogs().PanelVisible()) {
            context.Preloaded.reset();
            return ForgetDrop(context);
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
    // A dropped picture, link or text has no file to open: its part itself becomes the board.
    if (code == ImportAsNewBoard && !IsSpecial(files.back())) {
        context.Preloaded.reset();
        if (open) OpenFileAsBoard(*open, Resolved(files.back()));
        code = -1;
    }
    context.Placement.BackgroundFlags = answer.BackgroundFlags;
    if (code >= 0 && target) code = CheckPageLimit(code, *target);

    if (code >= 0) {
        for (std::size_t j = 0; j < files.size(); ++j) {
            std::string path = files[j];
            const bool special = IsSpecial(path);
            if (!special && code != AddToBoard && code != ReplacePicture) {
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
            // A special entry is never read as a file: its part is made anew when it is gone.
            if (special && !context.Preloaded) context.Preloaded = SpecialPart(context, path);
            if (!special || context.Preloaded)
                ImportFileAsParts(context, path, target, code, x, y, false, count);
            if (code == ReplacePart || code == ReplacePicture || code == ImportAsNewBoard) break;
        }
    }
    context.Preloaded.reset();
    context.Placement.BackgroundFlags = 0;
    ForgetDrop(context);
}

std::string DragOutFileName(const TObj& part, const std::string& documentPath, std::int32_t month,
                            std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%02d%02d_%02d%02d%02d.jpeg", month, day, hour, minute, second);
    std::string base = part.Parent ? std::string() : BaseNameOf(documentPath);
    if (base.empty()) base = part.Name;
    // The name is a file name in the drag's own folder, never a path.
    for (char& c : base)
        if (c == '/') c = '_';
    return base + stamp;
}

bool QueueForeignDrop(TImportContext& import, TOpenContext& open, TForeignDrop drop) {
    std::string entry;
    if (drop.Picture && drop.Picture->HasBuffer())
        entry = kDropPictureEntry;
    else if (!drop.Url.empty())
        entry = kDropUrlPrefix + drop.Url;
    else if (!drop.Text.empty())
        entry = kDropTextPrefix + drop.Text;
    if (entry.empty() || !open.PendingDrops) return false;
    import.Placement.BackgroundFlags = 0;
    import.DropName = std::move(drop.Name);
    import.DropPicture = entry == kDropPictureEntry ? std::move(drop.Picture) : nullptr;
    *open.PendingDrops = {entry};
    PostBoardCommand(CommandImportDrops);
    return true;
}

namespace {

// A slot past the last page: blank pages up to it, after the last one.  False when no page could
// be added.
bool GrowToPage(TObj& board, std::int32_t page) {
    if (page < board.PageCount()) return true;
    const std::int32_t last = board.PageCount() - 1;
    if (board.CurPage != last) board.ChangePagePos(nullptr, -1, last);
    while (page >= board.PageCount()) {
        const std::int32_t before = board.PageCount();
        DrawingModuleServices().InsertBoardPage(&board, false, true);
        if (board.PageCount() == before) return false;
    }
    return true;
}

}  // namespace

void ProcessPageListDrop(TImportContext& context, const std::vector<std::string>& entries, std::int32_t page,
                         std::int32_t x, std::int32_t y) {
    TObj* board = context.Placement.Board;
    if (!board || page < 0 || page >= 1000) return ForgetDrop(context);
    std::vector<std::string> files;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(files),
                 [](const std::string& entry) { return !entry.empty(); });
    if (files.empty()) return ForgetDrop(context);
    if (!GrowToPage(*board, page)) return ForgetDrop(context);
    for (const std::string& entry : files) {
        context.Preloaded.reset();
        if (IsSpecial(entry))
            context.Preloaded = SpecialPart(context, entry);
        else
            ImportFileAsParts(context, entry, board, AddToBoard, x, y, true, 1);
        std::unique_ptr<TObj> part = std::move(context.Preloaded);
        if (!part) continue;
        auto* copy = new TObj(board, *part, true, page);
        if (board->CurPage == page) {
            copy->SetX(x);
            copy->SetY(-y);
        } else if (TPlacement* placement = copy->FindPlacement(page)) {
            placement->X = x;
            placement->Y = -y;
        }
        part.reset();
        ChangeHub().NotifyObjReplaced(nullptr, copy, page, nullptr);
        ChangeHub().EndUndoStep();
    }
    PageListServices().InvalidatePage(page);
    ForgetDrop(context);
}

TObj* DropDraggedPart(TImportContext& context, TObj& dragged, TObj* target, std::int32_t x, std::int32_t y,
                      bool& miniPanel) {
    miniPanel = false;
    TObj* board = context.Placement.Board;
    if (!board) return nullptr;
    if (!target) target = board;
    TObj* source = &dragged;
    TObj* focus = SimMainServices().FocusPart();
    if (source == board && target != board) {
        // The page dropped onto a part: the part goes onto the page.
        source = target;
        target = board;
    } else if (source == board && focus && focus != board && board->ContainsPart(focus)) {
        source = target = focus;
    }
    if (DropDialogs().PanelVisible()) return nullptr;
    // A part let go over the board it came from stays where its drag left it.
    if (target == board) {
        miniPanel = true;
        return nullptr;
    }
    TAddReplaceParts parts;
    parts.Current = SimMainServices().CurrentPart() ? SimMainServices().CurrentPart() : board;
    parts.Target = target;
    parts.Source = source;
    parts.Board = board;
    const TAddReplaceAnswer answer = DropDialogs().AskAddOrReplace(parts);
    std::int32_t code = BoardPartCommands().RunObjMenuCommand(source, answer.Code, answer.Code);
    if (code >= 0) code = CheckPageLimit(code, *target);
    if (code < 0 || !board->ContainsPart(source) || !(target == board || board->ContainsPart(target)))
        return nullptr;
    context.Placement.BackgroundFlags = answer.BackgroundFlags;
    context.Placement.DragFromMainWindow = true;
    TObj* made = AddOrReplaceParts(context.Placement, source, target, code, x, y);
    context.Placement.BackgroundFlags = 0;
    context.Placement.DragFromMainWindow = false;
    // The dragged part moved: where a new part stands for it now, it leaves its old place.
    if (made && made != source && made != target && source != target && source != board &&
        board->ContainsPart(source) && !source->ContainsPart(made))
        source->RemoveFromParent(-1, nullptr);
    BeginProgress("", false);
    if (DrawingToolsOn) SimMainServices().SelectRunObject(made ? made : target);
    return made;
}

void DropDraggedPartOnPage(TImportContext& context, TObj& dragged, std::int32_t page, std::int32_t x,
                           std::int32_t y) {
    TObj* board = context.Placement.Board;
    if (!board || page < 0 || page >= 1000) return;
    if (&dragged == board) {
        // The shown page goes there as a copy; past the last page it is added at the end.
        if (!QzExeDM || QzExeDM->Board != board) return;
        const std::int32_t to = std::min(page, board->PageCount());
        const std::int32_t before = board->PageCount();
        QzExeDM->InsertBoardPage(board, true, true);
        if (board->PageCount() == before) return;
        if (board->CurPage != to) QzExeDM->MoveBoardPage(false, to);
        PageListServices().InvalidatePage(-1);
        BeginProgress("", false);
        return;
    }
    if (!board->ContainsPart(&dragged) || !GrowToPage(*board, page)) return;
    if (dragged.Parent == board && !dragged.FindPlacement(page)) {
        // Shown on one more page: the same part, placed where it was let go.
        ChangeHub().RecordParentChildUndo(dragged, nullptr);
        TPlacement look;
        look.Child = &dragged;
        look.Alpha = static_cast<std::int16_t>(dragged.Alpha);
        look.TargetPage = static_cast<std::int16_t>(dragged.TargetPage());
        look.X = x;
        look.Y = -y;
        look.ScaleX = dragged.GetScaleX();
        look.ScaleY = dragged.GetScaleY();
        look.Angle = dragged.Angle;
        look.PagePos = dragged.PagePos;
        board->PageList[static_cast<std::size_t>(page)].Placements.push_back(std::make_unique<TPlacement>(look));
        if (board->CurPage == page) board->ApplyPage(2, nullptr);
        ChangeHub().NotifyParentChildChanged(dragged, nullptr);
    } else {
        auto* copy = new TObj(board, dragged, true, page);
        if (board->CurPage == page) {
            copy->SetX(x);
            copy->SetY(-y);
        }
        if (TPlacement* placement = copy->FindPlacement(page)) {
            placement->Alpha = static_cast<std::int16_t>(copy->Alpha);
            placement->X = x;
            placement->Y = -y;
            placement->ScaleX = copy->GetScaleX();
            placement->ScaleY = copy->GetScaleY();
            placement->Angle = copy->Angle;
            placement->PagePos = copy->PagePos;
        }
        ChangeHub().NotifyObjReplaced(nullptr, copy, page, nullptr);
    }
    ChangeHub().EndUndoStep();
    PageListServices().InvalidatePage(page);
    BeginProgress("", false);
}

}  // namespace tallisk
