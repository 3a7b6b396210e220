/*
 * Turns one file on disk into a part and puts it on the board. ImportFileAsParts picks a loader by
 * the extension and by whether the file opens as a board; the loaders here build a part without a
 * parent, and the flag `failed` separates a file that must add nothing from one that falls back to
 * a launcher. A load-only call leaves the part in context.Preloaded, and the next placing call
 * takes it from there. Placing hands the part to AddOrReplaceParts, or to SetCurrentBoard for a
 * new board, and then selects the result while the drawing tools are on.
 */
#include "files/Import.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "files/BoardLock.h"
#include "files/FilePaths.h"
#include "imaging/IcoFile.h"
#include "imaging/Image.h"
#include "kinds/ExeObjData.h"
#include "kinds/ImageObjData.h"
#include "kinds/MetaObjData.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Files.h"
#include "platform/ServiceSlot.h"
#include "tables/TableObjData.h"

namespace tallisk {

TMediaImportServices& MediaImportServices() { return platform::SlotOf<TMediaImportServices>().Get(); }

namespace {

bool IsPicture(const std::string& ext) {
    return ext == ".bmp" || ext == ".dib" || ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The base name without its run of trailing digits; false when it has none.
bool SeriesStem(const std::string& path, std::string& stem) {
    const std::string base = BaseNameOf(path);
    // Walks back over ASCII digits only: "shot07" gives the stem "shot". A name made of digits
    // alone gives an empty stem and still counts as numbered, so "001" and "002" form a series.
    std::size_t end = base.size();
    while (end > 0 && base[end - 1] >= '0' && base[end - 1] <= '9') --end;
    if (end == base.size()) return false;
    stem = base.substr(0, end);
    return true;
}

std::unique_ptr<TObj> NewPart(const std::string& path, std::int8_t kind) {
    return std::make_unique<TObj>(nullptr, BaseNameOf(path), kind, -1);
}

// Loads the files as the pages of one image part, in list order. The first picture fixes the
// part's size and later ones have their canvas brought to it. One unreadable file drops the whole
// part, so the result is either complete or null.
std::unique_ptr<TObj> LoadPictures(const std::vector<std::string>& files, const std::string& path,
                                   const std::string& ext) {
    BeginProgress("ﾌｧｲﾙ読み込み - " + FileNameOf(path), true);
    auto part = NewPart(path, KindImage);
    BeginProgress("画像読み込み中", true);
    const auto count = static_cast<std::int32_t>(files.size());
    for (std::int32_t i = 0; i < count; ++i) {
        TImg image(32, 32);
        UpdateProgress("", -(i * 100 / count));
        if (!LoadPictureFile(image, files[static_cast<std::size_t>(i)], ext)) {
            // Leaves by break, not return, so that the progress display below is still closed.
            part.reset();
            break;
        }
        auto* data = dynamic_cast<TImageObjData*>(part->KindData.get());
        if (!data) {
            part.reset();
            break;
        }
        if (i == 0) {
            part->SetSize(image.Width, image.Height, nullptr);
        } else {
            if (image.Width != part->Width || image.Height != part->Height)
                image.ResizeCanvas(part->Width, part->Height);
            // A new part already has page 0, so only later pictures add one. The image data and
            // the part's PageList must grow together, before SetPageImage addresses page i.
            data->InsertPage(i, -1);
            part->PageList.emplace_back();
            part->AssignPageIds();
        }
        data->SetPageImage(i, &image, nullptr);
    }
    BeginProgress("", false);
    return part;
}

// Reads the file twice: the style source has to be known before the final import, and it depends
// on the first visible character of the text.
std::unique_ptr<TObj> LoadText(TImportContext& context, const std::string& path) {
    BeginProgress("ﾌｧｲﾙ読み込み - " + FileNameOf(path), true);
    std::u16string first;
    {
        TObj scratch(nullptr, "Text", KindText, -1);
        if (auto* text = dynamic_cast<TTextObjData*>(scratch.KindData.get())) {
            text->ImportText(path, nullptr, 1000);
            first = text->GetText();
        }
    }
    // Skips blanks and control characters. "  Hello" stops at "H" and gives style 1, "設定" lies
    // above 0x7F and gives -1, and a text with nothing visible counts as ASCII.
    const auto start = std::find_if(first.begin(), first.end(), [](char16_t c) { return c > u' '; });
    const std::int32_t style = start == first.end() || *start <= 0x7F ? 1 : -1;
    TObj* stylePart = DrawingModuleServices().FindTextStyleSource(context.Placement.Board, style, nullptr);
    auto part = NewPart(path, KindText);
    if (auto* text = dynamic_cast<TTextObjData*>(part->KindData.get()))
        text->ImportText(path, stylePart, 1000);
    return part;
}

// A table part holding the comma-separated file: 100 pixels a column, 31.25 a row.
std::unique_ptr<TObj> LoadCsv(const std::string& path) {
    auto part = NewPart(path, KindTable);
    part->Memo =
        "上下のﾄﾞﾗｯｸﾞで表の値が変化します。左右のﾄﾞﾗｯｸﾞで上下の変化量が変わります。ﾏｳｽｶｰｿﾙが枠上にある時はｷｰﾎ"
        "ﾞｰﾄﾞか"
        "らの入力も可能です。";
    ProgServices().CompileObject(*part, true);
    if (auto* table = dynamic_cast<TTableObjData*>(part->KindData.get())) {
        table->ImportCsvFile(path, 0, 0, "");
        // Read values show on plain lines.
        table->ClearTableLineTypes();
        // Multiplies before dividing to keep the quarter pixels until the end: 3 rows give 7500 /
        // 80 = 93, while 31 a row would give 93 only by chance and 124 instead of 125 for 4 rows.
        part->SetSize(table->colcount * 8000 / 80, table->rowcount * 2500 / 80, nullptr);
    }
    return part;
}

// An icon (or a bitmap named as one) as a picture with its transparency; null after the error box.
std::unique_ptr<TObj> LoadIcon(const std::string& path) {
    const std::unique_ptr<TImg> image = LoadIconPicture(path);
    if (!image) {
        ShowErrorBox("ICOﾌｧｲﾙ\r" + path + "\rの読み込みｴﾗｰが発生しました。");
        return nullptr;
    }
    auto part = NewPart(path, KindImage);
    part->SetSize(image->Width, image->Height, nullptr);
    if (auto* data = dynamic_cast<TImageObjData*>(part->KindData.get()))
        data->SetPageImage(0, image.get(), nullptr);
    return part;
}

// A metafile illustration at the picture's own size; null after the error box, so that no empty
// part is added for a file that holds no picture.
std::unique_ptr<TObj> LoadMetafilePart(const std::string& path, const std::string& ext) {
    auto part = NewPart(path, KindWmf);
    auto* meta = dynamic_cast<TWMFObjData*>(part->KindData.get());
    // A part whose data is no metafile object takes the same way out as an unreadable file: the
    // error box and null.
    if (meta && meta->LoadMetafile(path, 0, 0)) return part;
    ShowErrorBox((ext == ".emf" ? "EMFﾌｧｲﾙ\r" : "WMFﾌｧｲﾙ\r") + path + "\rの読み込みｴﾗｰが発生しました。");
    return nullptr;
}

// A launcher that opens the file.
std::unique_ptr<TObj> NewLauncher(const std::string& path) {
    auto part = NewPart(path, KindExe);
    if (auto* exe = dynamic_cast<TExeObjData*>(part->KindData.get())) exe->SetTarget(path, "");
    ProgServices().CompileObject(*part, true);
    return part;
}

// Takes the sound the media reader made of a file; false when it neither made one nor refused it.
bool TakeSound(TMediaImportServices::Result sound, std::unique_ptr<TObj>& part, bool& failed) {
    // Called inside the condition of the import chain. A true result ends the chain there, with a
    // part or with `failed` set; a false one leaves `part` null and lets the file go on to the
    // next branch.
    part = std::move(sound.Part);
    failed = sound.Refused;
    return part || failed;
}

// These types become launchers at once, without being offered to the movie importer first, which
// gets the other extensions that no branch claims.
bool IsLauncherFile(const std::string& ext) {
    return ext == ".exe" || ext == ".lnk" || ext == ".url" || ext == ".html" || ext == ".htm";
}

}  // namespace

std::unique_ptr<TObj> NewGifPart(const std::string& name, const std::string& path) {
    auto part = std::make_unique<TObj>(nullptr, name, KindImage, -1);
    if (TImageObjData::LoadAnimatedGif(*part, path) != 0) return part;
    ShowErrorBox("GIFﾌｧｲﾙ\r" + path + "\rの読み込みｴﾗｰが発生しました。");
    return nullptr;
}

// A part without a container carries no options and therefore forbids nothing.
bool ForbidsImport(const TObj& board) {
    // Bit 28 of the board options in the container header.
    return board.PFile && (board.PFile->Header.BoardOptions() & (1u << 28)) != 0;
}

// Scales the longer side to at most 254 plus the frame and derives the other side from it. 800 x
// 600 gives tw = 256 and th = 254 * 600 / 800 = 190. A very flat page such as 1000 x 2 gives th =
// 0, which callers must treat as no icon, just like the 0 x 0 returned for an empty page.
void LinkIconSize(std::int32_t w, std::int32_t h, std::int32_t& tw, std::int32_t& th) {
    tw = th = 0;
    if (w <= 0 || h <= 0) return;
    if (w > h) {
        tw = std::min(w + 2, 256);
        th = (tw - 2) * h / w;
    } else {
        th = std::min(h + 2, 256);
        tw = (th - 2) * w / h;
    }
}

TObj* MakeLinkIcon(TImportContext& context, TObj& placed, const std::string& path) {
    TObj* board = context.Placement.Board;
    if (!board) return nullptr;
    // Size, position and page picture are taken while `placed` is still on the board. After
    // RemoveFromParent below it is not touched again, and the returns for a missing board or an
    // empty icon come before that, so they leave it in place.
    const std::int32_t w = placed.Width, h = placed.Height;
    const auto x = static_cast<std::int32_t>(placed.X), y = static_cast<std::int32_t>(placed.Y);
    std::int32_t tw = 0, th = 0;
    LinkIconSize(w, h, tw, th);
    if (tw <= 0 || th <= 0) return nullptr;
    // The rectangle is centred on the origin. The second half is written as tw - tw / 2 so that
    // odd sizes keep their full width: 101 runs from -50 to 51.
    TImg thumbnail(IntRect{-(tw / 2), -(th / 2), tw - tw / 2, th - th / 2});
    thumbnail.Fill(0);
    // The two pixels taken off each side length leave room for the frame: a page 800 wide in an
    // icon 256 wide is drawn at 254 / 800.
    placed.RenderPage(&placed, thumbnail, -1.0, static_cast<double>(tw - 2) / w,
                      static_cast<double>(th - 2) / h);
    placed.RemoveFromParent(-1, nullptr);

    auto* link = new TObj(board, BaseNameOf(path), KindExe, 0x8000);
    auto* exe = dynamic_cast<TExeObjData*>(link->KindData.get());
    if (exe) exe->SetTarget(path, context.DropName);
    ProgServices().CompileObject(*link, true);
    link->SetSize(tw, th, nullptr);
    link->SetX(x);
    link->SetY(y);
    if (exe) exe->AddShortcutMark(&thumbnail);
    // Y points up, so the label's centre goes below the icon by half of both heights. An icon 190
    // high with a label 20 high gives -(95 + 10) = -105, where the two edges touch.
    for (const auto& child : link->Children)
        if (child->Kind == KindText) child->SetY(-(link->Height / 2 + child->Height / 2));
    if (exe && context.Placement.BackgroundFlags != 0) {
        // Works on the picture read back from the launcher, after the link mark was added, and has
        // to store the result again with SetImage. Without a container the key colour is white.
        std::unique_ptr<TImg> icon = exe->LoadImage(IntRect{0, 0, tw, th});
        if (icon) {
            const std::uint32_t key = board->PFile ? board->PFile->Header.BackgroundColor() : 0xFFFFFF;
            icon->RemoveBackground(context.Placement.BackgroundFlags, key);
            exe->SetImage(icon.get());
        }
    }
    return link;
}

bool FindNumberedImageSequence(const TImportContext& context, const std::string& path,
                               std::vector<std::string>& list) {
    // Set before any check, so that each return of false leaves a list that can be loaded: the
    // given file alone.
    list.assign(1, path);
    const std::string ext = FileExtension(path);
    std::string stem;
    if (!IsPicture(ext) || !SeriesStem(path, stem)) return false;
    std::vector<std::string> found;
    std::error_code error;
    const std::string folder = FolderOf(path);
    // With the error code argument a folder that cannot be opened yields an empty loop instead of
    // an exception, and the size check below then answers false.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string otherStem;
        // The extension has to be equal, so ".jpg" and ".jpeg" files never mix in one series. Gaps
        // in the numbers are accepted.
        if (FileExtension(name) != ext || !SeriesStem(name, otherStem) ||
            !EqualsIgnoringCase(otherStem, stem))
            continue;
        found.push_back(folder + "/" + name);
    }
    if (found.size() < 2) return false;
    // Length goes before text so that "shot9" comes before "shot10"; plain text order would swap
    // them.
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return CompareByLengthThenText(a, b) < 0; });
    bool take;
    // A remembered answer replaces the question: 1 means the single file, anything above 1 the
    // whole series.
    if (context.RememberedSeriesCount != 0) {
        take = context.RememberedSeriesCount > 1;
    } else {
        take =
            AskYesNo("フォルダ内に連番画像が見つかりました。\r\r[ " + FileNameOf(found[0]) + " , " +
                     FileNameOf(found[1]) +
                     " ... ]\r\r連番画像をまとめて読み込みますか？\rいいえを選ぶと１枚だけを読み込みます。");
    }
    if (!take) return false;
    // The series starts at its first file, even when `path` names one from the middle.
    list = std::move(found);
    return true;
}

std::int32_t ImportFileAsParts(TImportContext& context, const std::string& path, TObj* target,
                               std::int32_t code, std::int32_t x, std::int32_t y, bool loadOnly,
                               std::int32_t sequenceCount) {
    SetWaitCursor(nullptr, true);
    std::string ext = FileExtension(path);
    std::unique_ptr<TObj> part;
    bool failed = false;
    bool hadStream = false;
    bool boardDocument = false;

    if (!loadOnly && context.Preloaded) {
        // The path is not compared with the file the part came from, so the caller has to pass the
        // same one. The move empties Preloaded, and a later import reads its file again.
        part = std::move(context.Preloaded);
    } else {
        std::unique_ptr<TObj> board;
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".bhn" || ext == ".qzr" || IsProgramFile(path)) {
            // A JPEG can carry a board, so it is tried as one first. If it holds none, or its
            // board forbids the import, it goes on as a plain picture.
            board = std::make_unique<TObj>(path);
            if (board->Kind == 0 || !board->PFile) {
                board.reset();
                // With the extension cleared no later branch matches, not even the movie importer,
                // and the file ends as a launcher.
                if (ext == ".bhn" || ext == ".qzr") ext.clear();
                if (LastOpenResult == 4) failed = true;
            } else if (ForbidsImport(*board)) {
                board.reset();
                if (ext == ".bhn" || ext == ".qzr") ext.clear();
            }
        }
        if (failed) {
            // The container has told the user that the file is in use.
        } else if (board) {
            boardDocument = true;
            BeginProgress("ﾌｧｲﾙ読み込み - " + FileNameOf(path), true);
            // A board that stays locked counts as failed, so it does not become a launcher either.
            if (UnlockBoard(*board))
                part = std::move(board);
            else
                failed = true;
        } else if (IsPicture(ext)) {
            std::vector<std::string> files;
            if (sequenceCount == 1)
                FindNumberedImageSequence(context, path, files);
            else
                files.assign(1, path);
            part = LoadPictures(files, path, ext);
            failed = !part;
        } else if (ext == ".ico") {
            part = LoadIcon(path);
            failed = !part;
        } else if (ext == ".wmf" || ext == ".emf") {
            part = LoadMetafilePart(path, ext);
            failed = !part;
        } else if (ext == ".gif") {
            part = NewGifPart(BaseNameOf(path), path);
            failed = !part;
        } else if (ext == ".txt" || ext == ".rtf") {
            part = LoadText(context, path);
        } else if (ext == ".csv") {
            part = LoadCsv(path);
        } else if (IsLauncherFile(ext)) {
            part = NewLauncher(path);
        } else if (ext == ".mid") {
            TMediaImportServices::Result midi = MediaImportServices().ImportMidi(path);
            part = std::move(midi.Part);
            // A MIDI file that gave no part but was not refused leaves `failed` false and becomes
            // a launcher below.
            failed = midi.Refused;
        } else if (ext == ".wav" && TakeSound(MediaImportServices().ImportSound(path), part, failed)) {
            // A WAV file that our reader does not take goes on to the movie importer; a damaged
            // one was reported and adds nothing.
        } else if (!ext.empty()) {
            BeginProgress("", false);
            TMediaImportServices::Result movie = MediaImportServices().ImportMovie(path);
            hadStream = movie.HadStream;
            part = std::move(movie.Part);
            if (part) {
                TObj* board0 = context.Placement.Board;
                part->Local = false;
                // Movies larger than the board are shrunk to fit, each axis on its own: 1600 x 900
                // on a board of 800 x 600 gets the scales 0.5 and 0.667. Smaller ones keep their
                // size.
                part->SetPagePos(0);
                if (board0 && part->Width > board0->Width)
                    part->SetScaleX(static_cast<double>(board0->Width) / part->Width);
                if (board0 && part->Height > board0->Height)
                    part->SetScaleY(static_cast<double>(board0->Height) / part->Height);
                if ((part->Kind == KindImage || part->Kind == KindImage8) && part->PageCount() > 1) {
                    TObj::UpdatePageControls(*part, true, false, nullptr);
                    part->SetAnimCount(1);
                }
            }
        }
        // What nothing else could read opens as a file from a launcher.
        if (!part && !failed) part = NewLauncher(path);
    }

    if (loadOnly) {
        // Preloaded is overwritten even after a failure, then with null. The return value does not
        // show this, so a caller has to look at Preloaded itself.
        if (failed) part.reset();
        context.Preloaded = std::move(part);
        BeginProgress("", false);
        SetWaitCursor(nullptr, false);
        return hadStream ? 2 : 1;
    }

    TObj* placed = nullptr;
    if (!failed && part) {
        if (code == AddToBoard) {
            // The low four bits hold the drag mode. A part that brings a mode of its own keeps it.
            if ((part->Settings.Bytes[6] & 0x0F) == 0) part->SetMouseDragMode(4, nullptr);
        } else if (code == ImportTakeDragMode) {
            if (target) part->SetMouseDragMode(target->Settings.Bytes[6] & 0x0F, nullptr);
        } else if (code == ImportAsPage) {
            TObj* pages = target ? target : context.Placement.Board;
            // Exactly 1000 pages still pass, so the last page that can be added this way is number
            // 1001.
            if (pages && pages->PageCount() > 1000) {
                ShowInfoBox("すでにページ数が1000を超えているため追加出来ません。");
                failed = true;
            }
        }
        if (!failed && code == ImportAsNewBoard) {
            if (context.SetCurrentBoard) context.SetCurrentBoard(std::move(part));
        } else if (!failed) {
            // AddOrReplaceParts only borrows the part, which is freed below. `placed` is used
            // after that point and must not be the same object.
            placed = AddOrReplaceParts(context.Placement, part.get(), target, code, x, y);
            if (placed && code == AddWithShortcutMark && boardDocument)
                placed = MakeLinkIcon(context, *placed, path);
        }
    }
    part.reset();
    BeginProgress("", false);
    SetWaitCursor(nullptr, false);

    if (DrawingToolsOn && !failed) {
        if (placed) {
            // Background parts are never selected. When nothing was placed, the selection goes to
            // the target, unless that is the board itself.
            if (!IsBackgroundPart(*placed)) SimMainServices().SelectRunObject(placed);
        } else if (target && target != context.Placement.Board) {
            SimMainServices().SelectRunObject(target);
        }
    }
    // Also returned when the import failed, so 0 does not prove that a part was added.
    return 0;
}

}  // namespace tallisk
