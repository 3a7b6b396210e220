// Saving a board: the root part brings every part's data into its container, writes the part
// tree, the settings and the icon, and hands the container to one of the writers.
#include "parts/ObjSave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "common/FileCopy.h"
#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/ImageBoard.h"
#include "container/MemoryStream.h"
#include "container/PFile.h"
#include "container/VFile.h"
#include "imaging/Image.h"
#include "imaging/Jpeg.h"
#include "parts/Obj.h"
#include "parts/ObjInternal.h"
#include "parts/ObjRender.h"
#include "parts/Services.h"
#include "platform/ServiceSlot.h"

namespace tallisk {

namespace {

constexpr char kSaveError[] = "ファイルの保存エラーが発生しました。";
// The preview of an image board is at most this many pixels on its longer side.
constexpr double kPreviewSide = 512;

bool EncodeJpegForContainers(const TPreviewPicture& picture, std::int32_t quality,
                             std::vector<std::uint8_t>& out) {
    TImg image(picture.Width, picture.Height);
    if (!image.HasBuffer()) return false;
    std::memcpy(image.Pixels.get(), picture.Pixels,
                static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) * 4);
    return EncodeJpeg(image, quality, out);
}

// The container writers encode pictures through the image module.
void InstallJpegEncoder() {
    if (!JpegEncoder()) SetJpegEncoder(EncodeJpegForContainers);
}

std::uint32_t OpaqueBackground(const TObj& root) {
    return 0xFF000000u | (root.PFile ? root.PFile->Header.BackgroundColor() & 0xFFFFFFu : 0xFFFFFFu);
}

bool IsOwnFile(const TObj& root, const std::string& path) {
    const std::string& current = root.PFile->CurrentPath;
    return !current.empty() && (EqualsIgnoringCase(path, current) || IsSameFile(path, current));
}

// Holds what a save changes for its duration and puts it back however the save ends.
class SaveScope {
public:
    SaveScope() = default;
    ~SaveScope() {
        if (nesting_) --WorkNesting;
        if (waitCursor_) {
            SetWaitCursor(nullptr, false);
            ResumeMessagePump();
        }
        if (selectionKept_) SimMainServices().SelectRunObject(selected_);
    }
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

    // The run engine's selected part is put aside for the save and selected again afterwards.
    void KeepSelection() {
        selected_ = SimMainServices().FocusPart();
        selectionKept_ = true;
        SimMainServices().SelectRunObject(nullptr);
    }
    void WaitCursor() {
        SetWaitCursor(nullptr, true);
        SuppressMessagePump();
        waitCursor_ = true;
    }
    void RaiseNesting() {
        if (!nesting_) ++WorkNesting;
        nesting_ = true;
    }

private:
    bool waitCursor_ = false;
    bool nesting_ = false;
    bool selectionKept_ = false;
    TObj* selected_ = nullptr;
};

void StopRecordingsAndCards(TObj& part) {
    part.ResetRecordingsOnPage(false);
    SimMainServices().ResetAllCards();
}

// An existing target must open for writing now.
bool WritableOrReport(const std::string& path) {
    if (!platform::FileExists(path)) return true;
    platform::File probe = platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::Read,
                                                platform::Disposition::OpenExisting);
    if (probe.IsOpen()) return true;
    ShowErrorBox("ﾌｧｲﾙを書き込みﾓｰﾄﾞで開けません。\r\r" + path + "\r");
    return false;
}

bool IsReadOnlyFile(const std::string& path) {
    if (path.empty() || !platform::FileExists(path)) return false;
    platform::FileError error = platform::FileError::None;
    platform::File probe =
        platform::File::Open(path, platform::Access::ReadWrite, platform::ShareMode::ReadWrite,
                             platform::Disposition::OpenExisting, &error);
    return !probe.IsOpen() && error == platform::FileError::AccessDenied;
}

void WriteLayersAndSettings(TObj& root) {
    if (!DrawingToolsOn || !root.PFile) return;
    TDrawingModuleServices& module = DrawingModuleServices();
    if (module.AttachedBoard() == &root) {
        module.FlushLayers();
        module.WriteExeConfig(nullptr);
    } else {
        TVFile settings(root.PFile.get(), "QzExeConfig.dat");
        module.WriteExeConfig(&settings);
    }
}

void StoreIcon(TObj& root) {
    TImg icon(32, 32);
    icon.Fill(OpaqueBackground(root));
    root.RenderPageToImage(icon, -1);
    std::uint8_t bytes[kIcon256Bytes];
    if (icon.EncodeIcon256(bytes)) root.PFile->SetIcon(bytes);
}

// The board's current page at `scale`, on its background, with its pen layer; the preview of an
// image board is at most 512 pixels on its longer side.
std::unique_ptr<TImg> RenderBoardPicture(TObj& root, bool preview) {
    const IntRect bounds = root.GetBoundsRect(&root, 1.0, nullptr);
    std::int64_t width = bounds.Width();
    std::int64_t height = bounds.Height();
    double scale = 1.0;
    const std::int64_t longer = std::max(width, height);
    if (preview && longer > kPreviewSide) {
        scale = kPreviewSide / static_cast<double>(longer);
        width = std::llround(static_cast<double>(width) * scale);
        height = std::llround(static_cast<double>(height) * scale);
    }
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
    auto image = std::make_unique<TImg>(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (!image->HasBuffer()) return nullptr;
    image->Fill(OpaqueBackground(root));
    root.RenderPage(&root, *image, -1, scale, scale);
    return image;
}

// Brings the pictures up to date, drops what can be rebuilt and, with a recompression quality,
// lets the kind data set their pictures aside under ':' names and write recompressed copies.
// A failure while dropping skips the rest of the preparation; the part tree and the writer still
// run.  False when a recompressed copy could not be made: written now, the file would lack
// that picture, so the save must fail.
bool PrepareData(TObj& root, std::int32_t quality, std::vector<std::string>& setAside) {
    try {
        root.DropImageCaches();
        root.PFile->PurgeCaches();
        root.PFile->RemoveEmptyFiles();
    } catch (...) {
        return true;
    }
    if (quality == -1) return true;
    try {
        return root.FlushKindData(quality, setAside);
    } catch (...) {
        return false;
    }
}

// The result of a save whose data could not be prepared: nothing was written.
constexpr std::int32_t kNotWritten = 1;

void WritePartTree(TObj& root) {
    TVFile tree(root.PFile.get(), "/");
    tree.Clear();
    const std::int32_t count = root.AssignSerialIds(0);
    root.PFile->IdCount = count;
    tree.WriteInt(count);
    root.Write(tree);
}

// The recompressed copies were only for the file: memory keeps the pictures set aside.
void RestoreSetAside(TPFile& pfile, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!pfile.HasFile(":" + name)) continue;
        {
            TVFile copy(&pfile, name);
            copy.Clear();
        }
        pfile.RenameFile(":" + name, name);
    }
}

TPreviewPicture PictureOf(const TImg* image) {
    if (!image) return {};
    return TPreviewPicture{image->Pixels.get(), image->Width, image->Height};
}

// Writes with the board's option word put back afterwards.  `whole` tells whether the save
// reached the disk without a failed block write: only such a save clears the change flags.
template <typename Writer>
std::int32_t CallWriter(TObj& root, bool& whole, Writer&& writer) {
    TPFile& pfile = *root.PFile;
    const std::uint32_t options = pfile.Header.BoardOptions();
    const int errors = pfile.WriteErrorCount;
    const std::int32_t result = writer(pfile);
    pfile.Header.SetBoardOptions(options);
    whole = result == 0 && pfile.WriteErrorCount == errors;
    return result;
}

}  // namespace

std::int32_t RecompressQuality(std::uint32_t saveOptions) {
    if (!(saveOptions & 0x10000u)) return -1;
    return std::max(0, 100 - 5 * static_cast<std::int32_t>(saveOptions & 0xFFu));
}

std::int32_t TObj::SaveDocument(const std::string& path, bool fast, std::int32_t quality) {
    if (!PFile) {
        ShowErrorBox("Obj Save No PFile");
        return 1;
    }
    StopRecordingsAndCards(*this);
    const std::string target = path.empty() ? PFile->CurrentPath : path;
    if (!EqualsIgnoringCase(target, PFile->CurrentPath)) fast = false;
    if (IsReadOnlyFile(target)) {
        ShowInfoBox(
            "このﾌｧｲﾙは、書込み禁止なので保存出来ません。\r名前を付けて保存で別のﾌｧｲﾙに保存して下さい。\r\r" +
            PFile->CurrentPath);
        return 2;
    }
    std::int32_t result = 0;
    bool playersStopped = false;
    {
        SaveScope scope;
        scope.RaiseNesting();
        playersStopped = ChangeHub().StopAllPlayers();
        if (PFile->ContainerVersion != 1000) fast = false;
        scope.KeepSelection();
        const bool ownProgress = !IsProgressRunning();
        if (ownProgress) {
            const std::string caption = (fast ? "高速保存中 - " : "保存中 - ") + Name;
            BeginProgress(caption, false);
            UpdateProgress(caption, -1);
        }
        ChangeHub().StopRecordersIn(*this, target);
        WriteLayersAndSettings(*this);
        StoreIcon(*this);
        if (quality != -1) {
            try {
                CompressImageData(quality);
                PFile->PurgeCaches();
                PFile->RemoveEmptyFiles();
            } catch (...) {
            }
        }
        WritePartTree(*this);
        bool whole = false;
        result = CallWriter(*this, whole, [&](TPFile& pfile) {
            std::int32_t written = fast ? pfile.SaveInPlace() : 4;
            if (written == 4) {
                written = pfile.SaveFull(target, true);
                ReopenKindFiles();
            }
            return written;
        });
        if (whole) SetDirtyFlags(*this, 0);
        if (ownProgress) BeginProgress("", false);
    }
    if (playersStopped) SetDirtyFlags(*this, DirtyAll);
    return result;
}

namespace {

// The picture that goes with a saved board: none, the preview of an image board, or the page at
// full size.
enum class BoardPicture { None, Preview, FullPage };

// What the saves of a whole board into a file do around their writer: recorders stopped, layers
// and settings written, the picture drawn, the data prepared and the tree written, set-aside
// streams restored.
std::int32_t SaveBoardWith(TObj& board, const std::string& path, BoardPicture kind,
                           const std::function<std::int32_t(TPFile&, const TPreviewPicture*)>& write) {
    std::int32_t result = kNotWritten;
    SaveScope scope;
    scope.KeepSelection();
    BeginProgress("保存中 - " + board.Name, false);
    scope.WaitCursor();
    ChangeHub().StopRecordersIn(board, path);
    WriteLayersAndSettings(board);
    const std::unique_ptr<TImg> image =
        kind == BoardPicture::None ? nullptr : RenderBoardPicture(board, kind == BoardPicture::Preview);
    MainWindowServices().UpdateBoardIfRunning();
    scope.RaiseNesting();
    std::vector<std::string> setAside;
    bool whole = false;
    if (PrepareData(board, RecompressQuality(board.PFile->Header.SaveOptions()), setAside)) {
        WritePartTree(board);
        const TPreviewPicture picture = PictureOf(image.get());
        const TPreviewPicture* given = image ? &picture : nullptr;
        result = CallWriter(board, whole, [&](TPFile& pfile) { return write(pfile, given); });
    }
    RestoreSetAside(*board.PFile, setAside);
    board.ReopenKindFiles();
    if (whole) TObj::SetDirtyFlags(board, 0);
    return result;
}

}  // namespace

std::int32_t TObj::SaveAsImageBoard(const std::string& path) {
    if (!PFile) {
        ShowErrorBox("Obj Save No PFile");
        return 1;
    }
    InstallJpegEncoder();
    StopRecordingsAndCards(*this);
    // A file deleted, renamed or replaced since the board opened it is no longer the one at the
    // path: an update in place would go where the teacher never finds it, so it is written anew.
    const bool ownFile = PFile->WorksOn(path);
    if (!ownFile && !WritableOrReport(path)) return 1;
    const std::int32_t result =
        SaveBoardWith(*this, path, BoardPicture::Preview, [&](TPFile& pfile, const TPreviewPicture* given) {
            return ownFile ? pfile.SaveImageBoardInPlace(given) : pfile.SaveImageBoard(path, given);
        });
    if (result != 0 && result != 2) ShowErrorBox(kSaveError);
    return result;
}

std::int32_t TObj::SaveAsJpegBoard(const std::string& path) {
    if (!PFile) {
        ShowErrorBox("Obj Save No PFile");
        return 1;
    }
    InstallJpegEncoder();
    StopRecordingsAndCards(*this);
    // The board's own file is held by the board itself; the writer replaces it safely.
    if (!IsOwnFile(*this, path) && !WritableOrReport(path)) return 1;
    const std::int32_t result = SaveBoardWith(
        *this, path, BoardPicture::FullPage,
        [&](TPFile& pfile, const TPreviewPicture* given) { return pfile.SaveJpegBoard(path, given); });
    if (result != 0) ShowErrorBox(kSaveError);
    return result;
}

std::int32_t TObj::SaveAsExe(const std::string& path) {
    if (!PFile) {
        ShowErrorBox("Obj Save No PFile");
        return 1;
    }
    StopRecordingsAndCards(*this);
    // A board opened from a program file holds that file; the writer replaces it safely.
    if (!IsOwnFile(*this, path) && !WritableOrReport(path)) return 1;
    const std::int32_t result =
        SaveBoardWith(*this, path, BoardPicture::None,
                      [&](TPFile& pfile, const TPreviewPicture*) { return pfile.SaveAsProgram(path); });
    if (result != 0) ShowErrorBox("Exeﾌｧｲﾙの保存エラーが発生しました。");
    return result;
}

std::int32_t SavePartFile(TObj& copy, const std::string& path, TObj& boardRoot) {
    if (!copy.PFile) return 1;
    if (!WritableOrReport(path)) return 1;
    std::int32_t result = 0;
    {
        SaveScope scope;
        const bool ownProgress = !IsProgressRunning();
        BeginProgress("保存中 - " + copy.Name, false);
        scope.WaitCursor();
        ChangeHub().StopRecordersIn(copy, path);
        if (DrawingToolsOn && boardRoot.PFile) {
            for (std::int32_t page = 0; page < copy.PageCount(); ++page) {
                const std::string name = "DrawData." + std::to_string(page);
                if (!boardRoot.PFile->HasFile(name)) continue;
                TVFile from(boardRoot.PFile.get(), name);
                TVFile to(copy.PFile.get(), name);
                from.CopyTo(to);
            }
        }
        MainWindowServices().UpdateBoardIfRunning();
        StoreIcon(copy);
        scope.RaiseNesting();
        // Without recompression there is nothing to set aside, and nothing that can fail.
        std::vector<std::string> setAside;
        PrepareData(copy, -1, setAside);
        WritePartTree(copy);
        bool whole = false;
        result = CallWriter(copy, whole, [&](TPFile& pfile) { return pfile.SaveFull(path, false); });
        copy.ReopenKindFiles();
        if (whole) TObj::SetDirtyFlags(copy, 0);
        if (ownProgress) BeginProgress("", false);
    }
    if (result != 0) ShowErrorBox(kSaveError);
    return result;
}

std::int32_t TObj::SavePartAs(const std::string& path) {
    StopRecordingsAndCards(*this);
    auto copy = std::make_unique<TObj>(nullptr, *this, true, 0);
    if (!copy->PFile) return 1;
    WriteLayersAndSettings(*Root);
    return SavePartFile(*copy, path, *Root);
}

std::int32_t TObj::SaveToStream(TMemoryStream& stream, std::int32_t quality) {
    if (!PFile) return 1;
    std::vector<std::string> setAside;
    std::int32_t result = kNotWritten;
    if (PrepareData(*this, quality, setAside)) {
        WritePartTree(*this);
        result = PFile->SaveToStream(stream);
    }
    RestoreSetAside(*PFile, setAside);
    ReopenKindFiles();
    return result;
}

}  // namespace tallisk
