#include "kinds/TextBackgroundFile.h"

#include <filesystem>

#include "common/Globals.h"
#include "common/MsgBox.h"
#include "common/TextHelpers.h"
#include "container/PFile.h"
#include "kinds/ImageObjData.h"
#include "kinds/TextEdit.h"
#include "kinds/TextObjData.h"
#include "parts/Obj.h"
#include "parts/Services.h"
#include "platform/Codec.h"
#include "run/SimMain.h"

namespace tallisk {

namespace {

// The page argument that places a new child on its parent's current page.
constexpr std::int32_t kCurrentPage = 0x8000;
constexpr double kThumbnailSide = 32;
// Board options of the container header.
constexpr std::uint32_t kPasswordRequired = 1u << 24;
constexpr std::uint32_t kImportForbidden = 1u << 28;

std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

void ShowUnreadable(const std::string& path) {
    ShowErrorBox("ﾌｧｲﾙ\r" + path + "\rの読み込みｴﾗｰが発生しました。");
}

TObj* ChildNamed(TObj& part, const std::string& name) {
    for (const std::unique_ptr<TObj>& child : part.Children)
        if (EqualsIgnoringCase(child->Name, name)) return child.get();
    return nullptr;
}

}  // namespace

platform::FileDialogRequest BackgroundFileRequest() {
    platform::FileDialogRequest request;
    request.Title = "背景ﾌｧｲﾙの読込み";
    request.Folder = BaseFolder;
    request.Filter =
        "部品,画像ﾌｧｲﾙ "
        "(*.bhn,*.jpeg,*.gif,*.bmp,*.dib,*.jpg,*.png)|*.bhn;*.jpeg;*.gif;*.bmp;*.dib;*.jpg;*.png|"
        "全てのﾌｧｲﾙ (*.*)|*.*|";
    return request;
}

TBackgroundBoardLock& BackgroundBoardLock() { return platform::SlotOf<TBackgroundBoardLock>().Get(); }

std::unique_ptr<TObj> LoadBackgroundFile(const std::string& path) {
    const std::string ext = LowerAscii(std::filesystem::path(path).extension().string());
    if (ext == ".bhn" || ext == ".jpg" || ext == ".jpeg") {
        auto board = std::make_unique<TObj>(path);
        if (board->Kind != 0 && board->PFile) {
            const std::uint32_t options = board->PFile->Header.BoardOptions();
            // A board that forbids being imported gives only its picture, as the import does.
            if (options & kImportForbidden) {
                if (ext == ".bhn") {
                    ShowUnreadable(path);
                    return nullptr;
                }
                return NewPicturePart(StemOf(path), path, ".jpg");
            }
            if ((options & kPasswordRequired) && !BackgroundBoardLock().UnlockBoard(*board)) return nullptr;
            return board;
        }
        // The container has already told the user that the file is in use.
        if (LastOpenResult == 4) return nullptr;
        return NewPicturePart(StemOf(path), path, ".jpg");
    }
    if (ext == ".bmp" || ext == ".dib" || ext == ".png") return NewPicturePart(StemOf(path), path, ext);
    if (ext == ".gif") {
        auto part = std::make_unique<TObj>(nullptr, StemOf(path), KindImage, -1);
        const std::int32_t pages = TImageObjData::LoadAnimatedGif(*part, path);
        // A cancelled load needs no message; a file that gave no frame does.
        if (pages == 0) ShowUnreadable(path);
        return pages > 0 ? std::move(part) : nullptr;
    }
    ShowUnreadable(path);
    return nullptr;
}

TObj* AddBackgroundChild(TObj& owner, TObj& background, std::int32_t height) {
    auto* child = new TObj(&owner, background, true, kCurrentPage);  // the owner keeps it
    child->SetX(0);
    child->SetY(-height / 2.0);
    child->SetAngle(0);
    if (child->Width > 0) child->SetScaleX(kThumbnailSide / child->Width);
    if (child->Height > 0) child->SetScaleY(kThumbnailSide / child->Height);
    // Seen half transparent while editing, hidden while the board runs.
    child->Local = true;
    TObj::SetLockFlag(*child, true);
    if ((child->Settings.DragByte() & 0x0F) == 0) child->SetMouseDragMode(4, nullptr);
    return child;
}

void CopyBackgroundChildren(TObj& target, TObj& source) {
    TTextObjData* data = TextDataOf(&target);
    if (!data) return;
    for (const TTextBkColorData* record : {data->Page0Frame.get(), data->OtherPageFrame.get()}) {
        if (!record || (record->BkType & 0xFFFF) < 2 || record->BkName.empty()) continue;
        const std::string name = platform::Utf16ToUtf8(record->BkName);
        TObj* wanted = ChildNamed(source, name);
        if (!wanted || ChildNamed(target, name)) continue;
        auto* copy = new TObj(&target, *wanted, true, kCurrentPage);  // the target keeps it
        if (BoardRunning && SimMainF) SimMainF->TakeIntoRun(*copy);
    }
}

}  // namespace tallisk
